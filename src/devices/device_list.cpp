/*
 * Holds the known sensors and trainers in memory, finds them by free-form text such as labels or
 * identifiers, and stores them as one XML section. On the way in, read builds each entry with
 * readDevice, passes it through migrate and sorts the list; save writes the entries in that same
 * order and resets migrated_, which migrate sets. The look-ups reduce a text to its identifier and
 * compare exactly before they accept a partial match. List methods lock mutex_ and call one
 * another while holding it, so it has to be a recursive mutex. Device pointers handed out stay
 * owned by the list and end with removeDevice, clear or the duplicate removal in
 * checkDeviceManufacturer.
 */
#include "devices/device_list.h"

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <algorithm>
#include <set>

namespace {

const QString kAntPlus = QStringLiteral("ANT+");

// Containment as the look-ups use it: an empty text is contained in nothing
// and contains nothing.
bool contains(const QString& text, const QString& part) {
  return !text.isEmpty() && !part.isEmpty() && text.contains(part);
}

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// part occurs in text as a whole identifier: where part begins or ends with
// a letter or digit, the text does not go on with one there. So "ANT+ 1234"
// is in "HRM ANT+ 1234" and "Kickr (ANT+ 1234)", but not in "ANT+ 12345".
bool containsWhole(const QString& text, const QString& part) {
  if (text.isEmpty() || part.isEmpty()) return false;
  const bool wordStart = isWordChar(part.front());
  const bool wordEnd = isWordChar(part.back());
  // The search goes on one character after a failed hit, so a later occurrence still counts. For
  // "ANT+ 1234" in "ANT+ 12345 ANT+ 1234" the hit at 0 fails on the "5", and the one at 11 ends
  // with the text and passes.
  for (qsizetype p = text.indexOf(part); p >= 0; p = text.indexOf(part, p + 1)) {
    const qsizetype end = p + part.size();
    // A part that begins with a sign such as "(" sets no condition on its left side; the same
    // holds for its end on the right. The tests for 0 and the text size come first, so no index
    // runs outside the text.
    const bool leftOk = !wordStart || p == 0 || !isWordChar(text[p - 1]);
    const bool rightOk = !wordEnd || end == text.size() || !isWordChar(text[end]);
    if (leftOk && rightOk) return true;
  }
  return false;
}

// The first "[" up to the first "]" after it, inclusive; empty without both.
QString bracketPart(const QString& text) {
  const qsizetype open = text.indexOf('[');
  if (open < 0) return {};
  // The search starts at the opening bracket, so a stray "]" before it is passed over: "a] [b]"
  // gives "[b]".
  const qsizetype close = text.indexOf(']', open);
  if (close < 0) return {};
  return text.mid(open, close - open + 1);
}

// Only the outer spaces are trimmed: "Strap [ANT+ 77]" becomes "Strap", while spaces on both sides
// of a bracket in the middle stay.
QString withoutBracketPart(const QString& text) {
  const QString part = bracketPart(text);
  if (part.isEmpty()) return text.trimmed();
  QString r = text;
  r.remove(r.indexOf(part), part.size());
  return r.trimmed();
}

QString removeFirstAnyCase(QString text, const QString& part) {
  const qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive);
  if (at >= 0) text.remove(at, part.size());
  return text;
}

// Meant for the gap left by one removed word, so only one pair is merged; three spaces in a row
// become two.
QString singleFirstDoubleSpace(QString text) {
  const qsizetype at = text.indexOf(QStringLiteral("  "));
  if (at >= 0) text.replace(at, 2, QStringLiteral(" "));
  return text;
}

// Gives the text back unchanged without a list, without a maker for the key, or when the maker's
// name already occurs in the text, so a name is not put in front twice. That last test is
// case-sensitive.
QString makerPrefixed(const QString& text, const TManufacturerList* makers, const QString& key) {
  if (!makers) return text;
  const std::optional<QString> maker = makers->value(key);
  if (!maker || maker->isEmpty() || text.contains(*maker)) return text;
  return *maker + " " + text;
}

// Ties an XML element name to the flag it stores. save and readDevice both walk the same tables,
// so a flag added to one of them is written and read back without further code. The element name
// is the file format and may differ from the field, as in hasTrainerServiceBKool for
// hasTrainerServiceBkool; changing it makes stored flags read as false.
struct TFlagField {
  const char* element;
  bool TDevice::*field;
};

// The flags written as "true" lines, in file order, before the emulations.
constexpr TFlagField kFlagsBefore[] = {
    {"hasRPM", &TDevice::hasRPM},
    {"hasCPRPM", &TDevice::hasCPRPM},
    {"hasBalance", &TDevice::hasBalance},
    {"checkedRPMBalance", &TDevice::checkedRPMBalance},
    {"hasSpeed", &TDevice::hasSpeed},
    {"hasPowerReadService", &TDevice::hasPowerReadService},
    {"hasPowerReadServiceFTMS", &TDevice::hasPowerReadServiceFTMS},
    {"hasPowerReadServiceCP", &TDevice::hasPowerReadServiceCP},
    {"hasTrainerServiceStandard", &TDevice::hasTrainerServiceStandard},
    {"hasTrainerServiceTacx", &TDevice::hasTrainerServiceTacx},
    {"hasTrainerServiceWahoo", &TDevice::hasTrainerServiceWahoo},
    {"hasTrainerServiceStandardAlso", &TDevice::hasTrainerServiceStandardAlso},
    {"hasTrainerServiceCycleOps", &TDevice::hasTrainerServiceCycleOps},
    {"hasTrainerServiceBKool", &TDevice::hasTrainerServiceBkool},
    {"useFitnessMachine", &TDevice::useFitnessMachine},
    {"forceCyclingPower", &TDevice::forceCyclingPower},
};

// The sensor flags, written after the virtual-shifter lines.
constexpr TFlagField kFlagsAfter[] = {
    {"isCoreSensor", &TDevice::isCoreSensor},
    {"isShimanoSensor", &TDevice::isShimanoSensor},
    {"isTrainRedSensor", &TDevice::isTrainRedSensor},
    {"isMoxySensor", &TDevice::isMoxySensor},
    {"isZwiftClickSensor", &TDevice::isZwiftClickSensor},
    {"isZwiftXClickSensor", &TDevice::isZwiftXClickSensor},
};

// Both maxima stand in when the element is missing or cannot be read.
constexpr int kDefaultERGModeMax = 500;
constexpr int kDefaultSIMModeMax = 100;

// The value goes in as it is, so text has to pass through fileText first.
QString valueLine(const QString& element, const QString& value) {
  return "      <" + element + ">" + value + "</" + element + ">";
}

// Texts from devices are cleaned before they are escaped for the file.
QString fileText(const QString& text) {
  return TStringUtils::replaceSpecialCharactersForXML(bleSanitizeDeviceText(text));
}

}  // namespace

// ---- TDevice -------------------------------------------------------------------------------

// Identifiers and descriptions are cleaned as they come in, not only when
// written: the file then holds the very device that is in memory, which
// sorts and matches the same after the next start.
TDevice::TDevice(TDeviceType type, const QString& deviceID, const QString& deviceDescription)
    : deviceType(type), deviceDescription_(bleSanitizeDeviceText(deviceDescription)) {
  // Without an identifier the description serves as one, so that a described device can still be
  // looked up. Going through setDeviceID also sets isAntPlus.
  setDeviceID(deviceID.isEmpty() ? deviceDescription : deviceID);
}

void TDevice::setDeviceID(const QString& deviceID) {
  deviceID_ = bleSanitizeDeviceText(deviceID);
  // Only a leading "ANT+ " with its space counts: "ANT+ 1234" sets the flag, "HRM ANT+ 1234" does
  // not.
  isAntPlus = deviceID_.startsWith(QStringLiteral("ANT+ "));
}

void TDevice::setDeviceIDDescription(const QString& deviceID, const QString& description) {
  deviceID_ = bleSanitizeDeviceText(deviceID);
  deviceDescription_ = bleSanitizeDeviceText(description);
}

// Makes sure that the text for an ANT+ device shows its full identifier. With the identifier "ANT+
// 1234", the description "HRM ANT+" becomes "HRM ANT+ 1234", and "Strap", which has no "ANT+" to
// replace, becomes "Strap [ANT+ 1234]".
QString TDevice::getDeviceDescription() const {
  if (deviceDescription_.isEmpty()) return deviceID_;
  if (deviceID_.contains(kAntPlus) && !containsWhole(deviceDescription_, deviceID_)) {
    QString r = deviceDescription_;
    const qsizetype at = r.indexOf(kAntPlus, 0, Qt::CaseInsensitive);
    if (at >= 0) r.replace(at, kAntPlus.size(), deviceID_);
    // The replacement can run into the text behind it: "ANT+5 strap" would become "ANT+ 12345
    // strap", which names another device. The check catches this, and the untouched description
    // gets the identifier in brackets instead.
    if (!containsWhole(r, deviceID_)) r = deviceDescription_ + " [" + deviceID_ + "]";
    return r;
  }
  return deviceDescription_;
}

// These words are also stored in the file and used in the duplicate key of
// checkDeviceManufacturer. Changing one makes entries saved with the old word read back as
// UNKNOWN.
QString TDevice::deviceTypeStr(TDeviceType type) {
  switch (type) {
    case TDeviceType::HEARTBEAT: return QStringLiteral("HRM");
    case TDeviceType::RPM: return QStringLiteral("RPM");
    case TDeviceType::POWER: return QStringLiteral("POWER");
    case TDeviceType::TRAINER: return QStringLiteral("TRAINER");
    case TDeviceType::UNKNOWN: break;
  }
  return QStringLiteral("UNKNOWN");
}

QString TDevice::getDeviceTypeStr() const { return deviceTypeStr(deviceType); }

// The inverse of deviceTypeStr, found by comparing with its results, so the words stand in one
// place. Case matters, and a text that matches none gives UNKNOWN. A new type has to be added to
// this loop as well.
TDeviceType TDevice::getDeviceType(const QString& deviceTypeStr) {
  for (TDeviceType t : {TDeviceType::HEARTBEAT, TDeviceType::RPM, TDeviceType::POWER, TDeviceType::TRAINER})
    if (deviceTypeStr == TDevice::deviceTypeStr(t)) return t;
  return TDeviceType::UNKNOWN;
}

// The sensor flags are tested before the type, so a flagged sensor shows its own name whatever its
// type is. An RPM device reads "SPEED" only if it has speed and no cadence; with both it stays
// "RPM". The result is for display and is not understood by getDeviceType.
QString TDevice::getDeviceTypeDisplay() const {
  if (isCoreSensor) return QStringLiteral("Core");
  if (isZwiftClickSensor) return QStringLiteral("RemoteClick");
  if (isZwiftXClickSensor) return QStringLiteral("ZwiftClick");
  if (isShimanoSensor) return QStringLiteral("Shimano");
  if (isTrainRedSensor) return QStringLiteral("Train.Red (SmO²)");
  if (isMoxySensor) return QStringLiteral("Moxy (SmO²)");
  if (deviceType == TDeviceType::RPM && hasSpeed && !hasRPM) return QStringLiteral("SPEED");
  return getDeviceTypeStr();
}

// Tests the flags in the same order as getDeviceTypeDisplay, so that number and label agree for a
// device with several flags. Keep the two in step.
int TDevice::getRPMDeviceType() const {
  if (isCoreSensor) return 2;
  if (isZwiftClickSensor || isZwiftXClickSensor) return 3;
  if (isShimanoSensor) return 4;
  if (isTrainRedSensor || isMoxySensor) return 5;
  if (deviceType == TDeviceType::RPM && hasSpeed && !hasRPM) return 1;
  return 0;
}

QString TDevice::withMakerPrefix(const QString& text, const TManufacturerList* makers) const {
  // The maker is looked up by the bare identifier, so "Bike (ANT+ 1234)" uses the key "ANT+ 1234".
  return makerPrefixed(text, makers, TDeviceList::parseDeviceIdentifier(deviceID_));
}

QString TDevice::myToString(bool withTypeStr, const TManufacturerList* makers) const {
  QString text;
  if (!withTypeStr) {
    text = getDeviceDescription();
  } else if (deviceID_ != deviceDescription_) {
    // The identifier goes into parentheses, where parseDeviceIdentifier finds it again: "HRM Strap
    // (ANT+ 77)" gives back "ANT+ 77", as long as the description itself holds no brackets or
    // parentheses.
    text = getDeviceTypeStr() + " " + deviceDescription_ + " (" + deviceID_ + ")";
  } else if (!deviceDescription_.isEmpty()) {
    // From here on identifier and description are equal, so the text is shown just once.
    text = getDeviceTypeStr() + " " + deviceDescription_;
  } else {
    text = getDeviceTypeStr() + " " + deviceID_;
  }
  return withMakerPrefix(text, makers);
}

QString TDevice::myToString2(const TManufacturerList* makers) const {
  QString text;
  if (deviceDescription_.isEmpty()) {
    text = deviceID_;
  } else if (deviceID_.contains(kAntPlus) && !containsWhole(deviceDescription_, deviceID_)) {
    text = getDeviceDescription();
  } else {
    // The identifier is left out where the description carries it in brackets: "Strap [ANT+ 77]"
    // is shown as "Strap".
    text = withoutBracketPart(deviceDescription_);
  }
  return withMakerPrefix(text, makers);
}

// Both sides are reduced to the bare identifier, so a label such as "HRM Strap (ANT+ 77)" matches
// the device "ANT+ 77". An empty text matches no device, not even one without an identifier.
bool TDevice::isSameDevice(const QString& deviceID) const {
  if (deviceID.isEmpty()) return false;
  return TDeviceList::parseDeviceIdentifier(deviceID_) == TDeviceList::parseDeviceIdentifier(deviceID);
}

// ---- TDeviceList: entries and look-ups -----------------------------------------------------

TDevice* TDeviceList::add(std::unique_ptr<TDevice> device) {
  std::lock_guard lock(mutex_);
  // Appends without sorting or looking for duplicates. The entries are held by pointer, so the
  // address returned stays valid when the vector grows. The look-ups dereference each entry
  // unchecked, so the device must not be null.
  devices_.push_back(std::move(device));
  return devices_.back().get();
}

int TDeviceList::count() const {
  std::lock_guard lock(mutex_);
  return int(devices_.size());
}

TDevice* TDeviceList::at(int index) const {
  std::lock_guard lock(mutex_);
  // An index outside the list gives nullptr. Indexes shift when an entry is removed or the list is
  // sorted.
  return index >= 0 && index < int(devices_.size()) ? devices_[index].get() : nullptr;
}

bool TDeviceList::migrated() const {
  std::lock_guard lock(mutex_);
  return migrated_;
}

// Cuts to the inside of the parentheses first and of the square brackets second, so the innermost
// part wins: "A (B [C])" becomes "B [C]" and then "C". A text without either comes back unchanged.
// The order of the four steps matters, since each opening sign is cut before its closing sign is
// sought.
QString TDeviceList::parseDeviceIdentifier(const QString& deviceID) {
  QString r = deviceID;
  if (r.contains('(')) r = r.mid(r.indexOf('(') + 1);
  if (r.contains(')')) r = r.left(r.indexOf(')'));
  if (r.contains('[')) r = r.mid(r.indexOf('[') + 1);
  if (r.contains(']')) r = r.left(r.indexOf(']'));
  return r;
}

// Orders by the number of the type and then by identifier, case-sensitively. read and save share
// this order, so changing it, or the order of the enum, also reorders the file.
bool TDeviceList::Comparer(const std::unique_ptr<TDevice>& a, const std::unique_ptr<TDevice>& b) {
  if (a->deviceType != b->deviceType) return int(a->deviceType) < int(b->deviceType);
  return QString::compare(a->deviceID_, b->deviceID_, Qt::CaseSensitive) < 0;
}

bool TDeviceList::isExactly(const TDevice& device, const QString& text) {
  return !text.isEmpty() &&
         (device.deviceID_ == text || device.deviceID_ == parseDeviceIdentifier(text));
}

// The first entry (of the type, or of any type) whose identifier is the
// text or the text's identifier exactly; else the first whose identifier occurs in the
// text, or the text in its identifier (or description), as whole identifiers.
TDevice* TDeviceList::findEntry(TDeviceType deviceType, bool anyType, const QString& text,
                                bool alsoByDescription) const {
  // An empty text finds nothing.
  if (text.isEmpty()) return nullptr;
  std::lock_guard lock(mutex_);
  auto ofType = [&](const TDevice& d) { return anyType || d.deviceType == deviceType; };
  // The exact pass runs over the whole list before a partial match is allowed. With "Bike" stored
  // ahead of "Bike 2", a search for "Bike 2" would otherwise stop at "Bike", which occurs in it as
  // a whole word.
  for (const auto& d : devices_)
    if (ofType(*d) && isExactly(*d, text)) return d.get();
  // Here the list order decides between several partial matches. An entry without an identifier
  // cannot match through it, because containsWhole rejects empty texts.
  for (const auto& d : devices_) {
    if (!ofType(*d)) continue;
    if (containsWhole(text, d->deviceID_) || containsWhole(d->deviceID_, text) ||
        (alsoByDescription && containsWhole(d->deviceDescription_, text)))
      return d.get();
  }
  return nullptr;
}

// Matches on the bracketed part alone, brackets included, so a device is found although the name
// around it has changed: "Old name [77]" finds the identifier "Strap [77]". Plain containment is
// enough, since the brackets themselves mark both ends.
TDevice* TDeviceList::findByBracket(TDeviceType deviceType, const QString& text) const {
  const QString part = bracketPart(text);
  if (part.isEmpty()) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& d : devices_)
    if (d->deviceType == deviceType && contains(d->deviceID_, part)) return d.get();
  return nullptr;
}

TDevice* TDeviceList::getDevice(TDeviceType deviceType, const QString& deviceID,
                                bool onlyForThisType) const {
  std::lock_guard lock(mutex_);
  // Both searches stay within deviceType; onlyForThisType merely switches off the second one, by
  // bracket. The lock is held across both, so they see the same list.
  if (TDevice* d = findEntry(deviceType, false, deviceID, true)) return d;
  return onlyForThisType ? nullptr : findByBracket(deviceType, deviceID);
}

int TDeviceList::getDeviceCount(TDeviceType deviceType) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(devices_.begin(), devices_.end(),
                           [deviceType](const auto& d) { return d->deviceType == deviceType; }));
}

void TDeviceList::removeDevice(TDeviceType deviceType, const QString& deviceID) {
  std::lock_guard lock(mutex_);
  // Only identifiers that occur in the text count here, never the reverse.
  TDevice* victim = nullptr;
  // Tries an exact match, then an identifier within the text, then the bracketed part, and removes
  // one entry at most. The text "Bike" therefore does not delete "Bike 2", although getDevice
  // would find it. The !victim test keeps the first hit while the loop runs on.
  for (const auto& d : devices_)
    if (!victim && d->deviceType == deviceType && isExactly(*d, deviceID)) victim = d.get();
  for (const auto& d : devices_)
    if (!victim && d->deviceType == deviceType && containsWhole(deviceID, d->deviceID_)) victim = d.get();
  if (!victim) victim = findByBracket(deviceType, deviceID);
  if (!victim) return;
  // Erasing destroys the device, so pointers to it obtained earlier must no longer be used.
  devices_.erase(std::find_if(devices_.begin(), devices_.end(),
                              [victim](const auto& d) { return d.get() == victim; }));
}

void TDeviceList::clear() {
  std::lock_guard lock(mutex_);
  devices_.clear();
}

// Looks at all types and in one direction only: the stored identifier has to occur in the given
// text, not the text in the identifier.
bool TDeviceList::containsID(const QString& deviceID) const {
  std::lock_guard lock(mutex_);
  return std::any_of(devices_.begin(), devices_.end(),
                     [&](const auto& d) { return containsWhole(deviceID, d->deviceID_); });
}

QString TDeviceList::getDeviceDescription(TDeviceType deviceType, const QString& deviceID,
                                          const QString& defaultStr) const {
  // An empty identifier gives an empty text, not defaultStr.
  if (deviceID.isEmpty()) return {};
  std::lock_guard lock(mutex_);
  auto describe = [&](const TDevice* d) -> QString {
    if (!d) return {};
    const QString description = d->getDeviceDescription();
    // If the caller supplied a default, a description that only repeats the identifier counts as
    // not found, so that the default can take its place.
    return !defaultStr.isEmpty() && description == deviceID ? QString() : description;
  };
  // The given type has priority; an entry of another type is used only if the first search yields
  // no text. Descriptions are not searched, as the last argument shows.
  QString result = describe(findEntry(deviceType, false, deviceID, false));
  if (result.isEmpty()) result = describe(findEntry(deviceType, true, deviceID, false));
  // getDeviceDescription of the device may have added the identifier in brackets, and it is taken
  // off again here. If nothing else is left, as with "[77]", defaultStr is returned.
  if (result.contains('[')) result = withoutBracketPart(result);
  return result.isEmpty() ? defaultStr : result;
}

QString TDeviceList::getDeviceDescriptionManufacturer(TDeviceType deviceType, const QString& deviceID,
                                                      const QString& defaultStr) const {
  // The maker is looked up under deviceID just as passed in, so this needs the bare identifier and
  // not a label.
  return makerPrefixed(getDeviceDescription(deviceType, deviceID, defaultStr), manufacturerList_,
                       deviceID);
}

// Shared by the flag queries below; an unknown device answers false. The parsed identifier has no
// "]" left, so the bracket search in getDevice cannot hit here and the result rests on findEntry.
// The lock stays held until the flag is read, so the entry cannot be removed in between.
bool TDeviceList::lookUpFlag(TDeviceType type, const QString& identifier, bool TDevice::*flag) const {
  std::lock_guard lock(mutex_);
  const TDevice* d = getDevice(type, parseDeviceIdentifier(identifier), false);
  return d && d->*flag;
}

bool TDeviceList::hasTrainerServiceTacx(const QString& identifier) const {
  return lookUpFlag(TDeviceType::TRAINER, identifier, &TDevice::hasTrainerServiceTacx);
}
bool TDeviceList::hasTrainerServiceWahoo(const QString& identifier) const {
  return lookUpFlag(TDeviceType::TRAINER, identifier, &TDevice::hasTrainerServiceWahoo);
}
bool TDeviceList::hasTrainerServiceBkool(const QString& identifier) const {
  return lookUpFlag(TDeviceType::TRAINER, identifier, &TDevice::hasTrainerServiceBkool);
}
bool TDeviceList::hasTrainerServiceCycleOps(const QString& identifier) const {
  return lookUpFlag(TDeviceType::TRAINER, identifier, &TDevice::hasTrainerServiceCycleOps);
}
bool TDeviceList::isUseFitnessMachinePowerDevice(const QString& identifier) const {
  return lookUpFlag(TDeviceType::POWER, identifier, &TDevice::useFitnessMachine);
}
bool TDeviceList::isUseFitnessMachineHeartRateDevice(const QString& label) const {
  std::lock_guard lock(mutex_);
  // The label goes in whole: isExactly parses it, so "HRM Strap (ANT+ 77)" still finds "ANT+ 77".
  // The bracket search is switched off.
  const TDevice* d = getDevice(TDeviceType::HEARTBEAT, label, true);
  return d && d->useFitnessMachine;
}

// Translates a service into the devices that belong to it, through a table of tests. Special
// sensors are chosen by their flag alone, the others by type, for trainers together with the
// service flag. useFitnessMachine splits the power devices, so each one fits exactly one of the
// two power rows. A service without a row gives an empty list.
std::vector<TDevice*> TDeviceList::getDeviceList(const QUuid& uuid) const {
  using TTest = bool (*)(const TDevice&);
  struct TRow {
    // Refers to the service constant instead of copying it. The table is static, so what it refers
    // to must live as long as the program.
    const QUuid& uuid;
    TTest applies;
  };
  static const TRow rows[] = {
      {CORE_SERVICE, [](const TDevice& d) { return d.isCoreSensor; }},
      {SHIMANO_SERVICE, [](const TDevice& d) { return d.isShimanoSensor; }},
      {ZWIFT_CLICK_SERVICE, [](const TDevice& d) { return d.isZwiftClickSensor; }},
      {TRAIN_RED_SERVICE, [](const TDevice& d) { return d.isTrainRedSensor; }},
      {MOXY_SERVICE, [](const TDevice& d) { return d.isMoxySensor; }},
      {TRAINER_SERVICE_STANDARD,
       [](const TDevice& d) { return d.deviceType == TDeviceType::TRAINER && d.hasTrainerServiceStandard; }},
      {TRAINER_SERVICE_TACX,
       [](const TDevice& d) { return d.deviceType == TDeviceType::TRAINER && d.hasTrainerServiceTacx; }},
      {TRAINER_SERVICE_CYCLEOPS,
       [](const TDevice& d) { return d.deviceType == TDeviceType::TRAINER && d.hasTrainerServiceCycleOps; }},
      {TRAINER_SERVICE_WAHOO,
       [](const TDevice& d) { return d.deviceType == TDeviceType::TRAINER && d.hasTrainerServiceWahoo; }},
      {TRAINER_SERVICE_BKOOL,
       [](const TDevice& d) { return d.deviceType == TDeviceType::TRAINER && d.hasTrainerServiceBkool; }},
      {HR_SERVICE, [](const TDevice& d) { return d.deviceType == TDeviceType::HEARTBEAT; }},
      {RPM_SERVICE, [](const TDevice& d) { return d.deviceType == TDeviceType::RPM; }},
      {POWER_SERVICE_FTMS,
       [](const TDevice& d) { return d.deviceType == TDeviceType::POWER && d.useFitnessMachine; }},
      {POWER_SERVICE_CP,
       [](const TDevice& d) { return d.deviceType == TDeviceType::POWER && !d.useFitnessMachine; }},
  };
  std::lock_guard lock(mutex_);
  std::vector<TDevice*> result;
  for (const auto& d : devices_) {
    for (const TRow& row : rows) {
      if (row.uuid == uuid && row.applies(*d)) {
        result.push_back(d.get());
        // Should two rows carry an equal UUID, a device needs to pass only one of the tests, and
        // stopping here keeps it from being listed twice.
        break;
      }
    }
  }
  return result;
}

// Removes duplicate entries and moves trainers flagged as Wahoo to the service of their real
// maker. Returns true if either happened, which tells the caller that the list differs from
// before.
bool TDeviceList::checkDeviceManufacturer() {
  struct TSwitch {
    const char* maker;
    bool TDevice::*flag;
    const char* log;
  };
  // The names are compared exactly and with case, so they must be spelled as the manufacturer list
  // spells them. A maker without a row leaves the device as it is.
  static constexpr TSwitch switches[] = {
      {"Elite", &TDevice::hasTrainerServiceStandard, "Switch device from Wahoo to Elite"},
      {"Tacx", &TDevice::hasTrainerServiceTacx, "Switch device from Wahoo to Tacx"},
      {"CycleOps/Saris", &TDevice::hasTrainerServiceCycleOps, "Switch device from Wahoo to CycleOps/Saris"},
      {"BKOOL", &TDevice::hasTrainerServiceBkool, "Switch device from Wahoo to BKool"},
  };
  std::lock_guard lock(mutex_);
  bool changed = false;
  std::set<QString> keys;
  // Runs backwards, so that an erase shifts only entries already visited and i stays right for the
  // rest.
  for (int i = int(devices_.size()) - 1; i >= 0; --i) {
    TDevice& d = *devices_[i];
    // Type and identifier together make the key, for example "TRAINER-ANT+ 1234", so one
    // identifier may appear once under each type.
    const QString key = d.getDeviceTypeStr() + "-" + d.deviceID_;
    if (!keys.insert(key).second) {
      devices_.erase(devices_.begin() + i);  // the later entry of the two survives
      changed = true;
      // After the erase d refers to a destroyed device, so nothing below may run for it.
      continue;
    }
    // Without a manufacturer list the duplicates are still removed; only the switching is skipped.
    if (!d.hasTrainerServiceWahoo || !manufacturerList_) continue;
    const std::optional<QString> maker = manufacturerList_->value(parseDeviceIdentifier(d.deviceID_));
    if (!maker) continue;
    for (const TSwitch& s : switches) {
      if (*maker != QLatin1String(s.maker)) continue;
      d.*s.flag = true;
      // With the Wahoo flag cleared, a second call passes over this device and reports no further
      // change.
      d.hasTrainerServiceWahoo = false;
      changed = true;
      TBleLog::info(QLatin1String(s.log));
      break;
    }
  }
  return changed;
}

// ---- TDeviceList: the section of the connections file --------------------------------------

void TDeviceList::save(QStringList& myFile, const TFormatSettings&) const {
  std::lock_guard lock(mutex_);
  myFile << QStringLiteral("  <SpindoraDeviceList>");
  // In the order a read gives them, so that an unchanged list is written
  // byte for byte the same after a restart.
  std::vector<const std::unique_ptr<TDevice>*> order;
  // Sorts pointers to the entries rather than the list itself, because save is const and must
  // leave the indexes used by at() alone.
  for (const auto& d : devices_) order.push_back(&d);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return Comparer(*a, *b); });
  for (const auto* entry : order) {
    const auto& d = *entry;
    myFile << QStringLiteral("    <SpindoraDevice>");
    myFile << valueLine("deviceType", d->getDeviceTypeStr());
    myFile << valueLine("deviceID", fileText(d->deviceID_));
    myFile << valueLine("deviceDescription", fileText(d->deviceDescription_));
    // Only set flags are written; readDevice takes a missing element as false, which keeps the
    // section short.
    for (const TFlagField& f : kFlagsBefore)
      if ((*d).*f.field) myFile << valueLine(f.element, "true");
    // The maximum is written only together with its emulation. With the emulation off, the next
    // read gives the default, 500 here and 100 for the SIM mode.
    if (d->trainerERGModeEmulation) {
      myFile << valueLine("trainerERGModeEmulation", "true");
      myFile << valueLine("trainerERGModeMax", QString::number(d->trainerERGModeMax));
    }
    if (d->trainerSIMModeEmulation) {
      myFile << valueLine("trainerSIMModeEmulation", "true");
      myFile << valueLine("trainerSIMModeMax", QString::number(d->trainerSIMModeMax));
    }
    // Escaped like every text, so that no setting can break the file.
    if (!d->trainerVirtShifter.isEmpty() && !d->trainerVirtShifter.contains(QStringLiteral("OFF")))
      myFile << valueLine("trainerVirtShifter", fileText(d->trainerVirtShifter));
    // The default here is true, so unlike the other flags this one is written when it is false.
    if (!d->virtShifterUsage) myFile << valueLine("virtShifterUsage", "false");
    for (const TFlagField& f : kFlagsAfter)
      if ((*d).*f.field) myFile << valueLine(f.element, "true");
    myFile << QStringLiteral("    </SpindoraDevice>");
  }
  myFile << QStringLiteral("  </SpindoraDeviceList>");
  // Saving is what makes the converted forms permanent.
  migrated_ = false;
}

namespace {
// readOr uses these for its log message. They have to stand before that template, since for bool
// and int the compiler considers only functions already declared there. Without the first one a
// bool would be logged as a number.
QString valueText(bool value) { return TStringUtils::BoolToStr(value); }
QString valueText(int value) { return QString::number(value); }

// A value that cannot be read (a maximum that is no whole number, an element
// that holds elements instead of text) takes its default; the device and the
// rest of the section are still read.
template <class T, class Read>
T readOr(const QString& element, T defaultValue, const QString& id, Read read) {
  // Catches what derives from std::exception, logs it with the device and goes on: an unreadable
  // trainerERGModeMax is logged and becomes 500.
  try {
    return read();
  } catch (const std::exception& e) {
    TBleLog::error("Invalid " + element + " of device " + bleSanitizeDeviceText(id) + ": " +
                   QString::fromUtf8(e.what()) + ", using " + valueText(defaultValue));
    return defaultValue;
  }
}

int readMaximum(const TMyXMLNode& node, const QString& element, int defaultValue, const QString& id) {
  // The default is passed on twice: to the node's look-up, and to readOr for the case that the
  // look-up throws.
  return readOr(element, defaultValue, id, [&] { return node.findIntProperty(element, defaultValue); });
}

bool readFlag(const TMyXMLNode& node, const QString& element, bool defaultValue, const QString& id) {
  return readOr(element, defaultValue, id, [&] { return node.findBooleanProperty(element, defaultValue); });
}
}  // namespace

std::unique_ptr<TDevice> TDeviceList::readDevice(const TMyXMLNode& node) {
  // Undoes the escaping before the constructor cleans the texts, the reverse of fileText, which
  // cleans first and escapes second.
  auto d = std::make_unique<TDevice>(
      TDevice::getDeviceType(node.findStringProperty("deviceType", {})),
      TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty("deviceID", {})),
      TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty("deviceDescription", {})));
  // Refers to the identifier inside the device, already cleaned, and serves the log messages of
  // the reads below.
  const QString& id = d->deviceID_;
  for (const TFlagField& f : kFlagsBefore) (*d).*f.field = readFlag(node, f.element, false, id);
  for (const TFlagField& f : kFlagsAfter) (*d).*f.field = readFlag(node, f.element, false, id);
  d->trainerERGModeEmulation = readFlag(node, "trainerERGModeEmulation", false, id);
  d->trainerSIMModeEmulation = readFlag(node, "trainerSIMModeEmulation", false, id);
  // True by default, matching save, which writes this element only when it is false.
  d->virtShifterUsage = readFlag(node, "virtShifterUsage", true, id);
  d->trainerERGModeMax = readMaximum(node, "trainerERGModeMax", kDefaultERGModeMax, id);
  d->trainerSIMModeMax = readMaximum(node, "trainerSIMModeMax", kDefaultSIMModeMax, id);
  // Cleaned as the file writer cleans it, so a saved setting reads back as saved.
  d->trainerVirtShifter =
      bleSanitizeDeviceText(node.findStringProperty("trainerVirtShifter", QStringLiteral("OFF")));
  d->readFromCfg = true;
  return d;
}

// Converts the forms older versions stored (settings kept as words in the
// description, presets with other numbers).
void TDeviceList::migrate(TDevice& d) {
  // Only the prefix is compared, so "EASY/" with any numbers behind it becomes "EASY/13/5/120".
  // Other settings stay as they are.
  static const std::pair<QString, QString> presets[] = {{"EASY/", "EASY/13/5/120"},
                                                        {"MEDIUM/", "MEDIUM/14/6/120"},
                                                        {"HARD/", "HARD/18/8/120"}};
  for (const auto& [prefix, preset] : presets)
    if (d.trainerVirtShifter.startsWith(prefix)) d.trainerVirtShifter = preset;

  // A reference, so each edit below changes the device itself. The caller must hold the lock,
  // because migrated_ is shared by the whole list.
  QString& description = d.deviceDescription_;
  if (description.contains(QStringLiteral("ftms"), Qt::CaseInsensitive)) {
    migrated_ = true;
    // Removing the word leaves the spaces on both sides: "Bike FTMS left" becomes "Bike  left" and
    // then "Bike left".
    description = singleFirstDoubleSpace(removeFirstAnyCase(description, "ftms").trimmed());
    // A trainer that already has the standard service keeps its other flags; otherwise it is moved
    // there, and the Tacx and Wahoo flags are cleared.
    if (d.deviceType == TDeviceType::TRAINER && !d.hasTrainerServiceStandard) {
      d.hasTrainerServiceStandard = true;
      d.hasTrainerServiceTacx = false;
      d.hasTrainerServiceWahoo = false;
    } else if (d.deviceType == TDeviceType::POWER && !d.useFitnessMachine) {
      d.useFitnessMachine = true;
    }
  }
  // A stored shifter setting takes precedence over a word in the description, which is then left
  // in place.
  if (d.trainerVirtShifter == QLatin1String("OFF")) {
    // The longer word has to be tested first, because it contains "spvirt" too. In the other order
    // the device would get the HARD preset and keep "/14/6/120" in its description.
    if (description.contains(QStringLiteral("spvirt/14/6/120"), Qt::CaseInsensitive)) {
      migrated_ = true;
      d.trainerVirtShifter = QStringLiteral("MEDIUM/14/6/120");
      description = singleFirstDoubleSpace(removeFirstAnyCase(description, "spvirt/14/6/120").trimmed());
    } else if (description.contains(QStringLiteral("spvirt"), Qt::CaseInsensitive)) {
      migrated_ = true;
      d.trainerVirtShifter = QStringLiteral("HARD/18/8/120");
      description = singleFirstDoubleSpace(removeFirstAnyCase(description, "spvirt"));
    }
  }
  // These words are only taken out of the description; no setting is derived from them.
  static const QString levelWords[] = {"levelerg", "levelsim", "levelall"};
  if (std::any_of(std::begin(levelWords), std::end(levelWords),
                  [&](const QString& w) { return description.contains(w, Qt::CaseInsensitive); })) {
    migrated_ = true;
    for (const QString& w : levelWords) description = removeFirstAnyCase(description, w);
    description = singleFirstDoubleSpace(description.trimmed());
  }
  // Logged after the conversion, so the two values are the flags the device ends up with.
  if (d.deviceType == TDeviceType::TRAINER && d.deviceID_.toLower().contains(QStringLiteral("wahoo kickr ")))
    TBleLog::info("Read KICKR: " + TStringUtils::BoolToStr(d.hasTrainerServiceStandard) + "/" +
                  TStringUtils::BoolToStr(d.hasTrainerServiceWahoo));
}

// Returns an error text if the file cannot be loaded and an empty text otherwise, even if no
// section was found. The devices are added to those already in the list, so call clear first to
// replace them.
QString TDeviceList::read(const QString& filename, const TFormatSettings&) {
  TXMLUtils xml;
  try {
    xml.LoadFromFile(filename);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()) + QStringLiteral(": Can´t read info for ") + filename;
  }
  const TMyXMLNode* root = xml.DocumentElement();
  if (!root) return {};
  const auto sections = root->findNodes(QStringLiteral("SpindoraDeviceList"));
  // The section must occur exactly once; with none or several, nothing is read and no error is
  // reported.
  if (sections->count() != 1) return {};
  const auto nodes = sections->front()->findNodes(QStringLiteral("SpindoraDevice"));
  // Locked only now, so that loading and parsing the file does not hold up other users of the
  // list.
  std::lock_guard lock(mutex_);
  for (const auto& node : *nodes) {
    std::unique_ptr<TDevice> d = readDevice(*node);
    migrate(*d);
    devices_.push_back(std::move(d));
  }
  // The sort is stable, so entries of equal type and identifier keep their sequence.
  // checkDeviceManufacturer relies on position when it keeps the later of two duplicates.
  std::stable_sort(devices_.begin(), devices_.end(), Comparer);
  return {};
}
