// A race event in the real program's window: an event imported into the
// program's embedded cloud store; "EVENT" typed into the start page's code
// box shows the event buttons and the dialog; the organizer opens the event
// by its pass code, chooses his role and the run, and prepares it: the race
// session is created, the run published, its workout opened from the
// library and the race scene drawn. His Play is not held back to connect
// devices first; the player page alone shows the race under the event's
// name. His Stop ends the race and brings the run list back; a workout
// file opened then takes the scene down, and leaving the event gives the
// "New" buttons back (hidden from the event's opening on); nothing of the
// race holds the window open. A Stop pressed before the host's start
// question shows takes that question back for good.

#include "online/service/race_event_import.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_schema.h"
#include "qt_print.h"
#include "ride_window_rig.h"
#include "race_event_dialog.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QRegularExpression>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_race_event_window {

RIDE_WINDOW_SCREENS("ride_race_event");

namespace {

QString logText() { return QString::fromUtf8(fileBytes(mlog::filename())); }

// The program's store file, from its start line.
QString embeddedStore() {
  const QRegularExpressionMatch m = QRegularExpression("Cloud: embedded store (\\S+)").match(logText());
  return m.hasMatch() ? m.captured(1) : QString();
}

// One run of two lanes whose workout is the library's of that code.
qint64 importEvent(const QString& file, const QString& raceCode, QString& error) {
  const QJsonObject event{
      {"password", "Cup 26"},
      {"eventName", "Winter Cup"},
      {"eventDate", "2026-12-14"},
      {"maxLanes", 2},
      {"categories", QJsonArray{QJsonObject{{"key", "w"}, {"categoryName", "Women"}}}},
      {"runs", QJsonArray{QJsonObject{{"key", "r1"}, {"raceID", "Heat 1"}, {"raceCode", raceCode},
                                      {"startTime", "10:00"}, {"category", "w"}}}},
      {"athletes", QJsonArray{QJsonObject{{"run", "r1"}, {"category", "w"}, {"firstName", "Anna"},
                                          {"lastName", "Rider"}, {"bib", "1"}, {"lane", 1}},
                              QJsonObject{{"run", "r1"}, {"category", "w"}, {"firstName", "Berta"},
                                          {"lastName", "Rider"}, {"bib", "2"}, {"lane", 2}}}}};
  auto engine = TSqlEngine::openSqlite(file, TTableSchema::cloud());
  return TRaceEventImport::importJson(*engine, QJsonDocument(event).toJson(), &error);
}

QString workoutCode(const TWindowView& view, const QString& name) {
  auto* grid = view.find<QTableView>("sgExercises");
  if (!grid) return {};
  const int row = gridRow(*grid, name);
  return row < 0 ? QString() : grid->model()->index(row, kColCode).data().toString();
}


// The organizer's way from the first start to the prepared run: the event
// imported, typed in, opened, the role and the run chosen, the race
// session created, the run published and its workout opened.
void prepareRun(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(waitUntil([&] { return !workoutCode(view, "Ramp and climb").isEmpty(); }));
  const QString code = workoutCode(view, "Ramp and climb");
  const QString store = embeddedStore();
  ASSERT_FALSE(store.isEmpty());
  QString error;
  ASSERT_GT(importEvent(store, code, error), 0) << qPrintable(error);

  // The editor is offered: its "New" buttons show until an event opens.
  auto* showEditor = view.find<QCheckBox>("cbConfigShowEditor");
  ASSERT_NE(showEditor, nullptr);
  if (!showEditor->isChecked()) showEditor->click();
  ASSERT_TRUE(showEditor->isChecked());
  ASSERT_NE(view.find<QWidget>("btExerciseNew"), nullptr);
  EXPECT_FALSE(view.find<QWidget>("btExerciseNew")->isHidden());
  // The side menu shows its clock ("Show Time").
  auto* showTime = view.find<QCheckBox>("cbConfigShowTime");
  ASSERT_NE(showTime, nullptr);
  if (!showTime->isChecked()) showTime->click();
  auto* menuClock = view.find<QWidget>("labelTime");
  ASSERT_NE(menuClock, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !menuClock->isHidden(); }));

  // The code box: capitals typed become "event", read by the worker.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  auto* box = view.find<QLineEdit>("eWizardCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
  EXPECT_EQ(box->text(), "#####");
  EXPECT_FALSE(view.find<QWidget>("btWizardEvent")->isVisible());
  box->setFocus();
  QTest::keyClicks(box, "EVENT");
  EXPECT_EQ(box->text(), "event");
  auto* dialog = view.find<QWidget>("rEvent");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && view.find<QWidget>("btWizardEvent")->isVisible(); }));
  EXPECT_TRUE(view.find<QWidget>("btWizardEventLeave")->isVisible());
  screenshot(window, "event_dialog");

  // One event for the pass code opens directly: the roles.
  ASSERT_NO_FATAL_FAILURE(view.type("eEventPassCode", "Cup 26"));
  auto* grid = view.find<QTableView>("sgEvent");
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->model()->rowCount() == 3; }))
      << view.text("lEventInfo").toStdString();
  // The opened event hides the "New" buttons at once, before any role.
  EXPECT_TRUE(view.find<QWidget>("btExerciseNew")->isHidden());
  ASSERT_NO_FATAL_FAILURE(chooseEventRow(view, 0));
  ASSERT_TRUE(waitUntil([&] { return eventButtonReads(view, "Reset race"); })) << view.text("lEventInfo").toStdString();
  EXPECT_EQ(view.find<QPushButton>("btWizardEvent")->text(), "Enter Event\n(Organizer)");
  // The open event keeps the "New" buttons hidden.
  EXPECT_TRUE(view.find<QWidget>("btExerciseNew")->isHidden());
  ASSERT_NO_FATAL_FAILURE(chooseEventRow(view, 0));
  ASSERT_TRUE(waitUntil([&] { return eventButtonReads(view, "Prepare Race"); }));
  screenshot(window, "event_athletes");

  // Prepared: the session of the run, its workout and the race scene.
  ASSERT_NO_FATAL_FAILURE(view.click("btEventOpen"));
  ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 60000)) << view.text("lEventInfo").toStdString();
  const QString log = logText();
  EXPECT_TRUE(log.contains("check for Exercise: " + code)) << qPrintable(code);
  EXPECT_TRUE(waitUntil([&] { return logText().contains("displayRaceBackground: 2 lanes"); }));
  EXPECT_TRUE(log.contains("create Event-GroupSession"));
  {
    auto engine = TSqlEngine::openSqlite(store, TTableSchema::cloud());
    const QString exported = QString::fromUtf8(TRaceEventImport::exportEvents(*engine));
    EXPECT_TRUE(QRegularExpression("\"nextRunID\": *[1-9]").match(exported).hasMatch()) << qPrintable(exported);
  }
  screenshot(window, "race_prepared");
}

void organizeRace(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(prepareRun(window));
  auto* dialog = view.find<QWidget>("rEvent");
  // The side menu's clock, shown by "Show Time" in prepareRun.
  auto* showTime = view.find<QCheckBox>("cbConfigShowTime");
  ASSERT_NE(showTime, nullptr);
  auto* menuClock = view.find<QWidget>("labelTime");
  ASSERT_NE(menuClock, nullptr);

  // While the event is open the start page's kind buttons lead back to it
  // (during the race's session: to the ride), not to the library.
  const qsizetype eventClicks = logText().count("btWizardEventClick");
  auto* freeTraining = view.find<QPushButton>("btWizardOpenFreeTraining");
  ASSERT_NE(freeTraining, nullptr);
  freeTraining->click();
  EXPECT_TRUE(waitUntil([&] { return logText().count("btWizardEventClick") > eventClicks; }, 20000));
  EXPECT_FALSE(logText().contains("WizardOpen: OpenFreeTraining"));

  // The scene of the run's two lanes is drawn by the worker.
  EXPECT_TRUE(waitUntil([&] { return logText().contains("Finished Display"); }, 30000));
  // The organizer rides no lane: his start connects nothing first.
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  EXPECT_TRUE(waitUntil([&] { return logText().contains("isEventOrganizer"); }, 30000));
  auto* scene = view.find<QGraphicsView>("raceBackgroundRect");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->parentWidget(), view.find<QWidget>("rPlayer"));
  // Water, the lanes' lines, names and boats.
  EXPECT_GT(scene->scene()->items().size(), 4);
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  // The event's race is watched on the player page alone, under its name.
  const int player = tabs->indexOf(view.find<QWidget>("tiPlayer"));
  EXPECT_TRUE(waitUntil([&] { return tabs->tabText(player) == "Winter Cup (2026-12-14)"; }, 30000))
      << qPrintable(tabs->tabText(player));
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(view.find<QWidget>("tiTrainings"))));
  tabs->setCurrentWidget(view.find<QWidget>("tiPlayer"));
  EXPECT_TRUE(waitUntil([&] { return scene->isVisible(); }, 30000));
  // Drawn before the player page was ever shown, the scene fills it now.
  EXPECT_TRUE(waitUntil([&] { return scene->size() == scene->parentWidget()->size(); }))
      << scene->width() << "x" << scene->height();
  // The ride panel above leaves the first lane uncovered.
  auto* panel = view.find<QWidget>("pExercise");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  EXPECT_GE(scene->mapToGlobal(QPoint(0, 0)).y(), panel->mapToGlobal(QPoint(0, panel->height())).y());
  screenshot(window, "race_scene");
  // The session's table over the scene: the four value columns as wide as
  // their values need, the names in the rest of the table's width.
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(waitUntil([&] { return !table->isHidden() && table->width() > 0; }));
  const QHeaderView* header = table->horizontalHeader();
  EXPECT_EQ(header->sectionSize(1), header->sectionSize(3));
  EXPECT_LT(header->sectionSize(2), header->sectionSize(4));
  EXPECT_NEAR(header->length(), table->width(), 3) << header->sectionSize(0);
  // The race's clock stands beside the scene: the side menu's stops.
  EXPECT_TRUE(waitUntil([&] { return menuClock->isHidden(); }));
  EXPECT_TRUE(showTime->isChecked());
  EXPECT_TRUE(view.find<QWidget>("btPlayLMute")->isHidden());
  EXPECT_TRUE(view.find<QWidget>("btPlayLUnmute")->isHidden());

  // The organizer, the session's host, starts the race for all lanes.
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(answer(question, "You are the host of a group workout", "btQuestionYes"));
  EXPECT_TRUE(waitUntil([&] { return logText().contains("Start/Resume Training"); }, 60000));

  // The organizer ends the race with Stop: the run is reset and the run
  // list comes back.
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  EXPECT_TRUE(waitUntil([&] { return logText().contains("Reset NextRaceID"); }, 30000));
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && eventButtonReads(view, "Reset race"); }, 30000))
      << view.text("lEventInfo").toStdString();
  screenshot(window, "race_stopped");

  // The last workout's file opened afterwards takes the scene down and
  // gives the player page its caption back. The stopped race left nothing
  // to continue: the button opens the workout, not the race's ride.
  EXPECT_EQ(tabs->tabText(player), "Winter Cup (2026-12-14)");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  EXPECT_EQ(view.find<QPushButton>("btWizardOpenLast")->text(), "Last workout");
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardOpenLast"));
  EXPECT_TRUE(waitUntil([&] { return logText().contains("Hide RaceBackground"); }, 30000));
  EXPECT_TRUE(scene->isHidden());
  EXPECT_EQ(tabs->tabText(player), "MP3/Videos/...");

  // Leaving the event gives the "New" buttons back.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardEventLeave"));
  EXPECT_TRUE(waitUntil([&] { return !view.find<QWidget>("btExerciseNew")->isHidden(); }));
  // ... and the side menu's clock, as "Show Time" has it.
  EXPECT_TRUE(waitUntil([&] { return !menuClock->isHidden(); }));
  // Every worker row has one owner.
  const QStringList twice = logText().split('\n').filter("registered twice");
  EXPECT_TRUE(twice.isEmpty()) << qPrintable(twice.join('\n'));

  // Nothing rides any more: the window closes without asking.
  const TQuestionView closing{window};
  EXPECT_TRUE(window.close()) << qPrintable(closing.text());
}

// Play asks the organizer, host of the race session, whether all are ready;
// his Stop before that question shows takes it back, and neither the run
// list nor the start page after leaving the event asks it later.
void stopBeforeTheStartQuestion(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(prepareRun(window));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Finished Display"); }, 30000));
  // His join of the race session has ended: Play starts the ride.
  ASSERT_TRUE(waitUntil([&] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 30000));
  const TQuestionView question{window};
  const QString asked = "Ask: You are the host of a group workout";
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  // The question waits for the panel's next run; Stop comes first.
  ASSERT_TRUE(logText().contains("isEventOrganizer")) << qPrintable(logText().right(2000));
  ASSERT_FALSE(question.shown());
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  EXPECT_TRUE(logText().contains("Question withdrawn: 48"));
  auto* dialog = view.find<QWidget>("rEvent");
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && eventButtonReads(view, "Reset race"); }, 30000))
      << view.text("lEventInfo").toStdString();
  EXPECT_FALSE(waitUntil([&] { return question.shown(); }, 3000)) << qPrintable(question.text());
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardEventLeave"));
  EXPECT_TRUE(waitUntil([&] { return !view.find<QWidget>("btWizardEventLeave")->isVisible(); }));
  EXPECT_FALSE(waitUntil([&] { return question.shown(); }, 3000)) << qPrintable(question.text());
  EXPECT_FALSE(logText().contains(asked));
  EXPECT_TRUE(window.close()) << qPrintable(question.text());
}

// The event stored by an earlier run of the program: its start-page
// buttons are there from the start, before any code is typed.
void storedEventButtons(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  EXPECT_TRUE(waitUntil([&] {
    return view.find<QWidget>("btWizardEvent")->isVisible() && view.find<QWidget>("btWizardEventLeave")->isVisible();
  }));
  screenshot(window, "stored_event");
  EXPECT_TRUE(window.close());
}

}  // namespace

// A program of its own: the event is in the configuration it starts with.
TEST(RideRaceEvent, AStoredEventShowsItsButtonsFromTheStart) {
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList start;
  start.storeStringValue("ProgramDataDirectory", dataRoot());
  start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  TConfigList config;
  config.storeStringValue("ActiveEventInfo", "1-2");
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
  EXPECT_EQ(runRideProgram(storedEventButtons), 0);
}

TEST(RideRaceEvent, TheOrganizerPreparesARunFromTheStartPagesCode) {
  EXPECT_EQ(runRideProgram(organizeRace), 0);
}

// A program of its own (one program start per process).
TEST(RideRaceEvent, StopBeforeTheHostsStartQuestionTakesItBack) {
  EXPECT_EQ(runRideProgram(stopBeforeTheStartQuestion), 0);
}

}  // namespace ride_race_event_window
