/*
 * Lists and imports the riders' planned workouts from their training platforms. A request becomes
 * a job, a copy of the rider's data made on the main thread, and postRun puts its download on the
 * worker. The download reports through the ports of mainThreadPorts, which bring its results back
 * to the main thread to fill the grid, import a workout, read zones or ask a question. When a
 * sign-in is needed, the job is parked until browserDidFinishLoad finds the code and starts the
 * run again with it. The shared alive flag, lowered by close, stops results that arrive too late.
 */
#include "app/platforms/planned_downloads.h"

#include "app/platforms/platforms_controller.h"
#include "model/workout/import/import_steps.h"
#include "app/shell/question_panel.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/exercise.h"
#include "model/workout/import/platform_json_readers.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/platform_worker.h"
#include "online/platforms/sign_in_redirect.h"
#include "model/workout/import/workout_importer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Main thread: the downloads are still there and not closed.
bool stillOpen(const std::weak_ptr<bool>& alive) {
  // Gone can mean two things: the flag itself was freed and lock gives null, or close has set it
  // to false while someone still holds it.
  const std::shared_ptr<bool> open = alive.lock();
  return open && *open;
}

// Runs fn on the main thread later, unless the downloads have gone.
void queuePlanned(const std::weak_ptr<bool>& alive, std::function<void()> fn) {
  // The test is made when the call runs, not when it is queued, so a close in between drops fn.
  // That matters because the queued functions hold a bare this.
  TMainThread::queue([alive, fn = std::move(fn)] {
    if (stillOpen(alive)) fn();
  });
}

// What the JSON reader asks while it imports a planned workout.
class TPlannedImportContext : public IWorkoutImportContext {
public:
  // Holds the ports by reference and the entries as a bare pointer, so a context should live no
  // longer than the import call it is made for.
  TPlannedImportContext(const TPlannedDownloadsPorts& p, TDateTime day, QString id,
                        const TTrainingPeaksExerciseList* entries)
      : p(p), day(day), id(std::move(id)), entries(entries) {}
  const TRider* rider1() const override { return p.rider ? p.rider(1) : nullptr; }
  const TRider* rider2() const override { return p.rider ? p.rider(2) : nullptr; }
  bool riderTicked(int riderNr) const override { return (p.rider ? p.rider(riderNr) : nullptr) != nullptr; }
  int ftp1() const override { return -1; }
  int ftp2() const override { return -1; }
  QString myExerciseDirectory() const override {
    return p.myExerciseDirectory ? p.myExerciseDirectory() : QString();
  }
  QString supportAddress() const override { return {}; }
  bool inTrainingPeaksBulk() const override { return false; }
  TDateTime importExerciseDate() const override { return day; }
  QString lastWorkoutImportID() const override { return id; }
  QString plannedWorkoutDescription(const QString& key) const override {
    const TTrainingPeaksExercise* record = entries ? entries->find(key) : nullptr;
    return record ? record->description : QString();
  }
  int libraryRowsWithCode(const QString& code) const override {
    return p.libraryWorkout && p.libraryWorkout(code) ? 1 : 0;
  }

private:
  const TPlannedDownloadsPorts& p;
  TDateTime day;
  QString id;
  const TTrainingPeaksExerciseList* entries;
};

// Cuts the time off when it is exactly midnight, leaving the bare date; 06:30 stays in the cell as
// 06:30:00.000.
QString plannedGridDate(TDateTime t) {
  QString text = TDateTimeUtils::toQDateTime(t).toString("yyyy-MM-dd hh:mm:ss.zzz");
  return text.replace(" 00:00:00.000", "");
}

}  // namespace

TPlannedDownloads::TPlannedDownloads(TPlannedDownloadsPorts ports, TPlatformWorker& worker)
    : p(std::move(ports)), worker(worker) {
  if (!p.now) p.now = [] { return QDateTime::currentDateTime(); };
}

TPlannedDownloads::~TPlannedDownloads() { close(); }

// Only lowers the flag. It neither stops nor waits for a run on the worker; what such a run still
// sends to the main thread is dropped there.
void TPlannedDownloads::close() { *alive = false; }

// Results carry a rider ID and look the rider up again here, since he may have left the list while
// the worker ran; callers have to expect null.
TRider* TPlannedDownloads::riderById(const QString& id) const {
  TRiderList* list = p.riders ? p.riders() : nullptr;
  return list ? list->getRider(id) : nullptr;
}

int TPlannedDownloads::riderNrOf(const TRider* rider) const {
  for (int nr : {1, 2})
    if (p.rider && rider && p.rider(nr) == rider) return nr;
  return 0;
}

TPlannedDownloadJob TPlannedDownloads::makeJob(TRider* rider, const QString& workoutId, int mode,
                                               const QString& code) {
  // The rider must not be null. The job is a snapshot: later changes to the name, type or date
  // range do not reach a run already posted.
  TPlannedDownloadJob job;
  job.rider = rider;
  job.riderName = rider->name;
  job.riderID = rider->riderID;
  job.riderType = rider->typeStr;
  const QString type = rider->typeStr.toLower();
  job.readZones = rider->isBike() || type == "run" || type == "rower";
  job.workoutId = workoutId;
  job.mode = mode;
  job.code = code;
  job.state = TSignInRedirect::newState();
  // The range as the page shows it now, or the workout-of-the-day window.
  job.first = p.firstDay ? p.firstDay() : p.now().addSecs(-72 * 3600).date();
  job.rangeItem = p.rangeItem ? p.rangeItem() : 7;
  // Modes from 2 up are workouts of the day: the page's own range is overruled by one that starts
  // 72 hours ago and covers seven days, the same window TWorkoutOfTheDay::startFetch asks for.
  if (mode >= 2) {
    job.first = p.now().addSecs(-72 * 3600).date();
    job.rangeItem = 7;
  }
  job.now = TDateTimeUtils::fromQDateTime(p.now());
  // platformClick sets this member just before it starts the run, which is how the day of the
  // clicked record gets into the job.
  job.workoutDay = importExerciseDate;
  job.email = rider->email;
  job.bike = rider->isBike();
  return job;
}

// ---- the routine ------------------------------------------------------------------------

void TPlannedDownloads::downloadExerciseTrainingPeaks(TRider* rider, const QString& workoutId, int mode,
                                                      const QString& code) {
  if (!rider) return;
  bool hasLogin = !code.isEmpty();
  {
    TRiderGuard guard(TRiderLock::mutex());
    hasLogin = hasLogin || !rider->tpPlatformRefreshToken.isEmpty();
  }
  if (hasLogin && waitingForLogin) {
    // The sign-in is over: its hint goes.
    waitingForLogin = false;
    if (p.questions) {
      p.questions->setInQuestionQueue(false);
      // 116 is the number signIn shows the hint with. Testing it keeps the click from answering
      // some other question that has taken the hint's place.
      if (p.questions->modalFollowUpYes() == 116) p.questions->btQuestionOKClick();
    }
  }
  lastWorkoutImportID = mode < 2 ? workoutId : QString();
  const TPlannedDownloadJob job = makeJob(rider, workoutId, mode, code);
  const QString proxy = p.proxy ? p.proxy() : QString();
  auto ports = std::make_shared<TPlannedDownloadPorts>(mainThreadPorts());
  TRiderList* riders = p.riders ? p.riders() : nullptr;
  if (!riders) return;
  // The run uses this and the rider list on the worker, so both have to outlive it. The ports sit
  // in a shared pointer because the function object may be copied and the run starts after this
  // method has returned.
  postRun(mode, rider, [this, job, proxy, ports, riders] {
    TTrainingPeaksDownload(p.endpoints, *riders, *ports, proxy).run(job);
  });
}

// Chooses what stays marked while the run waits and works: one rider's request mark for a workout
// of the day, or the count of page runs for the rest.
void TPlannedDownloads::postRun(int mode, TRider* rider, std::function<void()> run) {
  const std::weak_ptr<bool> weak = alive;
  if (mode >= 2) {
    // A workout-of-the-day run (the login question's Yes): the start page
    // starts no second request for the rider meanwhile.
    const bool claimed = rider && !rider->inRequestingWorkoutOfTheDay;
    // Claims the mark only if it was free. If a start-page fetch already holds it, this run leaves
    // it alone at its end too, so that fetch is still the one to clear it.
    if (claimed) {
      rider->inRequestingWorkoutOfTheDay = true;
      dayClaims.insert(rider->riderID);
    }
    const QString riderID = rider ? rider->riderID : QString();
    worker.post([this, weak, claimed, riderID, run = std::move(run)] {
      run();
      if (claimed) queuePlanned(weak, [this, riderID] { releaseDayClaim(riderID); });
    });
    return;
  }
  // What the run shows is queued before its end: the page is given back
  // after the list or the imported workout.
  if (pageRuns++ == 0 && pageRunsChanged) pageRunsChanged(true);
  worker.post([this, weak, run = std::move(run)] {
    run();
    queuePlanned(weak, [this] { pageRunEnded(); });
  });
}

// May be called twice for one run, by the import and by the run's end: the second call finds no
// entry and returns. Marks set by TWorkoutOfTheDay itself are not in dayClaims and stay untouched.
void TPlannedDownloads::releaseDayClaim(const QString& riderID) {
  if (!dayClaims.remove(riderID)) return;
  if (TRider* rider = riderById(riderID)) rider->inRequestingWorkoutOfTheDay = false;
}

// Two overlapping runs report once each way: the count goes 0, 1, 2 with true sent at the first
// step, then 1, 0 with false at the last. Each page run must therefore end in exactly one call of
// this.
void TPlannedDownloads::pageRunEnded() {
  if (pageRuns > 0 && --pageRuns == 0 && pageRunsChanged) pageRunsChanged(false);
}

void TPlannedDownloads::downloadPlanned(int platform, TRider& rider, int mode) {
  // Remembered for platformClick, which gets only a row, a column and a cell text and needs to
  // know whose list is shown.
  riderToDownload = &rider;
  if (platform == int(TPlatformBits::kTrainingPeaks)) return downloadExerciseTrainingPeaks(&rider, {}, mode, {});
  if (TPlannedPlatformDownload::descriptorOf(platform)) return downloadExercisePlatform(platform, &rider, {}, mode, {});
  mlog::info(QString("Planned workouts of platform %1: not available yet").arg(platform));
  // The login question's Yes starts no run: the queue goes on.
  if (mode >= kPlannedSignInRider1 && p.questions) p.questions->setInQuestionQueue(false);
}

void TPlannedDownloads::downloadExercisePlatform(qint64 platform, TRider* rider, const QString& workoutId, int mode,
                                                 const QString& code, const QString& workoutText) {
  const TDownloadDescriptor* descriptor = TPlannedPlatformDownload::descriptorOf(platform);
  TRiderList* riders = p.riders ? p.riders() : nullptr;
  if (!rider || !descriptor || !riders) return;
  if (waitingForLogin && (!code.isEmpty() || mode < 2)) {
    // A new run of the downloads: the sign-in's hint goes.
    waitingForLogin = false;
    if (p.questions) {
      p.questions->setInQuestionQueue(false);
      if (p.questions->modalFollowUpYes() == 116) p.questions->btQuestionOKClick();
    }
  }
  lastWorkoutImportID = mode < 2 ? workoutId : QString();
  TPlannedDownloadJob job = makeJob(rider, workoutId, mode, code);
  job.platform = platform;
  job.workoutText = workoutText;
  const TUploadDescriptor* tokens = TPlatformUpload::descriptorOf(platform);
  // The order of these cases matters. A code can only be exchanged with the proof key its sign-in
  // was started with, so a fresh one must not be made in this case. The parked values are taken
  // only for the platform they were parked for.
  if (!code.isEmpty() && parked.platform == platform) {
    // The sign-in's proof key and state go with its code.
    job.proof = parked.proof;
    job.state = parked.state;
  } else if (tokens && tokens->proofKey) {
    job.proof = TSignInProof::make();
    job.state = job.proof.state;
  } else if (tokens && tokens->fixedState) {
    job.state = QString::fromLatin1(tokens->fixedState);
  } else if (tokens && !tokens->randomState) {
    // The sign-in address names no state, so its redirect brings none back.
    job.state.clear();
  }
  const QString proxy = p.proxy ? p.proxy() : QString();
  auto ports = std::make_shared<TPlannedDownloadPorts>(mainThreadPorts());
  postRun(mode, rider, [this, job, proxy, ports, riders, descriptor] {
    TPlannedPlatformDownload(*descriptor, p.endpoints, *riders, *ports, proxy).run(job);
  });
}

void TPlannedDownloads::btDownloadsTPClick(TRider* rider, int mode) {
  riderToDownload = rider;
  downloadExerciseTrainingPeaks(rider, {}, mode, {});
}

// Builds the functions a run may call from the worker. Most only queue their work and let the run
// go on; zones, platformZones and importPlanned use synchronize and hold the run until the main
// thread is done. Each captures the weak flag, and p is touched only after that flag has been
// tested on the main thread.
TPlannedDownloadPorts TPlannedDownloads::mainThreadPorts() {
  const std::weak_ptr<bool> weak = alive;
  TPlannedDownloadPorts ports;
  ports.label = [this, weak](const QString& text) {
    queuePlanned(weak, [this, text] {
      if (p.label) p.label(text);
    });
  };
  ports.showError = [this, weak](const QString& text) {
    queuePlanned(weak, [this, text] {
      if (p.questions) p.questions->showInfo(text, TInfoType::error);
    });
  };
  ports.showInformation = [this, weak](const QString& text) {
    queuePlanned(weak, [this, text] {
      if (p.questions) p.questions->showInfo(text, TInfoType::information);
    });
  };
  ports.failure = [this, weak](const QString& text) {
    queuePlanned(weak, [this, text] {
      if (p.questions) p.questions->showQuestion(text, 41, 0);
    });
  };
  ports.overallBar = [this, weak](int max, int value, const QString& text) {
    queuePlanned(weak, [this, max, value, text] {
      if (p.overallBar) p.overallBar(max, value, text);
    });
  };
  ports.stepBar = [this, weak](int max, int value, const QString& text) {
    queuePlanned(weak, [this, max, value, text] {
      if (p.stepBar) p.stepBar(max, value, text);
    });
  };
  ports.signIn = [this, weak](const QUrl& url, const QString&, const QString& hint, const TPlannedDownloadJob& job) {
    queuePlanned(weak, [this, url, hint, job] {
      // Job and flag are set before the page opens because browserDidFinishLoad reads both:
      // without the flag it ignores the page, and without the job's state it has nothing to match
      // the redirect with.
      parked = job;
      waitingForLogin = true;
      mlog::info("TrainingPeaks: sign-in in the browser tab");
      if (p.browser) p.browser->open(url);
      if (p.questions) p.questions->showQuestion(hint, 116, 0);
    });
  };
  ports.queueLogin = [this, weak](const QString& text, TRider* rider) {
    // The queue is the main thread's: the entry is handed over.
    queuePlanned(weak, [this, text, rider] {
      if (!p.questions) return;
      TQuestionEntry entry;
      entry.text = text;
      // The platform travels as text in modalResultString, because 128 is the same for every login
      // question queued here and in queuePlatformLogin.
      entry.modalResultYes = entry.modalResultNo = 128;
      entry.modalResultObject = rider;
      entry.modalResultString = QString::number(TPlatformBits::kTrainingPeaks);
      p.questions->appendToQueue(std::move(entry));
    });
  };
  ports.saveConnections = [this, weak] {
    queuePlanned(weak, [this] {
      if (p.saveConnections) p.saveConnections();
    });
  };
  ports.sendLogs = [this, weak](const QString& marker) {
    queuePlanned(weak, [this, marker] {
      if (p.sendLogs) p.sendLogs(marker);
    });
  };
  ports.zones = [this, weak](const QString& body, TRider* rider) {
    TMainThread::synchronize([&] {
      if (!stillOpen(weak) || !rider) return;
      rider->readZonesFromTrainingPeaksJSON(body);
      askPlatformZonesImport(*rider, "TrainingPeaks");
    });
  };
  ports.queuePlatformLogin = [this, weak](const QString& text, TRider* rider, qint64 platform) {
    queuePlanned(weak, [this, text, rider, platform] {
      if (!p.questions) return;
      TQuestionEntry entry;
      entry.text = text;
      entry.modalResultYes = entry.modalResultNo = 128;
      entry.modalResultObject = rider;
      entry.modalResultString = QString::number(platform);
      p.questions->appendToQueue(std::move(entry));
    });
  };
  ports.platformZones = [this, weak](qint64 platform, const QString& body, const QString& second, TRider* rider) {
    TMainThread::synchronize([&] {
      if (stillOpen(weak) && rider) readPlatformZones(platform, body, second, *rider);
    });
  };
  ports.showPlatformList = [this, weak](std::shared_ptr<const TTrainingPeaksExerciseList> list,
                                        const TPlannedDownloadJob& job) {
    queuePlanned(weak, [this, list, platform = job.platform] {
      const TDownloadDescriptor* descriptor = TPlannedPlatformDownload::descriptorOf(platform);
      if (!descriptor) return;
      // List and platform change together: platformClick takes an index cell as a position in this
      // list and the platform for the column layout, so a mismatch would open the wrong record or
      // column.
      tpEntryList = list;
      entryPlatform = platform;
      QList<QStringList> rows;
      for (int i = 0; i < tpEntryList->count(); ++i) rows << platformGridRow(*descriptor, tpEntryList->at(i), i);
      if (p.showGrid) p.showGrid(descriptor->tag, platformGridHeader(*descriptor), rows);
    });
  };
  ports.importPlanned = [this, weak](const TPlannedImportRequest& request, const TPlannedDownloadJob& job) {
    int result = kImportFailed;
    // The import is the main thread's; the routine waits for its result.
    TMainThread::synchronize([&] {
      if (!stillOpen(weak)) return;
      if (job.mode >= 2) {
        std::shared_ptr<TDisplayExerciseBase> found;
        platformWorkoutOfTheDay(request, job, &found);
        result = found ? kImported : kImportFailed;
        TRider* rider = riderById(job.riderID);
        if (!found || !rider) return;
        rider->workoutOfTheDay = found;
        // The mark must be gone before the change is reported:
        // TWorkoutOfTheDay::readWorkoutOfTheDay returns at once while it is set, and a draw
        // through it would be skipped.
        releaseDayClaim(rider->riderID);
        if (const int nr = riderNrOf(rider); nr && p.workoutOfTheDayChanged) p.workoutOfTheDayChanged(nr);
        return;
      }
      std::unique_ptr<TExercise> exercise;
      result = importPlannedWorkout(request, job, exercise);
      // exercise stays empty although the result is a success when a library workout was opened
      // instead, so the pointer is tested and not the result.
      if (exercise && p.loadImported) p.loadImported(std::move(exercise));
    });
    return result;
  };
  ports.showList = [this, weak](std::shared_ptr<const TTrainingPeaksExerciseList> list, const QString&) {
    queuePlanned(weak, [this, list] {
      tpEntryList = list;
      entryPlatform = TPlatformBits::kTrainingPeaks;
      QList<QStringList> rows;
      for (int i = 0; i < tpEntryList->count(); ++i) rows << gridRow(tpEntryList->at(i), i);
      if (p.showGrid) p.showGrid("TP", gridHeader(), rows);
    });
  };
  ports.importWorkout = [this, weak](const QString& body, const TPlannedDownloadJob& job) {
    queuePlanned(weak, [this, body, job] { importDownloaded(body, job); });
  };
  ports.importWorkoutOfTheDay = [this, weak](const QString& body, const TPlannedDownloadJob& job,
                                             const QString& description) {
    queuePlanned(weak, [this, body, job, description] {
      TRider* rider = riderById(job.riderID);
      if (!rider) return;
      std::shared_ptr<TExercise> workout = importWorkoutOfTheDay(body, *rider, job.workoutDay, description);
      if (!workout) return;
      rider->workoutOfTheDay = workout;
      // The request has its answer: the start page draws it.
      releaseDayClaim(rider->riderID);
      if (const int nr = riderNrOf(rider); nr && p.workoutOfTheDayChanged) p.workoutOfTheDayChanged(nr);
    });
  };
  return ports;
}

// ---- the grid -----------------------------------------------------------------------------

QStringList TPlannedDownloads::gridHeader() {
  // Has to keep the order of gridRow, nine cells each. The two captions left empty belong to the
  // info and download cells, at 6 and 7 counted from 0.
  return {translation::get(1370, "Title"),       translation::get(1371, "Date"),
          translation::get(1377, "Type"),        translation::get(1372, "Duration"),
          translation::get(1373, "Last update"), translation::get(1379, "Completed"),
          QString(),                             QString(),
          "Index"};
}

// index is the record's position in tpEntryList. It goes into the last cell so that a click still
// finds its record whatever row it is shown in.
QStringList TPlannedDownloads::gridRow(const TTrainingPeaksExercise& r, int index) {
  return {r.title.isEmpty() ? translation::get(1378, "no title") : r.title,
          plannedGridDate(r.workoutDay),
          r.workoutType,
          r.duration > 0 ? TStringUtils::getDurationStr(r.duration, true, false, false) : QString("?"),
          TDateTimeUtils::toQDateTime(r.lastModifiedDate).toString("yyyy-MM-dd hh:mm"),
          r.completed ? translation::get(1000, "Yes") : translation::get(1001, "No"),
          r.description.isEmpty() ? QString() : QString("Info"),
          QString("Download"),
          QString::number(index)};
}

namespace {

// What a column of a platform's grid shows.
enum class TCell { title, bareTitle, day, dayTime, type, duration, lastUpdate, completed, level, description,
                   info, download, index, none };

struct TGridColumn {
  TCell cell;
  int text = 0;            // the caption's text number; 0: not translated
  const char* caption = "";
};

// The columns of each platform's grid; the info and download icons and the
// hidden index always close it.
std::vector<TGridColumn> platformColumns(const TDownloadDescriptor& platform) {
  // Header, rows and the info column's position are all taken from this one list, so a column
  // moved here moves in all three.
  const TGridColumn title{TCell::title, 1370, "Title"}, date{TCell::dayTime, 1371, "Date"},
      day{TCell::day, 1371, "Date"}, type{TCell::type, 1377, "Type"}, duration{TCell::duration, 1372, "Duration"},
      completed{TCell::completed, 1379, "Completed"}, info{TCell::info}, download{TCell::download},
      index{TCell::index, 0, "Index"};
  switch (platform.bit) {
    case 0x200:  // SpeedVille plans days and tells their level
      return {title, day, type, duration, completed, {TCell::level, 0, "Level/Prio"}, info, download, index};
    case 0x800:  // PushingLimits
      return {{TCell::bareTitle, 1370, "Title"}, day, type, duration, completed, info, download, index};
    case 0x1000:   // 2Peak
    case 0x4000:   // Final Surge
    case 0x10000:  // Athletica
    case 0x80000:  // Humango
      return {title, date, type, duration, completed, info, download, index};
    case 0x8000:  // TrainerDay
      return {title, date, type, duration, info, download, index};
    // No info cell here, so platformInfoColumn gives -1 and no click counts as an info click; the
    // empty none cell sits where other grids have it, before download.
    case 0x100000:  // Xert's library: no days, the description in the grid itself
      return {title, type, {TCell::level, 1022, "Level"}, duration, {TCell::description, 1822, "Description"},
              {TCell::none}, download, index};
    default: {  // Today's Plan, Tredict, Intervals
      const TGridColumn column4{TCell::lastUpdate, platform.column4.number, platform.column4.text};
      return {title, date, type, duration, column4, completed, info, download, index};
    }
  }
}

QString gridCell(const TDownloadDescriptor& platform, TCell cell, const TTrainingPeaksExercise& r, int index) {
  // A negative day marks a record without one and leaves the cell empty; formatting it would show
  // a date the record does not have.
  const auto dayText = [&r](const char* format) {
    return r.workoutDay < 0 ? QString() : TDateTimeUtils::toQDateTime(r.workoutDay).toString(format);
  };
  switch (cell) {
    case TCell::title: return r.title.isEmpty() ? translation::get(1378, "no title") : r.title;
    case TCell::bareTitle: return r.title;
    case TCell::day: return dayText("dd.MM.yyyy");
    case TCell::dayTime: return dayText("dd.MM.yyyy hh:mm");
    case TCell::type: return r.workoutType;
    case TCell::duration:
      return r.duration > 0 ? TStringUtils::getDurationStr(r.duration, true, false, false) : QString();
    case TCell::lastUpdate:
      return r.lastModifiedDate > 0 ? TDateTimeUtils::toQDateTime(r.lastModifiedDate).toString("yyyy-MM-dd hh:mm")
                                    : QString();
    case TCell::completed: return r.completed ? translation::get(1000, "Yes") : translation::get(1001, "No");
    case TCell::level: return r.level;
    case TCell::description: return r.description;
    case TCell::info: return r.description.isEmpty() ? QString() : QString("Info");
    // The test differs by platform: bit 0x80 accepts just the value 1, bit 0x4000 any positive one
    // or an ID holding "://". For the others the text is always set.
    case TCell::download: {
      // Only workouts with steps can be ridden.
      const bool ridable = platform.bit == 0x80     ? r.hasSteps == 1
                           : platform.bit == 0x4000 ? r.hasSteps > 0 || r.id.contains("://")
                                                    : true;
      return ridable ? QString("Download") : QString();
    }
    case TCell::index: return QString::number(index);
    case TCell::none: break;
  }
  return {};
}

}  // namespace

QStringList TPlannedDownloads::platformGridHeader(const TDownloadDescriptor& platform) {
  QStringList header;
  for (const TGridColumn& c : platformColumns(platform))
    header << (c.text ? translation::get(c.text, c.caption) : QString(c.caption));
  return header;
}

QStringList TPlannedDownloads::platformGridRow(const TDownloadDescriptor& platform, const TTrainingPeaksExercise& r,
                                               int index) {
  QStringList row;
  for (const TGridColumn& c : platformColumns(platform)) row << gridCell(platform, c.cell, r, index);
  return row;
}

// The place differs between grids: with bit 0x8000 the columns are title, date, type, duration,
// info, giving 4; with bit 0x200 completed and level come in between, giving 6. Without such a
// column the answer is -1.
int TPlannedDownloads::platformInfoColumn(qint64 platform) {
  const TDownloadDescriptor* descriptor = TPlannedPlatformDownload::descriptorOf(platform);
  if (!descriptor) return 6;  // TrainingPeaks' own grid
  const std::vector<TGridColumn> columns = platformColumns(*descriptor);
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].cell == TCell::info) return int(i);
  return -1;
}

// Finds the record by the index from the grid's hidden cell; row is only checked for not being
// negative. The column decides what follows: the info column shows the description, and every
// other column leads to the import.
void TPlannedDownloads::platformClick(int row, int column, const QString& indexCell) {
  bool ok = false;
  const int index = indexCell.toInt(&ok);
  if (!tpEntryList || !ok || index < 0 || index >= tpEntryList->count() || row < 0) return;
  const TTrainingPeaksExercise& record = tpEntryList->at(index);
  if (column == platformInfoColumn(entryPlatform)) {
    if (!record.description.isEmpty() && p.questions)
      p.questions->showInfo(QString(record.description).replace("|", "\n"), TInfoType::information);
    return;
  }
  // Checked after the info column, so descriptions can still be read during a ride while an import
  // is refused.
  if (p.rideRunning && p.rideRunning()) return;
  importExerciseDate = record.workoutDay;
  if (entryPlatform != TPlatformBits::kTrainingPeaks) {
    // The record's own workout text goes along: a record of the same id
    // imports its own workout.
    downloadExercisePlatform(entryPlatform, riderToDownload, record.id, 0, {}, record.zwo);
    return;
  }
  downloadExerciseTrainingPeaks(riderToDownload, record.id, 0, {});
}

// ---- the import ----------------------------------------------------------------------------

std::unique_ptr<TExercise> TPlannedDownloads::importExercise(const QStringList& lines, const TRider* rider,
                                                             int mode, bool constant) {
  // Day and workout ID come from members, not arguments, so a caller that imports for another day
  // has to set them first, as importWorkoutOfTheDay does.
  TPlannedImportContext context(p, importExerciseDate, lastWorkoutImportID, tpEntryList.get());
  TPlatformJsonReaders readers(context);
  auto exercise = std::make_unique<TExercise>();
  exercise->platformSource = int(TPlatformBits::kTrainingPeaks);
  const int result = readers.importTrainingPeaksJSON(*exercise, QString(), rider, mode, true, constant, lines, "TP ");
  // The messages are shown before the result is looked at, so the rider learns the reason of a
  // failed import as well. Workouts of the day stay silent.
  for (const QString& text : importErrorTexts(readers.record().messages))
    if (p.questions && mode < 2) p.questions->showInfo(text, TInfoType::error);
  if (result < 0) return nullptr;
  if (rider) exercise->sportType = rider->typeStr;
  return exercise;
}

// Works in two steps. Workout files are recognised by their tags alone. For JSON the words are
// only a cheap first test, and a trial import into a throwaway workout decides; kKeptShaping is
// the one answer that counts as yes.
bool TPlannedDownloads::hasWarmUpOrCoolDown(const QString& body, const TRider* rider) {
  const QString lower = body.toLower();
  if (lower.contains("<warmup ") || lower.contains("<cooldown ")) return true;
  // Removing blanks lets one search text match the key with or without a space after the colon, as
  // in "intensityClass": "warmUp".
  QString compact = lower;
  compact.remove(' ');
  if (!compact.contains("\"intensityclass\":\"warmup\"") && !compact.contains("\"intensityclass\":\"cooldown\""))
    return false;
  TPlannedImportContext context(p, importExerciseDate, {}, nullptr);
  TPlatformJsonReaders readers(context);
  TExercise probe;
  return readers.importTrainingPeaksJSON(probe, QString(), rider, -2, true, false, {body}, "TP ") == kKeptShaping;
}

void TPlannedDownloads::importDownloaded(const QString& body, const TPlannedDownloadJob& job) {
  TRider* rider = riderById(job.riderID);
  // Nothing is imported in this case: the body and the rider ID go with the question, so the
  // import can be done later, once it is known how the segments are wanted.
  if (hasWarmUpOrCoolDown(body, rider)) {
    mlog::info("ModalResultObject (16)");
    if (p.questions)
      p.questions->showQuestion(
          translation::get(3060, "This workout contains WarmUp and/or CoolDown-Segments.|This will be displayed "
                                 "in TrainingPeaks as constant resistance|but exported as increasing respectively "
                                 "decreasing resistance.||How we should import it?"),
          52, 52, QStringList{body}, job.riderID);
    return;
  }
  // loadImported is called after a failed import too, with null, so its receiver has to cope with
  // that.
  if (p.loadImported) p.loadImported(importExercise({body}, rider, job.mode, false));
}

void TPlannedDownloads::importTrainingPeaks(const QStringList& lines, const QString& riderId, bool constantWarmUp) {
  if (p.loadImported) p.loadImported(importExercise(lines, riderById(riderId), 0, constantWarmUp));
}

std::shared_ptr<TExercise> TPlannedDownloads::importWorkoutOfTheDay(const QString& body, TRider& rider,
                                                                    TDateTime day, const QString& description) {
  // importExercise reads day and ID from the members, which may belong to a record clicked in the
  // grid. They are swapped for this one import and put back before the result is tested, so a
  // failure restores them as well.
  const TDateTime keptDate = importExerciseDate;
  importExerciseDate = day;
  const QString keptId = lastWorkoutImportID;
  lastWorkoutImportID.clear();
  std::shared_ptr<TExercise> workout = importExercise({body}, &rider, 2, false);
  importExerciseDate = keptDate;
  lastWorkoutImportID = keptId;
  if (!workout) {
    mlog::info("TrainingPeaks: the workout of the day cannot be imported");
    return nullptr;
  }
  if (workout->description.isEmpty()) workout->description = description;
  return workout;
}

// ---- the zones question ------------------------------------------------------------------

void TPlannedDownloads::askPlatformZonesImport(TRider& rider, const QString& platform) {
  const QString text = TPlatformZonesImport::question(rider, platform);
  if (text.isEmpty() || !p.questions) return;
  TQuestionEntry entry;
  entry.text = text;
  entry.modalResultYes = entry.modalResultNo = 125;
  // The queue keeps a bare pointer, so the rider has to exist until the question is answered.
  entry.modalResultObject = &rider;
  p.questions->appendToQueue(std::move(entry));
  mlog::info("Add Question to queue (zones of " + platform + ")");
  // The zones count as asked from now on, also after a restart.
  if (p.saveConnections) p.saveConnections();
}

void TPlannedDownloads::applyPlatformZones(TRider& rider, bool rider1, int type) {
  const TAppliedPlatformValues values = TPlatformZonesImport::apply(rider, type);
  if (p.setRiderValues) p.setRiderValues(rider1, values);
  if (p.saveConnections) p.saveConnections();
}

// ---- the sign-in ----------------------------------------------------------------------------

bool TPlannedDownloads::browserDidFinishLoad(const QString& address) {
  // The return value tells whether a sign-in was waiting, not whether it succeeded: false leaves
  // the page to others, true is given for each page on the way to the code.
  if (!waitingForLogin) return false;
  mlog::info("Wait for TrainingPeaks");
  const QString code =
      TSignInRedirect::capture(address, {p.endpoints.redirect, p.endpoints.redirect2}, parked.state);
  // No code yet: the rider is still on the sign-in pages, so the flag stays up and the next page
  // is looked at in turn.
  if (code.isEmpty()) return true;
  mlog::info("Allow TrainingPeaks with code " + maskToken(code));
  TRider* rider = riderById(parked.riderID);
  if (rider && parked.platform != TPlatformBits::kTrainingPeaks)
    downloadExercisePlatform(parked.platform, rider, parked.workoutId, parked.mode, code, parked.workoutText);
  else if (rider)
    downloadExerciseTrainingPeaks(rider, parked.workoutId, parked.mode, code);
  // Cleared only now because the two download methods test this flag to take the hint away;
  // cleared before the calls, the hint would stay open. The line still matters when no rider was
  // found.
  waitingForLogin = false;
  // Closed after the run started: the page shown instead (the start page)
  // finds the rider's workout of the day already requested.
  if (p.browser) p.browser->close();
  if (parked.mode < 2 && p.openDownloads) p.openDownloads();
  return true;
}

void TPlannedDownloads::signInHintClosed() {
  // The download methods lower the flag before they close the hint, so a call caused by that ends
  // here and does not close the browser.
  if (!waitingForLogin) return;
  mlog::info("TrainingPeaks: sign-in given up");
  waitingForLogin = false;
  if (p.browser) p.browser->close();
}

// ---- the workout of the day -----------------------------------------------------------------

std::shared_ptr<TDisplayExerciseBase> TPlannedDownloads::fetchWorkoutOfTheDay(const TPlanFetchRequest& request) {
  // Runs on the worker of TWorkoutOfTheDay, past postRun and its claims: the rider's mark is set
  // and cleared by that class. A platform without a download gives null before the main thread is
  // involved.
  const TDownloadDescriptor* descriptor = TPlannedPlatformDownload::descriptorOf(request.platform);
  if (request.platform != int(TPlatformBits::kTrainingPeaks) && !descriptor) {
    mlog::info(QString("Workout of the day: no planned-workout download for platform %1 yet").arg(request.platform));
    return nullptr;
  }
  // The job is copied on the main thread; the run stays on this worker.
  TPlannedDownloadJob job;
  TRiderList* riders = nullptr;
  QString proxy;
  const std::weak_ptr<bool> weak = alive;
  // The worker waits here, so the locals may be filled by reference. If the downloads were closed
  // or the rider has gone, job.rider or riders stays null, and the test below ends the fetch.
  TMainThread::synchronize([&] {
    if (!stillOpen(weak)) return;
    TRider* rider = riderById(request.riderID);
    riders = p.riders ? p.riders() : nullptr;
    if (!rider || !riders) return;
    job = makeJob(rider, {}, request.callerMode, {});
    job.first = request.start;
    job.rangeItem = request.rangeDays;
    proxy = p.proxy ? p.proxy() : QString();
  });
  if (!job.rider || !riders) return nullptr;
  TPlannedDownloadPorts ports = mainThreadPorts();
  std::shared_ptr<TDisplayExerciseBase> found;
  // Replaces the queued default, which would store the workout in the rider itself. Here it must
  // be in found before run returns, because TWorkoutOfTheDay::fetched does the storing. found is
  // held by reference, so these ports must not be used after this method ends.
  ports.importWorkoutOfTheDay = [this, weak, &found](const QString& body, const TPlannedDownloadJob& day,
                                                     const QString& description) {
    // The import runs on the main thread; this worker waits for it.
    TMainThread::synchronize([&] {
      TRider* rider = stillOpen(weak) ? riderById(day.riderID) : nullptr;
      if (rider) found = importWorkoutOfTheDay(body, *rider, day.workoutDay, description);
    });
  };
  if (descriptor) {
    job.platform = request.platform;
    const TUploadDescriptor* tokens = TPlatformUpload::descriptorOf(request.platform);
    if (tokens && tokens->fixedState) job.state = QString::fromLatin1(tokens->fixedState);
    ports.importPlanned = [this, weak, &found](const TPlannedImportRequest& planned, const TPlannedDownloadJob& day) {
      TMainThread::synchronize([&] {
        if (stillOpen(weak)) platformWorkoutOfTheDay(planned, day, &found);
      });
      // Judged by found, not by the import's own result: a library workout named by its code
      // counts as imported too.
      return found ? kImported : kImportFailed;
    };
    TPlannedPlatformDownload(*descriptor, p.endpoints, *riders, ports, proxy).run(job);
    return found;
  }
  TTrainingPeaksDownload(p.endpoints, *riders, ports, proxy).run(job);
  return found;
}

// ---- the other platforms' workouts and zones --------------------------------------------------

int TPlannedDownloads::importPlannedWorkout(const TPlannedImportRequest& r, const TPlannedDownloadJob& job,
                                            std::unique_ptr<TExercise>& out, QString* libraryCode) {
  using TFormat = TPlannedImportRequest::TFormat;
  // Turns one downloaded workout into out and answers with an import result. Three outcomes leave
  // out empty: a failure, a library file opened directly in a mode below 2, and a workout that
  // only names a library code. Callers have to test out and the result separately.
  TRider* rider = riderById(job.riderID);
  const QString folder = p.myExerciseDirectory ? p.myExerciseDirectory() : QString();
  // The name is a plain file name (no folder in it): the file stays in the folder.
  const QString path = r.fileName.isEmpty() ? QString() : QDir(folder).filePath(QFileInfo(r.fileName).fileName());
  if (r.format == TFormat::libraryFile) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return kImportFailed;
    if (job.mode < 2) return p.openLibraryWorkout && p.openLibraryWorkout(path) ? kImported : kImportFailed;
    // A workout of the day: the file read anew, the current workout stays.
    out = p.readLibraryWorkout ? p.readLibraryWorkout(path) : nullptr;
    if (!out) return kImportFailed;
    if (rider) out->sportType = rider->typeStr;
    return kImported;
  }
  // Takes day and ID from the job, unlike importExercise, because by now the members may belong to
  // a newer click.
  TPlannedImportContext context(p, job.workoutDay, job.workoutId, tpEntryList.get());
  auto exercise = std::make_unique<TExercise>();
  exercise->platformSource = int(job.platform);
  const int ftp = rider ? rider->getFTP(0) : 0;
  const int mode = job.mode;
  int result = kImportFailed;
  // Filled from the reader below, since importer and readers end with their blocks while messages
  // and code are needed after them.
  std::vector<TImportMessage> messages;
  QString code;
  if (r.format == TFormat::zwoLines || r.format == TFormat::zwoText) {
    TWorkoutImporter importer(context);
    result = r.format == TFormat::zwoLines
                 ? importer.importZWOLines(*exercise, {}, ftp, mode, r.showMessages, {r.text}, r.prefix)
                 : importer.importZWOText(*exercise, {}, ftp, mode, r.showMessages, r.text, r.prefix);
    messages = importer.record().messages;
    code = importer.record().libraryCode;
  } else {
    TPlatformJsonReaders readers(context);
    switch (r.format) {
      case TFormat::intervalsJson: result = readers.importIntervalsJSON(*exercise, {}, r.text, r.prefix); break;
      case TFormat::garminJson: result = readers.importGarminJSON(*exercise, path, mode, rider, r.text); break;
      case TFormat::finalSurgeJson: result = readers.importFinalSurgeJSON(*exercise, path, mode, rider, r.text); break;
      case TFormat::trainerDayJson: result = readers.importTrainerDayJSON(*exercise, path, mode, rider, r.text); break;
      case TFormat::humangoJson: result = readers.importHumangoJSON(*exercise, path, mode, rider, r.text); break;
      case TFormat::xertJson: result = readers.importXertJSON(*exercise, path, mode, rider, r.text); break;
      default: break;
    }
    messages = readers.record().messages;
    code = readers.record().libraryCode;
  }
  if (mode < 2 && p.questions && r.showMessages)
    for (const QString& text : importErrorTexts(messages)) p.questions->showInfo(text, TInfoType::error);
  if (result == kOpenedByCode) {
    // The downloaded workout names a library workout: that one is ridden.
    mlog::info("Planned workout of platform " + QString::number(job.platform) + " is the library's " + code);
    // Handed out before the mode test, since platformWorkoutOfTheDay runs in modes from 2 up and
    // needs the code to find the library's workout itself.
    if (libraryCode) *libraryCode = code;
    if (mode >= 2) return result;
    return p.openLibraryCode && p.openLibraryCode(code) ? kOpenedByCode : kCodeNotOpened;
  }
  if (result != kImported) {
    mlog::info("Planned workout of platform " + QString::number(job.platform) + " not imported: " +
               QString::number(result));
    return result;
  }
  if (rider) exercise->sportType = rider->typeStr;
  // The request's name is a pattern: "Week 3: {name}" on a workout called Tempo gives "Week 3:
  // Tempo", and a pattern without {name} replaces the name altogether.
  if (!r.name.isEmpty()) exercise->name = QString(r.name).replace("{name}", exercise->name);
  out = std::move(exercise);
  return result;
}

void TPlannedDownloads::platformWorkoutOfTheDay(const TPlannedImportRequest& request, const TPlannedDownloadJob& job,
                                                std::shared_ptr<TDisplayExerciseBase>* found) {
  // The day is swapped for this import and put back, so the record last clicked in the grid keeps
  // its date.
  const TDateTime keptDate = importExerciseDate;
  importExerciseDate = job.workoutDay;
  std::unique_ptr<TExercise> exercise;
  QString code;
  const int result = importPlannedWorkout(request, job, exercise, &code);
  importExerciseDate = keptDate;
  if (exercise) *found = std::move(exercise);
  if (result != kOpenedByCode) return;
  // The library keeps owning its workout: the rider holds it without a
  // share, as he holds a plan's workout (the library takes it back when its
  // entries go).
  TDisplayExerciseBase* library = p.libraryWorkout ? p.libraryWorkout(code) : nullptr;
  *found = library ? std::shared_ptr<TDisplayExerciseBase>(std::shared_ptr<void>(), library) : nullptr;
}

void TPlannedDownloads::readPlatformZones(qint64 platform, const QString& body, const QString& second, TRider& rider) {
  if (platform == TPlatformBits::kTodaysPlan) {
    // Today's Plan's zones go into the rider's own lists.
    if (!rider.pwrZones) rider.pwrZones = std::make_unique<TRiderZoneList>();
    if (!rider.bpmZones) rider.bpmZones = std::make_unique<TRiderZoneList>();
    try {
      const TDateTime now = TDateTimeUtils::fromQDateTime(p.now());
      if (TPlannedPlatformDownload::readTodaysPlanZones(body, rider.getMaxBPM(now), *rider.pwrZones, *rider.bpmZones) &&
          p.saveConnections)
        p.saveConnections();
    } catch (const std::exception& e) {
      // Reading may have filled part of the lists before it failed, so both are emptied rather
      // than left with half a set; nothing is saved then.
      mlog::info("Cant read zone information for rider: " + QString::fromUtf8(e.what()));
      rider.pwrZones->clear();
      rider.bpmZones->clear();
    }
    return;
  }
  QString name;
  switch (platform) {
    case 0x40: rider.readZonesFromTredictJSON(body, second); name = "Tredict"; break;
    case 0x80: rider.readZonesFromIntervalsJSON(body); name = "Intervals"; break;
    case 0x1000: rider.readZonesFrom2PeakJSON(body); name = "2Peak"; break;
    case 0x10000: rider.readZonesFromAthleticaJSON(body); name = "Athletica"; break;
    case 0x100000: rider.readZonesFromXertJSON(body); name = "Xert"; break;
    default: return;
  }
  askPlatformZonesImport(rider, name);
}
