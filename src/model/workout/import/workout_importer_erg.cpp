// ERG and MRC files: a "[COURSE HEADER]" with description, name and FTP,
// then "[COURSE DATA]" lines of minutes and a target (watts or percent of
// FTP). Data lines are read in pairs: the start line gives the target, the
// end line the absolute end time and, when it differs, the end of a ramp.

#include "model/workout/import/workout_importer.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>

namespace {

struct TErgHeader {
  QString description;
  QString name;
  int ftp = -1;
  int dataStart = -1;  // index of the first data line; -1 without "[COURSE DATA]"
};

QString afterEquals(const QString& line) {
  const qsizetype pos = line.indexOf(u'=');
  return pos < 0 ? QString() : line.mid(pos + 1).trimmed();
}

double toNumber(const QString& text) {
  return TStringUtils::strToFloat(text.trimmed(), TAppFormats::myFormatSettings());
}

TErgHeader readHeader(const QStringList& lines) {
  TErgHeader header;
  bool inDescription = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString upper = line.toUpper();
    if (upper.startsWith("DESCRIPTION")) {
      header.description = afterEquals(line);
      inDescription = true;
    } else if (upper.startsWith("FILE NAME")) {
      header.name = afterEquals(line);
      inDescription = false;
    } else if (upper.startsWith("FTP")) {
      header.ftp = roundEven(toNumber(afterEquals(line)));
      inDescription = false;
    } else if (upper.startsWith("[COURSE DATA]")) {
      header.dataStart = i + 1;
      break;
    } else if (upper.startsWith("[") || upper.startsWith("MINUTES")) {
      // Section marks and the units line belong to no description.
      inDescription = false;
    } else if (inDescription) {
      header.description += "|" + (line.startsWith(" / ") ? line.mid(3) : line);
    }
  }
  return header;
}

bool endsData(const QString& line) {
  const QString upper = line.toUpper();
  return upper.startsWith("[END COURSE DATA]") || upper.startsWith("[COURSE TEXT]");
}

// Position of the separator between time and target: the first blank, else
// the first tab; -1 when there is neither.
qsizetype separatorOf(const QString& line) {
  const qsizetype blank = line.indexOf(u' ');
  return blank >= 0 ? blank : line.indexOf(u'\t');
}

QString timePart(const QString& line) { return line.left(std::max<qsizetype>(separatorOf(line), 0)); }
QString valuePart(const QString& line) {
  const qsizetype sep = separatorOf(line);
  return sep < 0 ? QString() : line.mid(sep + 1);
}

}  // namespace

int TWorkoutImporter::importERGMRC(TExercise& exercise, const QString& path,
                                   const QStringList& lines, bool isPercent) {
  mlog::info(isPercent ? "import: MRC" : "import: ERG");
  steps_.startImport();
  steps_.markImported(exercise, isPercent);
  exercise.name.clear();
  exercise.comment.clear();
  exercise.filename = steps_.workoutFolder() + TFileUtils::removePath(path) + ".sptx";

  const QString errorStart = translation::get(2094, "Error in file") + " " + path + ": ";
  try {
    const TErgHeader header = readHeader(lines);
    exercise.description = header.description;
    exercise.name = header.name;
    if (header.dataStart < 0) {
      steps_.postError(0, translation::get(2099, "Unknown Import-Format in") + " " + path);
      return kImportFailed;
    }
    TSequence& sequence = *exercise.sequenceList.front();
    int peak = 0;
    int elapsed = 0;
    for (int end = header.dataStart + 1; end < lines.size(); end += 2) {
      const QString& startLine = lines[end - 1];
      const QString& endLine = lines[end];
      // A start line that closes the data ends it as well: an even number of
      // data lines followed by more text is no conversion error.
      if (endsData(endLine) || endsData(startLine)) break;
      TLeg& leg = *sequence.addLeg();
      // End times are absolute: one running backwards gives no leg.
      leg.duration =
          TImportSteps::legDuration(std::nearbyint(toNumber(timePart(endLine)) * 60.0) - elapsed);
      elapsed += leg.duration;
      leg.levelRatio = roundEven(toNumber(valuePart(startLine)));
      const int endValue = roundEven(toNumber(valuePart(endLine)));
      leg.levelRatioEnd = endValue != leg.levelRatio ? endValue : -1;
      if (isPercent) TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
      else if (header.ftp > 0)
        TImportSteps::setLegLevelFromPercent(leg, roundEven(leg.levelRatio * 100.0 / header.ftp));
      else leg.legLevel = TLegLevel::XS;  // without an FTP (or with FTP 0) no level is known
      peak = std::max({peak, leg.levelRatio, leg.levelRatioEnd});
    }
    steps_.setMaxLevelRatioDisplay(exercise, peak);
  } catch (const EConvertError& e) {
    steps_.postError(0, errorStart +
                            translation::get(2226, "can´t convert ERG/MRC/ZWO-Data") + ": " +
                            e.message() + "|" + steps_.supportRequestText());
    return kImportFailed;
  }
  if (exercise.sequenceList.front()->legList.empty()) {
    steps_.postError(0, errorStart + translation::get(2100, "no ERG/MRC/ZWO-Data found.") + "|" +
                            steps_.supportRequestText());
    return kImportFailed;
  }
  steps_.requests().prepareDisplay = true;
  return kImported;
}
