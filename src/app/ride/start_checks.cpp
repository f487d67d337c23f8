/*
 * Runs the start checks in a fixed order and stops at the first that does not pass. What is
 * settled stays in the ride state (useLevelResistanceAlt, skipPlaylistCheck,
 * trainingDevicesCheckYet), so a repeated start gets past it and reaches the next check. The wait
 * for pedalling and the question about route durations are entry points of their own, and both
 * depend on powerReady, which wants a power device that exists and is initialised.
 */
#include "app/ride/start_checks.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

constexpr quint32 kNextInfoBorder = 0xFFDF2D8E;
constexpr qint64 kStartHintMs = 60000;


// The stored form of a file inside the data folder: "{programData}\" and its
// relative path with back slashes.
QString downloadName(const QString& resolved, const TRideSettings& s) {
  // With the data folder "D:/data", the file "D:/data/downloads/a.mp4" becomes
  // "{programData}\downloads\a.mp4".
  const QString relative = QDir(s.appPathRef).relativeFilePath(QDir::cleanPath(resolved));
  return "{programData}\\" + QString(relative).replace('/', '\\');
}

}  // namespace

bool TStartChecks::checkStartPossible() {
  mlog::info("checkStartPossible");
  TRideState& s = p.state;
  // This has to come first: the emptiness test and askLevelResistanceAlt both dereference the
  // workout.
  if (!s.exercise) {
    p.posts.info(translation::get(2292, "No workout to start is loaded."), TInfoType::error);
    return false;
  }
  if (s.exercise->isEmpty()) {
    p.posts.info(translation::get(2101, "This workout is still empty. You have to add first "
                                        "training elements to start it or start a free training."),
                 TInfoType::error);
    return false;
  }
  if (!askLevelResistanceAlt()) return false;
  if (!s.skipPlaylistCheck && !checkMediaFiles()) return false;
  mlog::info("checkStartPossible " + TStringUtils::BoolToStr(s.trainingDevicesCheckYet));
  if (!s.trainingDevicesCheckYet) {
    // Set before the call, so the devices get only one chance to hold up the start; the next
    // attempt goes straight past this step.
    s.trainingDevicesCheckYet = true;
    if (p.devices.checkDevicesToConnectFirst()) {
      mlog::info("ConnectAllDevicesFirst=true");
      return false;
    }
  }
  // Missing devices stop the start only in a race with a code and only for a rider who has a lane.
  // In the other cases the ride starts without them.
  if (p.group.raceWithCode() && p.devices.isReconnectSome() > 0) {
    if (p.group.myRunHasLane()) {
      mlog::info("active lane for the next race");
      p.devices.reconnectSome(true);
      return false;
    }
    mlog::info("no active lane for the next race");
  } else {
    mlog::info("checkStartPossible done");
  }
  return true;
}

// False when a question about the riding mode was posted.
bool TStartChecks::askLevelResistanceAlt() {
  TRideState& s = p.state;
  const TExercise& e = *s.exercise;
  // A value of -1 means that no riding mode is chosen yet; any other value lets the start pass
  // without a question.
  if (!e.isBike() || !e.containsLevelResistanceAlt() || s.useLevelResistanceAlt != -1) return true;
  bool trainerTicked = false;
  bool unknownFtp = false;
  for (int r = 0; r < 2; ++r) {
    // Only a rider whose panel is shown and whose trainer box is ticked counts. One such rider
    // with an FTP below 1 is enough to decide the mode for both.
    if (!p.settings.riderPanelShown[size_t(r)] || !p.devices.boxes(r).trainer) continue;
    trainerTicked = true;
    if (s.riders[size_t(r)].ftp < 1) unknownFtp = true;
  }
  if (unknownFtp) {
    // Without an FTP no power target can be computed: the rider shifts.
    s.useLevelResistanceAlt = 2;
    s.resetForceSIMMode();
    p.view.renderButtons(s.buttons);
    p.posts.question(translation::get(2208, "As we don´t know your current FTP, you have to "
                                            "control the target-resistance with the shifter."),
                     59, 59, {});
    return false;
  }
  // The mode stays -1 here, so the question still comes at a later start once a trainer is ticked.
  if (!trainerTicked) return true;
  const QString ergSim =
      "Do you want to ride this workout in ERG-Mode or in SIM-Mode?||ERG-Modus: The app controls "
      "all resistances and you can overrule with the Watt +/- buttons|SIM-Mode: The app controls "
      "the slope and you control the resistance with the shifter";
  const QString mixed = "|Mixed-Mode: relax intervals in ERG-Mode, intensive intervals in SIM-Mode";
  // Which modes are offered depends on the legs. If only some have an alternative slope, the
  // choice is ERG or Mixed; if all have one, it is ERG or SIM, with Mixed added unless
  // containsLevelResistanceAltForAllLegsOnlyAlt1 holds.
  if (!e.containsLevelResistanceAltForAllLegs()) {
    p.posts.question(
        translation::get(2344,
                         "Do you want to ride this workout in ERG-Mode or in Mixed-Mode "
                         "(ERG&SIM)?||ERG-Modus: The app controls all resistances and you can "
                         "overrule with the Watt +/- buttons|SIM-Mode: The app controls the slope "
                         "and you control the resistance with the shifter" +
                             mixed),
        92, 92, {});
  } else if (e.containsLevelResistanceAltForAllLegsOnlyAlt1()) {
    p.posts.question(translation::get(2345, ergSim), 93, 93, {});
  } else {
    p.posts.question(translation::get(2207, ergSim + mixed), 58, 58, {});
  }
  return false;
}

bool TStartChecks::checkMediaFiles() {
  const TRideSettings& s = p.settings;
  const QStringList roots{s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2};
  const QString downloads = s.appPathRef + "downloads/";
  QStringList missing;
  // Shared ownership lets the posted question keep the list after this function has returned.
  auto downloadable = std::make_shared<QStringList>();
  for (const QString& name : p.media.playListFiles()) {
    // The pause entry and web addresses are not files on this machine, so they can't be missing.
    if (name.compare("pause.p", Qt::CaseInsensitive) == 0 || name.contains("https://") ||
        name.contains("http://"))
      continue;
    const QString file = TFileUtils::nativeFilename(name, s.appPath, s.appPathRef);
    // Play lists come with downloaded workouts: a name given relative to the
    // program's folders that leads out of them is neither looked at, deleted
    // nor downloaded.
    if (file != name && !TFileUtils::isInsideFolders(file, roots)) {
      mlog::error("Media file outside the program's folders refused: " + name);
      missing << name;
      continue;
    }
    const QFileInfo info(file);
    // A media file of 999 bytes in the downloads folder is removed, one of 1000 bytes stays. After
    // the removal the test below finds it missing, so it is offered for download again. Small
    // files in other folders are left alone.
    if (info.exists() && TFileUtils::isAudioOrVideo(file) && info.size() < 1000 &&
        TFileUtils::isInsideFolders(file, {downloads})) {
      mlog::info("Delete broken download " + file);
      QFile::remove(file);
    }
    // This asks the disk again, since info may still hold the state from before the removal.
    if (QFileInfo::exists(file)) continue;
    // The rider reads where the file belongs on this machine.
    missing << file;
    // Only files that belong in the data folder can be fetched. One missing from another folder is
    // listed for the rider but not put in the download list.
    if (TFileUtils::isInsideFolders(file, {s.appPathRef})) *downloadable << downloadName(file, s);
  }
  if (missing.isEmpty()) {
    // Once everything was found, later starts skip the search for as long as this flag stays set.
    p.state.skipPlaylistCheck = true;
    return true;
  }
  const QString header = translation::get(2000, "Can´t start as the following file(s) was not found:");
  if (downloadable->isEmpty()) {
    p.posts.info(header + "\n" + missing.join("\n"), TInfoType::error);
    return false;
  }
  // A running download changes only the hint; the same question with the same list is posted
  // either way.
  const bool downloading = p.media.inDownloadFiles();
  mlog::info(downloading ? "ModalResultObject (3)" : "ModalResultObject (2)");
  const QString hint = downloading
                           ? translation::get(2199, "Please wait until the current download is finished.")
                           : translation::get(3047, "Should I download the file(s)?");
  p.posts.question(header + "\n" + hint + "\n" + missing.join("\n"), 42, 42, downloadable);
  return false;
}

bool TStartChecks::powerReady(int rider) const {
  const TRideDeviceFacts power = p.devices.power(rider);
  return power.exists && power.initialised;
}

bool TStartChecks::checkAutoPauseForStart() {
  TRideState& s = p.state;
  const bool run = s.sportType.compare("run", Qt::CaseInsensitive) == 0;
  // Running, group sessions and the setting each switch the wait off, and true lets the ride start
  // at once.
  if (p.settings.deactivateNewAutoPause || run || p.timer.gs.isGroupSession) {
    mlog::info("No checkAutoPauseForStart: " + TStringUtils::BoolToStr(p.settings.deactivateNewAutoPause) + " " +
               s.sportType);
    return true;
  }
  auto readyText = [this](int r) {
    return p.devices.power(r).exists ? TStringUtils::BoolToStr(powerReady(r)) : QStringLiteral("not");
  };
  auto lastWatt = [this, &s](int r) {
    // The device's own last value goes first; the ride state's value is used only when the device
    // has none.
    return p.devices.lastWatt(r).value_or(s.lastWatt[size_t(r)].load());
  };
  mlog::info("checkAutoPauseForStart: " + QString::number(lastWatt(0)) + " " +
             QString::number(lastWatt(1)) + " " + readyText(0) + " " + readyText(1));
  for (int r = 0; r < 2; ++r) {
    // One ready rider at exactly 0 watts is enough to wait: with riders at 180 and 0 watts, both
    // ready, the start is held for the second. A rider without a ready power device never holds
    // it.
    if (!powerReady(r) || lastWatt(r) != 0) continue;
    s.autoPauseForStart = true;
    p.view.showNextInfo(translation::get(2619, "The workouts starts as soon you begin."),
                        kNextInfoBorder);
    // The hint expires 60000 ms, one minute, from now.
    p.timer.showNextInfoTTL = p.nowMs() + kStartHintMs;
    return false;
  }
  return true;
}

bool TStartChecks::askGPXDurationMode() {
  const bool ready1 = powerReady(0), ready2 = powerReady(1);
  if (ready1 || ready2) {
    // The code tells the two cases apart: 25 when both riders have a ready power device, 24 when
    // only one has.
    const int code = ready1 && ready2 ? 25 : 24;
    p.posts.question(translation::get(3025, "Pass GPX-Parts with fix duration or dynamic duration "
                                            "adjusted to your speed?||Info:|Dynamic duration -> "
                                            "You can upload not only the pure training result but "
                                            "also the gpx-track to "
                                            "Strava/GarminConnect/TrainingPeaks/..."),
                     code, code, {});
    return true;
  }
  // With no ready power device nothing is asked: the mode is set to 0 and the caller can go on.
  // The mode is set before the timer interval is chosen, because that choice depends on it.
  p.state.useOfGPXData = 0;
  p.view.clearNextLegInfo();
  p.state.riderGridDisplayEnabled = true;
  if (p.setToolTimerInterval) p.setToolTimerInterval();
  return false;
}
