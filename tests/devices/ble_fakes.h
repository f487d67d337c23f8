#pragma once
// Fakes of the main window's ports and a capture of the drivers' log lines,
// shared by the device tests.

#include "qt_print.h"
#include "devices/ble_log.h"
#include "app/connections/ble_status_labels.h"
#include "devices/ble_ports.h"
#include "devices/bluetooth_le_service.h"
#include "devices/my_bluetooth_le.h"
#include "platform/ble/ble_backend.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>


// Collects every log line of the drivers while it lives.
class TLogCapture {
public:
  TLogCapture() {
    TBleLog::setCapture([this](TBleLog::TChannel, const QString& line) {
      std::lock_guard lock(*mutex_);
      lines_ << line;
    });
  }
  ~TLogCapture() { TBleLog::setCapture({}); }
  QStringList lines() const {
    std::lock_guard lock(*mutex_);
    return lines_;
  }
  bool has(const QString& line) const { return lines().contains(line); }
  int count(const QString& line) const { return int(lines().count(line)); }
  // Lines that start with prefix, in order.
  QStringList starting(const QString& prefix) const {
    QStringList r;
    for (const QString& l : lines())
      if (l.startsWith(prefix)) r << l;
    return r;
  }
  void clear() {
    std::lock_guard lock(*mutex_);
    lines_.clear();
  }

private:
  // On the heap: a capture lives on a test's stack, where a later test's
  // mutex takes the same address. ThreadSanitizer forgets a mutex only when
  // its memory is freed (a std::mutex is never destroyed in a way it sees),
  // so it would mix the two tests' lock orders into one false inversion.
  std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
  QStringList lines_;
};

// One processed notification as the fake device connections saw it.
struct TProcessed {
  QString identifier;
  QString uuid;  // braced text
  QByteArray value;
  int status;
  bool success;
};

class TFakeConnections : public IBleDeviceConnections {
public:
  // Called inside processBLECharacteristicRead before recording (may throw
  // or block).
  std::function<void(const TProcessed&)> onProcess;

  void processBLECharacteristicRead(const TBleNotification& n) override {
    TProcessed p{n.identifier, bleBracedUuid(n.characteristic), n.bytes, n.status, n.success()};
    if (onProcess) onProcess(p);
    std::lock_guard lock(mutex_);
    processed_.push_back(p);
  }
  void processNewDevice(const QString& identifier, const QString&, int) override {
    std::lock_guard lock(mutex_);
    newDevices_ << identifier;
  }
  void checkLastCon(int step, TBleDevice* device) override {
    std::lock_guard lock(mutex_);
    lastCon_.push_back({step, device});
  }
  std::vector<TProcessed> processed() const {
    std::lock_guard lock(mutex_);
    return processed_;
  }
  int processedCount() const {
    std::lock_guard lock(mutex_);
    return int(processed_.size());
  }
  // The processed entries of one characteristic (braced UUID text).
  std::vector<TProcessed> processedOf(const QString& uuid) const {
    std::lock_guard lock(mutex_);
    std::vector<TProcessed> r;
    for (const auto& p : processed_)
      if (p.uuid == uuid) r.push_back(p);
    return r;
  }
  QStringList newDevices() const {
    std::lock_guard lock(mutex_);
    return newDevices_;
  }
  std::vector<std::pair<int, TBleDevice*>> lastCon() const {
    std::lock_guard lock(mutex_);
    return lastCon_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<TProcessed> processed_;
  QStringList newDevices_;
  std::vector<std::pair<int, TBleDevice*>> lastCon_;
};

class TFakeSendLogs : public ISendLogs {
public:
  bool throwOnEntry = false;
  void addSendLogsEntry(const QString& text) override {
    if (throwOnEntry) throw std::runtime_error("trail full");
    std::lock_guard lock(mutex_);
    trail_ << text;
  }
  void sendLogs(const QString& addOn) override {
    std::lock_guard lock(mutex_);
    sent_ << addOn;
  }
  QStringList trail() const {
    std::lock_guard lock(mutex_);
    return trail_;
  }
  QStringList sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

private:
  mutable std::mutex mutex_;
  QStringList trail_;
  QStringList sent_;
};

// The window's pending labels with the texts and colours posted per label.
class TFakeLabels : public TUpdateLabelList {
public:
  // The label shows text from now on (as if posted and not yet applied).
  void set(const QString& label, const QString& text) { addNewElement(label, text); }
  QString text(const QString& label) { return getCurrentText(label); }
  quint32 color(const QString& label) {
    const auto entry = pending(label);
    return entry && entry->setColor ? entry->color : 0u;
  }
  // A device object's window whose states land in these labels, through
  // the device connections' status labels (translate empty: the table).
  IDeviceStatusSink* window(TBleTranslate translate = {}) {
    std::lock_guard lock(sinksMutex_);
    sinks_.push_back(std::make_unique<TBleStatusLabels>(this, std::move(translate)));
    return sinks_.back().get();
  }

private:
  std::mutex sinksMutex_;
  std::vector<std::unique_ptr<TBleStatusLabels>> sinks_;
};

// A writer as the queue sees a trainer or power device.
class TFakeWriter : public IBluetoothLETrainer {
public:
  TFakeWriter(TWriterKind kind, TBleProperties props, QString name = "TFakeWriter")
      : kind_(kind), charact_(bleShortUuid(0x2AD9), QString(), props),
        init_(bleShortUuid(0x2AD9), QString(), props), name_(std::move(name)) {}
  TWriterKind writerKind() const override { return kind_; }
  QString writerClassName() const override { return name_; }
  std::atomic<bool>& nextWritePossible() override { return possible_; }
  TBleCharacteristic* writeCharacteristic() const override {
    return hasCharact ? const_cast<TBleCharacteristic*>(&charact_) : nullptr;
  }
  TBleCharacteristic* writeInitCharacteristic() const override {
    return hasCharact ? const_cast<TBleCharacteristic*>(&init_) : nullptr;
  }
  void setLastWriteStr(const QString& s) override { last_ = s; }
  QString lastWriteStr() const override { return last_; }
  void writeValue(const QByteArray& bytes) override {
    if (onWrite) onWrite();
    written.push_back(bytes);
  }
  void writeValueInit(const QByteArray& bytes) override { writtenInit.push_back(bytes); }

  bool hasCharact = true;
  std::function<void()> onWrite;
  std::vector<QByteArray> written;
  std::vector<QByteArray> writtenInit;

private:
  TWriterKind kind_;
  TBleCharacteristic charact_;
  TBleCharacteristic init_;
  QString name_;
  std::atomic<bool> possible_{true};
  QString last_;
};
