#pragma once
// TBluetoothLETrainer: a rider's smart trainer. It turns the targets of a
// ride into commands of the trainer's dialect (target power in ERG mode, a
// grade in SIM mode, resistance levels for trainers driven by level, pace and
// inclination for treadmills, and the start and stop commands some dialects
// need), keeps the trainer alive by repeating the current target, applies
// virtual shifting, and finds the trainer's services and characteristics,
// reading its supported ranges, sensor location and maker.
//
// Commands go through the queue of the Bluetooth service thread and return
// at once; only the switch to SIM mode may wait (at most 5 s per set-up
// write) for the trainer to confirm a write. The fields are read and set from
// the main thread, the connection thread and the service thread, so they
// are atomic; the texts and the gear setting are guarded.

#include "devices/my_bluetooth_le.h"
#include "foundation/date_time.h"
#include "foundation/integer_utils.h"

#include <QUuid>
#include <atomic>
#include <memory>
#include <mutex>

// What the keep-alive asks of the rider's running training.
class IKeepAliveTraining {
public:
  virtual ~IKeepAliveTraining() = default;
  virtual bool isStarted() const = 0;
  virtual bool isPause() const = 0;
  virtual bool isStopped() const = 0;
};

class TBluetoothLETrainer : public TMyBluetoothLE, public IBluetoothLETrainer {
public:
  using TMyBluetoothLE::TMyBluetoothLE;
  ~TBluetoothLETrainer() override = default;

  // Logs every heart-rate record while the connections page's "Log details"
  // option is on, instead of at most one line per 30 s.
  static inline std::atomic<bool> logDetails{false};

  bool GetServiceAndCharacteristics() override;

  // Control. Every operation returns true unless it names another result.
  bool setWatt(int wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
               bool isForceValue, bool isForceSimMode);
  bool setResistance(int percent10, bool setWritePossible, bool isForceSimMode);
  bool addWatt(int wattValue, bool forceSIMMode, bool recalcLevelResistance);
  bool addResistance(int addValue, bool forceSIMMode);
  bool renewWatt(int value, bool isPmlValue);
  void calcLevelResistanceForWatt(int watt);
  void keepAlive(const IKeepAliveTraining* obj, int watt, int resistance10, bool isForceValue,
                 bool forceSIMMode);
  bool init();
  bool reset();
  bool start();
  bool resume();
  bool pause();
  bool stop();

  // Virtual shifting.
  int shift(int change, bool isForceSimMode);
  int getVirtResistance(int curPercent10) const;
  static int calcVirtResistance(const TIntegerList* virtGearSetting, int virtGear, int curPercent10);
  // The three numbers a, b, c of the setting, or nullptr to switch virtual
  // shifting off; the trainer keeps the list.
  void setVirtGearSetting(std::unique_ptr<TIntegerList> setting);
  std::unique_ptr<TIntegerList> virtGearSettingCopy() const;

  QUuid getTrainerServiceUUID() const;
  QUuid getPowerWriteUUID(bool write) const;
  static quint8 getChecksum(const QByteArray& aValue);

  // Readers of the FTMS range records and the heart rate of Indoor Bike Data.
  QString readPowerRange(const QByteArray& data);
  QString readSpeedRange(const QByteArray& data);
  QString readResistanceRange(const QByteArray& data);
  QString readInclinationRange(const QByteArray& data);
  int getBPM(const QByteArray& data);
  QString getSensorLocation(int index) const;
  void setManufacturer(const QString& name);

  // The queue's view (called by the service thread and the manager).
  IBluetoothLETrainer* writer() override { return this; }
  TWriterKind writerKind() const override { return TWriterKind::trainer; }
  QString writerClassName() const override { return QStringLiteral("TBluetoothLETrainer"); }
  std::atomic<bool>& nextWritePossible() override { return nextWritePossible_; }
  bool linkUp() const override { return isConnected(); }
  TBleCharacteristic* writeCharacteristic() const override { return FMeasurementGattCharactWrite; }
  TBleCharacteristic* writeInitCharacteristic() const override { return FMeasurementGattCharactWriteInit; }
  void setLastWriteStr(const QString& s) override;
  QString lastWriteStr() const override;
  void writeValue(const QByteArray& bytes) override;
  void writeValueInit(const QByteArray& bytes) override;

  // Fields.
  std::atomic<int> minWatt{-1};
  std::atomic<int> maxWatt{-1};
  std::atomic<int> maxSlope{100};
  std::atomic<int> wattSteps{-1};
  std::atomic<int> currentWatt{-1};
  std::atomic<int> pmlWatt{-1};
  std::atomic<int> currentResistance{-990};
  std::atomic<int> minResistance{-1};
  std::atomic<int> maxResistance{-1};
  std::atomic<int> minWattLevel{-1};
  std::atomic<int> maxWattLevel{-1};
  std::atomic<bool> targetWattSupported{false};
  std::atomic<bool> isTreadmill{false};
  std::atomic<bool> noWriteServiceFound{false};
  std::atomic<bool> useFTMSBPM{false};
  std::atomic<bool> hasPowerReadService{false};
  std::atomic<bool> hasPowerReadServiceFTMS{false};
  std::atomic<bool> inWattMode{false};
  std::atomic<bool> lastWasForceValue{false};
  std::atomic<bool> isXplova{false};
  std::atomic<bool> useLevelResistanceERG{false};
  std::atomic<bool> useLevelResistanceSIM{false};
  QString sportType;  // set by the device connections before the set-up
  std::atomic<int> riderWeight{0};  // 0.1 kg
  std::atomic<int> virtGear{11};
  std::atomic<double> treadmillFix{-1.0};
  std::atomic<TDateTime> nextLogBPM{0};
  std::atomic<int> levelResistance{0};
  std::atomic<bool> virtShift{false};
  ISendLogs* performanceInfo = nullptr;  // the send-logs trail; not owned
  std::atomic<TBleCharacteristic*> FMeasurementGattCharactWriteInit{nullptr};

  // The power assumed for level 255 when neither the trainer's power range
  // nor a configured ERG maximum is known.
  static constexpr int defaultErgMaximum = 500;

protected:
  // Hands a command to the queue (kind 0) or, for the Xplova set-up, as an
  // initialisation write (kind 3).
  virtual void queueWrite(const QByteArray& bytes, bool setWritePossible);
  virtual void queueWriteInit(const QByteArray& bytes, bool setWritePossible);
  bool skipsSubscription() const override { return provider == TProvider::TACX; }
  void onReconnected() override;

  qint64 nowMs() const;
  TDateTime nowDate() const;

private:
  void resetForConnection();
  void switchToSimMode(bool setWritePossible, bool isForceSimMode);
  void waitForWrite(const QString& timeoutText);
  void queueCommand(const QByteArray& bytes, bool setWritePossible, const QString& text);
  void trail(const QString& text);
  void queuePhase(int phase);
  QString wattText(int w, const QByteArray& bytes) const;
  QString gradeText(int percent10, int g) const;
  std::pair<int, int> levelBounds() const;
  void findTrainerService(TBleService*& s);
  void requestRangeReads(TBleService* s);
  void requestRead(TBleService* s, const QUuid& uuid, const QString& name);
  void write(TBleCharacteristic* c, const QByteArray& bytes, const QString& prefix, bool infoLine);

  std::atomic<bool> nextWritePossible_{true};
  mutable std::mutex mutex_;
  QString lastWriteStr_;
  std::unique_ptr<TIntegerList> virtGearSetting_;
};
