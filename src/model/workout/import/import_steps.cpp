/*
 * Shared steps for turning a read file into a workout. A reader starts with markImported, which
 * gives the workout its first sequence, fills in legs whose durations and targets are
 * range-checked here, and closes with endSteps, which drops a trailing empty sequence and picks
 * the display scale. Naming, library lookup and failure handling follow. Nothing here acts on the
 * window: messages and the library code collect in the record, and wishes such as hiding the
 * hourglass are set as requests for the caller to carry out.
 */
#include "model/workout/import/import_steps.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <cmath>
#include <iterator>

// Must stay in ascending order: maxRatioScaleFor takes the first entry above the peak, and
// levelPercent uses the last one as its upper limit.
const int TImportSteps::kMaxRatioScales[13] = {100, 120, 150, 200,  250,  300, 350,
                                               400, 500, 750, 1000, 1500, 2000};

QStringList importTexts(const std::vector<TImportMessage>& messages) {
  QStringList list;
  for (const TImportMessage& message : messages) list << message.text;
  return list;
}

QStringList importErrorTexts(const std::vector<TImportMessage>& messages) {
  QStringList list;
  for (const TImportMessage& message : messages)
    if (message.type == TImportInfoType::Error) list << message.text;
  return list;
}

void TImportSteps::post(const QString& text, TImportInfoType type) const {
  record_->messages.push_back({text, type});
}

// From mode 2 upwards the error is not posted, so callers must still signal the failure through
// their return value.
void TImportSteps::postError(int mode, const QString& text) const {
  if (mode < 2) post(text, TImportInfoType::Error);
}

// The scale must lie strictly above the peak: 149 gives 150, but 150 gives 200. A peak of 2000 or
// more has no scale.
std::optional<int> TImportSteps::maxRatioScaleFor(int peak) {
  for (int scale : kMaxRatioScales)
    if (scale > peak) return scale;
  return std::nullopt;
}

// Without a fitting scale, both the workout and the editor request keep the values they had.
void TImportSteps::setMaxLevelRatioDisplay(TExercise& exercise, int peak) const {
  const std::optional<int> scale = maxRatioScaleFor(peak);
  if (!scale) return;
  exercise.maxLevelRatioDisplay = *scale;
  requests().editorMaxRatio = *scale;
}

int TImportSteps::legDuration(double seconds) {
  const double rounded = std::nearbyint(seconds);
  // Written as a negated range so that NaN, which fails every comparison, is rejected too. The
  // check comes before the conversion to int because converting an out-of-range double is
  // undefined.
  if (!(rounded >= 0 && rounded <= TLeg::kMaxDuration))
    throw EConvertError(QString("a leg of %1 s cannot be ridden").arg(seconds, 0, 'g', 12));
  return roundEven(rounded);
}

int TImportSteps::levelPercent(double percent) {
  const double rounded = std::nearbyint(percent);
  if (!(rounded >= 0 && rounded <= kMaxRatioScales[std::size(kMaxRatioScales) - 1]))
    throw EConvertError(QString("a target of %1 % of the FTP cannot be ridden").arg(percent, 0, 'g', 12));
  return roundEven(percent);
}

void TImportSteps::checkLegDurations(const TExercise& exercise) {
  // Called only for the exception; the returned duration is dropped and the legs stay as they are.
  for (const auto& sequence : exercise.sequenceList)
    for (const auto& leg : sequence->legList) legDuration(leg->duration);
}

TSequence& TImportSteps::freshSequence(TExercise& exercise) {
  // Reusing an empty last sequence, such as the one markImported adds, avoids leaving a sequence
  // without legs in front of the new one.
  if (!exercise.sequenceList.empty() && exercise.sequenceList.back()->legList.empty())
    return *exercise.sequenceList.back();
  return *exercise.addSequence();
}

// Upper bounds are inclusive: 75 is still S, 76 is M. Negative values end up as XS.
void TImportSteps::setLegLevelFromPercent(TLeg& leg, int percent) {
  if (percent <= 55) leg.legLevel = TLegLevel::XS;
  else if (percent <= 75) leg.legLevel = TLegLevel::S;
  else if (percent <= 90) leg.legLevel = TLegLevel::M;
  else if (percent <= 105) leg.legLevel = TLegLevel::L;
  else if (percent <= 120) leg.legLevel = TLegLevel::XL;
  else if (percent <= 150) leg.legLevel = TLegLevel::XXL;
  else leg.legLevel = TLegLevel::XXXL;
}

void TImportSteps::setLegLevelFromZone(TLeg& leg, int zone) {
  if (zone < 0) leg.legLevel = TLegLevel::XS;
  else if (zone <= 1) leg.legLevel = TLegLevel::S;
  else if (zone == 2) leg.legLevel = TLegLevel::M;
  else if (zone <= 4) leg.legLevel = TLegLevel::L;
  else if (zone <= 6) leg.legLevel = TLegLevel::XL;
  else if (zone <= 8) leg.legLevel = TLegLevel::XXL;
  else leg.legLevel = TLegLevel::XXXL;
}

void TImportSteps::setSportTypeFromRider(TExercise& exercise) const {
  const TRider* rider1 = ctx_.rider1();
  const TRider* rider2 = ctx_.rider2();
  // With two riders, rider 2 decides whenever rider 1 is not ticked, even if rider 2 is not ticked
  // either. With no rider the sport type stays unchanged.
  if (rider1 && rider2) exercise.sportType = ctx_.riderTicked(1) ? rider1->typeStr : rider2->typeStr;
  else if (rider1) exercise.sportType = rider1->typeStr;
  else if (rider2) exercise.sportType = rider2->typeStr;
}

// Rider 1 goes first when both are ticked. A rider who is present but not ticked is passed over,
// unlike in setSportTypeFromRider.
int TImportSteps::ftpOfTickedRider() const {
  if (ctx_.rider1() && ctx_.riderTicked(1)) return ctx_.rider1()->getFTP(0);
  if (ctx_.rider2() && ctx_.riderTicked(2)) return ctx_.rider2()->getFTP(0);
  return 360;
}

QString TImportSteps::supportRequestText() const {
  // The address is the deployment's, so it stays out of the translated text.
  return translation::get(2267, "If the file is correct from you point of view, please send us the "
                                "file to ") +
         ctx_.supportAddress() + " to allow us to fix the import error. Thanks for your support.";
}

QString TImportSteps::workoutFolder() const {
  return TFileUtils::adjustDir(ctx_.myExerciseDirectory());
}

void TImportSteps::startImport() const { requests().resetSkipState = true; }

void TImportSteps::markImported(TExercise& exercise, bool ratioExercise) const {
  exercise.addSequence();
  exercise.ratioExercise = ratioExercise;
  exercise.exerciseLevel = TExerciseLevel::ALL;
  exercise.exerciseType = TExerciseType::MISC;
  exercise.importedExercise = true;
  setSportTypeFromRider(exercise);
  requests().simpleExercise = false;
}

void TImportSteps::endSteps(TExercise& exercise, int peak) const {
  // Removes one trailing sequence at most; empty sequences further forward remain.
  if (!exercise.sequenceList.empty() && exercise.sequenceList.back()->legList.empty())
    exercise.sequenceList.pop_back();
  setMaxLevelRatioDisplay(exercise, peak);
}

bool TImportSteps::checkNotEmpty(const TExercise& exercise, const QString& path, int mode) const {
  // Only the first sequence is examined, so a workout whose first sequence has no legs counts as
  // empty even if later ones have some.
  if (!exercise.sequenceList.empty() && !exercise.sequenceList.front()->legList.empty())
    return true;
  mlog::info("Error in file " + path);
  postError(mode, translation::get(2094, "Error in file") + " " + path + ": " +
                      translation::get(2100, "no ERG/MRC/ZWO-Data found."));
  return false;
}

std::optional<QString> TImportSteps::libraryCodeOf(const QString& name) {
  static const QString marker = QStringLiteral("[CODE:");
  const qsizetype start = name.indexOf(marker);
  if (start < 0) return std::nullopt;
  const qsizetype from = start + marker.size();
  const qsizetype end = name.indexOf(u']', from);
  // For "Ride [CODE:A7]" start is 5, from is 11 and end is 13, giving "A7". Without a closing
  // bracket the rest of the name is the code.
  return end < 0 ? name.mid(from) : name.mid(from, end - from);
}

std::optional<int> TImportSteps::applyLibraryCode(TExercise& exercise,
                                                  const QString& logText) const {
  const std::optional<QString> code = libraryCodeOf(exercise.name);
  if (!code) return std::nullopt;
  // Recorded before the lookup, so the code is kept even when the library has no such workout and
  // the import carries on with nullopt.
  record_->libraryCode = *code;
  mlog::info(logText + exercise.name);
  if (ctx_.libraryRowsWithCode(*code) < 1) return std::nullopt;
  record_->openByCode = true;
  return kOpenedByCode;
}

int TImportSteps::finishImport(const TExercise& /*exercise*/) const {
  TImportRequests& asked = requests();
  asked.prepareDisplay = true;
  asked.offerMedia = true;
  asked.hideHourglass = true;
  return kImported;
}

// Call once per workout: outside a bulk import, each call puts the prefix and date in front of the
// current name again.
void TImportSteps::nameImported(TExercise& exercise, const QString& prefix,
                                bool consultBulk) const {
  const bool bulk = consultBulk && ctx_.inTrainingPeaksBulk();
  if (!bulk) {
    exercise.name = prefix +
                    TStringUtils::formatDateTime("YYYY-MM-DD", ctx_.importExerciseDate(),
                                                 TAppFormats::myFormatSettings()) +
                    " " + exercise.name;
  }
  // A bulk import saves its workouts too, so they get a file name either way.
  exercise.filename = workoutFolder() + TStringUtils::getStringForFilename(exercise.name) + ".sptx";
  TImportRequests& asked = requests();
  asked.editorName = exercise.name;
  if (!bulk) asked.offerMedia = true;
  asked.hideHourglass = true;
}

// The result is kImportFailed in every mode; mode only decides whether the text is posted, while
// the log entry is always written.
int TImportSteps::reportException(const QString& path, const QString& message, int mode) const {
  mlog::info("Exception in file " + path + " " + message);
  postError(mode, translation::get(2099, "Unknown Import-Format in") + " " + path + "|" + message);
  return kImportFailed;
}
