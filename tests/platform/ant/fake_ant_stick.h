#pragma once
// A scripted ANT USB stick behind the transport: it records the messages
// written to it and answers as a stick would (startup after a reset, the
// network key's response, channel ids of the monitors it "hears"); tests
// push further messages and wait until the receiver has handled everything.

#include "platform/ant/ant_message.h"
#include "platform/ant/ant_transport.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

class TFakeAntStick : public TAntTransport {
public:
  // What the stick does (set before use).
  bool present = true;
  bool acceptsKey = true;

  bool open() override {
    std::lock_guard lock(mutex_);
    ++opened_;
    isOpen_ = present;
    return present;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    isOpen_ = false;
  }
  void write(const QByteArray& frame) override {
    std::lock_guard lock(mutex_);
    TAntMessageParser parser;
    for (const TAntMessage& m : parser.feed(frame)) {
      written_.push_back(m);
      answer(m);
    }
  }
  QByteArray read(int timeoutMs) override {
    std::unique_lock lock(mutex_);
    if (gone_) throw std::runtime_error("stick gone");
    const int read = ++readsStarted_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return !pending_.isEmpty() || gone_; });
    if (gone_) throw std::runtime_error("stick gone");
    QByteArray bytes;
    bytes.swap(pending_);
    if (!bytes.isEmpty()) lastDeliveryRead_ = read;
    return bytes;
  }

  // A message from the stick.
  void push(quint8 id, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    pending_.append(TAntMessageCodec::encode(id, data));
    changed_.notify_all();
  }
  // The monitor the stick reports when asked for a channel's id.
  void hear(int channel, quint16 deviceNumber) {
    std::lock_guard lock(mutex_);
    heard_[channel] = deviceNumber;
  }
  // Unplugs the stick: reads fail from now on.
  void unplug() {
    std::lock_guard lock(mutex_);
    gone_ = true;
    changed_.notify_all();
  }
  // Waits until every pushed message has been handled: nothing pending and
  // the reader back at a read after the last delivery. False after 5 s.
  bool settle() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      return pending_.isEmpty() && readsStarted_ > lastDeliveryRead_;
    });
  }
  // The messages written since the last call.
  std::vector<TAntMessage> takeWritten() {
    std::lock_guard lock(mutex_);
    std::vector<TAntMessage> result;
    result.swap(written_);
    return result;
  }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return isOpen_;
  }
  int opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

private:
  // Must be called with the lock held.
  void answer(const TAntMessage& m) {
    const auto reply = [&](quint8 id, const QByteArray& data) {
      pending_.append(TAntMessageCodec::encode(id, data));
      changed_.notify_all();
    };
    if (m.id == TAntIds::resetSystem) reply(TAntIds::startup, QByteArray(1, '\x20'));
    if (m.id == TAntIds::setNetworkKey)
      reply(TAntIds::channelEvent,
            QByteArray::fromHex(acceptsKey ? "004600" : "004628"));
    if (m.id == TAntIds::requestMessage && m.data.size() == 2 &&
        quint8(m.data[1]) == TAntIds::channelId) {
      const int channel = quint8(m.data[0]);
      const quint16 number = heard_.count(channel) ? heard_[channel] : 0;
      QByteArray id;
      id.append(char(channel)).append(char(number & 0xFF)).append(char(number >> 8));
      id.append(char(TAntHrProfile::deviceType)).append(char(1));
      reply(TAntIds::channelId, id);
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TAntMessage> written_;
  QByteArray pending_;
  std::map<int, quint16> heard_;
  bool gone_ = false;
  bool isOpen_ = false;
  int opened_ = 0;
  int readsStarted_ = 0;
  int lastDeliveryRead_ = 0;
};
