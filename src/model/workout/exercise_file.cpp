// The workout file (.sptx): writing a workout, reading a file of workouts,
// and giving a workout its code.
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "model/workout/my_code_list.h"
#include "model/workout/workout_text.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_scan.h"
#include "foundation/xml_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

const QString kExerciseElement = QStringLiteral("SpindoraExercise");
const QString kXmlDeclaration = QStringLiteral("<?xml version=\"1.0\" ?>");
const QString kRootOpen = QStringLiteral("<Spindora>");
const QString kRootClose = QStringLiteral("</Spindora>");

QString escaped(const QString& text) { return TWorkoutText::escaped(text); }
QString plain(const QString& text) { return TWorkoutText::plain(text); }
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

using workout_xml::element;

bool fileExists(const QString& filename) {
  return !filename.isEmpty() && QFileInfo(TFileUtils::adjustFilenameToOS(filename)).isFile();
}

// The stored form of a file the workout names: its bare name when it lies
// beside the workout file, else a form with folder placeholders.
struct TStoredNames {
  QString workoutFolder;
  QString appPath;
  QString programData;
  QString externalDevice1;
  QString externalDevice2;

  QString file(const QString& filename) const {
    if (TFileUtils::getPath(filename) == workoutFolder) return plain(TFileUtils::removePath(filename));
    return TStringUtils::getSaveFilename(filename, appPath, programData, externalDevice1,
                                         externalDevice2);
  }

  QString playlist(const QString& filename) const {
    if (TFileUtils::getPath(filename) == workoutFolder) return escaped(TFileUtils::removePath(filename));
    QString stored = filename;
    replaceFirst(stored, appPath, QStringLiteral("{appPath}\\"));
    replaceFirst(stored, programData, QStringLiteral("{programData}\\"));
    return escaped(stored);
  }

  static void replaceFirst(QString& text, const QString& what, const QString& with) {
    if (what.isEmpty()) return;
    const qsizetype at = text.indexOf(what);
    if (at >= 0) text.replace(at, what.size(), with);
  }
};

QString levelText(TExerciseLevel level) {
  return TDisplayExerciseBase::exerciseLevelStr(level).toUpper();
}

QString typeText(TExerciseType type) {
  return TDisplayExerciseBase::exerciseTypeStrToStore(type).toUpper();
}

QString bpmText(const TLeg& leg) {
  if (leg.bpmMin == leg.bpmMax) return QString::number(leg.bpmMin);
  return QString::number(leg.bpmMin) + u'-' + QString::number(leg.bpmMax);
}

bool storableDuration(int seconds) { return seconds >= 0 && seconds <= TLeg::kMaxDuration; }

// A duration the reader would refuse ("Unlimited" for a negative one) would
// make the whole file unreadable, with every workout in it: such a workout
// is not saved at all.
void checkStorable(const TExercise& exercise) {
  for (const auto& sequence : exercise.sequenceList)
    for (const auto& leg : sequence->legList)
      if (!storableDuration(leg->duration))
        throw EConvertError(QStringLiteral("Exercise ") + exercise.name + QStringLiteral(": a leg of ") +
                            QString::number(leg->duration) + QStringLiteral(" s cannot be stored"));
}

void writeLeg(QStringList& lines, const TLeg& leg) {
  const QString in(8, u' ');
  lines << QStringLiteral("      <leg>");
  lines << element(in, QStringLiteral("level"), leg.getLegLevelStr());
  lines << element(in, QStringLiteral("levelRatio"), QString::number(leg.levelRatio));
  // Every target that is set is kept, so a ramp keeps its 5-second and
  // 1-minute targets.
  if (leg.levelRatioEnd >= 0)
    lines << element(in, QStringLiteral("levelRatioEnd"), QString::number(leg.levelRatioEnd));
  if (leg.levelRatio5s >= 0)
    lines << element(in, QStringLiteral("levelRatio5s"), QString::number(leg.levelRatio5s));
  if (leg.levelRatio1m >= 0)
    lines << element(in, QStringLiteral("levelRatio1m"), QString::number(leg.levelRatio1m));
  if (leg.levelResistance >= kResistanceSetFrom)
    lines << element(in, QStringLiteral("levelResistance"), QString::number(leg.levelResistance));
  if (leg.levelResistanceAlt1 >= kResistanceSetFrom)
    lines << element(in, QStringLiteral("levelResistanceAlt1"), QString::number(leg.levelResistanceAlt1));
  if (leg.levelResistanceAlt2 >= kResistanceSetFrom)
    lines << element(in, QStringLiteral("levelResistanceAlt2"), QString::number(leg.levelResistanceAlt2));
  if (!leg.displayChange.isEmpty())
    lines << element(in, QStringLiteral("displayChange"), plain(leg.displayChange));
  lines << element(in, QStringLiteral("duration"),
                   TStringUtils::getDurationStr(leg.duration, true, false, false));
  if (leg.targetMeter >= kResistanceSetFrom)
    lines << element(in, QStringLiteral("targetMeter"), QString::number(leg.targetMeter));
  lines << element(in, QStringLiteral("rpm"), QString::number(leg.rpm));
  lines << element(in, QStringLiteral("bpm"), bpmText(leg));
  lines << element(in, QStringLiteral("bpmDefault"), boolText(leg.bpmDefault));
  leg.positionTrans.writeText(lines, in, QStringLiteral("position"), leg.position);
  leg.commentTrans.writeText(lines, in, QStringLiteral("comment"), leg.comment);
  lines << QStringLiteral("      </leg>");
}

void writeSequence(QStringList& lines, const TSequence& sequence, const TStoredNames& names) {
  const QString in(6, u' ');
  lines << QStringLiteral("    <sequence>");
  sequence.nameTrans.writeText(lines, in, QStringLiteral("name"), sequence.name);
  sequence.commentTrans.writeText(lines, in, QStringLiteral("comment"), sequence.comment);
  lines << element(in, QStringLiteral("loops"), QString::number(sequence.loops));
  if (sequence.skipFirstLeg) lines << element(in, QStringLiteral("skipFirstLeg"), boolText(true));
  if (sequence.skipLastLeg) lines << element(in, QStringLiteral("skipLastLeg"), boolText(true));
  if (!sequence.gpxFilename.isEmpty()) {
    lines << element(in, QStringLiteral("gpxData"), names.file(sequence.gpxFilename));
    lines << element(in, QStringLiteral("gpxOffset"), QString::number(sequence.gpxOffset));
    if (sequence.gpxDisplayAllPoints)
      lines << element(in, QStringLiteral("gpxDisplayAllPoints"), boolText(true));
    if (sequence.minGpxStepDur > 0)
      lines << element(in, QStringLiteral("gpxMinStepDur"), QString::number(sequence.minGpxStepDur));
    if (sequence.maxGpxStepDur > 0)
      lines << element(in, QStringLiteral("gpxMaxStepDur"), QString::number(sequence.maxGpxStepDur));
  }
  for (const auto& leg : sequence.legList) writeLeg(lines, *leg);
  lines << QStringLiteral("    </sequence>");
}

// Deeper than the elements of any workout go (workout, sequence, leg, a text
// and its languages, with room to spare).
constexpr int kMaxKeptDepth = 64;

// The levels of elements below element, counted until limit is passed.
// Walked without recursion: a crafted file may nest thousands of levels.
int depthBelow(const pugi::xml_node& element, int limit) {
  int depth = 0;
  int deepest = 0;
  pugi::xml_node node = element;
  while (deepest <= limit) {
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      deepest = std::max(deepest, ++depth);
      continue;
    }
    while (depth > 0 && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (depth == 0) break;
    node = node.next_sibling();
  }
  return deepest;
}

// The <SpindoraExercise> elements of an existing file, printed as UTF-8 in
// the indentation the writer uses; the one at index replaced stays empty
// (it is written anew). The file is decoded as the reader decodes it (a
// windows-1252 file keeps its accents); one that cannot be read raises, so
// that saving never replaces workouts it could not keep. So does a workout to
// keep that nests deeper than any workout: printed with its indentation, its
// lines would grow with the square of its depth.
std::vector<QStringList> exerciseElementsOf(const QString& filename, int replaced) {
  std::vector<QStringList> elements;
  QFile file(TFileUtils::adjustFilenameToOS(filename));
  if (!file.open(QIODevice::ReadOnly))
    throw EXMLError(QStringLiteral("Cannot read ") + filename + QStringLiteral(": ") + file.errorString());
  const QByteArray bytes = file.readAll();
  if (bytes.trimmed().isEmpty() || bytes.trimmed() == QByteArray("\xEF\xBB\xBF")) return elements;
  const QByteArray text = TXMLUtils::documentAsUtf8(bytes, filename);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.constData(), static_cast<std::size_t>(text.size()),
                           pugi::parse_default, pugi::encoding_utf8);
  if (!parsed || !document.document_element())
    throw EXMLError(filename + QStringLiteral(" holds workouts that cannot be read (") +
                    QString::fromUtf8(parsed.description()) + QStringLiteral("): not saved over"));
  std::vector<pugi::xml_node> workouts;
  for (pugi::xml_node child : document.document_element().children())
    if (child.type() == pugi::node_element &&
        QString::fromUtf8(child.name()).compare(kExerciseElement, Qt::CaseInsensitive) == 0)
      workouts.push_back(child);
  // A file of one workout keeps nothing: this one takes its place.
  if (workouts.size() <= 1) return std::vector<QStringList>(workouts.size());
  for (std::size_t i = 0; i < workouts.size(); ++i) {
    if (static_cast<int>(i) == replaced) {
      elements.emplace_back();
      continue;
    }
    if (depthBelow(workouts[i], kMaxKeptDepth) > kMaxKeptDepth)
      throw EXMLError(filename + QStringLiteral(" holds a workout (number ") + QString::number(i + 1) +
                      QStringLiteral(") nested more than ") + QString::number(kMaxKeptDepth) +
                      QStringLiteral(" levels deep, deeper than any workout: not saved over"));
    std::ostringstream out;
    workouts[i].print(out, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
    // The printer writes a carriage return of a text bare; read again it
    // would be a line end. The parsed file holds one only from a character
    // reference (bare ones are read as line ends), so it is written as one.
    QString printed = QString::fromStdString(out.str());
    printed.replace(u'\r', QStringLiteral("&#13;"));
    QStringList lines = printed.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    elements.push_back(lines);
  }
  return elements;
}

}  // namespace

QStringList TExercise::exerciseLines(const QString& appPath, const QString& programData,
                                     const QString& externalDevice1,
                                     const QString& externalDevice2) const {
  if (deferredLegs)
    throw EXMLError(QStringLiteral("Exercise ") + name +
                    QStringLiteral(": its legs are not read, it cannot be written"));
  const TStoredNames names{TFileUtils::getPath(filename), appPath, programData, externalDevice1,
                           externalDevice2};
  const QString in(4, u' ');
  QStringList lines{QStringLiteral("  <SpindoraExercise>")};
  nameTrans.writeText(lines, in, QStringLiteral("name"), name);
  planTrans.writeText(lines, in, QStringLiteral("plan"), plan);
  // The texts written "plain" are escaped too: for ordinary values that
  // changes nothing, and a "&" or "<" in them can no longer break the file.
  lines << element(in, QStringLiteral("code"), plain(code.toLower()));
  if (!originalCode.isEmpty())
    lines << element(in, QStringLiteral("originalCode"), plain(originalCode.toLower()));
  if (!plannedDate.isEmpty()) lines << element(in, QStringLiteral("plannedDate"), plain(plannedDate));
  lines << element(in, QStringLiteral("version"), QString::number(versionNr));
  lines << element(in, QStringLiteral("sportType"), plain(sportType));
  lines << element(in, QStringLiteral("exerciseLevel"), levelText(exerciseLevel));
  lines << element(in, QStringLiteral("exerciseType"), typeText(exerciseType));
  lines << element(in, QStringLiteral("workoutStruct"), plain(workoutStruct));
  commentTrans.writeText(lines, in, QStringLiteral("comment"), comment);
  descriptionTrans.writeText(lines, in, QStringLiteral("description"), description);
  lines << element(QStringLiteral("   \t"), QStringLiteral("playlist"), names.playlist(playlist));
  lines << element(in, QStringLiteral("lastUpdate"),
                   TStringUtils::myDatetimeToStr(lastUpdate, TAppFormats::myShortFormatSettings()));
  lines << element(in, QStringLiteral("startImage"), names.file(startImage));
  lines << element(in, QStringLiteral("maxLevelRatioDisplay"), QString::number(maxLevelRatioDisplay));
  lines << element(in, QStringLiteral("ratioExercise"), boolText(ratioExercise));
  if (bpmErg) lines << element(in, QStringLiteral("bpmErg"), boolText(true));
  lines << element(in, QStringLiteral("author"), escaped(author));
  lines << element(in, QStringLiteral("image"), escaped(image));
  if (!sendResultTo.isEmpty()) {
    lines << element(in, QStringLiteral("sendResultTo"), escaped(sendResultTo));
    if (sendOnlyRatio100Results)
      lines << element(in, QStringLiteral("sendOnlyRatio100Results"), boolText(true));
    lines << element(in, QStringLiteral("leaderboard"), escaped(leaderboard));
  }
  lines << element(in, QStringLiteral("containsVideo"), boolText(containsVideo));
  lines << element(in, QStringLiteral("containsAudio"), boolText(containsAudio));
  if (addWarmUpCoolDownToGPX) lines << element(in, QStringLiteral("addWarmUpCoolDownToGPX"), boolText(true));
  for (const auto& sequence : sequenceList) {
    // A sequence whose legs would never be ridden is left out.
    if (sequence->legList.empty() || sequence->neverRidden()) continue;
    writeSequence(lines, *sequence, names);
  }
  lines << QStringLiteral("  </SpindoraExercise>");
  return lines;
}

void TExercise::saveAs(const QString& appPath, const QString& programData,
                       const QString& externalDevice1, const QString& externalDevice2) {
  mlog::info(QStringLiteral("saveExercise ") + filename);
  // A workout whose legs are still in the file is written whole or not at all.
  readDeferredLegs();
  checkStorable(*this);
  // A file may hold several workouts: the others are kept, this one replaces
  // the one at its place. Read first: a save refused for them leaves this
  // workout as it was.
  const std::vector<QStringList> existing =
      QFileInfo::exists(TFileUtils::adjustFilenameToOS(filename))
          ? exerciseElementsOf(filename, nrInFile)
          : std::vector<QStringList>{};
  setWorkoutStruct();
  lastUpdate = TDateTimeUtils::now();
  const QStringList own = exerciseLines(appPath, programData, externalDevice1, externalDevice2);
  QStringList lines{kXmlDeclaration, kRootOpen};
  if (existing.size() <= 1) {
    lines << own;
  } else {
    for (size_t i = 0; i < existing.size(); ++i)
      lines << (static_cast<int>(i) == nrInFile ? own : existing[i]);
    if (nrInFile < 0 || nrInFile >= static_cast<int>(existing.size())) lines << own;
  }
  lines << kRootClose;
  mlog::info(QStringLiteral("Save exercise to ") + filename);
  TFileUtils::writeFile2(filename, lines);
}

QString TExercise::checkForCode(const QString& codeFilename, const QString& appPath,
                                const QString& programData, const QString& externalDevice1,
                                const QString& externalDevice2, std::mt19937* random) {
  if (!code.isEmpty()) return code;
  try {
    TMyCodeList codes;
    codes.setRandom(random);
    codes.readList(codeFilename);
    code = codes.getCode(filename, 4);
    saveAs(appPath, programData, externalDevice1, externalDevice2);
    codes.writeList(codeFilename);
    return code;
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Error in TExercise.checkForCode: ") + QString::fromUtf8(e.what()));
    return QString();
  }
}

// ---- Reading ---------------------------------------------------------------

namespace {

// What a workout file's reader needs besides the XML.
struct TReadContext {
  QString filename;  // the workout file
  QString language;
  QString appPath;
  QString programData;
  QString externalDevice1;
  QString externalDevice2;

  // The workout file's folder, with the trailing delimiter: only names that
  // lead out of the file ask, so it is not made for every file read.
  QString folder() const { return TFileUtils::getPath(filename); }
  QString search(const QString& stored) const {
    return TFileUtils::searchFilename(stored, appPath, programData, externalDevice1,
                                      externalDevice2);
  }
  // The program's folders.
  QStringList roots() const { return {appPath, programData, externalDevice1, externalDevice2}; }
  // The folders a name the program wrote may lead into: its own folders and
  // the workout file's folder (files beside a workout are stored by name).
  QStringList readRoots() const { return roots() << folder(); }
  // The folders of what the program downloaded, the only ones it deletes
  // routes in.
  QStringList downloads() const {
    return TFileUtils::downloadFolders(programData, externalDevice1, externalDevice2);
  }
  // Whether a workout file the reader finds broken may be deleted.
  bool mayDeleteWorkoutFile() const { return TFileUtils::isInsideFolders(filename, roots()); }
};

// A node's child elements as the readers below ask them: walked once into an
// index for a parsed document, looked up where they lie for a scanned one.
TXMLPropertyIndex propertiesOf(const TMyXMLNode& node) { return TXMLPropertyIndex(node); }
const TXMLScan::TNode& propertiesOf(const TXMLScan::TNode& node) { return node; }

// Hands each child element of node named name (ignoring case) to visit until
// it answers false.
template <class TVisit>
void forEachChild(const TMyXMLNode& node, const QString& name, TVisit visit) {
  const auto children = node.findNodes(name);
  for (const auto& child : *children)
    if (!visit(*child)) return;
}

template <class TVisit>
void forEachChild(const TXMLScan::TNode& node, const QString& name, TVisit visit) {
  node.forEachChild(name, visit);
}

// The text of an escaped element, decoded as the writer escaped it.
template <class TProperties>
QString escapedText(const TProperties& node, const QString& name) {
  return TWorkoutText::readEscaped(node.findStringProperty(name, QString()));
}

// The text of a plain element as the writer could have put it down.
template <class TProperties>
QString plainText(const TProperties& node, const QString& name,
                  const QString& defaultValue = QString()) {
  return TWorkoutText::readPlain(node.findStringProperty(name, defaultValue));
}

// A full path without ".." is written for a file the user keeps outside the
// data folders (a route picked anywhere); the program never writes ".." into
// a name.
bool isPlainFullPath(const QString& stored) {
  const QString native = TFileUtils::adjustFilenameToOS(stored);
  return native.startsWith(QLatin1Char('/')) &&
         !native.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Whether the file a stored name resolved to may be used. Bare, relative and
// placeholder names come from the program's own folders and must stay there,
// so that a downloaded workout cannot name files elsewhere.
bool mayUse(const QString& stored, const QString& resolved, const TReadContext& context) {
  if (isPlainFullPath(stored) || TFileUtils::isInsideFolders(resolved, context.readRoots())) return true;
  mlog::info(QStringLiteral("Refused ") + stored + QStringLiteral(": ") + resolved +
             QStringLiteral(" lies outside the data folders"));
  return false;
}

bool usableFile(const QString& stored, const QString& candidate, const TReadContext& context) {
  return fileExists(candidate) && mayUse(stored, candidate, context);
}

// A file the workout names, looked for as stored, beside the workout file,
// then in the data folders. The stored text stays when no candidate exists,
// so that saving keeps the name. A name whose file exists only where it may
// not be used gives nothing: the stored text handed on would be opened
// relative to the working folder, which is where it was found.
QString resolveFile(const QString& stored, const TReadContext& context) {
  if (stored.isEmpty()) return stored;
  bool refused = false;
  const auto usable = [&](const QString& candidate) {
    if (!fileExists(candidate)) return false;
    if (mayUse(stored, candidate, context)) return true;
    refused = true;
    return false;
  };
  if (usable(stored)) return stored;
  const QString beside = context.folder() + TFileUtils::adjustFilenameToOS(stored);
  if (usable(beside)) return beside;
  const QString found = context.search(stored);
  if (usable(found)) return found;
  return refused ? QString() : stored;
}

// Workouts pass when either side is "All", bike sports pass among each
// other, and anything else only for the same sport.
bool passesSportFilter(const QString& filter, const QString& sport) {
  if (filter == QLatin1String("All") || sport == QLatin1String("All")) return true;
  const auto bikeOrEmpty = [](const QString& s) {
    return s.isEmpty() || s == QLatin1String("Road") || s == QLatin1String("Triathlon") ||
           s == QLatin1String("MTB");
  };
  if (bikeOrEmpty(filter)) return bikeOrEmpty(sport);
  return filter == sport;
}

// The place of text, upper-cased, among names (upper-case ASCII words); -1
// when it is none of them. An ASCII text is compared in place.
template <std::size_t N>
int indexOfUpperCased(const QString& text, const std::array<QString, N>& names) {
  if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    const QString upper = text.toUpper();
    for (std::size_t i = 0; i < N; ++i)
      if (upper == names[i]) return int(i);
    return -1;
  }
  const auto sameUpper = [](QChar c, QChar upper) {
    const char16_t own = c.unicode();
    return (own >= u'a' && own <= u'z' ? char16_t(own - 0x20) : own) == upper.unicode();
  };
  for (std::size_t i = 0; i < N; ++i)
    if (names[i].size() == text.size() && std::equal(text.begin(), text.end(), names[i].begin(), sameUpper))
      return int(i);
  return -1;
}

// The stored names are made once: every workout of the library asks.
TExerciseLevel readLevel(const QString& text) {
  static constexpr std::array kLevels{TExerciseLevel::BEGINNER, TExerciseLevel::ADVANCED,
                                      TExerciseLevel::PRO, TExerciseLevel::ALL};
  static const std::array<QString, kLevels.size()> names = [] {
    std::array<QString, kLevels.size()> texts;
    for (size_t i = 0; i < kLevels.size(); ++i) texts[i] = levelText(kLevels[i]);
    return texts;
  }();
  const int at = indexOfUpperCased(text, names);
  return at >= 0 ? kLevels[std::size_t(at)] : TExerciseLevel::ALL;
}

TExerciseType readType(const QString& text) {
  static constexpr int kTypes = static_cast<int>(TExerciseType::MISC) + 1;
  static const std::array<QString, kTypes> names = [] {
    std::array<QString, kTypes> texts;
    for (int i = 0; i < kTypes; ++i) texts[size_t(i)] = typeText(static_cast<TExerciseType>(i));
    return texts;
  }();
  const int at = indexOfUpperCased(text, names);
  return at >= 0 ? static_cast<TExerciseType>(at) : TExerciseType::ENDURANCE;
}

TLegLevel readLegLevel(const QString& text) {
  for (int i = 0; i <= static_cast<int>(TLegLevel::XXXL); ++i)
    if (text == TLeg::levelCode(i)) return static_cast<TLegLevel>(i);
  return TLegLevel::S;
}

// A stored whole number. The plain digits the writer puts down are read
// here directly; anything else goes to the strict reader, which takes
// blanks and a plus sign or raises.
int storedNumber(QStringView text) {
  const qsizetype from = text.startsWith(u'-') ? 1 : 0;
  const qsizetype digits = text.size() - from;
  if (digits < 1 || digits > 9) return TStringUtils::strToInt(text.toString());
  int value = 0;
  for (qsizetype i = from; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return TStringUtils::strToInt(text.toString());
    value = value * 10 + (c - u'0');
  }
  return from ? -value : value;
}

// "70-80" is a range, "80" one value, "-1" unset. The range splits at the
// first "-" that is not the leading sign, so "-1-90" (no lower bound) reads
// back as -1 and 90.
void readBpm(TLeg& leg, const QString& text) {
  const qsizetype dash = text.indexOf(u'-', 1);
  if (dash < 0) {
    leg.bpmMin = leg.bpmMax = storedNumber(text);
    return;
  }
  leg.bpmMin = storedNumber(QStringView(text).left(dash));
  leg.bpmMax = storedNumber(QStringView(text).mid(dash + 1));
}

int positiveOrUnset(int value) { return value == 0 ? -1 : value; }

// A stored duration: minutes, minutes and seconds, or hours, minutes and
// seconds. A negative or absurd one raises like any value that does not
// convert, instead of overflowing or giving a leg no ride can hold.
int readDuration(const QString& text) {
  static const int kUnits[3][3] = {{60}, {60, 1}, {3600, 60, 1}};
  const qsizetype parts = text.count(u':') + 1;
  bool valid = parts <= 3;
  qint64 seconds = 0;
  qsizetype from = 0;
  for (qsizetype i = 0; valid && i < parts; ++i) {
    qsizetype to = text.indexOf(u':', from);
    if (to < 0) to = text.size();
    const int value = storedNumber(QStringView(text).sliced(from, to - from));  // raises for no number
    seconds += static_cast<qint64>(value) * kUnits[parts - 1][i];
    valid = value >= 0 && seconds <= TLeg::kMaxDuration;
    from = to + 1;
  }
  if (!valid) throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is no duration of a leg"));
  return static_cast<int>(seconds);
}

// A whole number of at most nine plain digits, as storedNumber reads it;
// nullopt for anything else.
std::optional<int> plainDigits(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A duration in the plain form the writer puts down (minutes, minutes and
// seconds, or hours, minutes and seconds, digits only) read where its bytes
// lie, as readDuration reads it; nullopt for any other form and for a
// duration readDuration refuses, which it then reads or refuses itself.
std::optional<int> plainDuration(std::string_view text) {
  static const int kUnits[3][3] = {{60}, {60, 1}, {3600, 60, 1}};
  const auto parts = std::size_t(std::count(text.begin(), text.end(), ':')) + 1;
  if (parts > 3) return std::nullopt;
  qint64 seconds = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t colon = std::min(text.find(':'), text.size());
    const std::optional<int> value = plainDigits(text.substr(0, colon));
    if (!value) return std::nullopt;
    seconds += static_cast<qint64>(*value) * kUnits[parts - 1][i];
    if (seconds > TLeg::kMaxDuration) return std::nullopt;
    text.remove_prefix(std::min(colon + 1, text.size()));
  }
  return static_cast<int>(seconds);
}

// A leg's duration and heart rate. The scan reads their plain forms where
// the bytes lie (every leg of the library has them); anything else, and
// every parsed document, takes the general readers.
template <class TProperties>
int legDuration(const TProperties& node) {
  return readDuration(node.findStringProperty(QStringLiteral("duration"), QStringLiteral("5:00")));
}

int legDuration(const TXMLScan::TNode& node) {
  std::string_view text;
  if (node.findAsciiText(u"duration", text))
    if (const std::optional<int> seconds = plainDuration(text)) return *seconds;
  return readDuration(node.findStringProperty(QStringLiteral("duration"), QStringLiteral("5:00")));
}

template <class TProperties>
void readLegBpm(TLeg& leg, const TProperties& node) {
  readBpm(leg, node.findStringProperty(QStringLiteral("bpm"), QStringLiteral("80")));
}

void readLegBpm(TLeg& leg, const TXMLScan::TNode& node) {
  std::string_view text;
  if (node.findAsciiText(u"bpm", text)) {
    if (const std::optional<int> bpm = plainDigits(text)) {
      leg.bpmMin = leg.bpmMax = *bpm;
      return;
    }
  }
  readBpm(leg, node.findStringProperty(QStringLiteral("bpm"), QStringLiteral("80")));
}

// What a read takes of the texts of sequences and legs. A text never fails
// to read (a malformed one reads as absent), so the scan leaves them out.
enum class TTexts { read, skip };

template <class TProperties>
void readLeg(TLeg& leg, const TProperties& node, const QString& language, TTexts texts) {
  if (texts == TTexts::read)
    leg.legLevel = readLegLevel(node.findStringProperty(QStringLiteral("level"), QString()));
  leg.levelRatio = node.findIntProperty(QStringLiteral("levelRatio"), 55);
  leg.levelRatioEnd = node.findIntProperty(QStringLiteral("levelRatioEnd"), -1);
  leg.levelRatio5s = positiveOrUnset(node.findIntProperty(QStringLiteral("levelRatio5s"), -1));
  leg.levelRatio1m = positiveOrUnset(node.findIntProperty(QStringLiteral("levelRatio1m"), -1));
  leg.levelResistance = node.findIntProperty(QStringLiteral("levelResistance"), -99);
  leg.levelResistanceAlt1 = node.findIntProperty(QStringLiteral("levelResistanceAlt1"), -99);
  if (leg.levelResistanceAlt1 == -1) leg.levelResistanceAlt1 = -99;
  leg.levelResistanceAlt2 = node.findIntProperty(QStringLiteral("levelResistanceAlt2"), -99);
  if (texts == TTexts::read) leg.displayChange = plainText(node, QStringLiteral("displayChange"));
  leg.duration = legDuration(node);
  leg.targetMeter = node.findIntProperty(QStringLiteral("targetMeter"), -1);
  leg.rpm = node.findIntProperty(QStringLiteral("rpm"), 80);
  readLegBpm(leg, node);
  leg.bpmDefault = node.findBooleanProperty(QStringLiteral("bpmDefault"), false);
  if (texts == TTexts::skip) return;
  leg.position = leg.positionTrans.readXML(node, QStringLiteral("position"), language);
  leg.comment = leg.commentTrans.readXML(node, QStringLiteral("comment"), language);
}

// Routes under 200 bytes are broken downloads; the program deletes them only
// among its own downloads, so that the next download replaces them.
bool isLargeEnough(const QString& route, const TReadContext& context) {
  if (QFileInfo(route).size() >= 200) return true;
  if (!TFileUtils::isInsideFolders(route, context.downloads())) {
    mlog::info(QStringLiteral("Route too small, not downloaded here, kept: ") + route);
    return false;
  }
  mlog::info(QStringLiteral("Delete as the file was downloaded wrong: ") + route);
  QFile::remove(route);
  return false;
}

// The route of a sequence that names no usable file: beside the workout
// file, in the data folders, or named like the workout file. Empty when none
// is found.
QString findRoute(const QString& stored, const TReadContext& context) {
  const QString beside = context.folder() + TFileUtils::adjustFilenameToOS(stored);
  if (usableFile(stored, beside, context) && isLargeEnough(beside, context)) return beside;
  const QString searched = context.search(stored);
  if (usableFile(stored, searched, context) && isLargeEnough(searched, context)) return searched;
  QString sameName = context.filename;
  const qsizetype at = sameName.indexOf(QLatin1String(".sptx"));
  if (at >= 0) sameName.replace(at, 5, QStringLiteral(".gpx"));
  if (at >= 0 && fileExists(sameName)) return sameName;
  return QString();
}

// Legs read only for what the library's scan keeps of them: one sequence
// and its legs reused from sequence to sequence and file to file, so that
// scanning allocates no legs.
class TScanScratch {
public:
  // The sequence, empty and as made.
  TSequence& freshSequence() {
    for (auto& leg : sequence_.legList) spare_.push_back(std::move(leg));
    sequence_ = TSequence();
    return sequence_;
  }
  // A leg whose numbers are read again; its texts are not read.
  TLeg* addLeg() {
    if (spare_.empty()) return sequence_.addLeg();
    std::unique_ptr<TLeg> leg = std::move(spare_.back());
    spare_.pop_back();
    return sequence_.addLeg(std::move(leg));
  }

private:
  TSequence sequence_;
  std::vector<std::unique_ptr<TLeg>> spare_;
};

// Where a sequence's legs go: its own new legs, or the scan's reused ones.
TLeg* nextLeg(TSequence& sequence, TScanScratch* scratch) {
  return scratch ? scratch->addLeg() : sequence.addLeg();
}

// Reads one sequence. False when its route cannot be found anywhere, so that
// the workout cannot be ridden.
template <class TNode>
bool readSequenceInto(TSequence* sequence, const TNode& sequenceNode,
                      const TReadContext& context, TScanScratch* scratch) {
  decltype(auto) node = propertiesOf(sequenceNode);
  const TTexts texts = scratch ? TTexts::skip : TTexts::read;
  if (texts == TTexts::read) {
    sequence->name = sequence->nameTrans.readXML(node, QStringLiteral("name"), context.language);
    sequence->comment =
        sequence->commentTrans.readXML(node, QStringLiteral("comment"), context.language);
  }
  sequence->loops = node.findIntProperty(QStringLiteral("loops"), 1);
  if (sequence->loops > TSequence::kMaxLoops) {
    if (texts == TTexts::skip)
      sequence->name = sequence->nameTrans.readXML(node, QStringLiteral("name"), context.language);
    mlog::info(QStringLiteral("Loops of sequence ") + sequence->name + QStringLiteral(" reduced from ") +
               QString::number(sequence->loops) + QStringLiteral(" to ") +
               QString::number(TSequence::kMaxLoops));
    sequence->loops = TSequence::kMaxLoops;
  }
  sequence->skipFirstLeg = node.findBooleanProperty(QStringLiteral("skipFirstLeg"), false);
  sequence->skipLastLeg = node.findBooleanProperty(QStringLiteral("skipLastLeg"), false);
  const QString stored = plainText(node, QStringLiteral("gpxData"));
  QString route = stored;
  if (!route.isEmpty() && !fileExists(route) && TFileUtils::getPath(route).isEmpty())
    route = TFileUtils::adjustDir(context.folder()) + route;
  sequence->gpxFilename = route;
  sequence->gpxOffset = node.findIntProperty(QStringLiteral("gpxOffset"), 0);
  sequence->gpxDisplayAllPoints = node.findBooleanProperty(QStringLiteral("gpxDisplayAllPoints"), false);
  sequence->minGpxStepDur = node.findIntProperty(QStringLiteral("gpxMinStepDur"), 0);
  sequence->maxGpxStepDur = node.findIntProperty(QStringLiteral("gpxMaxStepDur"), 0);
  if (!route.isEmpty() && !usableFile(stored, route, context)) {
    const QString found = findRoute(stored, context);
    if (found.isEmpty()) {
      mlog::info(QStringLiteral("Searched ") + TFileUtils::adjustFilenameToOS(stored) +
                 QStringLiteral(" in ") + context.folder() + QStringLiteral(" and ") +
                 context.filename);
      return false;
    }
    sequence->gpxFilename = found;
  }
  forEachChild(sequenceNode, QStringLiteral("leg"), [&](const TNode& legNode) {
    readLeg(*nextLeg(*sequence, scratch), propertiesOf(legNode), context.language, texts);
    return true;
  });
  return true;
}

// Reads one sequence into the workout; see readSequenceInto.
template <class TNode>
bool readSequence(TExercise& exercise, const TNode& sequenceNode, const TReadContext& context) {
  TSequence* sequence = exercise.addSequence();
  if (!readSequenceInto(sequence, sequenceNode, context, nullptr)) return false;
  if (sequence->neverRidden()) exercise.sequenceList.pop_back();
  return true;
}

// Reads one sequence as the full read does (the same checks, the same
// errors) and keeps only what the workout's deferred legs tell of it.
template <class TNode>
bool scanSequence(TDeferredLegs& deferred, const TNode& sequenceNode,
                  const TReadContext& context, TScanScratch& scratch) {
  TSequence& sequence = scratch.freshSequence();
  if (!readSequenceInto(&sequence, sequenceNode, context, &scratch)) return false;
  if (sequence.neverRidden()) return true;
  ++deferred.sequences;
  deferred.duration += TExercise::sequenceDuration(sequence);
  if (sequence.gpxFilename.isEmpty()) {
    deferred.structuredParts = true;
  } else {
    deferred.routeParts = true;
    deferred.routes << sequence.gpxFilename;
  }
  for (const auto& leg : sequence.legList) {
    deferred.legs = true;
    deferred.rpm = deferred.rpm || leg->rpm > 0;
    deferred.targetDistance = deferred.targetDistance || leg->targetMeter > 0;
  }
  return true;
}

template <class TProperties>
void readHead(TExercise& exercise, const TProperties& node, const QString& language) {
  exercise.name = exercise.nameTrans.readXML(node, QStringLiteral("name"), language);
  exercise.plan = exercise.planTrans.readXML(node, QStringLiteral("plan"), language);
  exercise.code = plainText(node, QStringLiteral("code")).toLower();
  exercise.originalCode = plainText(node, QStringLiteral("originalCode")).toLower();
  exercise.versionNr = node.findIntProperty(QStringLiteral("version"), 1);
  exercise.comment = exercise.commentTrans.readXML(node, QStringLiteral("comment"), language);
  exercise.description =
      exercise.descriptionTrans.readXML(node, QStringLiteral("description"), language);
  exercise.author = escapedText(node, QStringLiteral("author"));
  exercise.image = escapedText(node, QStringLiteral("image"));
  exercise.plannedDate = plainText(node, QStringLiteral("plannedDate"));
  exercise.sportType = plainText(node, QStringLiteral("sportType"), QStringLiteral("Road"));
  exercise.workoutStruct = plainText(node, QStringLiteral("workoutStruct"));
  exercise.sendResultTo = escapedText(node, QStringLiteral("sendResultTo"));
  exercise.sendOnlyRatio100Results =
      node.findBooleanProperty(QStringLiteral("sendOnlyRatio100Results"), false);
  exercise.leaderboard = escapedText(node, QStringLiteral("leaderboard"));
  exercise.addWarmUpCoolDownToGPX =
      node.findBooleanProperty(QStringLiteral("addWarmUpCoolDownToGPX"), false);
}

template <class TProperties>
void readSettings(TExercise& exercise, const TProperties& node, const TReadContext& context) {
  exercise.playlist = resolveFile(
      escapedText(node, QStringLiteral("playlist")), context);
  exercise.startImage =
      resolveFile(plainText(node, QStringLiteral("startImage")), context);
  const QString lastUpdate = node.findStringProperty(QStringLiteral("lastUpdate"), QString());
  exercise.lastUpdate =
      lastUpdate.size() == 16
          ? TStringUtils::myStrToDatetime(lastUpdate, TAppFormats::myShortFormatSettings())
          : 0;
  exercise.maxLevelRatioDisplay = node.findIntProperty(QStringLiteral("maxLevelRatioDisplay"), 100);
  exercise.ratioExercise = node.findBooleanProperty(QStringLiteral("ratioExercise"), true);
  exercise.bpmErg = node.findBooleanProperty(QStringLiteral("bpmErg"), false);
  // Workouts in the media-variant folders come with their media. The file's
  // name is looked at only for a workout that does not say (an absent
  // element answers each default it is asked with).
  const QString& file = context.filename;
  const auto flagOr = [&node](const QString& name, const auto& defaultValue) {
    if (!node.findBooleanProperty(name, true)) return false;
    return node.findBooleanProperty(name, false) || defaultValue();
  };
  const auto freeMedia = [&file] { return file.contains(QLatin1String("freeMedia")); };
  const auto freeAudio = [&] { return !freeMedia() && file.contains(QLatin1String("freeAudio")); };
  const auto freeVideo = [&] {
    return !freeMedia() && !freeAudio() && file.contains(QLatin1String("freeVideo"));
  };
  exercise.containsVideo = flagOr(QStringLiteral("containsVideo"), [&] { return freeMedia() || freeVideo(); });
  exercise.containsAudio = flagOr(QStringLiteral("containsAudio"), [&] { return freeMedia() || freeAudio(); });
  exercise.exerciseLevel = readLevel(node.findStringProperty(QStringLiteral("exerciseLevel"), QString()));
  exercise.exerciseType = readType(node.findStringProperty(QStringLiteral("exerciseType"), QString()));
}

// A file saved by an old version may hold ">&|#13," where ">" belongs.
void repairOwnWorkoutFile(const QString& filename, QStringList& lines) {
  if (!filename.contains(QLatin1String("myExercises"))) return;
  bool changed = false;
  for (QString& line : lines) {
    const qsizetype at = line.indexOf(QLatin1String(">&|#13,"));
    if (at < 0) continue;
    line.replace(at, 7, QStringLiteral(">"));
    changed = true;
  }
  if (changed) TFileUtils::writeFile2(filename, lines);
}

// The file name as the system takes it. A plain ASCII name (nearly every
// one) is the same bytes in UTF-8 and is put into the thread's own buffer,
// reused from file to file; any other goes the way QFile names files.
const char* systemName(const QString& filename, QByteArray& other) {
  thread_local std::string ascii;
  const auto plain = [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; };
  if (!std::all_of(filename.begin(), filename.end(), plain)) {
    other = QFile::encodeName(filename);
    return other.constData();
  }
  ascii.resize(std::size_t(filename.size()));
  std::transform(filename.begin(), filename.end(), ascii.begin(),
                 [](QChar c) { return char(c.unicode()); });
  return ascii.c_str();
}

// The whole file in one buffer: one open, one size query and reads until
// the end (it may have grown since the size was taken; a read that gives
// just the size taken, short of what was asked, has met the end). nullopt
// when it cannot be opened or read. The buffer is the thread's own, reused
// from file to file: the answer shares it, and the next read takes it
// again once that answer is gone (a new one while it is still held).
std::optional<QByteArray> fileBytes(const QString& filename) {
  // A buffer grown by an unusually large file is not kept.
  constexpr qsizetype kKeptCapacity = qsizetype(1) << 20;
  thread_local QByteArray reused;
  if (reused.capacity() > kKeptCapacity) reused = QByteArray();
  QByteArray otherName;
  const int fd = ::open(systemName(filename, otherName), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<QByteArray> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    QByteArray& buffer = reused;
    buffer.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
      if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
      const qsizetype asked = buffer.size() - filled;
      const ssize_t got = ::read(fd, buffer.data() + filled, size_t(asked));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      filled += got;
      if (got == 0 || (got < asked && filled == qsizetype(info.st_size))) {
        buffer.truncate(filled);
        bytes = buffer;
        break;
      }
    }
  }
  ::close(fd);
  return bytes;
}

// The bytes of a workout file that can be parsed as they are, read once.
// nullopt sends the file the careful way, which reads it as lines first: a
// missing (perhaps renamed) or unreadable file, an empty one or a bare
// byte-order mark, UTF-16 or UTF-32 text, an HTML page, or an own file that
// still needs its repair. The checks work on the bytes: the text is UTF-8 or
// windows-1252 then, and in both an ASCII word is the same bytes.
std::optional<QByteArray> plainWorkoutBytes(const QString& filename) {
  if (TFileUtils::adjustFilenameToOS(filename) != filename) return std::nullopt;
  std::optional<QByteArray> bytes = fileBytes(filename);
  if (!bytes || bytes->size() <= 4) return std::nullopt;
  const auto encoding = QStringConverter::encodingForData(*bytes);
  if (encoding && *encoding != QStringConverter::Utf8) return std::nullopt;
  const qsizetype lineEnd = bytes->indexOf('\n');
  const qsizetype returnEnd = bytes->indexOf('\r');
  const qsizetype firstLineEnd =
      returnEnd >= 0 && (lineEnd < 0 || returnEnd < lineEnd) ? returnEnd : lineEnd;
  if (QByteArrayView(*bytes).first(firstLineEnd < 0 ? bytes->size() : firstLineEnd)
          .contains(QByteArrayView("<!DOCTYPE html>")))
    return std::nullopt;
  if (filename.contains(QLatin1String("myExercises")) && bytes->contains(">&|#13,"))
    return std::nullopt;
  return bytes;
}

bool isAscii(QByteArrayView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Whether the text opens with an XML declaration that names an encoding.
bool declaresEncoding(QByteArrayView text) {
  qsizetype at = 0;
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (at < text.size() && blank(text[at])) ++at;
  const QByteArrayView head = text.sliced(at).first(std::min<qsizetype>(text.size() - at, 256));
  if (!head.startsWith("<?xml")) return false;
  const qsizetype close = head.indexOf('>');
  return (close < 0 ? head : head.first(close)).contains("encoding");
}

// Whether the XML reader would parse the bytes as they are: UTF-8 behind a
// byte-order mark (which it takes without looking further), or ASCII text
// that declares no encoding. Anything else goes to that reader.
bool parsableInPlace(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return true;
  return isAscii(bytes) && !declaresEncoding(bytes);
}

// Whether the text holds nothing but elements, their texts and at most an
// XML declaration at its start: no comment, CDATA section, document type or
// processing instruction. Each of those can split an element's text or stand
// beside a text of blanks alone.
// Each tag's "<" is found with memchr: a search for the two bytes is
// several times slower than the parse itself.
bool onlyElementsAndText(QByteArrayView text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const auto blankOrMark = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || uchar(c) >= 0x80;
  };
  for (const char* at = begin;;) {
    at = static_cast<const char*>(std::memchr(at, '<', std::size_t(end - at)));
    if (!at || ++at == end) break;
    if (*at == '!') return false;
    // Only a declaration before anything else.
    if (*at == '?' && !std::all_of(begin, at - 1, blankOrMark)) return false;
  }
  return true;
}

// The workout file parsed where its bytes lie, as the XML reader parses it
// (whitespace text and comments kept, nothing loaded from outside): no copy
// of the text, no decoding. bytes is changed; nullptr when the text is not
// well-formed or has no root element.
// The library's scan reads only elements and whole texts: in a file of
// elements and texts alone, the blanks between elements make no difference
// to any of them, so it leaves those out (a text of blanks alone inside an
// element is kept). The full read keeps everything, as the XML reader does.
std::shared_ptr<pugi::xml_document> parsedInPlace(QByteArray& bytes, TLegReading legs) {
  const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const unsigned int options =
      legs == TLegReading::deferred && onlyElementsAndText(bytes)
          ? pugi::parse_default | pugi::parse_ws_pcdata_single
          : pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments;
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result parsed = document->load_buffer_inplace(
      bytes.data() + from, std::size_t(bytes.size() - from), options, pugi::encoding_utf8);
  if (!parsed || !document->document_element()) return nullptr;
  return document;
}

}  // namespace

bool TExerciseList::read(const QString& filename, const QString& language, const QString& appPath,
                         const QString& programData, const QString& externalDevice1,
                         const QString& externalDevice2, const QString& sportType,
                         TLegReading legs) {
  const TReadContext context{filename,        language,       appPath, programData,
                             externalDevice1, externalDevice2};
  // The text parsed in place lives as long as the nodes made of it.
  std::optional<QByteArray> bytes = plainWorkoutBytes(filename);
  // Reads the workout at index in the file from its element.
  const auto readWorkout = [&](int index, const auto& workoutNode) {
    using TNode = std::decay_t<decltype(workoutNode)>;
    if (onlyIndex_ >= 0 && index != onlyIndex_) return;
    decltype(auto) node = propertiesOf(workoutNode);
    auto created = std::make_unique<TExercise>();
    created->nrInFile = index;
    created->filename = filename;
    readHead(*created, node, language);
    if (!passesSportFilter(sportType, created->sportType)) return;
    TExercise* exercise = add(std::move(created));
    readSettings(*exercise, node, context);
    if (legs == TLegReading::deferred) {
      const TWorkoutReadSettings settings{language, appPath, programData, externalDevice1,
                                          externalDevice2};
      if (!readSettings_ || *readSettings_ != settings)
        readSettings_ = std::make_shared<const TWorkoutReadSettings>(settings);
      exercise->deferredLegs = std::make_unique<TDeferredLegs>();
      exercise->deferredLegs->settings = readSettings_;
    }
    // One per thread: the library is scanned by several workers.
    thread_local TScanScratch scratch;
    forEachChild(workoutNode, QStringLiteral("sequence"), [&](const TNode& sequenceNode) {
      bool found = false;
      try {
        found = exercise->deferredLegs
                    ? scanSequence(*exercise->deferredLegs, sequenceNode, context, scratch)
                    : readSequence(*exercise, sequenceNode, context);
      } catch (const std::exception&) {
        // The workout the error stops in stays in the list as far as the
        // full read got; so it is read that way, which raises again.
        if (!exercise->deferredLegs) throw;
        exercise->deferredLegs.reset();
        forEachChild(workoutNode, QStringLiteral("sequence"), [&](const TNode& again) {
          return readSequence(*exercise, again, context);
        });
        throw;
      }
      if (found) return true;
      // A workout whose route is missing everywhere cannot be ridden. The
      // file of a group session ("GP_" + a session code beginning with "q")
      // is of no further use then.
      remove(exercise);
      if (TFileUtils::removePath(filename).startsWith(QLatin1String("GP_q")) &&
          context.mayDeleteWorkoutFile())
        QFile::remove(TFileUtils::adjustFilenameToOS(filename));
      return false;
    });
  };
  // The library's scan reads a plain file where its bytes lie, without
  // building a document; anything else is parsed.
  if (legs == TLegReading::deferred && bytes && parsableInPlace(*bytes)) {
    thread_local TXMLScan scan;
    const qsizetype from = bytes->startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (scan.read(*bytes, from)) {
      int index = 0;
      scan.root().forEachChild(kExerciseElement, [&](const TXMLScan::TNode& workout) {
        readWorkout(index++, workout);
        return true;
      });
      return true;
    }
  }
  std::shared_ptr<pugi::xml_document> parsed;
  std::unique_ptr<TMyXMLNode> root;
  TXMLUtils xml;
  if (bytes && parsableInPlace(*bytes)) {
    parsed = parsedInPlace(*bytes, legs);
    if (parsed) root = std::make_unique<TMyXMLNode>(parsed, parsed->document_element());
    // Not well-formed: the bytes are spoilt, and the XML reader raises for
    // the file as it stands.
    else xml.LoadFromFile(filename);
  } else if (bytes) {
    xml.LoadFromBytes(*bytes, filename);
  } else {
    QStringList lines = TFileUtils::readFileUTF8(filename);
    repairOwnWorkoutFile(filename, lines);
    if (lines.isEmpty() || lines.first().contains(QLatin1String("<!DOCTYPE html>"))) {
      mlog::info(QStringLiteral("Exercise-File ") + filename +
                 QStringLiteral(" invalid, no xml, delete the file"));
      if (context.mayDeleteWorkoutFile()) QFile::remove(TFileUtils::adjustFilenameToOS(filename));
      else mlog::info(QStringLiteral("Not deleted outside the data folders: ") + filename);
      return false;
    }
    // Parsed from the file itself (repaired above), so that its declared
    // encoding is honoured.
    xml.LoadFromFile(filename);
  }
  const TMyXMLNode& document = root ? *root : *xml.DocumentElement();
  const auto exercises = document.findNodes(kExerciseElement);
  for (int index = 0; index < exercises->count(); ++index) readWorkout(index, *(*exercises)[index]);
  return true;
}

namespace {

// Hands what a read of the file gave over to the workout the list keeps;
// what the list set itself (group, name suffix, estimates, file, place in
// the file) stays.
void takeWholeWorkout(TExercise& to, TExercise& from) {
  to.name = std::move(from.name);
  to.plan = std::move(from.plan);
  to.code = std::move(from.code);
  to.comment = std::move(from.comment);
  to.description = std::move(from.description);
  to.author = std::move(from.author);
  to.image = std::move(from.image);
  to.sportType = std::move(from.sportType);
  to.workoutStruct = std::move(from.workoutStruct);
  to.containsVideo = from.containsVideo;
  to.containsAudio = from.containsAudio;
  to.bpmErg = from.bpmErg;
  to.exerciseLevel = from.exerciseLevel;
  to.exerciseType = from.exerciseType;
  to.playlist = std::move(from.playlist);
  to.originalCode = std::move(from.originalCode);
  to.plannedDate = std::move(from.plannedDate);
  to.nameTrans = std::move(from.nameTrans);
  to.commentTrans = std::move(from.commentTrans);
  to.descriptionTrans = std::move(from.descriptionTrans);
  to.planTrans = std::move(from.planTrans);
  to.maxLevelRatioDisplay = from.maxLevelRatioDisplay;
  to.versionNr = from.versionNr;
  to.startImage = std::move(from.startImage);
  to.lastUpdate = from.lastUpdate;
  to.ratioExercise = from.ratioExercise;
  to.addWarmUpCoolDownToGPX = from.addWarmUpCoolDownToGPX;
  to.sendOnlyRatio100Results = from.sendOnlyRatio100Results;
  to.sendResultTo = std::move(from.sendResultTo);
  to.leaderboard = std::move(from.leaderboard);
}

}  // namespace

std::unique_ptr<TExercise> TExerciseList::readWorkoutAt(const QString& filename, int index,
                                                        const TWorkoutReadSettings& settings) {
  TExerciseList list;
  list.onlyIndex_ = index;
  list.read(filename, settings.language, settings.appPath, settings.programData,
            settings.externalDevice1, settings.externalDevice2, QStringLiteral("All"));
  return list.count() > 0 ? list.take(0) : nullptr;
}

void TExercise::readDeferredLegs(TDeferredRead read) {
  if (!deferredLegs) return;
  if (const std::unique_ptr<TExercise> fresh =
          TExerciseList::readWorkoutAt(filename, nrInFile, *deferredLegs->settings)) {
    if (read == TDeferredRead::wholeWorkout) takeWholeWorkout(*this, *fresh);
    sequenceList = std::move(fresh->sequenceList);
    deferredLegs.reset();
    return;
  }
  throw EXMLError(filename + QStringLiteral(" no longer holds workout ") +
                  QString::number(nrInFile + 1) + QStringLiteral(" (") + name +
                  QStringLiteral(") or its routes"));
}
