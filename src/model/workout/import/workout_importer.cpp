/*
 * Turns one file into an outcome: a workout, the messages posted and the requests to the window. A
 * path ending in ".json" goes to the reader named by a word in the path or, without such a word,
 * to the readers in turn; other files are told apart by their content. Before a reader starts, the
 * text is checked, so that a file nobody can take does not set replacesCurrent. The workout being
 * built stays in workout_ and moves to the outcome on success, while the shared record is cleared
 * before and after each file.
 */
#include "model/workout/import/workout_importer.h"

#include "model/workout/import/platform_json_readers.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <algorithm>
#include <exception>

namespace {

// The order in which words of the path pick a reader; the first word found
// decides, wherever it stands in the path.
constexpr TJsonFormat kWordOrder[] = {TJsonFormat::Garmin,     TJsonFormat::Humango,
                                      TJsonFormat::TrainingPeaks, TJsonFormat::Intervals,
                                      TJsonFormat::FinalSurge, TJsonFormat::TrainerDay,
                                      TJsonFormat::Xert};
// The order in which the readers are tried when no word names one.
constexpr TJsonFormat kTrialOrder[] = {TJsonFormat::TrainingPeaks, TJsonFormat::Intervals,
                                       TJsonFormat::Garmin,        TJsonFormat::Humango,
                                       TJsonFormat::FinalSurge,    TJsonFormat::TrainerDay,
                                       TJsonFormat::Xert};

QString cannotOpenText(const QString& path, const QString& reason) {
  return translation::get(2589, "Can´t open the file") + "|" + path + "|" +
         translation::get(2590, ":") + "|" + reason;
}

// The file name of the workout a JSON file becomes: the first ".json" of the
// whole path (any case) turned into ".sptx", the folder left off.
QString sptxNameOfJson(const QString& path) {
  QString renamed = path;
  const qsizetype pos = renamed.indexOf(".json", 0, Qt::CaseInsensitive);
  // The 5 is the length of ".json": "Ride.JSON" becomes "Ride.sptx".
  if (pos >= 0) renamed.replace(pos, 5, ".sptx");
  return TFileUtils::removePath(renamed);
}

}  // namespace

// The rows have to stand in the order of the TJsonFormat values, because the methods index json_
// with the format's number. The words are in lower case since they are compared with a lower-cased
// path. The flag at the end tells whether the reader needs a rider; Intervals is the one that does
// not.
TWorkoutImporter::TWorkoutImporter(IWorkoutImportContext& context)
    : ctx_(context),
      steps_(context),
      json_{{{{}, {}, "trainingpeaks", "TP", "TrainingPeaks", true},
             {{}, {}, "intervals", "Intervals", "Intervals", false},
             {{}, {}, "garmin", "Garmin", "Garmin", true},
             {{}, {}, "humango", "Humango", "Humango", true},
             {{}, {}, "finalsurge", "FinalSurge", "FinalSurge", true},
             {{}, {}, "trainerday", "TrainerDay", "TrainerDay", true},
             {{}, {}, "xert", "XERT", "XERT", true}}} {
  // Called in the body, when steps_ and json_ exist: install keeps the address of the record in
  // steps_ and fills the slots.
  TPlatformJsonReaders::install(*this, context);
}

// Replaces reader and recogniser and leaves the slot's word, names and rider flag alone. An empty
// recogniser means that the text is accepted unchecked.
void TWorkoutImporter::setJsonReader(TJsonFormat format, TJsonReader reader,
                                     TJsonRecogniser recogniser) {
  TJsonSlot& slot = json_[static_cast<int>(format)];
  slot.reader = std::move(reader);
  slot.recognises = std::move(recogniser);
}

TImportOutcome TWorkoutImporter::importWorkoutFile(const QString& path) {
  steps_.record() = TImportRecord{};
  TImportOutcome outcome;
  outcome.json = path.toLower().endsWith(".json");
  if (outcome.json) importJsonFile(path, outcome);
  else importTextFile(path, outcome);
  TImportRecord& record = steps_.record();
  // With openByCode the library's workout takes the place of the imported one, so the latter is
  // not handed over; the reset below then frees it, as it frees what a failed reader left half
  // built.
  if (outcome.result >= kImported && !record.openByCode) outcome.workout = std::move(workout_);
  workout_.reset();
  outcome.messages = std::move(record.messages);
  outcome.libraryCode = std::move(record.libraryCode);
  outcome.requests = record.requests;
  // Readers called on their own afterwards start from an empty record.
  record = TImportRecord{};
  return outcome;
}

// Frees the workout of the call before, so a reference from an earlier call must not be used any
// more.
TExercise& TWorkoutImporter::freshWorkout() {
  workout_ = std::make_unique<TExercise>();
  return *workout_;
}

// On failure the reason is logged and posted here and lines stays as it was, so callers just
// return.
bool TWorkoutImporter::readImportFile(const QString& path, QStringList& lines) {
  try {
    lines = TFileUtils::readFileUTF8(path);
    return true;
  } catch (const std::exception& e) {
    mlog::info(QString("import: readFileUTF8 not possible: ") + e.what());
    steps_.postError(0, cannotOpenText(path, QString::fromUtf8(e.what())));
    return false;
  }
}

// ---- JSON ---------------------------------------------------------------------

void TWorkoutImporter::importJsonFile(const QString& path, TImportOutcome& outcome) {
  const QString workoutFile = steps_.workoutFolder() + sptxNameOfJson(path);
  // Read before the current workout is released: a file that cannot be read
  // leaves everything as it was.
  QStringList lines;
  if (!readImportFile(path, lines)) return;
  outcome.fileRead = true;
  // Joining without a separator is harmless: JSON allows no raw line break inside a string, so a
  // valid document does not depend on them.
  const QString text = lines.join(QString());
  const TRider* rider = ctx_.rider1() ? ctx_.rider1() : ctx_.rider2();
  const std::optional<TJsonFormat> byWord = formatByWord(path);
  // A file no reader can take leaves the current workout as it was.
  const bool readable = byWord ? canReadByWord(*byWord, path, text, rider)
                               : anyReaderRecognises(text, rider);
  if (!readable) {
    // With a word in the path, canReadByWord has already posted the reason; a second message would
    // follow without this test.
    if (!byWord) {
      mlog::info("no known JSON: " + path);
      postNoKnownJson(path);
    }
    return;
  }
  // Set before the reader runs, so it holds even when the reader then fails.
  outcome.replacesCurrent = true;
  outcome.result = byWord ? runJsonByWord(*byWord, workoutFile, lines, text, rider)
                          : tryJsonReaders(path, workoutFile, text, rider);
}

// Folders count too: "d:/garmin/xert.json" gives Garmin, which stands before Xert in kWordOrder.
// The caller then tries no other reader.
std::optional<TJsonFormat> TWorkoutImporter::formatByWord(const QString& path) const {
  const QString lowerPath = path.toLower();
  for (TJsonFormat format : kWordOrder)
    if (lowerPath.contains(json_[static_cast<int>(format)].word)) return format;
  return std::nullopt;
}

bool TWorkoutImporter::canReadByWord(TJsonFormat format, const QString& path,
                                     const QString& text, const TRider* rider) {
  const TJsonSlot& slot = json_[static_cast<int>(format)];
  if (slot.needsRider && !rider) {
    steps_.postError(0, cannotOpenText(path, "no Rider selected"));
    return false;
  }
  if (!slot.reader || (slot.recognises && !slot.recognises(text))) {
    mlog::info("no " + slot.riderName + "-JSON: " + path);
    steps_.postError(0, translation::get(2099, "Unknown Import-Format in") + " " + path);
    return false;
  }
  return true;
}

int TWorkoutImporter::runJsonByWord(TJsonFormat format, const QString& workoutFile,
                                    const QStringList& lines, const QString& text,
                                    const TRider* rider) {
  const TJsonSlot& slot = json_[static_cast<int>(format)];
  TJsonImportArgs args;
  args.path = workoutFile;
  args.text = text;
  if (slot.needsRider) args.rider = rider;
  if (format == TJsonFormat::TrainingPeaks) {
    // args.path names the workout to be made, not the source file. Without the lines the reader
    // would try to read that path.
    args.lines = lines;
    args.prefix = "TP";
  } else if (format == TJsonFormat::Intervals) {
    args.prefix = "IT";
  }
  // canReadByWord has to come first, as it makes sure that the slot has a reader; calling an empty
  // std::function throws.
  return slot.reader(freshWorkout(), args);
}

int TWorkoutImporter::tryJsonReaders(const QString& path, const QString& workoutFile,
                                     const QString& text, const TRider* rider) {
  for (TJsonFormat format : kTrialOrder) {
    const TJsonSlot& slot = json_[static_cast<int>(format)];
    if (slot.needsRider && !rider) {
      mlog::info("need Rider for " + slot.riderName + "-JSON");
      continue;
    }
    mlog::info("Try " + slot.tryName + "-JSON");
    if (!slot.reader) continue;
    TJsonImportArgs args;
    args.text = text;
    args.rider = slot.needsRider ? rider : nullptr;
    args.path = workoutFile;
    if (format == TJsonFormat::TrainingPeaks) {
      args.path = path;  // it reads the file itself
      args.prefix = "TP_";
    } else if (format == TJsonFormat::Intervals) {
      args.prefix = "IT";
    }
    // Each reader starts from an empty workout, not from what the one
    // before left behind.
    const int result = slot.reader(freshWorkout(), args);
    // Codes from 0 up end the search, kOpenedByCode included; a negative one passes the text on to
    // the next reader.
    if (result >= 0) {
      mlog::info("JSON successfully imported");
      return result;
    }
  }
  postNoKnownJson(path);
  return kImportFailed;
}

// Skips the same slots as tryJsonReaders, those without a reader or lacking their rider. If the
// two differed, the current workout could be given up for a run that tries nothing.
bool TWorkoutImporter::anyReaderRecognises(const QString& text, const TRider* rider) const {
  return std::any_of(std::begin(kTrialOrder), std::end(kTrialOrder), [&](TJsonFormat format) {
    const TJsonSlot& slot = json_[static_cast<int>(format)];
    return slot.reader && (!slot.needsRider || rider) && (!slot.recognises || slot.recognises(text));
  });
}

void TWorkoutImporter::postNoKnownJson(const QString& path) {
  steps_.postError(0, translation::get(2253, "Can´t find a known and importable JSON-Format "
                                             "(TrainingPeaks, Intervals, FinalSurge, Garmin, "
                                             "Humango, TrainerDay, XERT):") +
                          "|" + path);
}

// ---- ERG, MRC and ZWO by content -------------------------------------------------

bool TWorkoutImporter::hasUnitsLine(const QStringList& lines, const QString& unit) {
  const QString withBlank = "MINUTES " + unit;
  const QString withTab = "MINUTES\t" + unit;
  for (const QString& line : lines) {
    // An empty string is contained in every text and would count as a match.
    if (line.isEmpty()) continue;
    if (withBlank.contains(line) || withTab.contains(line)) return true;
  }
  return false;
}

void TWorkoutImporter::importTextFile(const QString& path, TImportOutcome& outcome) {
  QStringList lines;
  if (!readImportFile(path, lines)) return;
  outcome.fileRead = true;
  mlog::info("Import: " + path);
  const QString unknown = translation::get(2099, "Unknown Import-Format in") + " " + path;
  // first() must not be called on an empty list, hence the test before it. A file with this header
  // but no units line is reported as unknown and not tested for ZWO.
  if (!lines.isEmpty() && lines.first().contains("[COURSE HEADER]")) {
    const bool erg = hasUnitsLine(lines, "WATTS");
    if (erg || hasUnitsLine(lines, "PERCENT")) {
      outcome.replacesCurrent = true;
      // The last argument is true for percent and false for watts; watts are looked for first and
      // win if both are found.
      outcome.result = importERGMRC(freshWorkout(), path, lines, !erg);
    } else {
      steps_.postError(0, unknown);
    }
  } else if (std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
               // The tag may close at once or carry attributes; the ">" or blank keeps out longer
               // names that begin alike.
               return line.contains("<workout_file>") || line.contains("<workout_file ");
             })) {
    outcome.replacesCurrent = true;
    outcome.result = importZWO(freshWorkout(), path, steps_.ftpOfTickedRider(), 0, true, lines);
  } else {
    steps_.postError(0, unknown);
  }
}
