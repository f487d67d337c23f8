#pragma once
// The heart-rate receiver on an ANT USB stick, speaking the ANT message
// protocol over a transport (libusb for a real stick).
//
// init resets the stick, joins the ANT+ network with the configured key and
// opens one searching heart-rate channel; a reader thread then takes the
// stick's messages. Each newly found monitor gets the next slot, and the next
// channel starts searching with the known monitors excluded (up to four, the
// size of a channel's exclusion list), up to eight channels. A monitor that a
// second channel finds again is dropped from that channel, which searches
// anew. A tracked channel that the stick closes is opened again for the same
// monitor, so a slot keeps its monitor until a reset.
//
// Without a key or without a stick init gives false and no thread runs. The
// key is never logged.

#include "platform/ant/ant_hr_receiver.h"
#include "platform/ant/ant_message.h"
#include "platform/ant/ant_transport.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TAntStickReceiver : public TAntHrReceiver {
public:
  static constexpr int kReadTimeoutMs = 100;
  static constexpr int kResponseTimeoutMs = 1000;
  static constexpr int kMaxExcludedIds = 4;

  TAntStickReceiver(std::unique_ptr<TAntTransport> transport,
                    std::optional<TAntNetworkKey> networkKey);
  ~TAntStickReceiver() override;
  TAntStickReceiver(const TAntStickReceiver&) = delete;
  TAntStickReceiver& operator=(const TAntStickReceiver&) = delete;

  bool initANTplus() override;
  bool resetANTplus() override;
  bool closeANTplus() override;
  quint8 getHRMCount() override;
  quint16 getHRMID(int slot) override;
  quint8 getHRMBeatCount(int slot) override;
  quint8 getHRMValue(int slot) override;

  // True while the reader thread runs.
  bool readerRunning() const { return reader_.joinable() && !readerEnded_; }

private:
  struct TSlot {
    quint16 deviceNumber = 0;
    quint8 beatCount = 0;
    quint8 value = 0;
  };
  struct TChannel {
    bool open = false;
    bool idRequested = false;
    int slot = -1;
  };

  void write(quint8 id, const QByteArray& data);
  // Reads messages until one is accepted or timeoutMs passes (before the
  // reader thread runs); the accepted one.
  std::optional<TAntMessage> awaitMessage(int timeoutMs, bool (*accept)(const TAntMessage&));
  void sendNetworkKey();
  bool joinNetwork();
  // Opens a channel for deviceNumber (0 = search for any heart-rate monitor
  // that no slot holds).
  void openChannel(int channel, quint16 deviceNumber);
  void clearState();
  void readerLoop();
  void handleMessage(const TAntMessage& message);
  void handleData(int channel, const QByteArray& payload);
  void handleChannelId(int channel, quint16 deviceNumber);
  void handleChannelEvent(int channel, quint8 messageId, quint8 code);

  std::unique_ptr<TAntTransport> transport_;
  std::optional<TAntNetworkKey> networkKey_;
  bool transportOpen_ = false;
  TAntMessageParser parser_;  // used by one reader at a time

  std::thread reader_;
  std::atomic<bool> running_{false};
  std::atomic<bool> readerEnded_{false};
  std::mutex writeMutex_;
  mutable std::mutex stateMutex_;  // slots_ and channels_
  std::vector<TSlot> slots_;
  std::array<TChannel, kMaxSlots> channels_{};
};
