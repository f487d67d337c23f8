#pragma once
// The known devices: every sensor and trainer the user has connected once,
// with the capabilities learnt while it was connected and the per-trainer
// emulation and virtual-shifter settings. Kept in the device section of the
// connections file "Spindora.spcc".
//
// Identifier texts come in display forms too ("TRAINER Kickr (AB:CD)",
// "Kickr [AB:CD]"), so look-ups test containment. An identifier is only
// found as a whole: "ANT+ 1234" is never taken for "ANT+ 12345", and an
// exactly matching identifier wins over one that merely occurs in the text.
//
// Threads: the list is guarded by one recursive lock; every operation takes
// it. An entry returned by a look-up stays valid until it is removed; code
// that reads or changes an entry's fields while other threads may remove
// entries holds lock() around both.

#include "devices/manufacturer_list.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <mutex>
#include <vector>

class TMyXMLNode;

enum class TDeviceType { HEARTBEAT, RPM, POWER, TRAINER, UNKNOWN };

class TDevice {
public:
  // An empty deviceID takes the description.
  TDevice(TDeviceType deviceType, const QString& deviceID, const QString& deviceDescription);

  void setDeviceID(const QString& deviceID);
  // Leaves isAntPlus as it was.
  void setDeviceIDDescription(const QString& deviceID, const QString& description);
  QString getDeviceID() const { return deviceID_; }
  // The description as lists show it (an ANT+ identifier worked in).
  QString getDeviceDescription() const;
  // The stored description.
  QString rawDescription() const { return deviceDescription_; }

  QString getDeviceTypeStr() const;
  QString getDeviceTypeDisplay() const;
  // The sensor kind behind a cadence slot: 0 cadence, 1 speed only, 2 core,
  // 3 click remote, 4 Shimano, 5 muscle oxygen.
  int getRPMDeviceType() const;
  // Texts for lists and pickers, with the maker in front when known.
  QString myToString(bool withTypeStr, const TManufacturerList* makers) const;
  QString myToString2(const TManufacturerList* makers) const;
  bool isSameDevice(const QString& deviceID) const;

  static TDeviceType getDeviceType(const QString& deviceTypeStr);
  static QString deviceTypeStr(TDeviceType type);

  TDeviceType deviceType = TDeviceType::UNKNOWN;
  bool hasPowerReadService = false;
  bool hasPowerReadServiceFTMS = false;
  bool hasPowerReadServiceCP = false;
  bool hasTrainerServiceStandard = false;
  bool hasTrainerServiceTacx = false;
  bool hasTrainerServiceBkool = false;
  bool hasTrainerServiceWahoo = false;
  bool hasRPM = false;
  bool hasCPRPM = false;
  bool hasSpeed = false;
  bool hasTrainerServiceCycleOps = false;
  bool hasBalance = false;
  bool checkedRPMBalance = false;
  bool isAntPlus = false;
  bool useFitnessMachine = false;
  bool forceCyclingPower = false;
  bool trainerERGModeEmulation = false;
  bool trainerSIMModeEmulation = false;
  bool virtShifterUsage = false;
  bool readFromCfg = false;
  int trainerERGModeMax = 0;  // W
  int trainerSIMModeMax = 0;  // 0.1 %
  bool hasTrainerServiceStandardAlso = false;
  bool isCoreSensor = false;
  bool isShimanoSensor = false;
  bool isZwiftClickSensor = false;
  bool isZwiftXClickSensor = false;
  bool isTrainRedSensor = false;
  bool isMoxySensor = false;
  QString trainerVirtShifter;

private:
  friend class TDeviceList;
  QString withMakerPrefix(const QString& text, const TManufacturerList* makers) const;

  QString deviceID_;
  QString deviceDescription_;
};

class TDeviceList : public TConfigSectionWriter {
public:
  TDeviceList() = default;
  TDeviceList(const TDeviceList&) = delete;
  TDeviceList& operator=(const TDeviceList&) = delete;

  // The Bluetooth manager's makers; set once at start, never changed here.
  void setManufacturerList(const TManufacturerList* makers) { manufacturerList_ = makers; }
  const TManufacturerList* manufacturerList() const { return manufacturerList_; }

  // Holds the list's lock while the returned object lives.
  std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

  // Appends (and owns) a device; it keeps its place until the next read.
  TDevice* add(std::unique_ptr<TDevice> device);
  int count() const;
  TDevice* at(int index) const;
  // True when the last read converted old forms; cleared by save.
  bool migrated() const;

  // Appends the device section of the connections file. Returns an empty
  // text, or the error text when the file cannot be loaded.
  QString read(const QString& filename, const TFormatSettings& myFormatSettings);
  // Appends the section's lines (TConfigList::saveAs calls it).
  void save(QStringList& myFile, const TFormatSettings& myFormatSettings) const override;

  TDevice* getDevice(TDeviceType deviceType, const QString& deviceID, bool onlyForThisType) const;
  int getDeviceCount(TDeviceType deviceType) const;
  void removeDevice(TDeviceType deviceType, const QString& deviceID);
  // Forgets every device.
  void clear();
  bool containsID(const QString& deviceID) const;
  QString getDeviceDescription(TDeviceType deviceType, const QString& deviceID,
                               const QString& defaultStr) const;
  QString getDeviceDescriptionManufacturer(TDeviceType deviceType, const QString& deviceID,
                                           const QString& defaultStr) const;
  // Drops duplicates and switches Wahoo-controlled trainers of other makers
  // to their own dialect; true when something changed.
  bool checkDeviceManufacturer();

  bool hasTrainerServiceTacx(const QString& identifier) const;
  bool hasTrainerServiceWahoo(const QString& identifier) const;
  bool hasTrainerServiceBkool(const QString& identifier) const;
  bool hasTrainerServiceCycleOps(const QString& identifier) const;
  bool isUseFitnessMachinePowerDevice(const QString& identifier) const;
  // The heart-rate device known under exactly that type for a slot's label
  // text comes with a trainer's FTMS data.
  bool isUseFitnessMachineHeartRateDevice(const QString& label) const;

  // The devices that offer the service, in list order; the list does not
  // own them.
  std::vector<TDevice*> getDeviceList(const QUuid& uuid) const;

  // The identifier inside a display text: what stands in the first round,
  // then square brackets; a text without brackets as it is.
  static QString parseDeviceIdentifier(const QString& deviceID);
  // The list's order: by type, then by identifier (ordinal).
  static bool Comparer(const std::unique_ptr<TDevice>& a, const std::unique_ptr<TDevice>& b);

private:
  TDevice* findEntry(TDeviceType deviceType, bool anyType, const QString& text,
                     bool alsoByDescription) const;
  // The entry's identifier is the text, or the identifier inside it.
  static bool isExactly(const TDevice& device, const QString& text);
  TDevice* findByBracket(TDeviceType deviceType, const QString& text) const;
  bool lookUpFlag(TDeviceType type, const QString& identifier, bool TDevice::*flag) const;
  std::unique_ptr<TDevice> readDevice(const TMyXMLNode& node);
  void migrate(TDevice& device);

  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<TDevice>> devices_;
  const TManufacturerList* manufacturerList_ = nullptr;
  mutable bool migrated_ = false;
};
