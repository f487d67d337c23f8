#pragma once
// The heart-rate receiver on an ANT USB stick, spoken to through libusb with
// the ANT message protocol.
//
// init resets the stick, joins the ANT+ network with the configured key and
// opens one searching heart-rate channel; a reader thread then takes the
// stick's messages. Each newly found monitor gets the next slot, and the next
// channel starts searching (with the known monitors excluded), up to eight
// channels. A tracked channel that the stick closes is opened again for the
// same monitor, so a slot keeps its monitor until a reset.
//
// Without a key or without a stick init gives false and no thread runs. The
// key is never logged.

#include "platform/ant/ant_hr_receiver.h"
#include "platform/ant/ant_message.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

class TLibusbAntReceiver : public TAntHrReceiver {
public:
  static constexpr quint16 kVendorId = 0x0FCF;
  // ANTUSB2 and ANTUSB-m; the older serial-bridge stick is not supported.
  static constexpr std::array<quint16, 2> kProductIds{0x1008, 0x1009};

  explicit TLibusbAntReceiver(std::optional<TAntNetworkKey> networkKey);
  ~TLibusbAntReceiver() override;
  TLibusbAntReceiver(const TLibusbAntReceiver&) = delete;
  TLibusbAntReceiver& operator=(const TLibusbAntReceiver&) = delete;

  bool initANTplus() override;
  bool resetANTplus() override;
  bool closeANTplus() override;
  quint8 getHRMCount() override;
  quint16 getHRMID(int slot) override;
  quint8 getHRMBeatCount(int slot) override;
  quint8 getHRMValue(int slot) override;

  // True while the reader thread runs.
  bool readerRunning() const { return reader_.joinable(); }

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

  bool openStick();
  void releaseStick();
  void write(quint8 id, const QByteArray& data);
  // Reads messages until one satisfies accept or timeoutMs passes (before
  // the reader thread runs).
  bool awaitMessage(int timeoutMs, bool (*accept)(const TAntMessage&));
  bool joinNetwork();
  // Opens a channel for deviceNumber (0 = search for any heart-rate monitor
  // that no other slot holds).
  void openChannel(int channel, quint16 deviceNumber);
  void readerLoop();
  void handleMessage(const TAntMessage& message);
  void handleData(int channel, const QByteArray& payload);
  void handleChannelId(int channel, quint16 deviceNumber);
  void handleChannelEvent(int channel, quint8 messageId, quint8 code);

  std::optional<TAntNetworkKey> networkKey_;
  libusb_context* context_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
  unsigned char endpointIn_ = 0, endpointOut_ = 0;
  TAntMessageParser parser_;  // used by one reader at a time

  std::thread reader_;
  std::atomic<bool> running_{false};
  std::mutex writeMutex_;
  mutable std::mutex stateMutex_;  // slots_ and channels_
  std::vector<TSlot> slots_;
  std::array<TChannel, kMaxSlots> channels_{};
};
