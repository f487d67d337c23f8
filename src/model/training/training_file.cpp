// The training file (".sptt"): one XML element per line, CR LF, UTF-8 with a
// byte-order mark. A stored training keeps the averages, not the sums: after
// reading, each sum holds its average and its count is 1.

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_file.h"

#include <QRegularExpression>
#include "model/training/training_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

QString esc(const QString& text) { return TStringUtils::replaceSpecialCharactersForXML(text); }

// The file's bytes, line by line: the UTF-8 mark, then each line in UTF-8
// followed by CR LF. A training of hours holds tens of thousands of samples,
// each a dozen short lines of tags and digits: they go straight into one
// buffer instead of a text per part, a text per line and a list of lines.
class TFileText {
public:
  TFileText() { bytes_ += "\xEF\xBB\xBF"; }

  // A line of its own (ASCII).
  void add(std::string_view line) {
    bytes_.append(line.data(), qsizetype(line.size()));
    bytes_ += "\r\n";
  }
  // "<name>value</name>" after indent blanks (name in ASCII).
  void element(int indent, std::string_view name, const QString& value) {
    open(indent, name);
    if (QtPrivate::isAscii(QStringView(value))) {
      const qsizetype at = bytes_.size();
      bytes_.resize(at + value.size());
      char* out = bytes_.data() + at;
      for (const QChar c : value) *out++ = char(c.unicode());
    } else {
      // The tags are ASCII, so encoding the value alone gives the bytes of
      // the whole line (a lone surrogate half becomes "?" either way).
      bytes_ += value.toUtf8();
    }
    close(name);
  }
  void element(int indent, std::string_view name, qint64 value) {
    open(indent, name);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes_.append(digits, end - digits);
    close(name);
  }
  QByteArray take() { return std::move(bytes_); }

private:
  void open(int indent, std::string_view name) {
    bytes_.append(qsizetype(indent), ' ');
    bytes_ += '<';
    bytes_.append(name.data(), qsizetype(name.size()));
    bytes_ += '>';
  }
  void close(std::string_view name) {
    bytes_ += "</";
    bytes_.append(name.data(), qsizetype(name.size()));
    bytes_ += ">\r\n";
  }
  QByteArray bytes_;
};

qint64 average(qint64 sum, qint64 count) { return std::llrint(double(sum) / double(count)); }

// Sum / count pairs of a lap or a training, in file order.
struct TAverage {
  const char* name;
  qint64& sum;
  qint64& count;
};

std::vector<TAverage> averagesOf(TLap& lap) {
  return {{"bpm", lap.bpm, lap.bpmCount},         {"watt", lap.watt, lap.wattCount},
          {"rpm", lap.rpm, lap.rpmCount},         {"balance", lap.balance, lap.balanceCount},
          {"core", lap.core, lap.coreCount},      {"coreHSI", lap.coreHSI, lap.coreHSICount},
          {"smo2", lap.smo2, lap.smo2Count},      {"climb", lap.climb, lap.climbCount}};
}

std::vector<TAverage> averagesOf(TTraining& t) {
  return {{"bpm", t.bpm, t.bpmCount},         {"watt", t.watt, t.wattCount},
          {"rpm", t.rpm, t.rpmCount},         {"balance", t.balance, t.balanceCount},
          {"core", t.core, t.coreCount},      {"coreHSI", t.coreHsi, t.coreHsiCount},
          {"smo2", t.smo2, t.smo2Count},      {"climb", t.climb, t.climbCount}};
}

void addAverages(TFileText& out, int indent, const std::vector<TAverage>& list) {
  for (const TAverage& a : list)
    if (a.count > 0) out.element(indent, a.name, average(a.sum, a.count));
}

// Reading holds a duration in an int: a longer one, which only a damaged
// journal can add up to, is saved as the longest that reads, so that the
// ride still opens.
qint64 duration(const char* name, qint64 ms) {
  const qint64 held = std::clamp<qint64>(ms, std::numeric_limits<qint32>::min(),
                                         std::numeric_limits<qint32>::max());
  if (held != ms)
    mlog::info(QStringLiteral("Training.save: %1 %2 saved as %3").arg(name).arg(ms).arg(held));
  return held;
}

void addDistance(TFileText& out, int indent, double distance) {
  if (distance > 0) out.element(indent, "dist", TTrainingFile::real3(distance));
  if (distance < 0) out.element(indent, "distErr", TTrainingFile::real3(distance));
}

void addZones(TFileText& out, const TLevelCounterList* list, const std::string& kind) {
  if (!list) return;
  const std::string entry = "target" + kind;
  out.add("    <" + entry + "List>");
  for (const auto& zone : *list) {
    out.add("      <" + entry + ">");
    out.element(8, entry + "Name", esc(zone->longName));
    out.element(8, entry + "ShortName", esc(zone->shortName));
    out.element(8, entry + "MaxPercentage", zone->maxPercentage);
    out.element(8, entry + "MaxValue", zone->maxValue);
    out.element(8, entry + "Seconds", zone->targetSeconds);
    out.add("      </" + entry + ">");
  }
  out.add("    </" + entry + "List>");
}

void addSample(TFileText& out, TTrainingValue& v, const TTrainingValue* previous) {
  if (v.millisecondsEnd <= 0) v.millisecondsEnd = v.milliseconds;
  out.add("      <trainingValue>");
  out.element(8, "milliseconds", v.milliseconds);
  out.element(8, "millisecondsEnd", v.millisecondsEnd);
  const auto positive = [&](std::string_view name, qint32 value) {
    if (value > 0) out.element(8, name, value);
  };
  positive("bpm", v.bpm);
  positive("watt", v.watt);
  positive("wattEnd", v.wattEnd);
  positive("durationPlanned", v.durationPlanned);
  positive("rpm", v.rpm);
  positive("balance", v.balance);
  positive("core", v.core);
  if (v.coreHsi >= 0) out.element(8, "coreHSI", v.coreHsi);
  positive("smo2", v.smo2);
  positive("climb", v.climb);
  if (v.distance > 0) out.element(8, "dist", TTrainingFile::real(v.distance));
  // A missing distance inside an active stretch is worth keeping for diagnosis.
  if (v.distance < 0 && !v.isTarget && !v.isPause && previous && !previous->isPause)
    out.element(8, "distErr", TTrainingFile::real(v.distance));
  out.element(8, "reason", esc(v.reason));
  if (v.isPause) out.add("        <pause>true</pause>");
  if (v.isTarget) out.add("        <target>true</target>");
  out.add("      </trainingValue>");
}

// startedUtc: the instant of the training's start; a lap's begin is shown as
// the clock read then, also after a change of summer time.
void addLap(TFileText& out, TLap& lap, qint64 startedUtc, const TFormatSettings& fs) {
  out.add("    <lap>");
  out.element(6, "lapBegin",
              TStringUtils::myDatetimeToStr(TTrainingTime::localDateTime(startedUtc + lap.started),
                                            fs));
  out.element(6, "durationNetto", duration("durationNetto", lap.durationNetto));
  out.element(6, "durationBrutto", duration("durationBrutto", lap.durationBrutto));
  out.element(6, "speedDuration", duration("speedDuration", lap.speedDuration));
  addAverages(out, 6, averagesOf(lap));
  addDistance(out, 6, lap.distance);
  if (lap.distanceTarget > 0) out.element(6, "distTarget", lap.distanceTarget);
  if (lap.trainingValueList) {
    const TTrainingValue* previous = nullptr;
    for (auto& value : *lap.trainingValueList) {
      if (!value) continue;
      addSample(out, *value, previous);
      previous = value.get();
    }
  }
  out.add("    </lap>");
}

// ---- Reading ------------------------------------------------------------------------------

QString decoded(const TMyXMLNode& node, const QString& name, const QString& fallback = {}) {
  return TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty(name, fallback));
}

QString decoded(const TXMLPropertyIndex& node, QStringView name, const QString& fallback = {}) {
  return TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty(name, fallback));
}

// A stored average reads as its sum with count 1, so that every later
// average gives it back; a missing one (no values of that kind) stays
// absent, with sum and count 0, as in the ride that was saved. Present is
// an element of the name in any case; the sum is that of the element
// named exactly so.
void readAverages(const TXMLPropertyIndex& node, const std::vector<TAverage>& fields) {
  for (const TAverage& f : fields) {
    const QLatin1StringView name(f.name);
    const bool present = node.hasNode(name);
    f.sum = present ? node.findIntProperty(name, -1) : 0;
    f.count = present ? 1 : 0;
  }
}

// nearMs: the begin of the lap before, which tells which reading of an
// hour shown twice is meant.
void readLap(const TMyXMLNode& lapNode, TLap& lap, qint64 startedUtc, qint64 nearMs,
             TLocalInstants& instants, const TFormatSettings& fs) {
  // One walk over the lap's children: its samples (an element of the name
  // in any case), and an index of the rest for the lap's own properties,
  // which are then looked up without passing every sample again.
  std::vector<TXMLNodeView> samples;
  TXMLPropertyIndex node;
  for (TXMLNodeView child = TXMLNodeView(lapNode).firstChild(); child; child = child.nextSibling()) {
    if (child.hasNameIgnoringCase(QLatin1StringView("trainingValue")))
      samples.push_back(child);
    else
      node.add(child);
  }
  const TDateTime begin = node.findDatetimeProperty(u"lapBegin", 0, fs);
  lap.started = begin > 0 ? instants.utcMs(begin, startedUtc + nearMs) - startedUtc : qint64(-1);
  lap.durationNetto = node.findIntProperty(u"durationNetto", -1);
  lap.durationBrutto = node.findIntProperty(u"durationBrutto", -1);
  lap.speedDuration = node.findIntProperty(u"speedDuration", -1);
  readAverages(node, averagesOf(lap));
  lap.distance = node.findDoubleProperty(u"dist", -1, fs);
  lap.distanceTarget = node.findIntProperty(u"distTarget", -1);
  lap.trainingValueList = std::make_unique<TTrainingValueList>(0);
  lap.trainingValueList->reserve(samples.size());
  for (const TXMLNodeView sample : samples) {
    // A sample asks for sixteen properties: its children are walked once.
    const TXMLPropertyIndex s(sample);
    auto v = std::make_unique<TTrainingValue>();
    v->milliseconds = s.findIntProperty(u"milliseconds", -1);
    v->millisecondsEnd = s.findIntProperty(u"millisecondsEnd", -1);
    v->bpm = s.findIntProperty(u"bpm", -1);
    v->watt = s.findIntProperty(u"watt", -1);
    v->wattEnd = s.findIntProperty(u"wattEnd", -1);
    v->durationPlanned = s.findIntProperty(u"durationPlanned", -1);
    v->rpm = s.findIntProperty(u"rpm", -1);
    v->balance = s.findIntProperty(u"balance", -1);
    v->core = s.findIntProperty(u"core", -1);
    v->coreHsi = s.findIntProperty(u"coreHSI", -1);
    v->smo2 = s.findIntProperty(u"smo2", -1);
    v->climb = s.findIntProperty(u"climb", -1);
    v->distance = s.findDoubleProperty(u"dist", -1, fs);
    v->reason = s.findStringProperty(u"reason", QString());
    v->isPause = s.findBooleanProperty(u"pause", false);
    v->isTarget = s.findBooleanProperty(u"target", false);
    v->rawValue = false;
    v->toDisplay = true;
    lap.trainingValueList->push_back(std::move(v));
  }
}

std::unique_ptr<TLevelCounterList> readZones(const TMyXMLNode& node, const QString& kind) {
  const QString entry = "target" + kind;
  const auto list = node.findNode(entry + "List");
  if (!list) return nullptr;
  auto zones = std::make_unique<TLevelCounterList>();
  for (const auto zList = list->findNodes(entry); const auto& z : *zList) {
    auto zone = std::make_unique<TLevelCounter>();
    zone->longName = decoded(*z, entry + "Name");
    zone->shortName = decoded(*z, entry + "ShortName");
    zone->maxPercentage = z->findIntProperty(entry + "MaxPercentage", -1);
    zone->maxValue = z->findIntProperty(entry + "MaxValue", -1);
    zone->targetSeconds = z->findIntProperty(entry + "Seconds", -1);
    zones->push_back(std::move(zone));
  }
  return zones;
}

// The best powers in file order.
struct TBestPower {
  const char* name;
  qint32 TTraining::*field;
};
constexpr TBestPower kBestPowers[] = {
    {"max5SecondsWatt", &TTraining::max5SecondsWatt},
    {"max1MinWatt", &TTraining::max1MinWatt},
    {"max5MinWatt", &TTraining::max5MinWatt},
    {"max10MinWatt", &TTraining::max10MinWatt},
    {"max20MinWatt", &TTraining::max20MinWatt},
    {"max10SecondsWatt", &TTraining::max10SecondsWatt},
    {"max20SecondsWatt", &TTraining::max20SecondsWatt},
    {"max30SecondsWatt", &TTraining::max30SecondsWatt},
    {"max2MinWatt", &TTraining::max2MinWatt},
    {"max3MinWatt", &TTraining::max3MinWatt},
    {"max4MinWatt", &TTraining::max4MinWatt},
    {"max8MinWatt", &TTraining::max8MinWatt},
    {"max60MinWatt", &TTraining::max60MinWatt},
    {"max90MinWatt", &TTraining::max90MinWatt}};

}  // namespace

QString TTrainingFile::real(double value) {
  if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
  const double magnitude = std::fabs(value);
  QString text;
  if (magnitude < 0.00001 || magnitude >= 1e15) {
    text = QString::number(value, 'E', 14);
    const int e = text.indexOf('E');
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    while (mantissa.endsWith('0')) mantissa.chop(1);
    if (mantissa.endsWith('.')) mantissa.chop(1);
    return mantissa + 'E' + QString::number(exponent);
  }
  const int intDigits = int(std::floor(std::log10(magnitude))) + 1;
  text = QString::number(value, 'f', std::max(0, 15 - intDigits));
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  return text;
}

QString TTrainingFile::real3(double value) { return real(std::nearbyint(value * 1000) / 1000); }

QString TTrainingFile::tcxFilename(const QString& filename) {
  const int at = filename.indexOf(QLatin1String(".sptt"), 0, Qt::CaseInsensitive);
  if (at < 0) return filename + ".tcx";  // never the training file itself
  return QString(filename).replace(at, 5, QStringLiteral(".tcx"));
}

QByteArray TTraining::trainingFileBytes(const TFormatSettings& fs, const QString& appPath,
                                       const QString& programData,
                                       const QString& externalDevice1,
                                       const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  TFileText out;
  out.add(R"(<?xml version="1.0" ?>)");
  out.add("<Spindora>");
  out.add("  <SpindoraTraining>");
  out.element(4, "riderID", esc(riderID));
  out.element(4, "bpmDeviceID", esc(bpmDeviceID));
  out.element(4, "wattDeviceID", esc(wattDeviceID));
  out.element(4, "rpmDeviceID", esc(rpmDeviceID));
  out.element(4, "trainerDeviceID", esc(trainerDeviceID));
  out.element(4, "sportType", esc(sportType));
  out.element(4, "exercise", esc(exercise));
  out.element(4, "exerciseFilename",
              TStringUtils::getSaveFilename(exerciseFilename, appPath, programData,
                                            externalDevice1, externalDevice2));
  out.element(4, "exerciseCode", esc(exerciseCode));
  out.element(4, "exerciseOriginalCode", esc(exerciseOriginalCode));
  out.element(4, "started", TStringUtils::myDatetimeToStr(started, fs));
  out.element(4, "ended", TStringUtils::myDatetimeToStr(ended, fs));
  out.element(4, "dynamicGPXIncluded", TStringUtils::BoolToStr(dynamicGPXIncluded));
  if (!sendResultTo.isEmpty()) out.element(4, "sendResultTo", esc(sendResultTo));
  if (!leaderboard.isEmpty()) out.element(4, "leaderboard", esc(leaderboard));
  out.element(4, "uploadedToPlatform", uploadedToPlatform);
  addDistance(out, 4, distance);
  const auto positive = [&](const char* name, qint64 value) {
    if (value > 0) out.element(4, name, value);
  };
  positive("ftp", ftp);
  positive("maxBPM", maxBPM);
  positive("weight", weight);
  positive("height", height);
  for (const TBestPower& best : kBestPowers) positive(best.name, this->*best.field);
  out.element(4, "durationNetto", duration("durationNetto", durationNetto));
  out.element(4, "durationBrutto", duration("durationBrutto", durationBrutto));
  out.element(4, "speedDuration", duration("speedDuration", speedDuration));
  addAverages(out, 4, averagesOf(*this));
  if (exerciseDoneList && exerciseDoneList->count() > 0) {
    out.add("    <exerciseDoneList>");
    for (int i = 0; i < exerciseDoneList->count(); ++i) {
      out.add("      <exerciseDone>");
      out.element(8, "value", TTrainingFile::real(exerciseDoneList->getValue(i)));
      out.add("      </exerciseDone>");
    }
    out.add("    </exerciseDoneList>");
  }
  addZones(out, targetBPMLevelCounterList.get(), "BPM");
  addZones(out, targetWattLevelCounterList.get(), "Watt");
  for (auto& lap : lapList) addLap(out, *lap, startedUtc(), fs);
  out.add("  </SpindoraTraining>");
  out.add("</Spindora>");
  return out.take();
}

QByteArray TTraining::savedBytes(const TFormatSettings& fs, const QString& appPath,
                                 const QString& programData, const QString& externalDevice1,
                                 const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  setMaxValues(true);
  return trainingFileBytes(fs, appPath, programData, externalDevice1, externalDevice2);
}

bool TTraining::save(const QString& filename, const TFormatSettings& fs, bool withTCX,
                     bool hasGarmin, int majorVersion, int minorVersion, int riderFitProductId,
                     const QString& appPath, const QString& programData,
                     const QString& externalDevice1, const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  mlog::info("Save training to " + filename);
  bool result = false;
  try {
    TFileUtils::writeBytes(filename, savedBytes(fs, appPath, programData, externalDevice1,
                                                externalDevice2));
  } catch (const std::exception& e) {
    // The ride is not stored: the crash journal stays for a later recovery.
    mlog::info(QStringLiteral("Training.save-error: ") + e.what());
    isStored = false;
    if (withTCX) throw;
    return false;
  }
  isStored = true;
  if (withTCX) {
    if (watt > 0 || rpm > 0 || bpm > 0 || distance > 0) {
      result = TTrainingFile::writeExports(*this, filename, fs, hasGarmin, majorVersion,
                                           minorVersion, riderFitProductId);
    } else {
      mlog::info(QStringLiteral("no training results found to save as TCX-file (%1 %2 %3 %4 true)")
                     .arg(watt)
                     .arg(rpm)
                     .arg(bpm)
                     .arg(TTrainingFile::real(distance)));
    }
  }
  deleteCrashFile();
  return result;
}

QString TTrainingFile::gpxEle(const TTraining& training, bool noPower) {
  const TTrainingGPXValueListList* parts = training.gpxValueListList.get();
  if (noPower || !parts || parts->empty() || parts->front()->empty()) return QStringLiteral("0");
  const TTrainingGPXValue& first = *parts->front()->front();
  return first.eleStr.contains('.')
             ? TStringUtils::formatShortDouble(first.ele, training.myFormatSettings)
             : first.eleStr;
}

double TTrainingFile::gpxEleValue(const TTraining& training, bool noPower) {
  const TTrainingGPXValueListList* parts = training.gpxValueListList.get();
  if (noPower || !parts || parts->empty() || parts->front()->empty()) return 0;
  return TStringUtils::shortDoubleValue(parts->front()->front()->ele);
}

bool TTrainingFile::writeExports(TTraining& training, const QString& filename,
                                 const TFormatSettings& fs, bool hasGarmin, int majorVersion,
                                 int minorVersion, int riderFitProductId) {
  const bool noPower = training.watt <= 0;
  const QString tcxName = tcxFilename(filename);
  mlog::info("Save training (tcx) to " + tcxName);
  training.writeTcxFile(tcxName, fs, noPower, gpxEle(training, noPower), majorVersion,
                        minorVersion);
  bool result = training.writeFitFile(tcxName, false, noPower, majorVersion, minorVersion,
                                      riderFitProductId, gpxEleValue(training, noPower));
  if (hasGarmin && (riderFitProductId < 1 || riderFitProductId > 65534)) {
    if (!training.writeFitFile(tcxName, true, noPower, majorVersion, minorVersion,
                               riderFitProductId, gpxEleValue(training, noPower)))
      result = false;
  }
  return result;
}

QString TTraining::read(const TFormatSettings& fs, bool headerOnly, const QString& appPath,
                        const QString& appPathRef, const QString& externalDevice1,
                        const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  TXMLUtils xml;
  try {
    xml.LoadFromFile(filename);
  } catch (const EXMLError& e) {
    return e.message() + QStringLiteral(": Can´t read info for ") + filename;
  }
  return readDocument(xml, fs, headerOnly, appPath, appPathRef, externalDevice1, externalDevice2);
}

QString TTraining::readBytes(const QByteArray& bytes, const TFormatSettings& fs, bool headerOnly,
                             const QString& appPath, const QString& appPathRef,
                             const QString& externalDevice1, const QString& externalDevice2) {
  TTrainingGuard guard(mutex_);
  TXMLUtils xml;
  try {
    xml.LoadFromBytes(bytes, filename);
  } catch (const EXMLError& e) {
    return e.message() + QStringLiteral(": Can´t read info for ") + filename;
  }
  return readDocument(xml, fs, headerOnly, appPath, appPathRef, externalDevice1, externalDevice2);
}

QString TTraining::readDocument(const TXMLUtils& xml, const TFormatSettings& fs, bool headerOnly,
                                const QString& appPath, const QString& appPathRef,
                                const QString& externalDevice1, const QString& externalDevice2) {
  if (!xml.DocumentElement()) return QStringLiteral(": Can´t read info for ") + filename;
  const auto trainings = xml.DocumentElement()->findNodes("SpindoraTraining");
  if (trainings->count() != 1) return {};
  // An element that holds elements where a value belongs is an error of the
  // document like a parse error: the reader answers with its text, and what
  // was read before stays.
  try {
    readContent(*trainings->front(), fs, headerOnly, appPath, appPathRef, externalDevice1,
                externalDevice2);
  } catch (const EXMLError& e) {
    return e.message() + QStringLiteral(": Can´t read info for ") + filename;
  }
  return {};
}

namespace {

// A folder once joined without its trailing delimiter left "{placeholder}\\"
// in stored paths; only that doubled delimiter is mended. Any other run of
// backslashes is the stored path itself (a network share, say) and stays, so a
// training reads back as it was saved. A run of three or more behind the
// placeholder is such a path too: mended, it would lose a backslash on every
// save and read.
void dropJoinedDelimiter(QString& path) {
  if (!path.startsWith(u'{')) return;
  const qsizetype close = path.indexOf(u'}');
  if (close < 0 || path.mid(close + 1, 2) != QLatin1String("\\\\") ||
      path.mid(close + 3, 1) == QLatin1String("\\"))
    return;
  path.remove(close + 1, 1);
}

}  // namespace

void TTraining::readContent(const TMyXMLNode& n, const TFormatSettings& fs, bool headerOnly,
                            const QString& appPath, const QString& appPathRef,
                            const QString& externalDevice1, const QString& externalDevice2) {
  // The header's fifty properties are looked up in one index of the
  // node's elements rather than by a walk over all its children each.
  const TXMLPropertyIndex h(n);
  riderID = decoded(h, u"riderID");
  exercise = decoded(h, u"exercise");
  exerciseFilename = TFileUtils::searchFilename(h.findStringProperty(u"exerciseFilename", QStringLiteral("")),
                                                appPath, appPathRef, externalDevice1,
                                                externalDevice2);
  dropJoinedDelimiter(exerciseFilename);
  exerciseCode = decoded(h, u"exerciseCode");
  exerciseOriginalCode = decoded(h, u"exerciseOriginalCode");
  bpmDeviceID = decoded(h, u"bpmDeviceID");
  wattDeviceID = decoded(h, u"wattDeviceID");
  rpmDeviceID = decoded(h, u"rpmDeviceID");
  trainerDeviceID = decoded(h, u"trainerDeviceID");
  sportType = decoded(h, u"sportType", QStringLiteral("BIKE"));
  setIsBike();
  isRun = sportType == QLatin1String("Run");
  readAverages(h, averagesOf(*this));
  for (const TBestPower& best : kBestPowers)
    this->*best.field = h.findIntProperty(QLatin1StringView(best.name), -1);
  isStored = true;
  ftp = h.findIntProperty(u"ftp", -1);
  maxBPM = h.findIntProperty(u"maxBPM", -1);
  weight = h.findIntProperty(u"weight", -1);
  height = h.findIntProperty(u"height", -1);
  durationNetto = h.findIntProperty(u"durationNetto", -1);
  durationBrutto = h.findIntProperty(u"durationBrutto", -1);
  speedDuration = h.findIntProperty(u"speedDuration", -1);
  started = h.findDatetimeProperty(u"started", 0, fs);
  ended = h.findDatetimeProperty(u"ended", 0, fs);
  sendResultTo = decoded(h, u"sendResultTo");
  leaderboard = decoded(h, u"leaderboard");
  const QString uploaded = h.findStringProperty(u"uploadedToPlatform", QStringLiteral(""));
  if (!uploaded.isEmpty() && uploaded.front().isDigit())
    uploadedToPlatform = h.findIntProperty(u"uploadedToPlatform", 0);
  else
    uploadedToPlatform = h.findBooleanProperty(u"uploadedToPlatform", false) ? 1 : 0;
  dynamicGPXIncluded = h.findBooleanProperty(u"dynamicGPXIncluded", false);
  distance = h.findDoubleProperty(u"dist", 0, fs);
  if (headerOnly) return;

  if (const auto done = n.findNode("exerciseDoneList")) {
    if (!exerciseDoneList) exerciseDoneList = std::make_unique<TDoubleList>();
    for (const auto entryList = done->findNodes("exerciseDone"); const auto& entry : *entryList)
      exerciseDoneList->addValue(entry->findDoubleProperty("value", -1, fs));
  }
  if (auto zones = readZones(n, "BPM")) targetBPMLevelCounterList = std::move(zones);
  if (auto zones = readZones(n, "Watt")) targetWattLevelCounterList = std::move(zones);
  lapList.clear();
  currentLap = nullptr;
  // A read is one pass: the start and the laps' begins (mostly within the
  // same quarter hour) ask the zone rules once per quarter hour.
  TLocalInstants instants;
  if (startedUtcFor_ != started) {
    startedUtcMs_ = instants.utcMs(started);
    startedUtcFor_ = started;
  }
  for (const auto lapNodeList = n.findNodes("lap"); const auto& lapNode : *lapNodeList) {
    lapList.push_back(std::make_unique<TLap>(0, -1));
    const qint64 nearMs = lapList.size() > 1 ? std::max<qint64>(0, lapList[lapList.size() - 2]->started) : 0;
    readLap(*lapNode, *lapList.back(), startedUtc(), nearMs, instants, fs);
  }
}
