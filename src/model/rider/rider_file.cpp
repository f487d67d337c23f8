// The rider section of the connections file: written into the lines of the
// file while the configuration store builds it, read back at start.

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider_list.h"
#include "model/workout/rider_plan.h"
#include "model/workout/workout_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Key of stored platform logins (shared with the cloud table of tokens).
constexpr int kTokenKey = 9148;

const char* const kRiderIndent = "      ";
const char* const kGroupIndent = "        ";

// The platforms in the order the rider file lists them.
std::vector<const TPlatformInfo*> platformsInFileOrder() {
  // The table itself stays in bit order, so pointers to its entries are sorted instead. std::sort
  // does not keep the order of equal elements, so two platforms sharing a fileOrder would have no
  // fixed place in the file.
  std::vector<const TPlatformInfo*> result;
  for (const TPlatformInfo& info : platformTable()) result.push_back(&info);
  std::sort(result.begin(), result.end(), [](const TPlatformInfo* a, const TPlatformInfo* b) {
    return a->fileOrder < b->fileOrder;
  });
  return result;
}

QString esc(const QString& text) { return TStringUtils::replaceSpecialCharactersForXML(text); }

// Builds the element lines of one rider.
class TRiderWriter {
public:
  TRiderWriter(QStringList& lines, const TFormatSettings& settings)
      : lines_(lines), settings_(settings) {}

  // Every text goes out escaped, so that a "&" or "<" in a sport type or a
  // zone source keeps the file well-formed; text() is for the texts the
  // reader takes as the parser returns them (the parser resolves the
  // references once).
  void text(const char* name, const QString& value, const char* indent = kRiderIndent) {
    lines_ << QString(indent) + "<" + name + ">" + esc(value) + "</" + name + ">";
  }
  void textIf(const char* name, const QString& value) {
    if (!value.isEmpty()) text(name, value);
  }
  // A text the reader decodes twice (the parser, then its references): an
  // "&" that the second decoding would take for a reference is guarded, so
  // that "&gt;" in a name, or "&\x1Agt;" once the control character XML
  // cannot carry is dropped, reads back as saved.
  void decodedText(const char* name, const QString& value, const char* indent = kRiderIndent) {
    lines_ << QString(indent) + "<" + name + ">" + TWorkoutText::escaped(value) + "</" + name + ">";
  }
  void decodedTextIf(const char* name, const QString& value) {
    if (!value.isEmpty()) decodedText(name, value);
  }
  // Writes any value, including 0 and -1. It suits elements whose default on reading is not 0 or
  // where -1 has a meaning, as with the best powers and the zone bounds.
  void integer(const QString& name, qint64 value, const char* indent = kRiderIndent) {
    lines_ << QString(indent) + "<" + name + ">" + QString::number(value) + "</" + name + ">";
  }
  // Drops 0 and negative values, which only round-trips where the reader's default is 0, as for
  // fitProductId, the yearly totals and the body values: a weight of 750 is written, a weight of 0
  // is omitted and read back as 0.
  void integerIfPositive(const QString& name, qint64 value, const char* indent = kRiderIndent) {
    if (value > 0) integer(name, value, indent);
  }
  void boolean(const char* name, bool value) { text(name, TStringUtils::BoolToStr(value)); }
  void dateTime(const char* name, TDateTime value, const char* indent = kRiderIndent) {
    text(name, TStringUtils::myDatetimeToStr(value, settings_), indent);
  }
  // TRiderReader::scrambled uses the same kTokenKey; a changed key would no longer fit the logins
  // already stored in files. An empty login writes no element.
  void scrambledIf(const char* name, const QString& value) {
    if (!value.isEmpty()) text(name, scrambleToHex(value, kTokenKey));
  }
  void line(const QString& text) { lines_ << text; }
  const TFormatSettings& settings() const { return settings_; }

private:
  QStringList& lines_;
  const TFormatSettings& settings_;
};

// Closes the gap when only the second cadence slot is filled: with rpmDeviceID empty and
// rpm2ndDeviceID "B", the first becomes "B" and the second empty. The device flag moves along, as
// it would otherwise stay with the emptied slot. This changes the rider itself, not just the file,
// and updateDisplay records that.
void moveSecondCadenceSensor(TRider& rider) {
  if (!rider.rpmDeviceID.isEmpty() || rider.rpm2ndDeviceID.isEmpty()) return;
  rider.rpmDeviceID = rider.rpm2ndDeviceID;
  rider.rpm2ndDeviceID.clear();
  rider.rpmDevice = rider.rpm2ndDevice;
  rider.rpm2ndDevice = false;
  rider.updateDisplay = true;
}

void writeAchievements(TRiderWriter& out, const TRider& rider) {
  for (const auto& totals : rider.achievementList) {
    const QString year = QString::number(totals->year);
    out.integerIfPositive("meter" + year, totals->meter);
    out.integerIfPositive("meterAdd" + year, totals->meterAdd);
    out.integerIfPositive("duration" + year, totals->duration);
    out.integerIfPositive("durationAdd" + year, totals->durationAdd);
    out.integerIfPositive("workouts" + year, totals->workouts);
    out.integerIfPositive("workoutsAdd" + year, totals->workoutsAdd);
  }
}

void writeLogins(TRiderWriter& out, TRider& rider) {
  for (const TPlatformInfo* info : platformsInFileOrder()) {
    if (info->platform == TPlatform::Athletica)
      out.scrambledIf("athleticaAthletId", rider.athleticaAthletId);
    out.scrambledIf(info->fileRefresh, rider.*(info->refreshToken));
    // A lifetime only means something together with its bearer, so both are written or neither;
    // without the element the reader sets the lifetime to 0.
    if (!(rider.*(info->bearer)).isEmpty()) {
      out.scrambledIf(info->fileBearer, rider.*(info->bearer));
      out.dateTime(info->fileLifetime, rider.*(info->lifetime));
    }
    if (info->platform == TPlatform::Coros) out.scrambledIf("corosOpenId", rider.corosOpenId);
  }
}

// Each zone becomes a group element of its own and repeats the list's source, which the reader
// takes from the first one. An empty list thus writes nothing and comes back as a null pointer,
// without its source.
void writeZones(TRiderWriter& out, const char* group, const TRiderZoneList* zones) {
  if (!zones) return;
  for (const TRiderZone* zone : *zones) {
    out.line(QString(kRiderIndent) + "<" + group + " source=\"" + esc(zones->source) + "\">");
    out.decodedText("name", zone->name, kGroupIndent);
    // The pair of bounds written tells the kind of the zone, as the reader sets the absent pair to
    // -1. A zone with maxAbs 150 and no minAbs is written as minAbs -1 and maxAbs 150, so it stays
    // absolute.
    if (zone->minAbs >= 0 || zone->maxAbs >= 0) {
      out.integer("minAbs", zone->minAbs, kGroupIndent);
      out.integer("maxAbs", zone->maxAbs, kGroupIndent);
    } else {
      out.integer("min", zone->min, kGroupIndent);
      out.integer("max", zone->max, kGroupIndent);
    }
    out.line(QString(kRiderIndent) + "</" + group + ">");
  }
}

void writeDetails(TRiderWriter& out, const TRider& rider) {
  // Keeps the list order, oldest first: readDetails appends in file order, and
  // TRider::getRiderDetails depends on it.
  for (const auto& details : rider.riderDetailsList) {
    out.line(QString(kRiderIndent) + "<riderDetails>");
    out.dateTime("date", details->date, kGroupIndent);
    out.integerIfPositive("maxBPM", details->maxBPM, kGroupIndent);
    out.integerIfPositive("ftp", details->ftp, kGroupIndent);
    out.integerIfPositive("weight", details->weight, kGroupIndent);
    out.integerIfPositive("height", details->height, kGroupIndent);
    out.line(QString(kRiderIndent) + "</riderDetails>");
  }
}

// The caller has to hold TRiderLock, since the tokens and platform zones are read here. Element
// names and the choice between text and decodedText must match readRider: a value written in one
// form and read in the other could change when it contains references.
void writeRider(TRiderWriter& out, TRider& rider) {
  out.decodedText("riderID", rider.riderID);
  out.decodedTextIf("dbID2", rider.dbID);
  // An unnamed rider is stored under this text. The rider in memory stays unnamed, but after the
  // next read the name is set, and isEmpty no longer holds for it.
  out.decodedText("name", rider.name.isEmpty() ? QStringLiteral("Mister/Miss X") : rider.name);
  out.decodedText("email", rider.email);
  out.decodedText("verifiedEmail", rider.verifiedEmail);
  out.decodedText("bpmDeviceID", rider.bpmDeviceID);
  // Has to run before both cadence identifiers and, further down, their flags are written;
  // otherwise identifiers and flags in the file could disagree.
  moveSecondCadenceSensor(rider);
  out.decodedText("rpmDeviceID", rider.rpmDeviceID);
  out.decodedText("rpm2ndDeviceID", rider.rpm2ndDeviceID);
  out.decodedText("powerDeviceID", rider.powerDeviceID);
  out.decodedText("power2ndDeviceID", rider.power2ndDeviceID);
  out.decodedText("trainerDeviceID", rider.trainerDeviceID);
  out.decodedText("gender", rider.gender);
  out.decodedText("currentPlan", rider.currentPlan);
  out.boolean("wattAdjustModePre", rider.wattAdjustMode);
  out.boolean("wattAdjustScopePre", rider.wattAdjustScope);
  out.decodedText("displayConfig", rider.displayConfig);
  out.integerIfPositive("fitProductId", rider.fitProductId);
  out.textIf("favorits", rider.favorits);
  out.text("lastSync", rider.lastSync);
  out.boolean("allowSync", rider.allowSync);
  out.textIf("syncRider", rider.syncRider);
  writeAchievements(out, rider);
  out.integer("useTrainingDataPlatform", rider.useTrainingDataPlatform);
  out.integer("downloadTrainingDataPlatform", rider.downloadTrainingDataPlatform);
  writeLogins(out, rider);
  out.dateTime("creationDate", rider.creationDate);
  out.text("typeStr", rider.typeStr);
  out.text("levelStr", rider.levelStr);
  out.text("distStr", rider.distStr);
  out.integer("best5sec", rider.best5sec);
  out.integer("best20sec", rider.best20sec);
  out.integer("best1min", rider.best1min);
  out.integer("best4min", rider.best4min);
  out.integer("best5min", rider.best5min);
  out.integer("best20min", rider.best20min);
  out.integer("tpAccountPremium", rider.tpAccountPremium);
  out.boolean("bpmDevice", rider.bpmDevice);
  out.boolean("rpmDevice", rider.rpmDevice);
  out.boolean("rpm2ndDevice", rider.rpm2ndDevice);
  out.boolean("powerDevice", rider.powerDevice);
  out.boolean("trainerDevice", rider.trainerDevice);
  out.boolean("autoLap", rider.autoLap);
  if (rider.dateOfBirth > 0)
    out.text("dateOfBirth", TStringUtils::formatDateTime(out.settings().shortDateFormat,
                                                         rider.dateOfBirth, out.settings()));
  // Zones fetched in this run win; otherwise the text read from the file is written back, so that
  // a save does not lose it. Reading fills only platformZonesStr and does not rebuild
  // platformZones.
  if (rider.platformZones)
    out.decodedText("platformZones", rider.platformZones->toStr());
  else
    out.decodedTextIf("platformZones", rider.platformZonesStr);
  if (rider.bpmZones) writeZones(out, "bpmZone", rider.bpmZones.get());
  if (rider.pwrZones) writeZones(out, "pwrZone", rider.pwrZones.get());
  writeDetails(out, rider);
}

// ---- Reading ------------------------------------------------------------------------

// Typed reads of one rider element. A value that does not convert (a
// hand-edited file) costs only that element: it is logged and takes the
// element's default, and the rest of the rider is read.
class TRiderReader {
public:
  TRiderReader(const TMyXMLNode& node, const TFormatSettings& settings)
      : node_(node), settings_(settings) {}

  QString plain(const QString& name, const QString& def = {}) const {
    return node_.findStringProperty(name, def);
  }
  // Counterpart of decodedText(): it resolves references a second time after the parser, which is
  // why the writer guards an ampersand first. Elements written with text() have to be read with
  // plain().
  QString escaped(const QString& name) const {
    return TStringUtils::replaceSpecialCharactersFromXML(plain(name));
  }
  QString scrambled(const QString& name) const {
    return unscrambleFromHex(plain(name), kTokenKey);
  }
  bool has(const QString& name) const { return node_.childElement(name) != nullptr; }
  bool boolean(const QString& name, bool def) const {
    return guarded(name, def, [&] { return node_.findBooleanProperty(name, def); });
  }

  int integer(const QString& name, int def) const {
    return guarded(name, def, [&] { return node_.findIntProperty(name, def); });
  }
  qint64 integer64(const QString& name, qint64 def) const {
    return guarded(name, def, [&] {
      return has(name) ? TStringUtils::strToInt64(plain(name).trimmed()) : def;
    });
  }
  TDateTime dateTime(const QString& name, TDateTime def) const {
    return guarded(name, def, [&] { return node_.findDatetimeProperty(name, def, settings_); });
  }

private:
  template <typename T, typename Read>
  T guarded(const QString& name, T def, Read&& read) const {
    // If reading best5sec throws, one message is logged and -1 is returned, and the caller goes on
    // with best20sec. Only exceptions derived from std::exception are caught.
    try {
      return read();
    } catch (const std::exception& e) {
      mlog::error("Ignore unreadable value of " + name + " in rider section: " +
                  QString::fromUtf8(e.what()));
      return def;
    }
  }

  const TMyXMLNode& node_;
  const TFormatSettings& settings_;
};

std::unique_ptr<TRiderZoneList> readZones(const TMyXMLNode& riderNode, const QString& group,
                                          const TFormatSettings& settings) {
  const auto groups = riderNode.findNodes(group);
  // No group element means that no zones were stored, which the null pointer tells the caller; the
  // check also makes front() below valid.
  if (groups->empty()) return nullptr;
  auto zones = std::make_unique<TRiderZoneList>(true);
  zones->source = groups->front()->findStringAttr("source", "");
  for (const auto& node : *groups) {
    const TRiderReader in(*node, settings);
    auto zone = std::make_unique<TRiderZone>();
    // All four bounds default to -1, so the pair the writer left out stays unset and the zone
    // keeps its kind. Stored bounds and their order are taken as they are, without sort or
    // setMinValue.
    zone->min = in.integer("min", -1);
    zone->max = in.integer("max", -1);
    zone->minAbs = in.integer("minAbs", -1);
    zone->maxAbs = in.integer("maxAbs", -1);
    zone->name = in.escaped("name");
    zones->add(std::move(zone));
  }
  return zones;
}

void readDetails(const TMyXMLNode& riderNode, TRider& rider, const TFormatSettings& settings) {
  const auto groups = riderNode.findNodes("riderDetails");
  for (const auto& node : *groups) {
    const TRiderReader in(*node, settings);
    auto details = std::make_unique<TRiderDetails>();
    // An unreadable date becomes 0 and the entry is still kept with its values. Entries are
    // appended in file order without sorting.
    details->date = in.dateTime("date", 0);
    details->maxBPM = in.integer("maxBPM", 0);
    details->ftp = in.integer("ftp", 0);
    details->weight = in.integer("weight", 0);
    details->height = in.integer("height", 0);
    rider.riderDetailsList.push_back(std::move(details));
  }
}

void readLogins(const TRiderReader& in, TRider& rider) {
  for (const TPlatformInfo& info : platformTable()) {
    QString refreshElement = info.fileRefresh;
    // The TodaysPlan token is looked up under a second element name when its regular element is
    // absent. writeLogins uses only the regular name, so the next save stores it there.
    if (info.platform == TPlatform::TodaysPlan && !in.has(refreshElement))
      refreshElement = "todaysPlanPlatformRefreshToken";
    rider.*(info.refreshToken) = in.scrambled(refreshElement);
    rider.*(info.bearer) = in.scrambled(info.fileBearer);
    rider.*(info.lifetime) = in.dateTime(info.fileLifetime, 0);
  }
  rider.athleticaAthletId = in.scrambled("athleticaAthletId");
  rider.corosOpenId = in.scrambled("corosOpenId");
}

void readAchievements(const TRiderReader& in, TRider& rider) {
  // Only the years the new rider holds; other years in the file are ignored.
  for (const auto& totals : rider.achievementList) {
    // The rider's constructor has made one zeroed entry per year from 2022 to the current one, so
    // the totals are filled in place. The names must be built as in writeAchievements, for example
    // meter2024.
    const QString year = QString::number(totals->year);
    totals->meter = in.integer("meter" + year, 0);
    totals->meterAdd = in.integer("meterAdd" + year, 0);
    totals->duration = in.integer("duration" + year, 0);
    totals->durationAdd = in.integer("durationAdd" + year, 0);
    totals->workouts = in.integer("workouts" + year, 0);
    totals->workoutsAdd = in.integer("workoutsAdd" + year, 0);
  }
}

// A flag counts only with an identifier in its slot: bpmDevice true without a bpmDeviceID is read
// as false. The identifiers must therefore be read before this runs. Without one the element is
// not looked at, so an unreadable value there is not logged either.
void readDeviceFlags(const TRiderReader& in, TRider& rider) {
  auto flag = [&](const char* name, bool hasDevice) { return hasDevice && in.boolean(name, false); };
  rider.bpmDevice = flag("bpmDevice", !rider.bpmDeviceID.isEmpty());
  rider.rpmDevice = flag("rpmDevice", !rider.rpmDeviceID.isEmpty());
  rider.rpm2ndDevice = flag("rpm2ndDevice", !rider.rpm2ndDeviceID.isEmpty());
  rider.powerDevice =
      flag("powerDevice", !rider.powerDeviceID.isEmpty() || !rider.power2ndDeviceID.isEmpty());
  rider.trainerDevice = flag("trainerDevice", !rider.trainerDeviceID.isEmpty());
}

// Expects a newly made rider, because readDetails appends to its list; riderID is read beforehand
// by TRiderList::read. It takes no lock itself, as the rider is not yet in the shared list.
void readRider(const TMyXMLNode& node, TRider& rider, const TFormatSettings& settings,
               bool wattAdjustModeDefault) {
  const TRiderReader in(node, settings);
  rider.dbID = in.escaped("dbID2");
  rider.name = in.escaped("name");
  rider.email = in.escaped("email");
  rider.verifiedEmail = in.escaped("verifiedEmail");
  rider.bpmDeviceID = in.escaped("bpmDeviceID");
  rider.rpmDeviceID = in.escaped("rpmDeviceID");
  rider.rpm2ndDeviceID = in.escaped("rpm2ndDeviceID");
  rider.powerDeviceID = in.escaped("powerDeviceID");
  rider.power2ndDeviceID = in.escaped("power2ndDeviceID");
  rider.trainerDeviceID = in.escaped("trainerDeviceID");
  rider.gender = in.escaped("gender");
  rider.currentPlan = in.escaped("currentPlan");
  rider.wattAdjustMode = in.boolean("wattAdjustModePre", wattAdjustModeDefault);
  // Falls back to the mode just read, so wattAdjustMode has to come first: a file with only
  // wattAdjustModePre set to true gives true for both.
  rider.wattAdjustScope = in.boolean("wattAdjustScopePre", rider.wattAdjustMode);
  rider.displayConfig = in.escaped("displayConfig");
  rider.fitProductId = in.integer("fitProductId", 0);
  rider.favorits = in.plain("favorits");
  rider.lastSync = in.plain("lastSync");
  rider.allowSync = in.boolean("allowSync", true);
  rider.syncRider = in.plain("syncRider");
  readAchievements(in, rider);
  // Platform bit values are qint64 (TPlatformInfo::bitValue), so an int read could cut them off. A
  // missing element gives -1, not the 0 of a new TRider.
  rider.useTrainingDataPlatform = in.integer64("useTrainingDataPlatform", -1);
  rider.downloadTrainingDataPlatform = in.integer64("downloadTrainingDataPlatform", -1);
  readLogins(in, rider);
  rider.creationDate = in.dateTime("creationDate", 0);
  rider.typeStr = in.plain("typeStr", "Road");
  rider.levelStr = in.plain("levelStr", "Beginner");
  rider.distStr = in.plain("distStr", "Short");
  rider.best5sec = in.integer("best5sec", -1);
  rider.best20sec = in.integer("best20sec", -1);
  rider.best1min = in.integer("best1min", -1);
  rider.best4min = in.integer("best4min", -1);
  rider.best5min = in.integer("best5min", -1);
  rider.best20min = in.integer("best20min", -1);
  rider.tpAccountPremium = in.integer("tpAccountPremium", -1);
  readDeviceFlags(in, rider);
  rider.autoLap = in.boolean("autoLap", true);
  rider.dateOfBirth = in.dateTime("dateOfBirth", 0);
  rider.platformZonesStr = in.escaped("platformZones");
  rider.bpmZones = readZones(node, "bpmZone", settings);
  rider.pwrZones = readZones(node, "pwrZone", settings);
  readDetails(node, rider, settings);
}

}  // namespace

void TRiderList::save(QStringList& myFile, const TFormatSettings& myFormatSettings) const {
  // The tokens and platform zones may be changed by the workout-of-the-day thread.
  TRiderGuard guard(TRiderLock::mutex());
  TRiderWriter out(myFile, myFormatSettings);
  out.line("  <SpindoraRiderList>");
  for (const auto& rider : *this) {
    if (rider->isEmpty()) continue;
    out.line("    <SpindoraRider>");
    // The const of save covers the list, not the riders its pointers lead to: writeRider may move
    // a cadence sensor in the saved rider.
    writeRider(out, *rider);
    out.line("    </SpindoraRider>");
  }
  out.line("  </SpindoraRiderList>");
}

QString TRiderList::read(const QString& filename, const QString& appPathRef,
                         const TFormatSettings& myFormatSettings, bool wattAdjustModeDefault) {
  // Reset before anything can fail, so the flag does not carry over from an earlier read.
  changedPlatformToken = false;
  TXMLUtils xml;
  try {
    // Only a file that cannot be loaded gives a message back; a file without a root or without
    // exactly one rider list returns an empty text and adds no riders.
    xml.LoadFromFile(filename);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()) + ": Can´t read info for " + filename;
  }
  const TMyXMLNode* root = xml.DocumentElement();
  if (!root) return {};
  const auto sections = root->findNodes("SpindoraRiderList");
  if (sections->size() != 1) return {};

  QStringList seenIDs;
  const auto riderNodes = sections->front()->findNodes("SpindoraRider");
  for (const auto& node : *riderNodes) {
    auto rider = std::make_unique<TRider>();
    rider->riderID = TRiderReader(*node, myFormatSettings).escaped("riderID");
    // An empty identifier lies inside every other one: it names no rider.
    const bool seen = !rider->riderID.isEmpty() &&
                      std::any_of(seenIDs.begin(), seenIDs.end(),
                                  [&](const QString& id) { return id.contains(rider->riderID); });
    if (seen)
      mlog::info("Same Rider-ID twice " + rider->riderID);
    else
      seenIDs << rider->riderID;

    readRider(*node, *rider, myFormatSettings, wattAdjustModeDefault);
    if (rider->isEmpty()) continue;
    const QString planFile = riderPlanFile(appPathRef, rider->riderID);
    // An identifier with a path separator gives an empty file name, and the rider is then kept
    // without a plan.
    if (!planFile.isEmpty() && QFileInfo::exists(planFile)) {
      rider->riderPlan = std::make_unique<TRiderPlan>();
      rider->riderPlan->readXML(planFile, myFormatSettings);
    }
    // The rider is local to this call until it enters the list, so the file reading above needs no
    // lock and only the append is guarded.
    TRiderGuard guard(TRiderLock::mutex());
    push_back(std::move(rider));
  }
  return {};
}

QString riderPlanFile(const QString& appPathRef, const QString& riderID) {
  // Both separators: stored names are turned into native paths elsewhere.
  if (riderID.contains('/') || riderID.contains('\\')) return {};
  // No separator is inserted, so appPathRef has to end with one: "/data/" and "ab12" give
  // "/data/RiderPlan_ab12.sprp".
  return appPathRef + "RiderPlan_" + riderID + ".sprp";
}

void saveConnectionsFile(const TConfigList& config, const QString& filename,
                         const TConfigSectionWriter* deviceList, const TRiderList& riders,
                         const TFormatSettings& myFormatSettings) {
  config.saveAs(filename, deviceList, &riders, myFormatSettings);
  // The rider section holds e-mail addresses and platform logins, so after the save the file and
  // its .bak copy, where present, are limited to reading and writing by the owner.
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  for (const QString& file : {filename, filename + ".bak"}) {
    if (QFileInfo::exists(file)) QFile::setPermissions(file, ownerOnly);
  }
}
