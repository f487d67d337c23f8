/*
 * Chooses what opening a workout row leads to and builds the text shown for a loaded workout.
 * decide and decideDoubleClick try library lookups for different uses in a fixed order, return
 * load once the variant found is local, and otherwise go to chooseDownload, except that an event
 * race settles its own download. description counts the routes with onlyRoute and adds a riding
 * time from routeSeconds when there is exactly one. No state is kept between calls: everything
 * comes in through the parameters and goes out in the returned value.
 */
#include "app/library/exercise_opener.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/speed/my_speed_calculator.h"
#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"
#include "model/workout/sequence.h"

#include <cmath>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Rounds in the current floating-point mode, by default to the nearest with halves to even: 0.6 *
// 212 = 127.2 gives 127.
int roundEven(double value) { return int(std::nearbyint(value)); }

// What a variant that is not on this computer asks for.
TOpenDecision chooseDownload(TExerciseLibrary& library, const QString& gridCode,
                             TDisplayExerciseBase* variant, bool showVideos) {
  const auto type = library.currContentType;
  // A count of 0 passes this test as well as 2 or more, so an entry without any counted download
  // can also lead to the info panel.
  const bool several = library.getDisplayExerciseDownloadCount(gridCode) != 1;
  // Content type "both" skips the panel, and so does audio unless showVideos is set. With two
  // downloads and type audio, showVideos = false goes on to the download and true opens the panel.
  if (several && type != TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH &&
      (showVideos || type != TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO))
    return {TOpenAction::infoPanel, variant};
  // Tested after the panel case, so an infoPanel decision may carry a null variant while a
  // download decision has one.
  if (!variant) return {};
  return {TOpenAction::download, variant};
}

// Counts the sequences with a non-empty route and returns the last of them, null when there is
// none. With several routes the pointer is just the last one, so a caller that needs a single
// route must check the count. The route stays owned by its sequence.
const TGPXList* onlyRoute(const TExercise& exercise, int& routes) {
  routes = 0;
  const TGPXList* last = nullptr;
  for (const auto& sequence : exercise.sequenceList) {
    if (!sequence->gpxList || sequence->gpxList->empty()) continue;
    ++routes;
    last = sequence->gpxList.get();
  }
  return last;
}

}  // namespace

TOpenDecision TExerciseOpener::decide(TExerciseLibrary& library, const QString& gridCode,
                                      bool showVideos) {
  if (gridCode.isEmpty()) return {};
  if (TDisplayExerciseBase* local = library.getDisplayExerciseByCode(gridCode, kForLocalOnly);
      local && TDisplayExercise::isLocal(local))
    return {TOpenAction::load, local};
  // This lookup and the one after it can still yield a local variant, hence the second isLocal
  // test before a download is considered.
  TDisplayExerciseBase* v = library.getDisplayExerciseByCode(gridCode, kForDownload);
  // No download of the content type (content type "all" asks for the
  // workout-only one): the variant the row shows, so the row's Download
  // picture does what it says.
  if (!v) v = library.getDisplayExerciseByCode(gridCode, kForShow);
  if (v && TDisplayExercise::isLocal(v)) return {TOpenAction::load, v};
  return chooseDownload(library, gridCode, v, showVideos);
}

TOpenDecision TExerciseOpener::decideDoubleClick(TExerciseLibrary& library, const QString& gridCode,
                                                 bool showVideos, bool eventRace) {
  if (gridCode.isEmpty()) return {};
  // In an event race the play variant is replaced by the workout-only one; a local hit is loaded
  // at once in both cases.
  TDisplayExerciseBase* v =
      library.getDisplayExerciseByCode(gridCode, eventRace ? kForExerciseOnly : kForPlay);
  if (!v) v = library.getDisplayExerciseByCode(gridCode, kForDownload);
  if (v && TDisplayExercise::isLocal(v)) return {TOpenAction::load, v};
  // The race never reaches the info panel: the workout-only variant is downloaded, or nothing
  // happens when the entry has none.
  if (eventRace) {
    TDisplayExerciseBase* only = library.getDisplayExerciseByCode(gridCode, kForExerciseOnly);
    return only ? TOpenDecision{TOpenAction::download, only} : TOpenDecision{};
  }
  return chooseDownload(library, gridCode, v, showVideos);
}

QString TExerciseOpener::riderFTPHint(const TExercise& exercise, const std::array<TRider*, 2>& riders,
                                      const std::array<bool, 2>& shown, const std::array<int, 2>& ftp) {
  if (!exercise.isRatioExercise()) return {};
  // A rider lacks FTP only if he exists, his panel is shown and it reads 0 or less; a hidden
  // panel's 0 raises no hint.
  const auto lacking = [&](size_t i) { return riders[i] && shown[i] && ftp[i] <= 0; };
  if (!lacking(0) && !lacking(1)) return {};
  mlog::info("Check for Bike or FTP");
  QString names;
  bool bike = false;
  if (lacking(0) && lacking(1)) {
    names = riders[0]->name + u'+' + riders[1]->name + QStringLiteral(": ");
    // When both riders lack FTP, one of them on a bike is enough for the hint, and it carries both
    // names.
    bike = riders[0]->isBike() || riders[1]->isBike();
    mlog::info("Check for Bike or FTP: rider 1+2");
  } else {
    const size_t i = lacking(0) ? 0 : 1;
    names = riders[i]->name + QStringLiteral(": ");
    bike = riders[i]->isBike();
    mlog::info(i == 0 ? "Check for Bike or FTP: rider 1" : "Check for Bike or FTP: rider 2");
  }
  mlog::info(QStringLiteral("Check for Bike or FTP: ") + (bike ? "true" : "false"));
  if (!bike) return {};
  if (exercise.exerciseType == TExerciseType::TEST)
    return names + translation::get(2166, "The resistance is relativ to your FTP in this workout but we don´t know it.|You should input it in User-Profile-dialog,|otheriwse the test is started in SIM-Mode and you set the resistance with the gear shifter.|Alternativly you can start a FTP-Ramp-Test.");
  return names + translation::get(2209, "The resistance is relativ to your FTP in this workout but we don´t know it.|You should input it in User-Profile-dialog or start a FTP-Ramp-Test.");
}

// Adds up the time for each route point at constant power and a cadence of 80. A point of 50 m at
// 36 km/h is ridden at 36 * 1000 / 3600 = 10 m/s and adds 5 s. Missing route or power of 0 or less
// gives 0.
double TExerciseOpener::routeSeconds(const TExercise& exercise, const TRider& rider, int ftp,
                                     int power) {
  int routes = 0;
  const TGPXList* route = onlyRoute(exercise, routes);
  if (!route || power <= 0) return 0;
  const TDateTime today = TDateTimeUtils::now();
  const QString sport = rider.typeStr;
  // The sport type or an MTB folder in the workout's path selects the mountain bike; both
  // separators are tested because the path may use either.
  const bool mtb = sport == QLatin1String("MTB") ||
                   exercise.filename.contains(QLatin1String("\\MTB\\")) ||
                   exercise.filename.contains(QLatin1String("/MTB/"));
  TMySpeedCalculator model;
  model.setRider(rider.getWeight(today), rider.getHeight(today), sport == QLatin1String("Road"),
                 sport == QLatin1String("Triathlon"), mtb, ftp);
  double seconds = 0;
  for (const auto& point : *route) {
    // Point heights are stored relative to the route's lowest point, so minHeight is added before
    // the model gets them.
    model.setGradeHeight(point->gradient, route->minHeight + point->height);
    const double metresPerSecond = model.getSpeedForWattRPM(power, 80) * 1000.0 / 3600.0;
    // A point without positive speed adds no time, which also keeps the division away from zero.
    if (metresPerSecond > 0) seconds += point->dist / metresPerSecond;
  }
  return seconds;
}

TDescription TExerciseOpener::description(const TExercise& exercise, const QString& input,
                                          const TDescriptionContext& c) {
  int routes = 0;
  onlyRoute(exercise, routes);
  QString text = exercise.tmpDescription.isEmpty() ? exercise.description : exercise.tmpDescription;
  text = TExerciseLoader::getGPXCourseInfoText(text, c.metricSystem).replace(u'|', kLineBreak);
  QString message = exercise.comment.isEmpty()
                        ? exercise.name + u':' + kLineBreak + text
                        : exercise.name + QStringLiteral(": ") + exercise.comment + kLineBreak + text;
  const std::array<TRider*, 2> riders =
      c.riders ? c.riders() : std::array<TRider*, 2>{nullptr, nullptr};
  const TDateTime today = c.now ? c.now() : TDateTimeUtils::now();
  TDescription result;
  bool typed = false;
  // Empty or non-numeric input leaves typed false, and the power is then 60 % of the first FTP
  // found, rider 1 before rider 2: an FTP of 250 gives 150 W.
  int power = input.trimmed().toInt(&typed);
  if (!typed) {
    power = 0;
    if (riders[0] && riders[0]->getFTP(today) > 0) {
      power = roundEven(0.6 * riders[0]->getFTP(today));
    } else if (riders[1] && riders[1]->getFTP(today) >= 1) {
      power = roundEven(0.6 * riders[1]->getFTP(today));
    }
    // Set only for a derived power, so a value the rider typed is not replaced in the input.
    if (power > 0) result.power = QString::number(power);
  }
  // No route, several routes or a typed power of 0 or less end in the plain text, with question
  // left false.
  if (routes != 1 || power <= 0) {
    result.text = message;
    return result;
  }
  std::array<double, 2> seconds{0, 0};
  for (int i = 0; i < 2; ++i) {
    // Without the riderActive hook no rider counts; both times then stay 0 and the text names the
    // power without a duration.
    if (!riders[size_t(i)] || !(c.riderActive && c.riderActive(i))) continue;
    // The FTP on the panel takes precedence over the rider's stored one, so the time matches what
    // the window shows.
    const int ftp = c.panelFTP ? c.panelFTP(i) : riders[size_t(i)]->getFTP(today);
    seconds[size_t(i)] = routeSeconds(exercise, *riders[size_t(i)], ftp, power);
  }
  const auto time = [](double s) { return TStringUtils::getInHourMinSecs(int(s)); };
  message += kLineBreak + kLineBreak + translation::get(2527, "With an average of") + u' ' +
             QString::number(power) + u' ' + translation::get(2528, "watt, you need approximatly");
  if (seconds[0] > 0 && seconds[1] > 0) {
    message += kLineBreak + time(seconds[0]) + QStringLiteral(" (") + riders[0]->name +
               QStringLiteral(") / ") + time(seconds[1]) + QStringLiteral(" (") + riders[1]->name +
               u')';
  } else if (seconds[0] > 0 || seconds[1] > 0) {
    message += u' ' + time(seconds[0] > 0 ? seconds[0] : seconds[1]);
  }
  message += kLineBreak + translation::get(2529, "for this course. You can input an alternative "
                                                 "power value to recalculate the duration.");
  result.text = message;
  result.question = true;
  return result;
}
