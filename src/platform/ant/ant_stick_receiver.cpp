/*
 * Runs the search for heart-rate monitors on an ANT stick and keeps their latest readings in
 * slots. initANTplus does the handshake on the calling thread and then starts the reader thread,
 * which from there on is the one to read the transport and parser_. Data on a channel without a
 * slot leads to an ID request, the answer fills a slot and opens the next channel, and a closed
 * channel is reopened. stateMutex_ guards slots and channels and is released before anything is
 * written to the stick.
 */
#include "platform/ant/ant_stick_receiver.h"

#include "foundation/mlog.h"

#include <chrono>
#include <stdexcept>

namespace {

constexpr quint8 kNetwork = 0;

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray result;
  for (int v : values) result.append(char(quint8(v)));
  return result;
}

}  // namespace

TAntStickReceiver::TAntStickReceiver(std::unique_ptr<TAntTransport> transport,
                                     std::optional<TAntNetworkKey> networkKey)
    : transport_(std::move(transport)), networkKey_(networkKey) {}

TAntStickReceiver::~TAntStickReceiver() {
  // Destroying a joinable std::thread ends the program, so the reader has to be joined first.
  if (transportOpen_ || reader_.joinable()) closeANTplus();
}

void TAntStickReceiver::write(quint8 id, const QByteArray& data) {
  // A reset from the main thread can coincide with a write from the reader thread; the lock keeps
  // their frames apart.
  std::lock_guard lock(writeMutex_);
  transport_->write(TAntMessageCodec::encode(id, data));
}

std::optional<TAntMessage> TAntStickReceiver::awaitMessage(
    int timeoutMs, bool (*accept)(const TAntMessage&)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The deadline is checked between reads, so a 1000 ms wait can last about 1100 ms. Messages that
  // accept refuses are discarded, as are those parsed together with the accepted one but after it.
  while (std::chrono::steady_clock::now() < deadline) {
    for (const TAntMessage& m : parser_.feed(transport_->read(kReadTimeoutMs)))
      if (accept(m)) return m;
  }
  return std::nullopt;
}

void TAntStickReceiver::sendNetworkKey() {
  QByteArray message = bytes({kNetwork});
  // Needs a key: initANTplus refuses to start without one, so the reader thread can rely on it
  // too.
  for (quint8 b : *networkKey_) message.append(char(b));
  write(TAntIds::setNetworkKey, message);
}

bool TAntStickReceiver::joinNetwork() {
  write(TAntIds::resetSystem, bytes({0}));
  // The stick announces itself after its reset; an older firmware may not.
  awaitMessage(kResponseTimeoutMs, [](const TAntMessage& m) { return m.id == TAntIds::startup; });
  sendNetworkKey();
  const auto response = awaitMessage(kResponseTimeoutMs, [](const TAntMessage& m) {
    return m.id == TAntIds::channelEvent && m.data.size() >= 3 &&
           quint8(m.data[1]) == TAntIds::setNetworkKey;
  });
  // No answer in time counts as a refusal. The response carries the id of the message it answers
  // in byte 1 and the result code in byte 2.
  return response && quint8(response->data[2]) == TAntIds::responseNoError;
}

void TAntStickReceiver::openChannel(int channel, quint16 deviceNumber) {
  std::vector<quint16> excluded;
  {
    std::lock_guard lock(stateMutex_);
    channels_[size_t(channel)].open = true;
    // Lets a reopened channel ask for an ID again. The slot is left alone, so a tracked channel
    // goes on filling the same one.
    channels_[size_t(channel)].idRequested = false;
    if (deviceNumber == 0)
      for (const TSlot& s : slots_)
        if (int(excluded.size()) < kMaxExcludedIds) excluded.push_back(s.deviceNumber);
  }
  // Numbers go out low byte first: 4711 is 0x1267, so lo is 0x67 and hi is 0x12.
  const int lo = deviceNumber & 0xFF, hi = deviceNumber >> 8;
  write(TAntIds::assignChannel, bytes({channel, 0x00, kNetwork}));  // receive channel
  write(TAntIds::channelId, bytes({channel, lo, hi, TAntHrProfile::deviceType, 0}));
  write(TAntIds::channelPeriod, bytes({channel, TAntHrProfile::channelPeriod & 0xFF,
                                       TAntHrProfile::channelPeriod >> 8}));
  write(TAntIds::channelRfFrequency, bytes({channel, TAntHrProfile::rfFrequency}));
  write(TAntIds::searchTimeout, bytes({channel, 0xFF}));  // search until found
  for (size_t i = 0; i < excluded.size(); ++i)
    write(TAntIds::addToIdList, bytes({channel, excluded[i] & 0xFF, excluded[i] >> 8,
                                       TAntHrProfile::deviceType, 0, int(i)}));
  if (!excluded.empty())
    write(TAntIds::configIdList, bytes({channel, int(excluded.size()), 1}));  // 1 = exclude
  write(TAntIds::openChannel, bytes({channel}));
}

void TAntStickReceiver::clearState() {
  std::lock_guard lock(stateMutex_);
  slots_.clear();
  channels_ = {};
}

bool TAntStickReceiver::initANTplus() {
  // A reader that ended on a read error is still joinable, so closeANTplus must come before a new
  // start.
  if (reader_.joinable()) return true;
  if (!networkKey_) {
    mlog::connectionsError("ANT+: no network key configured (" + kAntNetworkKeyConfig + ")");
    return false;
  }
  if (!transport_->open()) return false;
  transportOpen_ = true;
  try {
    if (!joinNetwork()) {
      mlog::connectionsError("ANT+: the stick did not accept the network key");
      transport_->close();
      transportOpen_ = false;
      return false;
    }
    clearState();
    openChannel(0, 0);
  } catch (const std::exception& e) {
    mlog::connectionsError(QString("ANT+: starting the stick failed: ") + e.what());
    transport_->close();
    transportOpen_ = false;
    return false;
  }
  // Must be set before the thread starts, because readerLoop tests it first and would end at once.
  running_ = true;
  readerEnded_ = false;
  reader_ = std::thread([this] { readerLoop(); });
  return true;
}

bool TAntStickReceiver::resetANTplus() {
  if (!reader_.joinable()) return false;
  // Clearing comes before the reset, or it could wipe the channel the reader has just opened on
  // the startup message. Late data for the old channels is ignored because they no longer count as
  // open.
  clearState();
  // The reader joins the network again and starts the search when the stick
  // announces itself after the reset.
  write(TAntIds::resetSystem, bytes({0}));
  return true;
}

bool TAntStickReceiver::closeANTplus() {
  const bool wasStarted = reader_.joinable();
  running_ = false;
  // The reader uses the transport, so it must have ended before the transport closes. It notices
  // running_ once its current read returns.
  if (reader_.joinable()) reader_.join();
  if (transportOpen_) {
    try {
      write(TAntIds::resetSystem, bytes({0}));  // closes every channel at once
    } catch (const std::exception& e) {
      mlog::connectionsError(QString("ANT+: closing the stick: ") + e.what());
    }
    transport_->close();
    transportOpen_ = false;
  }
  clearState();
  return wasStarted;
}

quint8 TAntStickReceiver::getHRMCount() {
  std::lock_guard lock(stateMutex_);
  // Fits easily: a channel fills at most one slot, which limits the count to kMaxSlots.
  return quint8(slots_.size());
}

quint16 TAntStickReceiver::getHRMID(int slot) {
  std::lock_guard lock(stateMutex_);
  // A reset may empty the slots between the caller's getHRMCount and this call, so an invalid slot
  // gives 0 instead of an access out of range.
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].deviceNumber : 0;
}

quint8 TAntStickReceiver::getHRMBeatCount(int slot) {
  std::lock_guard lock(stateMutex_);
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].beatCount : 0;
}

quint8 TAntStickReceiver::getHRMValue(int slot) {
  std::lock_guard lock(stateMutex_);
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].value : 0;
}

void TAntStickReceiver::readerLoop() {
  while (running_) {
    QByteArray received;
    try {
      received = transport_->read(kReadTimeoutMs);
    } catch (const std::exception& e) {
      // Unplugged: the slots keep their last values, which the connector
      // ages out.
      mlog::connectionsError(QString("ANT+: reading the stick failed: ") + e.what());
      break;
    }
    for (const TAntMessage& m : parser_.feed(received)) {
      try {
        // A failed write while handling one message is logged and the loop goes on; only a failed
        // read ends it.
        handleMessage(m);
      } catch (const std::exception& e) {
        mlog::connectionsError(QString("ANT+: ") + e.what());
      }
    }
  }
  readerEnded_ = true;
}

void TAntStickReceiver::handleMessage(const TAntMessage& m) {
  const QByteArray& d = m.data;
  if (m.id == TAntIds::startup) {
    // After a reset: join the network again and start searching.
    sendNetworkKey();
    openChannel(0, 0);
    return;
  }
  // Channel numbers index channels_, so anything from kMaxSlots up must stop here.
  if (d.isEmpty() || quint8(d[0]) >= kMaxSlots) return;
  const int channel = quint8(d[0]);
  if (m.id == TAntIds::broadcastData || m.id == TAntIds::acknowledgedData ||
      m.id == TAntIds::burstData)
    handleData(channel, d.mid(1, 8));
  else if (m.id == TAntIds::channelId && d.size() >= 3)
    handleChannelId(channel, quint16(quint8(d[1]) | (quint8(d[2]) << 8)));
  else if (m.id == TAntIds::channelEvent && d.size() >= 3)
    handleChannelEvent(channel, quint8(d[1]), quint8(d[2]));
}

void TAntStickReceiver::handleData(int channel, const QByteArray& payload) {
  bool askForId = false;
  {
    std::lock_guard lock(stateMutex_);
    TChannel& c = channels_[size_t(channel)];
    if (c.slot >= 0) {
      if (auto page = decodeAntHrPage(payload)) {
        slots_[size_t(c.slot)].beatCount = page->beatCount;
        slots_[size_t(c.slot)].value = page->heartRate;
      }
    } else if (c.open && !c.idRequested) {
      // Monitors send repeatedly; the flag limits this to one request per opening. Readings that
      // arrive before the slot exists are dropped.
      c.idRequested = true;
      askForId = true;
    }
  }
  // A searching channel found a monitor: ask for its device number.
  if (askForId) write(TAntIds::requestMessage, bytes({channel, TAntIds::channelId}));
}

void TAntStickReceiver::handleChannelId(int channel, quint16 deviceNumber) {
  if (deviceNumber == 0) return;
  bool duplicate = false;
  int next = -1;
  {
    std::lock_guard lock(stateMutex_);
    TChannel& c = channels_[size_t(channel)];
    // Ignores answers for a channel that a reset has cleared, and repeated answers for one that
    // already has its slot.
    if (!c.open || c.slot >= 0) return;
    for (const TSlot& s : slots_) duplicate = duplicate || s.deviceNumber == deviceNumber;
    if (!duplicate) {
      slots_.push_back({deviceNumber, 0, 0});
      c.slot = int(slots_.size()) - 1;
      // The lowest unopened channel searches next: after the first find on channel 0 that is
      // channel 1. With all eight open, next stays -1 and no further search starts.
      for (int i = 0; i < kMaxSlots && next < 0; ++i)
        if (!channels_[size_t(i)].open) next = i;
    }
  }
  // Can happen once more than four monitors are known, since the exclusion list holds only the
  // first four slots.
  if (duplicate) {
    // Another channel holds this monitor already: search again (the closed
    // event reopens the channel with the known monitors excluded).
    write(TAntIds::closeChannel, bytes({channel}));
    return;
  }
  mlog::connectionsInfo("ANT+: heart-rate monitor " + QString::number(deviceNumber) + " found");
  // openChannel locks stateMutex_ itself, which is not recursive, so this call has to stay outside
  // the block above.
  if (next >= 0) openChannel(next, 0);
}

void TAntStickReceiver::handleChannelEvent(int channel, quint8 messageId, quint8 code) {
  if (messageId != 1 || code != TAntIds::eventChannelClosed || !running_) return;
  quint16 deviceNumber = 0;
  {
    std::lock_guard lock(stateMutex_);
    const TChannel& c = channels_[size_t(channel)];
    if (!c.open) return;
    // A channel with a slot reopens for that monitor's number; without one the number stays 0 and
    // the search is open to new monitors.
    if (c.slot >= 0) deviceNumber = slots_[size_t(c.slot)].deviceNumber;
  }
  // The old assignment has to go before openChannel assigns the channel again.
  write(TAntIds::unassignChannel, bytes({channel}));
  openChannel(channel, deviceNumber);
}
