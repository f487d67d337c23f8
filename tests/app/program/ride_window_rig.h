#pragma once
// The rig of the rides through the real program's window on an X server:
// the program's application object over a private home folder, the ride's
// clock the test moves, the simulated devices, and the steps a rider takes
// (first start, Search New, a workout chosen, riding, Stop and store).
// The window tests' files make one test program (main: rideWindowMain);
// the program starts once per process, so CTest runs each file's tests in
// a process of their own (--gtest_filter).

#include "event_waits.h"
#include "named_child.h"
#include "app/library/exercise_grid.h"
#include "app/shell/spindora_application.h"
#include "app/shell/spindora_f.h"
#include "app/program/spindora_program.h"
#include "app/shell/start_arguments.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "model/training/crash_journal.h"
#include "model/training/training.h"
#include "../../model/training/fit_check_support.h"
#include "run_program.h"
#include "test_paths.h"
#include "platform/ble/ble_backend_factory.h"
#include "platform/ble/sim_ble_backend.h"
#include "platform/ble/sim_peripherals.h"
#include "foundation/mlog.h"
#include "test_shot.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

inline QString homeFolder;
// The screenshots' names start with it: the prefix that the running test's
// file names with RIDE_WINDOW_SCREENS.
inline QString screensPrefix;

inline std::map<std::string, QString>& screensPrefixes() {
  static std::map<std::string, QString> prefixes;
  return prefixes;
}
inline bool nameScreens(const char* file, const char* prefix) {
  screensPrefixes()[file] = QString::fromUtf8(prefix);
  return true;
}
// In a file's own namespace: the prefix of the screenshots of its tests.
#define RIDE_WINDOW_SCREENS(prefix) [[maybe_unused]] const bool screensNamed = nameScreens(__FILE__, prefix)

// Sets screensPrefix for each test from its file.
class TScreensPrefixListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    const auto found = screensPrefixes().find(test.file());
    screensPrefix = found != screensPrefixes().end() ? found->second : QStringLiteral("window");
  }
};

// The ride's clock: it moves only when the test moves it.
struct TRideTestClock {
  const qint64 epochStart = QDateTime::currentMSecsSinceEpoch();
  std::atomic<qint64> elapsedMs{0};
  qint64 nowMs() const { return epochStart + elapsedMs.load(); }
  qint64 monotonicMs() const { return elapsedMs.load(); }
};
inline TRideTestClock rideClock;

// The devices' clock is the ride's: a simulated device sends once a second
// of the ride's time. A wait of the Bluetooth LE layer (a poll, a retry)
// passes on the real clock and leaves the ride's time alone; none of them
// waits for a time to come, they count their rounds.
class TRideBleClock : public TBleClock {
public:
  qint64 nowMs() const override { return rideClock.nowMs(); }
  void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};
inline TRideBleClock rideBleClock;

// The program's simulated devices.
inline TSimBleBackend* devices = nullptr;
// The peripherals a test program's devices have; empty: the simulated
// backend's default ones (an FTMS trainer, a power meter, a heart-rate belt
// and a cadence sensor).
inline std::function<void(TSimBleBackend&)> addPeripherals;
// The simulated devices keep QtBluetooth's rules (TSimBleBackend::setStrict).
inline bool strictDevices = false;
// The name under which Search New finds rider 1's trainer (C0FFEE000001).
inline QString trainerName = QStringLiteral("SIM Smart Trainer");

inline TSimFtmsTrainer* trainer() {
  return devices ? dynamic_cast<TSimFtmsTrainer*>(devices->device("C0FFEE000001")) : nullptr;
}

// The trainer's commands from entry from of its control point's log on:
// "power W" for a target power, "grade G" (0.01 %) for a simulation.
inline QStringList trainerCommands(qsizetype from = 0) {
  QStringList commands;
  const QList<QByteArray> log = trainer()->controlPointLog();
  const auto int16At = [](const QByteArray& b, int i) { return qint16(quint8(b[i]) | (quint8(b[i + 1]) << 8)); };
  for (qsizetype i = from; i < log.size(); ++i) {
    const QByteArray& b = log[i];
    if (b.size() >= 3 && quint8(b[0]) == 0x05) commands << "power " + QString::number(int16At(b, 1));
    else if (b.size() >= 5 && quint8(b[0]) == 0x11) commands << "grade " + QString::number(int16At(b, 3));
  }
  return commands;
}

inline QString dataRoot() { return homeFolder + "/Documents/Spindora/"; }

// Serves the event loop until done() or ms have passed (generous: the
// program runs under the sanitizers beside other tests).
inline bool waitUntil(const std::function<bool()>& done, int ms = 120000) {
  QDeadlineTimer deadline(ms);
  sptest::TRests rests;
  while (!done() && !deadline.hasExpired()) {
    rests.serveEventsOrRest();
    TMainThread::checkSynchronize();
  }
  return done();
}

inline QByteArray fileBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A media file made by the ffmpeg tool from the arguments (an input such as
// "-f lavfi -i sine=..." and the encoder).
inline bool makeMediaFile(const QString& file, const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} +
                             arguments + QStringList{file});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

inline void screenshot(QWidget& window, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(sptest::TTestShot::save(window.grab(), folder + "/" + screensPrefix + "_" + name + ".png"));
}

// What the rider sees, in a failed run's output.
inline void printVisibleControls(QWidget& window) {
  for (auto* b : window.findChildren<QAbstractButton*>())
    if (b->isVisible()) std::printf("button %s '%s'\n", qPrintable(b->objectName()), qPrintable(b->text()));
  for (auto* l : window.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) std::printf("label %s '%s'\n", qPrintable(l->objectName()), qPrintable(l->text().left(200)));
}


// The question panel as the rider sees it.
struct TQuestionView {
  QWidget& window;
  bool shown() const {
    auto* panel = namedChild<QWidget>(window, "pQuestion");
    return panel && panel->isVisible();
  }
  QString text() const {
    auto* memo = namedChild<QPlainTextEdit>(window, "lQuestion");
    return memo ? memo->toPlainText() : QString();
  }
  QAbstractButton* button(const char* name) const { return namedChild<QAbstractButton>(window, name); }
};

// The window's controls by name, and what the rider reads on them.
struct TWindowView {
  QWidget& window;
  template <class T>
  T* find(const QString& name) const {
    return namedChild<T>(window, name);
  }
  QString text(const QString& label) const {
    auto* l = find<QLabel>(label);
    return l ? l->text() : QStringLiteral("(none)");
  }
  // A left click in the middle of the control, once it shows. Of controls
  // of the same name (a rider's lap button on the Play row and on his
  // panel), the one that shows.
  void click(const QString& name) const {
    ASSERT_NE(find<QWidget>(name), nullptr) << name.toStdString();
    QWidget* control = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (QWidget* w : window.findChildren<QWidget*>(name))
        if (w->isVisible() && w->isEnabled()) control = w;
      return control != nullptr;
    })) << name.toStdString();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  }
  // Typed as the rider types, ended with Return.
  void type(const QString& name, const QString& value) const {
    auto* edit = find<QLineEdit>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    ASSERT_TRUE(waitUntil([edit] { return edit->isVisible(); })) << name.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

// The save/open panel stands right under the exercise panel when that
// shows above it, else at the top of the pages: no empty band between (a
// ride panel hidden with a tab's page holds no room).
inline void expectSavePanelUnderTheRidePanel(const TWindowView& view, bool rideShown) {
  auto* panel = view.find<QWidget>("pSaveOpen");
  auto* ride = view.find<QWidget>("pExercise");
  ASSERT_TRUE(panel && ride && panel->isVisible());
  ASSERT_EQ(ride->isVisible(), rideShown)
      << "the exercise panel above the save/open panel (on " << ride->parentWidget()->objectName().toStdString()
      << (ride->isHidden() ? ", hidden itself)" : ", its page hidden)");
  QWidget* root = panel->parentWidget();
  ASSERT_NE(root, nullptr);
  const int above = rideShown ? ride->mapTo(root, QPoint(0, ride->height())).y() : 0;
  EXPECT_NEAR(panel->y(), above, 2) << "a band of " << panel->y() - above << " px above the save/open panel";
}

// Answers the question that shows with the button named.
inline void answer(const TQuestionView& question, const QString& expected, const char* button) {
  ASSERT_TRUE(waitUntil([&] { return question.shown() && question.text().contains(expected); }))
      << question.text().toStdString();
  QAbstractButton* b = question.button(button);
  ASSERT_TRUE(b && b->isVisible()) << button;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  ASSERT_TRUE(waitUntil([&] { return !question.text().contains(expected) || !question.shown(); }));
}

// The first start on an empty data root: the data stays in the documents
// folder, and the first rider's profile is made and saved on the Rider tab.
// A start in phone mode (phone) first asks whether to keep it: yes. A data
// root whose start file a test wrote (dataRootKnown) is not asked for.
// rider: the first rider's name.
inline void firstStart(const TWindowView& view, bool phone = false, bool dataRootKnown = false,
                       const QString& rider = QStringLiteral("Anna")) {
  const TQuestionView question{view.window};
  if (!dataRootKnown) {
    ASSERT_NO_FATAL_FAILURE(answer(question, "Should I store all program-data", "btQuestionYes"));
  }
  EXPECT_TRUE(QFile::exists(dataRoot() + "Spindora.cfg"));
  if (phone) {
    ASSERT_NO_FATAL_FAILURE(answer(question, "Should we use this smartphone-mode?", "btQuestionYes"));
  }
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would configure the first rider?", "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider1", rider));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsFTP1", "250"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsMaxBPM1", "190"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight1", "72.5"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsHeight1", "180"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lConnectionsBMI1").startsWith("22.4 "); }))
      << view.text("lConnectionsBMI1").toStdString() << " / "
      << view.find<QLineEdit>("eConnectionsRider1")->text().toStdString() << " / "
      << view.find<QLineEdit>("eConnectionsWeight1")->text().toStdString() << " / "
      << view.find<QLineEdit>("eConnectionsHeight1")->text().toStdString();
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lConnectionsStatus") == "Saved connections."; }))
      << view.text("lConnectionsStatus").toStdString();
  EXPECT_TRUE(fileBytes(dataRoot() + "Spindora.spcc").contains(rider.toUtf8()));
}

// The rider closes his laps himself: Auto Lap unticked on the Rider tab and
// saved, so that his own Lap shows beside his values. The first start keeps
// the box hidden until the page leaves its first-start look; the box's own
// click gives the profile the same state.
inline void untickAutoLap(const TWindowView& view, int rider) {
  auto* box = view.find<QAbstractButton>("cbConnectionsAutoLap" + QString::number(rider));
  ASSERT_NE(box, nullptr);
  if (box->isChecked()) box->click();
  ASSERT_FALSE(box->isChecked());
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
}

// Search New finds each simulated device of rider 1; it connects and its
// values show.
inline void searchDevices(const TWindowView& view) {
  struct Step {
    const char* item;
    const char* nameLabel;
    const char* statusLabel;
    const char* device;  // null: the trainer's name
  };
  const Step steps[] = {
      {"Trainer (Bike) 1", "lConnectionsTrainer1", "lConnectionsTrainer1Status", nullptr},
      {"Heartbeat (BPM) 1", "lConnectionsBPM1", "lConnectionsBPM1Status", "SIM Heart Rate"},
      {"Cadence (RPM) 1", "lConnectionsRPM1", "lConnectionsRPM1Status", "SIM Speed Cadence"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.item);
    const QString device = step.device ? QString(step.device) : trainerName;
    view.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText(step.item);
    ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSearchNew"));
    ASSERT_TRUE(waitUntil([&] {
      return view.text(step.nameLabel).contains(device) &&
             view.text(step.statusLabel).startsWith("connected");
    })) << view.text(step.nameLabel).toStdString() << " / " << view.text(step.statusLabel).toStdString()
        << " / " << view.text("lConnectionsStatus").toStdString() << "\n"
        << QString::fromUtf8(fileBytes(mlog::filename())).right(12000).toStdString();
  }
  // The trainer serves the power slot too.
  EXPECT_TRUE(view.text("lConnectionsPower1Status").startsWith("connected to C0FFEE000001"));
  ASSERT_TRUE(waitUntil([&] {
    const QByteArray saved = fileBytes(dataRoot() + "Spindora.spcc");
    return saved.contains("C0FFEE000001") && saved.contains("C0FFEE000003") && saved.contains("C0FFEE000004");
  }));
}

// The side menu's row of the entry with the text, clicked (a folded menu
// shows only the entry's picture).
inline void clickMenu(const TWindowView& view, const QString& entry) {
  for (QLabel* label : view.window.findChildren<QLabel*>()) {
    if (!label->objectName().startsWith("menuLabel") || label->text() != entry) continue;
    auto* row = view.find<QLabel>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
    ASSERT_NE(row, nullptr) << entry.toStdString();
    ASSERT_TRUE(waitUntil([row] { return row->isVisible(); })) << entry.toStdString();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    return;
  }
  FAIL() << "no menu entry " << entry.toStdString();
}

// The menu entry clicked once the menu takes clicks again: a question
// standing over the window (its menu disabled until answered) that holds
// the text given is answered with the button named first.
inline void clickMenuPastQuestion(const TWindowView& view, const TQuestionView& question, const QString& entry,
                                  const QString& expected, const char* button) {
  auto* menu = view.find<QWidget>("pMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    if (question.shown() && question.text().contains(expected)) {
      QAbstractButton* b = question.button(button);
      if (b && b->isVisible()) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    return menu->isEnabled() && !question.shown();
  })) << question.text().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, entry));
}

// The grid's row whose cells hold the text; -1: none.
inline int gridRow(const QTableView& grid, const QString& text) {
  const QAbstractItemModel& model = *grid.model();
  for (int row = 0; row < model.rowCount(); ++row)
    for (int column = 0; column < model.columnCount(); ++column)
      if (model.index(row, column).data().toString() == text) return row;
  return -1;
}

// The Exercises page lists the bundled workouts; the one with a ramp and a
// slope leg (or the one named) is chosen with a double click, and the ride
// screen shows it with the rider's live values.
inline void chooseWorkout(const TWindowView& view, const QString& workout = "Ramp and climb") {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Ramp and climb") >= 0; }));
  // The three bundled workouts and the free training.
  EXPECT_EQ(grid->model()->rowCount(), 4);
  for (const char* name : {"Ramp and climb", "Ramp-Test", "Free Training"})
    EXPECT_GE(gridRow(*grid, name), 0) << name;
  screenshot(view.window, "exercises");
  // The row's choose button (its last column).
  const int row = gridRow(*grid, workout);
  const QModelIndex choose = grid->model()->index(row, kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
  // The rider with devices shows beside the workout, in his gauge view.
  EXPECT_TRUE(waitUntil([&] {
    auto* gauge = view.find<QWidget>("rRider1");
    return gauge && gauge->isVisible();
  }));
}

// The ride's gone time on the ride screen, in seconds (-1: not shown).
inline int goneSeconds(const TWindowView& view) {
  const QStringList parts = view.text("lGoneTimeExercise").split(':');
  int seconds = 0;
  for (const QString& part : parts) {
    bool ok = false;
    seconds = seconds * 60 + part.toInt(&ok);
    if (!ok) return -1;
  }
  return seconds;
}

// Rides on for seconds of the ride's clock, one second at a time: each
// second is taken once the ride screen shows it.
inline void rideFor(const TWindowView& view, int seconds) {
  for (int i = 0; i < seconds; ++i) {
    const int gone = goneSeconds(view);
    const long ticks = devices ? devices->ticksDone() : 0;
    rideClock.elapsedMs += 1000;
    // The devices' own thread steps them to the new time; a second that
    // passes before they sent for it would be a second without values. The
    // thread is woken for it rather than waited for a period of real time
    // (a tick under way may still have read the time before).
    if (devices) {
      ASSERT_TRUE(waitUntil([&] {
        if (devices->ticksDone() >= ticks + 2) return true;
        devices->tickSoon();
        return false;
      }));
    }
    ASSERT_TRUE(waitUntil([&] { return goneSeconds(view) > gone; }))
        << view.text("lGoneTimeExercise").toStdString();
  }
}

// The rider pedals while the ride waits for him (its start, its return
// after a pause, devices that connect first): time passes a second at a
// time at about the real pace, as the connections' own steps wait on the
// real clock; the devices send, until done(). False when it never came.
inline bool pedalUntil(const std::function<bool()>& done, int seconds = 120) {
  for (int i = 0; i < seconds; ++i) {
    if (waitUntil(done, 1000)) return true;
    rideClock.elapsedMs += 1000;
  }
  return waitUntil(done, 300);
}

// Play (or Play again after a pause): the ride goes once the pedals turn.
inline void playAndPedal(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_TRUE(pedalUntil([&] { return view.find<QWidget>("btPause")->isEnabled(); }));
}

// The rider's choice of the compressed view (and of the phone mode), in the
// main configuration the program finds at its start (before the first
// rider is made).
inline void offerCompressedView(bool phone = false) {
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList config;
  config.storeBooleanValue("ShowCompressedView", true);
  if (phone) config.storeBooleanValue("PhoneMode", true);
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
}

// Whether the control stands on the page (or on a control on it).
inline bool standsOn(const TWindowView& view, const char* control, const char* page) {
  const QWidget* target = view.find<QWidget>(page);
  for (const QWidget* w = view.find<QWidget>(control); w; w = w->parentWidget())
    if (w == target) return true;
  return false;
}

// The tab of the page, clicked as the rider clicks it once it shows.
inline void clickTab(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  const int index = tabs->indexOf(view.find<QWidget>(page));
  ASSERT_GE(index, 0) << page;
  ASSERT_TRUE(waitUntil([&] { return tabs->isVisible() && tabs->isTabVisible(index); })) << page;
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  ASSERT_TRUE(waitUntil([&] { return tabs->currentIndex() == index; })) << page;
}

// From the first start (phone: in phone mode) to a minute into the chosen
// workout.
inline void rideAMinute(const TWindowView& view, bool phone = false) {
  ASSERT_NO_FATAL_FAILURE(firstStart(view, phone));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 60));
}

// The killed ride of the resume tests: a minute into the workout and on
// to its next journal write, then afterSeconds more that no journal holds.
// It tells the ride's clock and the ride's seconds at that write, and waits
// to be killed.
inline void rideUntilJournaled(TSpindoraF& window, int afterSeconds = 0) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(rideAMinute(view));
  const int appends = TCrashJournal::syncedAppends.load();
  while (TCrashJournal::syncedAppends.load() == appends) {
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
    ASSERT_LT(goneSeconds(view), 600) << "no journal write";
  }
  const int journaled = goneSeconds(view);
  if (afterSeconds > 0) {
    ASSERT_NO_FATAL_FAILURE(rideFor(view, afterSeconds));
  }
  std::cout << "READY " << rideClock.nowMs() << " " << journaled << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Rider 2's profile beside rider 1's and his power meter found by Search
// New.
inline void secondRider(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", "Ben"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsFTP2", "200"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsMaxBPM2", "180"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight2", "80"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsHeight2", "185"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("Ben"); }));
  view.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText("Power (Watt) 2");
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSearchNew"));
  // The devices known already are offered first; the rider searches anyway.
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window}, "Should I start a new search anyway?", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] {
    return view.text("lConnectionsPower2").contains("SIM Power Meter") &&
           view.text("lConnectionsPower2Status").startsWith("connected");
  })) << view.text("lConnectionsPower2").toStdString() << " / " << view.text("lConnectionsPower2Status").toStdString()
      << " / " << view.text("lConnectionsStatus").toStdString();
  // The found device is saved with the riders.
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("C0FFEE000002"); }));
}

// The rider's table view (a click on the gauge; a rider with an FTP or a
// maximum heart rate first sees the percent texts and clicks again), and
// back to the gauge with a click on the table's grid.
inline void showTableView(const TWindowView& view, int rider) {
  const QString n = QString::number(rider);
  auto* table = view.find<QWidget>("pRider" + n);
  ASSERT_NE(table, nullptr);
  for (int click = 0; click < 2 && !table->isVisible(); ++click) {
    ASSERT_NO_FATAL_FAILURE(view.click("rRider" + n));
    waitUntil([table] { return table->isVisible(); }, 2000);
  }
  ASSERT_TRUE(table->isVisible());
  EXPECT_FALSE(view.find<QWidget>("rRider" + n)->isVisible());
}

inline void showGaugeView(const TWindowView& view, int rider) {
  const QString n = QString::number(rider);
  auto* grid = view.find<QTableView>("sgRider" + n);
  ASSERT_NE(grid, nullptr);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->viewport()->rect().center());
  auto* gauge = view.find<QWidget>("rRider" + n);
  ASSERT_TRUE(waitUntil([gauge] { return gauge->isVisible(); }));
  EXPECT_FALSE(view.find<QWidget>("pRider" + n)->isVisible());
}

// The stored training's path without its suffix (after stopAndStore).
inline QString storedBase;
inline QString storedTraining(const QString& suffix) { return storedBase + suffix; }

// The FIT's records come once a second of the devices' clock, the ride's:
// no second missing or twice, from Play to Stop (spanSeconds apart).
inline void expectOneRecordPerSecond(const TFitCheckResult& fit, qint64 spanSeconds) {
  const QJsonArray records = fit.list("recordMesgs");
  for (qsizetype i = 1; i < records.size(); ++i)
    EXPECT_EQ(qint64(records[i].toObject()["timestamp"].toDouble()) -
                  qint64(records[i - 1].toObject()["timestamp"].toDouble()),
              1)
        << "record " << i;
  EXPECT_NEAR(double(records.size()), double(spanSeconds + 1), 1.0);
}

inline QAbstractButton* openLast(QWidget& window) {
  return window.findChild<QAbstractButton*>("btWizardOpenLast");
}

// The start after a killed ride is done with its set-up and offers to
// continue it: its side menu shows, its status window is gone (the workout
// list is built) and the start page's button offers the ride.
inline bool continueOffered(QWidget& window) {
  QAbstractButton* b = openLast(window);
  bool menu = false;
  for (QLabel* row : window.findChildren<QLabel*>())
    menu = menu || (row->objectName().startsWith("menuRow") && row->isVisible());
  auto* status = window.findChild<QWidget*>("lStatus");
  return menu && b && b->isVisible() && b->text() == "Continue last workout" && !(status && status->isVisible());
}

// "Continue last workout" clicked until the continued ride can be played.
// A click while the start still settles can go unanswered: the rider
// clicks again while the button still offers the ride.
inline void continueLastWorkout(const TWindowView& view) {
  const auto playReady = [&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  };
  for (int attempt = 0; attempt < 5 && !playReady(); ++attempt) {
    if (QAbstractButton* b = openLast(view.window); b && b->isVisible())
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    waitUntil(playReady, 20000);
  }
  ASSERT_TRUE(playReady());
}

inline QStringList trainingFiles() {
  return QDir(dataRoot() + "myTrainings").entryList(QDir::Files, QDir::Name);
}

// The save panel proposes the rider's training; its OK stores it with its
// exports in the trainings folder. stored: its path without ".sptt".
inline void saveProposed(const TWindowView& view, const QString& rider, QString& stored) {
  auto* name = view.find<QLineEdit>("eSaveOpenFilename");
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(waitUntil([&] { return name->isVisible() && name->text().endsWith(".sptt") &&
                                     name->text().startsWith(rider + "_"); }))
      << name->text().toStdString();
  QString base = name->text();
  ASSERT_NO_FATAL_FAILURE(view.click("btSaveOpenOK"));
  base.chop(5);
  ASSERT_TRUE(waitUntil([&] {
    const QStringList files = trainingFiles();
    return files.contains(base + ".sptt") && files.contains(base + ".fit") && files.contains(base + ".tcx");
  })) << trainingFiles().join(", ").toStdString();
  stored = dataRoot() + "myTrainings/" + base;
}

// The FIT session's totals are the ride's: the stored training's own sums
// (as it reads back) and what its records carry, second by second.
inline void expectSessionTotalsOfTheRide(const TFitCheckResult& fit, const QString& stored) {
  const QJsonObject session = fit.list("sessionMesgs")[0].toObject();
  TTraining read(stored + ".sptt");
  ASSERT_EQ(read.read(TAppFormats::myFormatSettings(), false, QCoreApplication::applicationDirPath(), dataRoot(),
                      {}, {}),
            QString());
  EXPECT_NEAR(session["totalTimerTime"].toDouble(), double(read.durationNetto), 1000.0);  // ms
  // The records also carry what was pedalled during a pause (waiting for
  // a device before a continued ride goes on), which the training's own
  // distance leaves out: the session holds at least the training's.
  EXPECT_GE(session["totalDistance"].toDouble() / 100.0, read.distance - 1.0);
  ASSERT_GT(read.wattCount, 0);
  EXPECT_EQ(session["avgPower"].toInt(), qRound(double(read.watt) / double(read.wattCount)));
  if (read.bpmCount > 0) {
    EXPECT_EQ(session["avgHeartRate"].toInt(), qRound(double(read.bpm) / double(read.bpmCount)));
  }
  // The records: the last one holds the session's distance, their powers
  // average to the session's within a few watts (they are spread over the
  // seconds, the sums count each reading).
  const QJsonArray records = fit.list("recordMesgs");
  ASSERT_FALSE(records.isEmpty());
  EXPECT_NEAR(records.last().toObject()["distance"].toDouble(), session["totalDistance"].toDouble(), 100.0);
  double power = 0;
  int powers = 0;
  for (const QJsonValue& record : records) {
    if (!record.toObject().contains("power")) continue;
    power += record.toObject()["power"].toDouble();
    ++powers;
  }
  ASSERT_GT(powers, 0);
  EXPECT_NEAR(power / powers, session["avgPower"].toDouble(), 0.05 * session["avgPower"].toDouble() + 3);
}

// A stored training and its exports, checked by checkers we did not write;
// fit: the FIT checker's answer.
inline void checkStoredFiles(const QString& stored, TFitCheckResult& fit) {
  EXPECT_EQ(run("xmllint", {"--noout", stored + ".sptt"}).exitCode, 0);
  const TRun tcx = run("xmllint", {"--noout", "--schema",
                                   validationFile("schemas/TrainingCenterDatabasev2.xsd"), stored + ".tcx"});
  EXPECT_EQ(tcx.exitCode, 0) << tcx.out.toStdString();
  if (QFile::exists(stored + ".gpx")) {
    const TRun gpx = run("xmllint", {"--noout", "--schema", validationFile("schemas/gpx-1.1.xsd"), stored + ".gpx"});
    EXPECT_EQ(gpx.exitCode, 0) << gpx.out.toStdString();
  }
  fit = runFitCheck(stored + ".fit");
  ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
  ASSERT_NO_FATAL_FAILURE(expectSessionTotalsOfTheRide(fit, stored));
}

// Stop, the question, the save panel's OK: the training and its exports
// in the trainings folder, checked by checkers we did not write; then the
// trainings page shows it with its laps. checked: the FIT checker's answer.
inline void stopAndStore(const TWindowView& view, double riddenMs, TFitCheckResult* checked = nullptr) {
  const TQuestionView question{view.window};
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
  // The menu waits for the panel's answer: Setup clicked meanwhile shows
  // nothing of its own.
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("pSaveOpen")->isVisible(); }));
  // The panel takes the ride's page's place until it closes.
  EXPECT_TRUE(waitUntil([&] { return !tabs->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.find<QWidget>("pSaveOpen")->isVisible());
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(view.find<QWidget>("tiPreferences"))));
  QString stored;
  ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
  storedBase = stored;
  // The trainings page comes with the ride's own tabs, not Setup's.
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(view.find<QWidget>("tiPreferences"))));
  TFitCheckResult fit;
  ASSERT_NO_FATAL_FAILURE(checkStoredFiles(stored, fit));
  // The time ridden on the ride's clock (a pause is not timer time).
  const QJsonObject session = fit.list("sessionMesgs")[0].toObject();
  EXPECT_NEAR(session["totalTimerTime"].toDouble(), riddenMs, 2000.0);
  if (checked) *checked = fit;
  EXPECT_GE(fit.list("lapMesgs").size(), 1);

  // The trainings page with the ride's laps.
  auto* laps = view.find<QTableView>("sgTrainingLaps");
  ASSERT_NE(laps, nullptr);
  if (!laps->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  }
  EXPECT_TRUE(waitUntil([&] { return laps->isVisible() && laps->model()->rowCount() >= 1; }))
      << laps->isVisible() << " " << laps->model()->rowCount();
  screenshot(view.window, "trainings");
}

// The layout's clock of a program whose test brings none of its own: the
// system's plus the jumps a settle makes, so that a re-layout the chain
// spaces by a second comes at once (ride_layout::settled). The layout is
// known once made.
inline std::atomic<qint64> rigLayoutClockJumps{0};
inline bool rigLayoutClock = false;
inline TMainLayout* rigLayout = nullptr;

// Runs the program with "simulate", the ride's clock and the simulated
// devices; scenario drives its window once ready (by default: the first
// question shows), then the window closes. adjust may change the hooks
// (more devices, a look at the ride). The program's exit code.
inline int runRideProgram(const std::function<void(TSpindoraF&)>& scenario,
                          std::function<bool(TSpindoraF&)> ready = {},
                          const std::function<void(TProgramHooks&)>& adjust = {}) {
  if (!ready) ready = [](TSpindoraF& window) { return TQuestionView{window}.shown(); };
  TProgramHooks hooks;
  hooks.makeBleBackend = [] {
    if (!addPeripherals) {
      std::unique_ptr<TBleBackend> backend = createBleBackend(true, rideBleClock);
      devices = static_cast<TSimBleBackend*>(backend.get());
      devices->setStrict(strictDevices);
      return backend;
    }
    auto backend = std::make_unique<TSimBleBackend>(rideBleClock);
    backend->setStrict(strictDevices);
    addPeripherals(*backend);
    backend->startTicking(100);
    devices = backend.get();
    return std::unique_ptr<TBleBackend>(std::move(backend));
  };
  hooks.rideNowMs = [] { return rideClock.nowMs(); };
  hooks.rideMonotonicMs = [] { return rideClock.monotonicMs(); };
  hooks.bleClock = &rideBleClock;
  hooks.shown = [scenario, ready](TSpindoraF& window) {
    // The scenario starts from the event loop once the start's set-up is
    // done and its first question shows; until then the program's own
    // waits serve this timer too, and it only looks.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, scenario, ready] {
      if (!ready(window)) return;
      poll->stop();
      scenario(window);
      if (::testing::Test::HasFailure()) printVisibleControls(window);
      window.close();
      // A failed step may leave the ride running: the rider agrees to end it.
      const TQuestionView question{window};
      if (waitUntil([&] { return question.shown() || !window.isVisible(); }) && question.shown()) {
        if (QAbstractButton* yes = question.button("btQuestionYes"); yes && yes->isVisible()) yes->click();
      }
      // A close that a question holds up (a failed step) still ends the run.
      if (!waitUntil([&window] { return !window.isVisible(); }, 60000)) {
        ADD_FAILURE() << "the window did not close: " << TQuestionView{window}.text().toStdString();
        QCoreApplication::exit(1);
      }
    });
    poll->start(100);
  };
  if (adjust) adjust(hooks);
  rigLayoutClock = !hooks.layoutNowMs;
  if (rigLayoutClock)
    hooks.layoutNowMs = [] { return QDateTime::currentMSecsSinceEpoch() + rigLayoutClockJumps.load(); };
  hooks.layoutMade = [made = hooks.layoutMade](TMainLayout& layout) {
    rigLayout = &layout;
    if (made) made(layout);
  };
  auto* app = static_cast<TSpindoraApplication*>(QCoreApplication::instance());
  return runProgram(*app, parseStartArguments({"spindora", "simulate"}), hooks);
}

// The program's own application object, over a private home folder whose
// documents folder is the empty data root; screenshots named after the
// test's file (RIDE_WINDOW_SCREENS).
// A program that a test started for a ride of its own gets that test's
// home folder (kRideHomeVariable).
inline const char* const kRideHomeVariable = "SPINDORA_RIDE_HOME";
inline int rideWindowMain(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TScreensPrefixListener);
  QTemporaryDir folder;
  homeFolder = qEnvironmentVariable(kRideHomeVariable, folder.path());
  qputenv("HOME", homeFolder.toUtf8());
  qputenv("XDG_CONFIG_HOME", (homeFolder + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (homeFolder + "/data").toUtf8());
  TMainThread::adopt();
  TSpindoraApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  mlog::prepareFree();
  return result;
}
