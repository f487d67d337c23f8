// A ride that ends with SIGKILL and goes on after the restart. A child
// process (this program, with the ride as the program wires it: window,
// ride controllers, connections with a simulated trainer and power meter,
// the store chain, a clock it moves itself) rides a short workout with leg
// changes, a lap and a pause, writes the samples it has closed each time
// its journal was appended, and is killed at a chosen moment. The parent
// opens the window on that data root: "Continue last workout", Play, a
// stretch more, Stop and OK. The stored training holds exactly the killed
// ride's samples up to its last journal write and goes on from there, and
// its FIT file passes the official decoder.

#include "ride_store_rig.h"

#include "../../model/training/fit_check_support.h"
#include "app/shell/crash_resume.h"
#include "app/shell/wizard_open_last_button.h"
#include "foundation/file_utils.h"
#include "closed_entries.h"
#include "killed_child.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <iostream>
#include <thread>

namespace {

const QString kChildScenario = QStringLiteral("SPINDORA_CRASH_CHILD");
const QString kChildRoot = QStringLiteral("SPINDORA_CRASH_ROOT");
constexpr qint64 kStartMs = 1765540800000;

class CrashResume : public RideWithStore {
protected:
  void addLinks(TRideProgram::TLinks& links) override {
    RideWithStore::addLinks(links);
    (*context.riderList)[0]->riderDetailsList.front()->maxBPM = 185;
  }
  void tearDownOwn() override { resume.reset(); }

  QString journal() const { return trainings() + "ANNA.sptt.tmp"; }
  QString referenceFile() const { return context.folders.appPathRef + "closed-at-append.txt"; }

  // The data root the rides share; the workout: a warm-up, five rounds of
  // two short legs and a cool-down.
  void useDataRoot(const QString& root) {
    context.folders.appPathRef = TFileUtils::adjustDir(root);
    QDir().mkpath(context.folders.appPathRef + "myExercises");
    const QString workout = context.folders.appPathRef + "myExercises/Short-Intervals.sptx";
    if (!QFile::exists(workout)) {
      QFile in(sourceDir() + "/share/exercises/noMedia/Intervals-5x3.sptx");
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      QByteArray text = in.readAll();
      text.replace("<duration>10:00</duration>", "<duration>00:40</duration>")
          .replace("<duration>03:00</duration>", "<duration>00:30</duration>")
          .replace("<duration>08:00</duration>", "<duration>01:00</duration>");
      QSaveFile out(workout);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(text);
      ASSERT_TRUE(out.commit());
    }
    context.configList.storeStringValue("ExerciseFile", workout);
    ride->activate();
    connectRider1();
    ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
  }

  // The power changes every second, so that every sample tells its time.
  void pedal(qint64 ms) {
    for (qint64 t = 0; t < ms; t += 100) {
      const qint64 second = (clock.nowMs() - kStartMs) / 1000;
      meter->setPower(int(140 + (second * 7) % 90));
      run(100);
      noteAppends();
    }
  }
  // After each journal write: what the ride had closed then.
  void noteAppends() {
    const int appends = TCrashJournal::syncedAppends.load();
    if (appends == lastAppends || !ride->state().rider1().training) return;
    lastAppends = appends;
    QSaveFile out(referenceFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(closedEntries(*ride->state().rider1().training).join('\n').toUtf8());
    ASSERT_TRUE(out.commit());
  }
  void pedalUntilAppend() {
    const int appends = TCrashJournal::syncedAppends.load();
    while (TCrashJournal::syncedAppends.load() == appends) pedal(100);
  }

  void startRiding() {
    meter->setPower(150);
    ride->row().btPlay()->click();
    ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
    noteAppends();
  }

  // The child's ride up to the moment it is killed.
  void rideUntilKilled(const QString& scenario) {
    startRiding();
    if (scenario == "firstMinute") {
      // Killed before the journal took a sample.
      pedal(20000);
      return;
    }
    pedal(35000);
    ride->row().btLap1()->click();
    pedal(30000);
    if (scenario == "inPause") {
      ride->row().btPause()->click();
      noteAppends();
      pedal(20000);
      return;
    }
    ride->row().btPause()->click();
    pedal(10000);
    ride->row().btPlay()->click();
    pedal(60000);
    pedalUntilAppend();
    if (scenario == "betweenAppends") pedal(30000);
  }

  // The resume as the program wires it, on the window's start page.
  void wireResume() {
    TCrashResumePorts p;
    p.ride = &ride->resume();
    p.trainingsFolder = [this] { return trainings(); };
    p.riderId = [this](int r) {
      const TRider* rider = ride->state().riders[size_t(r)].rider;
      return rider ? rider->riderID : QString();
    };
    p.riderSport = [](int) { return QStringLiteral("Road"); };
    p.riderTicked = [](int r) { return r == 0; };
    p.resolveFile = [this](const QString& stored) {
      return TFileUtils::searchFilenameElseEmpty(stored, context.folders.appPath,
                                                 context.folders.appPathRef, {}, {});
    };
    p.loadWorkout = [this](const QString& file, const QString& sport) {
      TLoadFlags flags;
      flags.interactive = flags.askGroupSession = flags.askWarmUp = false;
      loader->readExerciseFromFilename(file, sport, false, flags);
      return loader->exercise() != nullptr && ride->state().exercise == loader->exercise();
    };
    p.showInfo = [this](const QString& text, TInfoType type) { context.questions.showInfo(text, type); };
    resume = std::make_unique<TCrashResume>(std::move(p));
    openLast = std::make_unique<TWizardOpenLastButton>(window->rootLayout()->findChild<QWidget*>("pWizard"), layout->store(),
                                                       layout->adapter());
    resume->setButtonChanged([this] { openLast->show(resume->button()); });
    openLast->onClick = [this] { resume->btWizardOpenLastClick(); };
  }

  // The child: rides and waits to be killed.
  void runChild(const QString& scenario, const QString& root) {
    useDataRoot(root);
    rideUntilKilled(scenario);
    // The clock, and the fixture's own temporary folder (log, install
    // folder), which the kill must not leave behind.
    std::cout << "READY " << clock.nowMs() << " " << dir.path().toStdString() << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  // The parent: the child's ride killed at the scenario's moment; the
  // child's clock when it was killed. The child is spawned without a fork
  // of this (threaded) process.
  qint64 killedRide(const QString& scenario) {
    const QList<QByteArray> words =
        killChildWhenReady("CrashResume.ChildRidesUntilKilled",
                           {(kChildScenario + "=" + scenario).toLocal8Bit(),
                            (kChildRoot + "=" + dir.path() + "/shared/").toLocal8Bit()});
    EXPECT_EQ(words.size(), 2);
    if (words.size() == 2)
      EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(words[1])))
          << "the killed child's temporary folder is left behind: " << words[1].toStdString();
    return words.isEmpty() ? 0 : words[0].toLongLong();
  }

  // Stop, its question and the save panel's OK; the stored training read back.
  std::unique_ptr<TTraining> stopAndStore(QString& stored) {
    ride->row().btStop()->click();
    context.questions.processShowPending();
    EXPECT_EQ(context.questions.modalFollowUpYes(), 100);
    context.questions.btQuestionYesClick();
    EXPECT_TRUE(saveOpen->visible);
    stored = trainings() + saveOpen->filename;
    saveOpen->btSaveOpenOKClick();
    auto read = std::make_unique<TTraining>(stored);
    EXPECT_EQ(read->read(TAppFormats::myFormatSettings(), false, context.folders.appPath,
                         context.folders.appPathRef, {}, {}),
              QString())
        << stored.toStdString();
    EXPECT_FALSE(QFile::exists(journal())) << "the journal goes with the stored training";
    return read;
  }

  QStringList reference() const {
    QFile in(referenceFile());
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // Kill, restart, continue, stop and store; checks the stored training.
  void killedAndContinued(const QString& scenario) {
    const qint64 killedAt = killedRide(scenario);
    ASSERT_GT(killedAt, 0);
    useDataRoot(dir.path() + "/shared/");
    ASSERT_TRUE(QFile::exists(journal()));
    const QStringList closedAtAppend = reference();
    ASSERT_GT(closedAtAppend.size(), 10);
    // The restart, ten minutes after the crash.
    clock.set(killedAt + 10 * 60000);
    wireResume();
    resume->checkForCrashFiles();
    ASSERT_EQ(openLast->button->text(), "Continue last workout");
    EXPECT_TRUE(layout->store().visible("btWizardOpenLast"));
    openLast->button->click();
    TTraining& t = *ride->state().rider1().training;
    EXPECT_TRUE(t.isCrashed && t.isPause);
    EXPECT_TRUE(ride->state().buttons.playEnabled);
    EXPECT_TRUE(ride->state().buttons.stopEnabled);
    EXPECT_EQ(openLast->button->text(), "Last workout");
    // The rebuilt training is the journaled one, paused in a lap of its own.
    const QStringList rebuilt = closedEntries(t);
    EXPECT_EQ(rebuilt.mid(0, closedAtAppend.size()), closedAtAppend);
    EXPECT_EQ(rebuilt.mid(closedAtAppend.size()),
              QStringList{QString::number(t.durationBrutto) + "|" + QString::number(t.durationBrutto) +
                          "|-1|-1|-1|P|PauseStart"});

    meter->setPower(150);
    ride->row().btPlay()->click();
    ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }))
        << log().filter("Play").join("\n").toStdString();
    EXPECT_FALSE(t.isPause);
    EXPECT_FALSE(t.isCrashed);
    pedal(40000);
    QString stored;
    const std::unique_ptr<TTraining> read = stopAndStore(stored);
    const QStringList all = closedEntries(*read);
    ASSERT_GT(all.size(), closedAtAppend.size());
    EXPECT_EQ(all.mid(0, closedAtAppend.size()), closedAtAppend);
    // From there on: a pause over the time the program was gone, then
    // samples that follow one another without a gap or a repeat.
    const QStringList after = all.mid(closedAtAppend.size());
    int samples = 0;
    EXPECT_EQ(firstGapOrRepeat(after, closedAtAppend.last().section('|', 1, 1).toLongLong(), samples), "");
    EXPECT_GE(samples, 5);
    QString base = stored;
    base.chop(5);
    const TFitCheckResult fit = runFitCheck(base + ".fit");
    ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
    EXPECT_EQ(fit.list("lapMesgs").size(), int(read->lapList.size()));
  }

  std::unique_ptr<TCrashResume> resume;
  std::unique_ptr<TWizardOpenLastButton> openLast;
  int lastAppends = -1;
};

TEST_F(CrashResume, ChildRidesUntilKilled) {
  const QString scenario = qEnvironmentVariable(kChildScenario.toLatin1().constData());
  if (scenario.isEmpty()) GTEST_SKIP() << "the child of the kill tests";
  runChild(scenario, qEnvironmentVariable(kChildRoot.toLatin1().constData()));
}

TEST_F(CrashResume, KilledJustAfterAJournalWrite) { killedAndContinued("afterAppend"); }
TEST_F(CrashResume, KilledInAPause) { killedAndContinued("inPause"); }
TEST_F(CrashResume, KilledBetweenJournalWrites) { killedAndContinued("betweenAppends"); }

TEST_F(CrashResume, AfterMoreThanAnHourTheRideCanOnlyBeStoppedAndStored) {
  const qint64 killedAt = killedRide("inPause");
  ASSERT_GT(killedAt, 0);
  useDataRoot(dir.path() + "/shared/");
  const QStringList closedAtAppend = reference();
  clock.set(killedAt + 61 * 60000);
  wireResume();
  resume->checkForCrashFiles();
  openLast->button->click();
  ASSERT_TRUE(ride->state().rider1().training);
  EXPECT_FALSE(ride->state().buttons.playEnabled);
  EXPECT_FALSE(ride->row().btPlay()->isEnabled());
  EXPECT_TRUE(ride->row().btStop()->isEnabled());
  QString stored;
  const std::unique_ptr<TTraining> read = stopAndStore(stored);
  // A ride that ends in a pause drops the pause's marks, as any ride does.
  QStringList expected = closedAtAppend;
  while (!expected.isEmpty() && expected.last().endsWith("|P|PauseStart")) expected.removeLast();
  EXPECT_EQ(closedEntries(*read), expected) << "nothing but the journaled ride";
}

// Killed before a sample was journaled, continued and stopped: nothing to
// store, and the recovery ends with the ride, so the next start offers no
// "Continue last workout".
TEST_F(CrashResume, KilledInTheFirstMinuteContinuedAndStoppedLeavesNoJournal) {
  const qint64 killedAt = killedRide("firstMinute");
  ASSERT_GT(killedAt, 0);
  useDataRoot(dir.path() + "/shared/");
  ASSERT_TRUE(QFile::exists(journal()));
  clock.set(killedAt + 5 * 60000);
  wireResume();
  resume->checkForCrashFiles();
  ASSERT_EQ(openLast->button->text(), "Continue last workout");
  openLast->button->click();
  ASSERT_TRUE(ride->state().rider1().training) << log().join("\n").toStdString();
  ride->row().btStop()->click();
  context.questions.processShowPending();
  if (context.questions.modalFollowUpYes() == 100) context.questions.btQuestionYesClick();
  EXPECT_FALSE(saveOpen->visible) << "a ride without samples is not offered for storing";
  EXPECT_FALSE(QFile::exists(journal()));
  resume->checkForCrashFiles();
  EXPECT_EQ(openLast->button->text(), "Last workout");
}

// The lap and session times a TCX file gives, in seconds.
double tcxSeconds(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return -1;
  double sum = 0;
  const QRegularExpression time("<TotalTimeSeconds>([0-9.]+)</TotalTimeSeconds>");
  for (auto m = time.globalMatch(QString::fromUtf8(in.readAll())); m.hasNext();)
    sum += m.next().captured(1).toDouble();
  return sum;
}

// A crash two hours old can only be stopped and stored. The stored
// training is the journaled ride: its net time within its gross time, its
// laps adding up to its totals, the FIT (through the official decoder)
// and TCX files telling the same times.
struct OldCrash : CrashResume {
  void stoppedWithoutPlay(const QString& scenario) {
    const qint64 killedAt = killedRide(scenario);
    ASSERT_GT(killedAt, 0);
    useDataRoot(dir.path() + "/shared/");
    const QStringList closedAtAppend = reference();
    clock.set(killedAt + 120 * 60000);
    wireResume();
    resume->checkForCrashFiles();
    openLast->button->click();
    ASSERT_TRUE(ride->state().rider1().training);
    EXPECT_FALSE(ride->state().buttons.playEnabled);
    qint64 journaledNet = 0, journaledGross = 0;
    {
      const TTraining& t = *ride->state().rider1().training;
      TTrainingGuard guard(t.mutex());
      journaledNet = t.durationNetto;
      journaledGross = t.durationBrutto;
    }
    EXPECT_LE(journaledNet, journaledGross);
    // The rider looks at the continued ride a while; the devices send on.
    pedal(5000);
    QString stored;
    const std::unique_ptr<TTraining> read = stopAndStore(stored);
    ASSERT_GT(read->durationBrutto, 0);
    EXPECT_LE(read->durationNetto, read->durationBrutto);
    EXPECT_EQ(read->durationNetto, journaledNet);
    EXPECT_LE(read->durationBrutto, journaledGross);
    qint64 lapNet = 0, lapGross = 0;
    for (const auto& lap : read->lapList) {
      EXPECT_LE(lap->durationNetto, lap->durationBrutto) << lap->started;
      lapNet += lap->durationNetto;
      lapGross += lap->durationBrutto;
    }
    EXPECT_NEAR(double(lapNet), double(read->durationNetto), double(read->lapList.size()) * 2);
    EXPECT_NEAR(double(lapGross), double(read->durationBrutto), double(read->lapList.size()) * 2);
    QString base = stored;
    base.chop(5);
    const TFitCheckResult fit = runFitCheck(base + ".fit");
    ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
    const QJsonObject session = fit.list("sessionMesgs")[0].toObject();
    EXPECT_NEAR(session["totalTimerTime"].toDouble(), double(read->durationNetto), 1000.0);
    EXPECT_NEAR(session["totalElapsedTime"].toDouble(), double(read->durationBrutto), 1000.0);
    EXPECT_LE(session["totalTimerTime"].toDouble(), session["totalElapsedTime"].toDouble());
    EXPECT_NEAR(tcxSeconds(base + ".tcx"), double(read->durationBrutto) / 1000.0, 2.0);
    QStringList expected = closedAtAppend;
    while (!expected.isEmpty() && expected.last().endsWith("|P|PauseStart")) expected.removeLast();
    EXPECT_EQ(closedEntries(*read), expected);
  }
};

TEST_F(OldCrash, KilledRidingThenStoppedWithoutPlay) { stoppedWithoutPlay("afterAppend"); }
TEST_F(OldCrash, KilledInAPauseThenStoppedWithoutPlay) { stoppedWithoutPlay("inPause"); }

}  // namespace
