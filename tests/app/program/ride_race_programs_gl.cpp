// Three programs on one machine, an event's organizer and the riders of
// lanes 1 and 2, race one run of an event through one spindora-cloud
// (group_programs_rig.h). The event is imported into the service's store by
// the service's own "race import" before it starts; after the race its
// "race export" reads the lanes' results back.

#include "app/display/race_scene.h"
#include "group_programs_rig.h"
#include "race_event_dialog.h"
#include "qt_print.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_race_programs_window {

RIDE_WINDOW_SCREENS("ride_race_programs");

using namespace group_programs_rig;

namespace {

const QString kRaceCode = QStringLiteral("race1");
const QString kPassCode = QStringLiteral("Cup 26");
// The run's one leg: so many metres, in at most five minutes.
constexpr int kRaceMeters = 150;

// The event: one run of two lanes whose workout has the race's code.
QJsonObject raceEvent() {
  const auto athlete = [](const char* first, const char* bib, int lane) {
    return QJsonObject{{"run", "r1"},  {"category", "w"}, {"firstName", first},
                       {"lastName", "Rider"}, {"bib", bib}, {"lane", lane}};
  };
  return QJsonObject{
      {"password", kPassCode},
      {"eventName", "Winter Cup"},
      {"eventDate", "2026-12-14"},
      {"maxLanes", 2},
      {"categories", QJsonArray{QJsonObject{{"key", "w"}, {"categoryName", "Women"}}}},
      {"runs", QJsonArray{QJsonObject{{"key", "r1"}, {"raceID", "Heat 1"}, {"raceCode", kRaceCode},
                                      {"startTime", "10:00"}, {"category", "w"}}}},
      {"athletes", QJsonArray{athlete("Anna", "1", 1), athlete("Berta", "2", 2)}}};
}

// The run's workout in the station's own folder: the bundled ramp and
// climb cut down to one leg of a distance.
void raceWorkout() {
  const QString folder = dataRoot() + "myExercises/";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray text = R"(<?xml version="1.0" ?>
<Spindora>
  <SpindoraExercise>
    <name>Sprint race</name>
    <code>)" + kRaceCode.toUtf8() + R"(</code>
    <version>6</version>
    <sportType>Road</sportType>
    <exerciseLevel>BEGINNER</exerciseLevel>
    <exerciseType>ENDURANCE</exerciseType>
    <maxLevelRatioDisplay>150</maxLevelRatioDisplay>
    <ratioExercise>true</ratioExercise>
    <author>Spindora</author>
    <containsVideo>false</containsVideo>
    <containsAudio>false</containsAudio>
    <sequence>
      <name>Sprint</name>
      <loops>1</loops>
      <leg>
        <level>S</level>
        <levelRatio>60</levelRatio>
        <duration>05:00</duration>
        <targetMeter>)" + QByteArray::number(kRaceMeters) + R"(</targetMeter>
        <rpm>0</rpm>
        <bpm>0</bpm>
        <bpmDefault>false</bpmDefault>
      </leg>
    </sequence>
  </SpindoraExercise>
</Spindora>
)";
  QFile file(folder + "Sprint-Race.sptx");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Rides on while the race runs, a second of the ride's clock each real
// second the condition does not hold yet.
bool rideUntil(const std::function<bool()>& done, int seconds = 120) { return pedalUntil(done, seconds); }


// "event" typed on the start page shows the event button and the dialog;
// the pass code opens the event at its roles; the role is chosen (0: the
// organizer, n: lane n) and the run list shows.
void enterEvent(TSpindoraF& window, int role) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  auto* box = view.find<QLineEdit>("eWizardCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
  ASSERT_FALSE(view.find<QWidget>("btWizardEvent")->isVisible());
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "event");
  auto* dialog = view.find<QWidget>("rEvent");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && view.find<QWidget>("btWizardEvent")->isVisible(); }))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(view.type("eEventPassCode", kPassCode));
  auto* grid = view.find<QTableView>("sgEvent");
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->model()->rowCount() == 3; }))
      << view.text("lEventInfo").toStdString() << "\n" << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(chooseEventRow(view, role));
  const QString button = role == 0 ? "Reset race" : "Leave Event";
  ASSERT_TRUE(waitUntil([&] { return eventButtonReads(view, button); })) << view.text("lEventInfo").toStdString();
}

// The scene's boat of a lane: its x; -1 when there is none.
qreal boatX(QGraphicsView* scene, int lane) {
  if (!scene || !scene->scene()) return -1;
  for (QGraphicsItem* item : scene->scene()->items())
    if (item->data(TRaceScene::kTagKey).toString() == "KAYAK" + QString::number(lane)) return item->pos().x();
  return -1;
}

// A tagged item of the scene on the screen; empty when there is none.
QRect globalRect(QGraphicsView* scene, const QString& tag) {
  if (!scene || !scene->scene()) return {};
  for (QGraphicsItem* item : scene->scene()->items())
    if (item->data(TRaceScene::kTagKey).toString() == tag) {
      const QRect inView = scene->mapFromScene(item->sceneBoundingRect()).boundingRect();
      return QRect(scene->mapToGlobal(inView.topLeft()), inView.size());
    }
  return {};
}

// The race table's place column holds each lane's rank once it arrived.
QString places(QTableView* table) {
  if (!table || !table->model()) return {};
  QStringList ranks;
  const QAbstractItemModel& m = *table->model();
  for (int r = 0; r < m.rowCount() && m.columnCount() > 4; ++r) ranks << m.index(r, 4).data().toString().trimmed();
  return ranks.join(' ');
}

// The organizer on "PC-O": opens the event, waits for both lanes, prepares
// run 1, starts the race and watches both boats to the finish.
void organizerRuns(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Olga"));
  ASSERT_NO_FATAL_FAILURE(enterEvent(window, 0));
  screenshot(window, "organizer_runs");
  ASSERT_TRUE(waitUntil([] { return marked("lane1-waits") && marked("lane2-waits"); }, 300000));

  ASSERT_NO_FATAL_FAILURE(chooseEventRow(view, 0));
  ASSERT_TRUE(waitUntil([&] { return eventButtonReads(view, "Prepare Race"); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btEventOpen"));
  auto* dialog = view.find<QWidget>("rEvent");
  ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 60000)) << view.text("lEventInfo").toStdString();
  ASSERT_TRUE(waitUntil([&] { return logText().contains("displayRaceBackground: 2 lanes"); }));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 60000))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(mark("prepared"));

  // Both lanes in the race session: the organizer starts the race.
  ASSERT_TRUE(waitUntil([] { return marked("lane1-joined") && marked("lane2-joined"); }, 300000));
  auto* scene = view.find<QGraphicsView>("raceBackgroundRect");
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(waitUntil([&] { return boatX(scene, 1) >= 0 && boatX(scene, 2) >= 0; }, 30000))
      << qPrintable(logText().right(3000));
  const qreal start1 = boatX(scene, 1), start2 = boatX(scene, 2);
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(answer(question, "You are the host of a group workout", "btQuestionYes"));
  ASSERT_TRUE(rideUntil([&] { return logText().contains("Start/Resume Training"); }, 60))
      << qPrintable(logText().right(3000));

  // The boats move by the lanes' distance ...
  EXPECT_TRUE(rideUntil([&] { return boatX(scene, 1) > start1 + 1 && boatX(scene, 2) > start2 + 1; }, 120))
      << start1 << " " << boatX(scene, 1) << " / " << start2 << " " << boatX(scene, 2);
  screenshot(window, "organizer_race");
  // ... and the finish ranks them.
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(rideUntil(
      [&] {
        const QString p = places(table);
        return p.contains("1.") && p.contains("2.");
      },
      300))
      << qPrintable(tableText(table));
  std::printf("organizer's race table:\n%s\n", qPrintable(tableText(table)));
  // The first lane's place stands whole below the ride panel over the page.
  auto* panel = view.find<QWidget>("pExercise");
  ASSERT_NE(panel, nullptr);
  const QRect place = globalRect(scene, "LANEPOS1");
  ASSERT_FALSE(place.isEmpty());
  if (panel->isVisible()) EXPECT_GE(place.top(), panel->mapToGlobal(QPoint(0, panel->height())).y());
  EXPECT_LE(place.bottom(), scene->mapToGlobal(QPoint(0, scene->height())).y());
  screenshot(window, "organizer_finish");
  ASSERT_NO_FATAL_FAILURE(mark("ranked"));

  // The organizer ends the race: his run list comes back, and each lane
  // goes back to the event's dialog.
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && eventButtonReads(view, "Reset race"); }, 60000))
      << view.text("lEventInfo").toStdString();
  ASSERT_TRUE(waitUntil([] { return marked("lane1-back") && marked("lane2-back"); }, 120000));
}

// The rider of a lane on "PC-<lane>": waits in the event for the run, which
// opens its workout and joins the race session by itself; rides to the
// finish, where the athlete's result is written.
void laneRides(TSpindoraF& window, int lane, const QString& rider) {
  const TWindowView view{window};
  const QString me = "lane" + QString::number(lane);
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, rider));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(enterEvent(window, lane));
  ASSERT_NO_FATAL_FAILURE(mark(me + "-waits"));

  // The lane poll finds the run the organizer prepared.
  ASSERT_TRUE(waitUntil([] { return marked("prepared"); }, 300000));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Race session joined: RACE-"); }, 120000))
      << view.text("lEventInfo").toStdString() << "\n" << qPrintable(logText().right(4000));
  EXPECT_TRUE(logText().contains("check for Exercise: " + kRaceCode));
  EXPECT_TRUE(waitUntil([&] { return logText().contains("displayRaceBackground: 2 lanes"); }, 30000));
  ASSERT_NO_FATAL_FAILURE(mark(me + "-joined"));

  // The organizer's start starts the lane's ride; it rides to the finish.
  ASSERT_TRUE(rideUntil([&] { return logText().contains("write Athlete-Result: RACE-"); }, 420))
      << qPrintable(logText().right(4000));
  screenshot(window, me + "_finish");
  // The lane stays in the session until the organizer saw both arrive.
  ASSERT_TRUE(rideUntil([] { return marked("ranked"); }, 300));

  // The organizer's Stop ends the race here too: the event's dialog shows
  // again, waiting for the next run.
  auto* dialog = view.find<QWidget>("rEvent");
  ASSERT_TRUE(rideUntil([&] { return dialog->isVisible(); }, 120)) << qPrintable(logText().right(4000));
  EXPECT_TRUE(eventButtonReads(view, "Leave Event"));
  screenshot(window, me + "_back");
  ASSERT_NO_FATAL_FAILURE(mark(me + "-back"));
}

QString lanesOf(const QJsonArray& athletes) {
  QStringList lines;
  for (const QJsonValue& a : athletes)
    lines << a.toObject().value("firstName").toString() + ": " +
                 QString::fromUtf8(QJsonDocument(a.toObject()).toJson(QJsonDocument::Compact));
  return lines.join('\n');
}

}  // namespace

// The roles, run only in a child.
TEST(RideRaceRole, Organizer) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-O"));
  ASSERT_NO_FATAL_FAILURE(raceWorkout());
  EXPECT_EQ(runRideProgram(organizerRuns), 0);
}

TEST(RideRaceRole, Lane1) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-1"));
  ASSERT_NO_FATAL_FAILURE(raceWorkout());
  EXPECT_EQ(runRideProgram([](TSpindoraF& w) { laneRides(w, 1, "Anna"); }), 0);
}

TEST(RideRaceRole, Lane2) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-2"));
  ASSERT_NO_FATAL_FAILURE(raceWorkout());
  EXPECT_EQ(runRideProgram([](TSpindoraF& w) { laneRides(w, 2, "Berta"); }), 0);
}

// Three programs race a run of an imported event: the organizer opens the
// event by its pass code and prepares run 1, both lanes open its workout
// and join, the boats move, the finish ranks them and both results are in
// the service.
TEST(RideRacePrograms, OrganizerAndTwoLanesRaceARunOfAnImportedEvent) {
  if (isChild()) GTEST_SKIP() << "the parent's test";
  TGroupRig rig;
  const QString eventFile = rig.folder() + "/event.json";
  {
    QFile file(eventFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(raceEvent()).toJson());
  }
  int exitCode = -1;
  const QByteArray imported = rig.serviceCommand({"race", "import", eventFile}, &exitCode);
  ASSERT_EQ(exitCode, 0) << imported.toStdString();
  ASSERT_TRUE(imported.contains("race import: event ")) << imported.toStdString();
  ASSERT_TRUE(rig.startService()) << rig.serviceError().toStdString();

  TChildProgram& organizer = rig.child("o", "RideRaceRole.Organizer");
  TChildProgram& lane1 = rig.child("l1", "RideRaceRole.Lane1");
  TChildProgram& lane2 = rig.child("l2", "RideRaceRole.Lane2");
  ASSERT_TRUE(organizer.started());
  ASSERT_TRUE(lane1.started());
  ASSERT_TRUE(lane2.started());
  rig.finishAll(900000);
  if (::testing::Test::HasFailure()) return;

  // The service's export lists both lanes' results.
  const QByteArray exported = rig.serviceCommand({"race", "export"}, &exitCode);
  ASSERT_EQ(exitCode, 0) << exported.toStdString();
  const QJsonArray events = QJsonDocument::fromJson(exported).object().value("events").toArray();
  ASSERT_EQ(events.size(), 1) << exported.toStdString();
  const QJsonArray athletes = events[0].toObject().value("athletes").toArray();
  ASSERT_EQ(athletes.size(), 2) << exported.toStdString();
  for (const QJsonValue& a : athletes) {
    const QJsonValue time = a.toObject().value("resultTime");
    EXPECT_TRUE(time.isDouble() || (time.isString() && time.toString().toLongLong() > 0))
        << qPrintable(lanesOf(athletes));
    EXPECT_GT(time.toVariant().toLongLong(), 0) << qPrintable(lanesOf(athletes));
  }
  std::printf("results:\n%s\n", qPrintable(lanesOf(athletes)));
}

}  // namespace ride_race_programs_window
