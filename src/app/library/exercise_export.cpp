/*
 * Turns a workout into the text lines of an export file. exerciseExportLines picks the format: a
 * workout with relative targets becomes ZWO XML, one element per leg written by addLeg, and the
 * others become an ERG course with two data rows per leg. The lines are only built and returned
 * here, so storing them is up to the caller. The helpers at the top do the escaping and the number
 * formats both writers depend on.
 */
#include "app/library/exercise_export.h"

#include "foundation/string_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"

#include <cmath>

namespace {

QString xml(const QString& text) { return TStringUtils::replaceSpecialCharactersForXML(text); }

// The value goes in as it is, so text must be escaped before it gets here, as textEvent does with
// its message.
QString attribute(const QString& name, const QString& value) {
  return u' ' + name + QStringLiteral("=\"") + value + u'"';
}

// A percentage as a fraction in its shortest form: 55 → "0.55", 100 → "1".
QString fraction(int percent) {
  // The sign is kept apart because the whole part loses it: -5 / 100 is 0, yet the result has to
  // be "-0.05".
  const QString sign = percent < 0 ? QStringLiteral("-") : QString();
  const int value = std::abs(percent);
  QString text = sign + QString::number(value / 100);
  const int rest = value % 100;
  if (rest == 0) return text;
  // The padding to two digits keeps 105 from becoming "1.5": the rest 5 turns into "05" and gives
  // "1.05". The loop then cuts trailing zeros, so 50 gives "0.5". It ends before the text is
  // empty, as rest is not 0 here.
  QString digits = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
  while (digits.endsWith(u'0')) digits.chop(1);
  return text + u'.' + digits;
}

QString commasForBars(const QString& text) {
  QString result = text;
  return result.replace(u'|', u',');
}

// Accepts both kinds of slash. Without one, at is -1 and the whole text is returned.
QString exportFileName(const QString& path) {
  const qsizetype at = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(at + 1);
}

// A ratio counts as set from 0 up, a resistance from -98 up. textEvent uses the same limits for
// its bracket, so the two must change together.
bool hasTextEvent(const TLeg& leg) {
  return !leg.comment.isEmpty() || leg.levelRatio5s >= 0 || leg.levelRatio1m >= 0 ||
         leg.levelResistanceAlt1 >= -98 || leg.levelResistanceAlt2 >= -98;
}

QString textEvent(const TLeg& leg) {
  QString message = leg.comment;
  // Square brackets are kept for the level group appended below, so those in the comment become
  // round ones. "Go [hard]" with the levels 120, 110, 3 and 4 gives "Go (hard)[120/110/3/4]".
  message.replace(u'[', u'(').replace(u']', u')');
  message = xml(message);
  // One set level is enough to write all four, unset ones included, so that each keeps its
  // position between the slashes.
  if (leg.levelRatio5s >= 0 || leg.levelRatio1m >= 0 || leg.levelResistanceAlt1 >= -98 ||
      leg.levelResistanceAlt2 >= -98)
    message += u'[' + QString::number(leg.levelRatio5s) + u'/' + QString::number(leg.levelRatio1m) +
               u'/' + QString::number(leg.levelResistanceAlt1) + u'/' +
               QString::number(leg.levelResistanceAlt2) + u']';
  return QStringLiteral("      <textevent") + attribute("timeoffset", "0") +
         attribute("message", message) + QStringLiteral("/>");
}

void addLeg(QStringList& lines, const TLeg& leg, bool first, bool last) {
  QString element;
  QString attributes;
  // The resistance is tested first, so a leg that has one is written as FreeRide even if it holds
  // power values too.
  if (leg.levelResistance >= -98) {
    // The slope rides along so our own import gets it back.
    element = QStringLiteral("FreeRide");
    attributes = attribute("FlatRoad", QString::number(leg.levelResistance));
  } else if (leg.levelRatioEnd == -1) {
    element = QStringLiteral("SteadyState");
    attributes = attribute("Power", fraction(leg.levelRatio));
  } else {
    // Warmup is only for a rising first leg and Cooldown only for a falling last one; the rest,
    // equal ends included, are a Ramp. PowerLow takes the start and PowerHigh the end whatever the
    // direction: a last leg from 75 to 50 is a Cooldown with PowerLow 0.75 and PowerHigh 0.5.
    const bool rises = leg.levelRatioEnd > leg.levelRatio;
    const bool falls = leg.levelRatioEnd < leg.levelRatio;
    element = first && rises   ? QStringLiteral("Warmup")
              : falls && last ? QStringLiteral("Cooldown")
                              : QStringLiteral("Ramp");
    attributes = attribute("PowerLow", fraction(leg.levelRatio)) +
                 attribute("PowerHigh", fraction(leg.levelRatioEnd));
  }
  attributes += attribute("Duration", QString::number(leg.duration));
  if (leg.rpm > 0) attributes += attribute("Cadence", QString::number(leg.rpm));
  const QString start = QStringLiteral("    <") + element + attributes;
  // Without a text event the element closes itself. Otherwise it becomes three lines, with the
  // event nested between the opening and closing tags.
  if (!hasTextEvent(leg)) {
    lines << start + QStringLiteral("/>");
    return;
  }
  lines << start + u'>' << textEvent(leg) << QStringLiteral("    </") + element + u'>';
}

// Minutes as ERG files write them: two decimals, no grouping.
QString minutes(float value) {
  // Rounds to four decimals before the two-decimal output: 50 seconds are 0.83333 minutes, then
  // 0.8333, then "0.83". QString::number writes a decimal point whatever the locale.
  const double rounded = std::round(double(value) * 10000.0) / 10000.0;
  return QString::number(rounded, 'f', 2);
}

}  // namespace

QStringList TExerciseExport::exerciseExportLines(const TExercise& exercise) {
  return exercise.isRatioExercise() ? zwoLines(exercise) : ergLines(exercise);
}

// Looks at the first line only, so ergLines has to keep its header there. An empty list is not
// ERG.
bool TExerciseExport::isErg(const QStringList& lines) {
  return !lines.isEmpty() && lines.first().contains(QLatin1String("[COURSE HEADER]"));
}

QString TExerciseExport::exportName(const TExercise& exercise, bool erg) {
  QString name = exportFileName(exercise.filename);
  const QString extension = erg ? QStringLiteral(".erg") : QStringLiteral(".zwo");
  // A workout without a file is named after its title. Otherwise the ending is swapped regardless
  // of case, so "tour.SPTX" becomes "tour.erg".
  if (name.isEmpty()) name = TStringUtils::getStringForFilenameX(exercise.name) + extension;
  else name.replace(QLatin1String(".sptx"), extension, Qt::CaseInsensitive);
  return name;
}

QStringList TExerciseExport::zwoLines(const TExercise& e) {
  QStringList lines;
  lines << QStringLiteral("<workout_file>");
  lines << QStringLiteral("  <author>") + xml(e.author) + QStringLiteral(" via Spindora</author>");
  if (!e.code.isEmpty())
    lines << QStringLiteral("  <name>") + xml(e.name) + QStringLiteral(" [CODE:") + e.code +
                 QStringLiteral("]</name>");
  else
    lines << QStringLiteral("  <name>") + xml(e.name) + QStringLiteral("</name>");
  // Comment and description are joined by a bare comma, and only if both have text: "a|b" and "c"
  // give "a,b,c".
  QString description = commasForBars(e.comment);
  if (!e.description.isEmpty()) {
    if (!description.isEmpty()) description += u',';
    description += commasForBars(e.description);
  }
  if (!description.isEmpty())
    lines << QStringLiteral("  <description>") + xml(description) + QStringLiteral("</description>");
  lines << QStringLiteral("  <sportType>") + (e.isBike() ? QStringLiteral("bike") : xml(e.sportType.toLower())) +
               QStringLiteral("</sportType>");
  lines << QStringLiteral("  <tags/>") << QStringLiteral("  <workout>");
  const TLegRefs legs = e.getAllLegs();
  // The position flags decide between Warmup, Cooldown and Ramp. A single leg is both first and
  // last.
  for (size_t i = 0; i < legs.size(); ++i) addLeg(lines, *legs[i], i == 0, i + 1 == legs.size());
  lines << QStringLiteral("  </workout>") << QStringLiteral("</workout_file>");
  return lines;
}

QStringList TExerciseExport::ergLines(const TExercise& e) {
  QStringList lines{QStringLiteral("[COURSE HEADER]"), QStringLiteral("VERSION = 2"),
                    QStringLiteral("UNITS = ENGLISH")};
  QString description = QStringLiteral("DESCRIPTION = ") + e.name;
  if (!e.comment.isEmpty()) description += QStringLiteral(", ") + commasForBars(e.comment);
  if (!e.description.isEmpty()) description += QStringLiteral(", ") + commasForBars(e.description);
  lines << description;
  QString file = exportFileName(e.filename);
  if (!e.code.isEmpty()) {
    // The code goes in before the ending: "tour.sptx" with the code X1 becomes "tour
    // [CODE:X1].sptx". A name without that ending stays as it is.
    const qsizetype at = file.indexOf(QLatin1String(".sptx"));
    if (at >= 0) file.replace(at, 5, QStringLiteral(" [CODE:") + e.code + QStringLiteral("].sptx"));
  }
  lines << QStringLiteral("FILE NAME = ") + file;
  lines << QStringLiteral("MINUTES WATTS") << QStringLiteral("[END COURSE HEADER]")
        << QStringLiteral("[COURSE DATA]");
  // Running time in minutes, carried from leg to leg unrounded; only the written text is rounded.
  float minute = 0;
  for (const TLeg* leg : e.getAllLegs()) {
    const float end = minute + float(leg->duration) / 60.0f;
    // Each leg writes its start and its end, so a change of power between legs shows as two rows
    // at the same minute. 300 s at 100 W and then 60 s at 200 W give 0.00/100, 5.00/100, 5.00/200
    // and 6.00/200.
    lines << minutes(minute) + u'\t' + QString::number(leg->levelRatio);
    // An end of -1 means constant power, so the start value is repeated.
    const int endWatts = leg->levelRatioEnd != -1 ? leg->levelRatioEnd : leg->levelRatio;
    lines << minutes(end) + u'\t' + QString::number(endWatts);
    minute = end;
  }
  lines << QStringLiteral("[END COURSE DATA]");
  return lines;
}
