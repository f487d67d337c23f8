/*
 * Drives the USB stick from two sides: the caller's thread sets it up and reads results, while
 * readerLoop takes incoming bytes, has parser_ turn them into messages and passes them to
 * handleMessage. From there a channel goes through a fixed sequence: first data, a request for the
 * device number, a slot, then readings stored in that slot. The get methods only copy from slots_
 * under stateMutex_ and do no USB traffic. Writes can come from either thread and are serialised
 * by writeMutex_. initANTplus must finish its own reading before the thread starts, and
 * closeANTplus must join the thread before the handle is released.
 */
#include "platform/ant/libusb_ant_receiver.h"

#include "foundation/mlog.h"

#include <libusb.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr quint8 kNetwork = 0;
// Bounds each blocking read, and so also how long the reader takes to notice that running_ went
// false.
constexpr int kTransferTimeoutMs = 100;
// Serves both as the limit for one USB write and as the wait for an answer during start-up.
constexpr int kResponseTimeoutMs = 1000;
constexpr int kMaxExcludedIds = 4;  // size of a channel's exclusion list

// Keeps the low eight bits of each value, so callers split wider numbers into bytes themselves.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray result;
  for (int v : values) result.append(char(quint8(v)));
  return result;
}

}  // namespace

TLibusbAntReceiver::TLibusbAntReceiver(std::optional<TAntNetworkKey> networkKey)
    : networkKey_(networkKey) {}

// A std::thread that is destroyed while joinable ends the program, so the reader is joined here
// even if the caller never closed the receiver.
TLibusbAntReceiver::~TLibusbAntReceiver() {
  if (handle_ != nullptr || reader_.joinable()) closeANTplus();
}

// Acquires context, handle, interface and endpoints in that order. Each failure after the context
// exists goes through releaseStick, so a false result leaves nothing held and a later attempt
// starts from scratch.
bool TLibusbAntReceiver::openStick() {
  if (libusb_init(&context_) != 0) {
    context_ = nullptr;
    mlog::connectionsError("ANT+: libusb could not be started");
    return false;
  }
  for (quint16 product : kProductIds) {
    handle_ = libusb_open_device_with_vid_pid(context_, kVendorId, product);
    if (handle_ != nullptr) break;
  }
  if (handle_ == nullptr) {
    mlog::connectionsInfo("ANT+: no ANT USB stick found");
    releaseStick();
    return false;
  }
  // Must come before the claim: libusb then detaches a kernel driver that holds the interface and
  // gives it back on release.
  libusb_set_auto_detach_kernel_driver(handle_, 1);
  if (libusb_claim_interface(handle_, 0) != 0) {
    mlog::connectionsError("ANT+: the ANT USB stick is in use");
    releaseStick();
    return false;
  }
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(libusb_get_device(handle_), &config) == 0) {
    const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
    // The top bit of an endpoint address gives its direction: 0x81 is an input, 0x01 an output. If
    // there are several of one direction, the last one is kept.
    for (int i = 0; i < alt.bNumEndpoints; ++i) {
      const unsigned char address = alt.endpoint[i].bEndpointAddress;
      if ((address & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN)
        endpointIn_ = address;
      else
        endpointOut_ = address;
    }
    libusb_free_config_descriptor(config);
  }
  // Zero stands for not found. This also catches a configuration that could not be read, because
  // releaseStick sets both addresses back to zero.
  if (endpointIn_ == 0 || endpointOut_ == 0) {
    mlog::connectionsError("ANT+: the ANT USB stick offers no bulk endpoints");
    releaseStick();
    return false;
  }
  return true;
}

// Works on a half-finished set-up as well, since each part is checked by itself. The handle has to
// be closed before the context it was opened from.
void TLibusbAntReceiver::releaseStick() {
  if (handle_ != nullptr) {
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
    handle_ = nullptr;
  }
  if (context_ != nullptr) {
    libusb_exit(context_);
    context_ = nullptr;
  }
  endpointIn_ = endpointOut_ = 0;
}

// Sends one encoded message and throws when the stick is not open, the transfer fails or only part
// of the frame went out. The lock keeps the caller's reset and the reader's commands from being
// sent at the same time.
void TLibusbAntReceiver::write(quint8 id, const QByteArray& data) {
  std::lock_guard lock(writeMutex_);
  if (handle_ == nullptr) throw std::runtime_error("ANT USB stick not open");
  QByteArray frame = TAntMessageCodec::encode(id, data);
  int sent = 0;
  const int rc = libusb_bulk_transfer(handle_, endpointOut_,
                                      reinterpret_cast<unsigned char*>(frame.data()),
                                      int(frame.size()), &sent, kResponseTimeoutMs);
  if (rc != 0 || sent != frame.size())
    throw std::runtime_error(std::string("ANT write failed: ") + libusb_error_name(rc));
}

// Gives false on a read error as well as on running out of time. Messages that accept turns down
// are dropped, and accept is a plain function pointer, so a lambda passed here cannot capture
// anything.
bool TLibusbAntReceiver::awaitMessage(int timeoutMs, bool (*accept)(const TAntMessage&)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  unsigned char buffer[64];
  // The time is checked between transfers only, so a wait of 1000 ms can last up to about 1100 ms.
  while (std::chrono::steady_clock::now() < deadline) {
    int received = 0;
    const int rc = libusb_bulk_transfer(handle_, endpointIn_, buffer, sizeof buffer, &received,
                                        kTransferTimeoutMs);
    // A timed-out transfer just means silence so far, and any bytes it did deliver still go to the
    // parser.
    if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) return false;
    for (const TAntMessage& m :
         parser_.feed(QByteArray(reinterpret_cast<const char*>(buffer), received)))
      if (accept(m)) return true;
  }
  return false;
}

// Needs networkKey_ to be set, which initANTplus checks first. The result is the stick's answer to
// the key command, while the wait for the start-up message may run out without failing the join.
bool TLibusbAntReceiver::joinNetwork() {
  write(TAntIds::resetSystem, bytes({0}));
  // The stick announces itself after its reset; an older firmware may not.
  awaitMessage(kResponseTimeoutMs, [](const TAntMessage& m) { return m.id == TAntIds::startup; });
  QByteArray keyMessage = bytes({kNetwork});
  for (quint8 b : *networkKey_) keyMessage.append(char(b));
  write(TAntIds::setNetworkKey, keyMessage);
  // An answer carries the channel or network number, the id of the command it answers and a result
  // code. Checking the id keeps the answer to another command from being taken for this one.
  return awaitMessage(kResponseTimeoutMs, [](const TAntMessage& m) {
    return m.id == TAntIds::channelEvent && m.data.size() >= 3 &&
           quint8(m.data[1]) == TAntIds::setNetworkKey &&
           quint8(m.data[2]) == TAntIds::responseNoError;
  });
}

// Sends the whole set-up of a channel, from assignment to opening. It is used for a new search as
// well as for finding a known monitor again, and it leaves the channel's slot as it is, so a
// reopened channel goes on filling the same slot.
void TLibusbAntReceiver::openChannel(int channel, quint16 deviceNumber) {
  std::vector<quint16> excluded;
  {
    // Only the bookkeeping is done under the lock. The writes below may each block for up to a
    // second and would otherwise hold up the get methods.
    std::lock_guard lock(stateMutex_);
    channels_[size_t(channel)].open = true;
    channels_[size_t(channel)].idRequested = false;
    // Only a search needs exclusions. With six monitors known, the first four are excluded here,
    // and handleChannelId turns away the other two if they are found again.
    if (deviceNumber == 0)
      for (const TSlot& s : slots_)
        if (int(excluded.size()) < kMaxExcludedIds) excluded.push_back(s.deviceNumber);
  }
  // The device number goes out low byte first: 4660 (0x1234) becomes 0x34, 0x12.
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
  // The list takes effect only with this command, which states how many of its entries count, so
  // it follows the entries and precedes the opening.
  if (!excluded.empty())
    write(TAntIds::configIdList, bytes({channel, int(excluded.size()), 1}));  // 1 = exclude
  write(TAntIds::openChannel, bytes({channel}));
}

// Returns true at once when a reader thread exists already. Otherwise the thread is started last,
// after the key was accepted and channel 0 was told to search, and a failure on the way releases
// the stick.
bool TLibusbAntReceiver::initANTplus() {
  if (reader_.joinable()) return true;
  if (!networkKey_) {
    mlog::connectionsError("ANT+: no network key configured (" + kAntNetworkKeyConfig + ")");
    return false;
  }
  if (!openStick()) return false;
  try {
    if (!joinNetwork()) {
      mlog::connectionsError("ANT+: the stick did not accept the network key");
      releaseStick();
      return false;
    }
    {
      std::lock_guard lock(stateMutex_);
      slots_.clear();
      channels_ = {};
    }
    openChannel(0, 0);
  } catch (const std::exception& e) {
    mlog::connectionsError(QString("ANT+: starting the stick failed: ") + e.what());
    releaseStick();
    return false;
  }
  // Set before the thread starts, because readerLoop ends as soon as it sees false.
  running_ = true;
  reader_ = std::thread([this] { readerLoop(); });
  return true;
}

// Only forgets the monitors and sends the reset, so true means that the command went out, not that
// the search is running again. A failed write throws to the caller.
bool TLibusbAntReceiver::resetANTplus() {
  if (!reader_.joinable()) return false;
  {
    std::lock_guard lock(stateMutex_);
    slots_.clear();
    channels_ = {};
  }
  // The reader joins the network again and starts the search when the stick
  // announces itself after the reset.
  write(TAntIds::resetSystem, bytes({0}));
  return true;
}

// Can be called in any state and returns whether a reader thread had to be joined. The join comes
// first because the reader uses the handle and would reopen channels that close.
bool TLibusbAntReceiver::closeANTplus() {
  const bool wasRunning = reader_.joinable();
  running_ = false;
  if (reader_.joinable()) reader_.join();
  if (handle_ != nullptr) {
    // A stick that was pulled out makes this write throw. The error is logged and the release
    // below still takes place.
    try {
      write(TAntIds::resetSystem, bytes({0}));  // closes every channel at once
    } catch (const std::exception& e) {
      mlog::connectionsError(QString("ANT+: closing the stick: ") + e.what());
    }
  }
  releaseStick();
  std::lock_guard lock(stateMutex_);
  slots_.clear();
  channels_ = {};
  return wasRunning;
}

quint8 TLibusbAntReceiver::getHRMCount() {
  std::lock_guard lock(stateMutex_);
  return quint8(slots_.size());
}

// A slot outside the list gives 0, as in the two readings below, so a caller may ask for a slot
// that is not filled yet.
quint16 TLibusbAntReceiver::getHRMID(int slot) {
  std::lock_guard lock(stateMutex_);
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].deviceNumber : 0;
}

quint8 TLibusbAntReceiver::getHRMBeatCount(int slot) {
  std::lock_guard lock(stateMutex_);
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].beatCount : 0;
}

quint8 TLibusbAntReceiver::getHRMValue(int slot) {
  std::lock_guard lock(stateMutex_);
  return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)].value : 0;
}

void TLibusbAntReceiver::readerLoop() {
  unsigned char buffer[64];
  while (running_) {
    int received = 0;
    const int rc = libusb_bulk_transfer(handle_, endpointIn_, buffer, sizeof buffer, &received,
                                        kTransferTimeoutMs);
    // A timeout is the normal case when no monitor sends, and it lets the loop look at running_
    // again.
    if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) {
      mlog::connectionsError(QString("ANT+: reading the stick failed: ") + libusb_error_name(rc));
      return;  // unplugged: the slots keep their last values, which age out
    }
    // A failed write inside a handler must not leave the thread function, as that would end the
    // program. The remaining messages of this batch are skipped and reading goes on.
    try {
      for (const TAntMessage& m :
           parser_.feed(QByteArray(reinterpret_cast<const char*>(buffer), received)))
        handleMessage(m);
    } catch (const std::exception& e) {
      mlog::connectionsError(QString("ANT+: ") + e.what());
    }
  }
}

// Runs on the reader thread. Apart from the start-up message, the first data byte is taken as the
// channel and checked against kMaxSlots, because the handlers use it as an index into channels_.
void TLibusbAntReceiver::handleMessage(const TAntMessage& m) {
  const QByteArray& d = m.data;
  if (m.id == TAntIds::startup) {
    // After a reset: join the network again and start searching.
    QByteArray keyMessage = bytes({kNetwork});
    for (quint8 b : *networkKey_) keyMessage.append(char(b));
    write(TAntIds::setNetworkKey, keyMessage);
    openChannel(0, 0);
    return;
  }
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

// On a channel with a slot the payload updates the reading, and a page that does not decode leaves
// the old values. On a channel without one the payload only shows that a monitor is there.
void TLibusbAntReceiver::handleData(int channel, const QByteArray& payload) {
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
      // Data keeps coming while the answer is under way, so the flag limits this to one request
      // for each opening of the channel.
      c.idRequested = true;
      askForId = true;
    }
  }
  // A searching channel found a monitor: ask for its device number.
  if (askForId) write(TAntIds::requestMessage, bytes({channel, TAntIds::channelId}));
}

// Binds the channel to a new slot and starts the next search. A number of 0 names no monitor and
// is ignored, as is an answer for a channel that has its slot already.
void TLibusbAntReceiver::handleChannelId(int channel, quint16 deviceNumber) {
  if (deviceNumber == 0) return;
  bool duplicate = false;
  int next = -1;
  {
    std::lock_guard lock(stateMutex_);
    TChannel& c = channels_[size_t(channel)];
    if (c.slot >= 0) return;
    for (const TSlot& s : slots_) duplicate = duplicate || s.deviceNumber == deviceNumber;
    if (!duplicate) {
      slots_.push_back({deviceNumber, 0, 0});
      c.slot = int(slots_.size()) - 1;
      // Takes the lowest channel that is not open: with 0 to 2 in use the search moves to 3. With
      // all eight open, next stays -1 and no further search starts.
      for (int i = 0; i < kMaxSlots && next < 0; ++i)
        if (!channels_[size_t(i)].open) next = i;
    }
  }
  if (duplicate) {
    // Another channel holds this monitor already: search again (the closed
    // event reopens the channel with the known monitors excluded).
    write(TAntIds::closeChannel, bytes({channel}));
    return;
  }
  mlog::connectionsInfo("ANT+: heart-rate monitor " + QString::number(deviceNumber) + " found");
  if (next >= 0) openChannel(next, 0);
}

// Reopens a channel that has closed. A messageId of 1 marks an event, while other values answer a
// command and are passed over here.
void TLibusbAntReceiver::handleChannelEvent(int channel, quint8 messageId, quint8 code) {
  if (messageId != 1 || code != TAntIds::eventChannelClosed || !running_) return;
  quint16 deviceNumber = 0;
  {
    std::lock_guard lock(stateMutex_);
    const TChannel& c = channels_[size_t(channel)];
    if (!c.open) return;
    // A channel with a slot is reopened for that very monitor. Without one the number stays 0 and
    // a new search begins.
    if (c.slot >= 0) deviceNumber = slots_[size_t(c.slot)].deviceNumber;
  }
  // A closed channel is still assigned, and the stick takes a new assignment only after this.
  write(TAntIds::unassignChannel, bytes({channel}));
  openChannel(channel, deviceNumber);
}
