// ZWO files: a <workout_file> with name, author, sport, description and tags,
// and a <workout> whose children are the blocks, powers as fractions of FTP
// and durations in seconds. Blocks become legs; consecutive steady and
// free-ride blocks share a sequence, ramps and intervals start their own.

#include "model/workout/import/workout_importer.h"

#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "foundation/xml_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

enum class TBlockKind { None, Ramp, Steady, Intervals, FreeRide };

// The state of one reading run.
struct TZwoRun {
  TZwoRun(TExercise& exercise, int ftp) : exercise(exercise), ftp(ftp) {}
  TExercise& exercise;
  int ftp;
  TBlockKind previous = TBlockKind::None;
  int lastPower = 50;
  int peak = 0;
  bool powerMissing = false;
  bool planMarker = false;
  QString sport;
  QString pace;
};

const TFormatSettings& fmt() { return TAppFormats::myFormatSettings(); }

double attr(const TMyXMLNode& node, const char* name) {
  return node.findDoubleAttr(QString::fromLatin1(name), 0, fmt());
}
// A power attribute (a fraction of the FTP) in percent; one no workout has
// raises.
int percentAttr(const TMyXMLNode& node, const char* name) {
  return TImportSteps::levelPercent(attr(node, name) * 100.0);
}

// Steady and free-ride blocks continue the sequence of a steady or free-ride
// block before them (or the first sequence); after a ramp or intervals they
// need a sequence of their own.
TSequence& sequenceForRuleA(TZwoRun& run) {
  if (run.previous == TBlockKind::Steady || run.previous == TBlockKind::FreeRide ||
      run.previous == TBlockKind::None)
    return *run.exercise.sequenceList.back();
  return TImportSteps::freshSequence(run.exercise);
}

// A run's distance block (plan marker, sport "run", pace "2") holds metres in
// its duration attribute; the ftp is then the threshold time per kilometre.
void applyDistanceRule(const TZwoRun& run, TLeg& leg, const TMyXMLNode& block,
                       const char* durationAttr, double percent) {
  if (!run.planMarker || run.sport.toLower() != "run" || run.pace != "2") return;
  if (percent <= 0) return;  // no speed to convert with: the duration stays
  const double distance = attr(block, durationAttr);
  leg.duration = roundEven(distance / 1000.0 * run.ftp * 100.0 / percent);
}

// rpm from the high and low cadence: their mean when both are set, else the
// one that is; 0 when neither is.
int cadenceRange(const TMyXMLNode& block) {
  const double high = attr(block, "CadenceHigh");
  const double low = attr(block, "CadenceLow");
  if (high > 0 && low > 0) return roundEven((high + low) / 2.0);
  if (high > 0) return roundEven(high);
  if (low > 0) return roundEven(low);
  return 0;
}

void applyCadenceRule(TLeg& leg, const TMyXMLNode& block) {
  leg.rpm = roundEven(attr(block, "Cadence"));
  if (leg.rpm < 1) leg.rpm = cadenceRange(block);
}

QString firstTextEventMessage(const TMyXMLNode& block) {
  const auto events = block.findNodes("textevent");
  return events->empty() ? QString() : events->front()->findStringAttr("message", QString());
}

void takeLegComment(TLeg& leg, const TMyXMLNode& block, bool checkBrackets) {
  const auto events = block.findNodes("textevent");
  if (events->empty()) return;
  leg.comment = events->front()->findStringAttr("message", QString());
  if (checkBrackets) leg.checkComment();
}

bool hasAnyPower(const TMyXMLNode& block) {
  return block.hasAttribute("Power") || block.hasAttribute("PowerLow") ||
         block.hasAttribute("PowerHigh");
}

void readRamp(TZwoRun& run, const TMyXMLNode& block, const QString& lowerName) {
  if (!hasAnyPower(block)) run.powerMissing = true;
  TSequence& sequence = TImportSteps::freshSequence(run.exercise);
  sequence.name = block.getName();
  TLeg& leg = *sequence.addLeg();
  const double power = attr(block, "Power");
  const int low = TImportSteps::levelPercent(
      (block.hasAttribute("PowerLow") ? attr(block, "PowerLow") : power) * 100.0);
  const int high = TImportSteps::levelPercent(
      (block.hasAttribute("PowerHigh") ? attr(block, "PowerHigh") : power) * 100.0);
  if (lowerName == "warmup") {
    leg.levelRatio = std::min(low, high);
    leg.levelRatioEnd = std::max(low, high);
  } else if (lowerName == "cooldown") {
    leg.levelRatio = std::max(low, high);
    leg.levelRatioEnd = std::min(low, high);
  } else {
    leg.levelRatio = low;
    leg.levelRatioEnd = high;
  }
  run.peak = std::max(run.peak, high);
  run.lastPower = leg.levelRatioEnd;
  leg.duration = roundEven(attr(block, "Duration"));
  applyDistanceRule(run, leg, block, "Duration", (leg.levelRatio + leg.levelRatioEnd) / 2.0);
  TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
  applyCadenceRule(leg, block);
  takeLegComment(leg, block, true);
}

void readSteady(TZwoRun& run, const TMyXMLNode& block) {
  if (!hasAnyPower(block)) run.powerMissing = true;
  TLeg& leg = *sequenceForRuleA(run).addLeg();
  leg.duration = roundEven(attr(block, "Duration"));
  leg.levelRatio = percentAttr(block, "Power");
  if (leg.levelRatio == 0) {
    const int low = percentAttr(block, "PowerLow");
    const int high = percentAttr(block, "PowerHigh");
    if (low >= 1 && high >= 1) leg.levelRatio = roundEven((low + high) / 2.0);
    else leg.levelRatio = std::max({low, high, 0});
  }
  run.lastPower = leg.levelRatio;
  applyDistanceRule(run, leg, block, "Duration", leg.levelRatio);
  TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
  run.peak = std::max(run.peak, leg.levelRatio);
  applyCadenceRule(leg, block);
  takeLegComment(leg, block, true);
}

void readIntervals(TZwoRun& run, const TMyXMLNode& block) {
  if (!block.hasAttribute("OnPower")) run.powerMissing = true;
  TSequence& sequence = TImportSteps::freshSequence(run.exercise);
  // No rounds at all would leave legs in the file that the ride skips.
  sequence.loops = std::max(1, block.findIntAttr("Repeat", 1));
  // Like a workout file, a downloaded document gets no more rounds than a
  // ride order can hold.
  if (sequence.loops > TSequence::kMaxLoops) {
    mlog::info("Loops of IntervalsT reduced from " + QString::number(sequence.loops) + " to " +
               QString::number(TSequence::kMaxLoops));
    sequence.loops = TSequence::kMaxLoops;
  }

  TLeg& on = *sequence.addLeg();
  on.duration = roundEven(attr(block, "OnDuration"));
  on.levelRatio = percentAttr(block, "OnPower");
  applyDistanceRule(run, on, block, "OnDuration", on.levelRatio);
  TImportSteps::setLegLevelFromPercent(on, on.levelRatio);
  run.peak = std::max(run.peak, on.levelRatio);
  on.rpm = roundEven(attr(block, "Cadence"));
  if (on.rpm < 1) on.rpm = roundEven(attr(block, "OnCadence"));
  if (on.rpm < 1) on.rpm = cadenceRange(block);

  TLeg& off = *sequence.addLeg();
  off.duration = roundEven(attr(block, "OffDuration"));
  off.levelRatio = percentAttr(block, "OffPower");
  run.lastPower = off.levelRatio;
  applyDistanceRule(run, off, block, "OffDuration", off.levelRatio);
  TImportSteps::setLegLevelFromPercent(off, off.levelRatio);
  run.peak = std::max(run.peak, off.levelRatio);
  off.rpm = block.findIntAttr("CadenceResting", 0);
  if (off.rpm < 1) off.rpm = roundEven(attr(block, "OffCadence"));

  sequence.comment = firstTextEventMessage(block);
}

void readFreeRide(TZwoRun& run, const TMyXMLNode& block) {
  TLeg& leg = *sequenceForRuleA(run).addLeg();
  leg.duration = roundEven(attr(block, "Duration"));
  leg.levelResistance = roundEven(attr(block, "FlatRoad"));
  const int target = percentAttr(block, "Target");
  if (target > 0) {
    leg.levelRatio = target;
    TImportSteps::setLegLevelFromPercent(leg, target);
  } else {
    leg.levelRatio = run.lastPower;
    TImportSteps::setLegLevelFromZone(leg, leg.levelResistance);
  }
  applyCadenceRule(leg, block);
  takeLegComment(leg, block, false);
}

void readBlocks(TZwoRun& run, const TMyXMLNode& workout) {
  const auto blocks = workout.findNodes(QString());
  for (const auto& block : *blocks) {
    run.pace = block->findStringAttr("pace", QString());
    const QString name = block->getName().toLower();
    TBlockKind kind = TBlockKind::None;
    if (name == "warmup" || name == "cooldown" || name == "ramp") {
      readRamp(run, *block, name);
      kind = TBlockKind::Ramp;
    } else if (name == "steadystate" || name == "solidstate") {
      readSteady(run, *block);
      kind = TBlockKind::Steady;
    } else if (name == "intervalst") {
      readIntervals(run, *block);
      kind = TBlockKind::Intervals;
    } else if (name == "freeride") {
      readFreeRide(run, *block);
      kind = TBlockKind::FreeRide;
    } else {
      continue;  // not a block we know: skipped
    }
    run.previous = kind;
  }
}

bool hasPlanMarker(const TMyXMLNode& root) {
  const auto tags = root.findNode("tags");
  if (!tags) return false;
  const auto tagList = tags->findNodes("tag");
  return std::any_of(tagList->cbegin(), tagList->cend(), [](const auto& tag) {
    return tag->findStringAttr("name", QString()) == "Today's Plan";
  });
}

void readHeaderElements(TZwoRun& run, const TMyXMLNode& root) {
  TExercise& exercise = run.exercise;
  exercise.name = TXMLUtils::getTextForNode(root, "name");
  exercise.author = TXMLUtils::getTextForNode(root, "author");
  run.sport = TXMLUtils::getTextForNode(root, "sportType");
  exercise.description = TXMLUtils::getTextForNode(root, "description").replace("\n\n", "|");
  run.planMarker = hasPlanMarker(root);
}

QString joinedLines(const QStringList& lines) { return lines.join("\r\n"); }

// The document as UTF-8 for the parser. Its lines are decoded text already,
// so an encoding the declaration names (ISO-8859-1, windows-1252) must not be
// applied a second time.
QByteArray documentBytes(const QStringList& lines) {
  static const QRegularExpression declaredEncoding(
      R"((^\x{FEFF}?\s*<\?xml[^>]*?)\s+encoding\s*=\s*["'][^"']*["'])");
  return joinedLines(lines).replace(declaredEncoding, "\\1").toUtf8();
}

}  // namespace

QString TWorkoutImporter::repairAmpersands(const QString& line) {
  // Only the first "&" is judged: when no ";" closes it within five
  // characters it is taken for a bare one, and so is every "&" of the line.
  const qsizetype amp = line.indexOf(u'&');
  if (amp < 0) return line;
  const qsizetype semicolon = line.indexOf(u';', amp + 1);
  if (semicolon >= 0 && semicolon - amp <= 5) return line;
  return QString(line).replace("&", "&amp;");
}

int TWorkoutImporter::importZWO(TExercise& exercise, const QString& path, int ftp, int mode,
                                bool showMessages, const QStringList& lines) {
  mlog::info("Import ZWO");
  if (!lines.isEmpty()) mlog::info(joinedLines(lines));
  else mlog::info(path.isEmpty() ? QString("    empty") : "    " + path);
  steps_.startImport();
  steps_.markImported(exercise, true);
  steps_.requests().startPos = -1;

  const bool post = showMessages && mode < 2;
  const auto failureText = [&](const QString& message) {
    return translation::get(2099, "Unknown Import-Format in") + " " + path + "|" + message + "|" +
           steps_.supportRequestText();
  };
  // The document is identified by its path, or by its lines without one.
  const auto where = [&](const QString& message) {
    return path.isEmpty() ? message + "\r\n" + joinedLines(lines) : "in " + path + " " + message;
  };

  TXMLUtils xml;
  QStringList document = lines;
  try {
    if (!path.isEmpty()) {
      document = TFileUtils::readFileUTF8(path);
      for (QString& line : document) line = repairAmpersands(line);
    }
    xml.LoadFromBytes(documentBytes(document), path.isEmpty() ? "ZWO" : path);
    if (!xml.DocumentElement()) throw EXMLError("no root element");
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    mlog::info("Unknown Import-Format " + where(message));
    if (post) steps_.post(failureText(message), TImportInfoType::Error);
    return kImportFailed;
  }

  TZwoRun run(exercise, ftp);
  try {
    const TMyXMLNode& root = *xml.DocumentElement();
    readHeaderElements(run, root);
    if (!path.isEmpty())
      exercise.filename = steps_.workoutFolder() + TFileUtils::removePath(path) + ".sptx";
    if (const auto workout = root.findNode("workout")) readBlocks(run, *workout);
    TImportSteps::checkLegDurations(exercise);
    steps_.setMaxLevelRatioDisplay(exercise, run.peak);
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    mlog::info("Unknown Import-Format (2) " + where(message));
    if (post) steps_.post(failureText(message), TImportInfoType::Error);
    return kImportFailed;
  }

  if (run.powerMissing || exercise.sequenceList.empty() ||
      exercise.sequenceList.front()->legList.empty()) {
    mlog::info(path.isEmpty() ? "Error in \r\n" + joinedLines(lines) : "Error in file " + path);
    if (post)
      steps_.post(translation::get(2094, "Error in file") + " " + path + ": " +
                        translation::get(2100, "no ERG/MRC/ZWO-Data found.") + "|" +
                        steps_.supportRequestText(),
                    TImportInfoType::Error);
    return kImportFailed;
  }
  if (const std::optional<int> redirected =
          steps_.applyLibraryCode(exercise, "Found code in exercise "))
    return *redirected;
  steps_.requests().prepareDisplay = true;
  return kImported;
}

int TWorkoutImporter::importZWOLines(TExercise& exercise, const QString& /*path*/, int ftp,
                                     int mode, bool showMessages, const QStringList& lines,
                                     const QString& prefix) {
  const int result = importZWO(exercise, QString(), ftp, mode, showMessages, lines);
  if (result != kImported) return result;
  steps_.nameImported(exercise, prefix, true);
  return kImported;
}

int TWorkoutImporter::importZWOText(TExercise& exercise, const QString& path, int ftp, int mode,
                                    bool showMessages, const QString& text,
                                    const QString& prefix) {
  QStringList lines{text};
  TStringUtils::prettyXMLFull(lines);
  return importZWOLines(exercise, path, ftp, mode, showMessages, lines, prefix);
}
