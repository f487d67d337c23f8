// Two programs on one machine, a session's host and a participant, riding
// one group session through one spindora-cloud (group_programs_rig.h).

#include "group_programs_rig.h"
#include "qt_print.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTime>

#include <map>
#include <memory>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_group_programs_window {

RIDE_WINDOW_SCREENS("ride_group_programs");

using namespace group_programs_rig;

namespace {

const QString kCode = QStringLiteral("qab12");

// The table shows the rider's row with a value beside his name.
bool showsValuesOf(QTableView* table, const QString& rider) {
  if (!table || !table->model() || table->isHidden()) return false;
  const QAbstractItemModel& m = *table->model();
  for (int r = 0; r < m.rowCount(); ++r) {
    bool named = false;
    bool value = false;
    for (int c = 0; c < m.columnCount(); ++c) {
      const QString cell = m.index(r, c).data().toString().trimmed();
      if (cell.contains(rider)) named = true;
      else if (!cell.isEmpty() && cell != "-" && cell != "*" && cell.contains(QRegularExpression("[1-9]")))
        value = true;
    }
    if (named && value) return true;
  }
  return false;
}

// Rides on while the session runs, a second of the ride's clock each real
// second the condition does not hold yet.
bool rideUntil(const std::function<bool()>& done, int seconds = 120) { return pedalUntil(done, seconds); }

// The log's line that sums up the last download.
QString downloadSummary() {
  const QStringList lines = logText().split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line)
    if (line->contains("Download workout with")) return line->trimmed();
  return {};
}

bool pauseOn(const TWindowView& view) {
  auto* pause = view.find<QWidget>("btPause");
  return pause && pause->isVisible() && pause->isEnabled();
}

// Both riders' rows with their values in this program's session table.
void expectBothRiders(const TWindowView& view) {
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(rideUntil([&] { return showsValuesOf(table, "Anna") && showsValuesOf(table, "Berta"); }, 60))
      << qPrintable(tableText(table));
}

// A: the session's host on computer "PC-A". The host row for the code is
// in the service already.
void hostRides(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Anna"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  const TQuestionView question{window};
  // The workout goes to the cloud under the session's code from the
  // editor, as an invitation's upload does: opened alone first.
  ASSERT_NO_FATAL_FAILURE(openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionNo"));
  // The editor's page comes with a ride: a few seconds alone.
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiEditor"));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorUpload"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("tiDownload")->isVisible(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsCloudKey", kCode));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsAdminKey", "GROUP_SESSION"));
  ASSERT_NO_FATAL_FAILURE(view.click("btDownloadUploadToCloud"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lDownloadStep") == "Workout stored in Spindora-Cloud"; }))
      << view.text("lDownloadStep").toStdString();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  // A ride this short is not kept: no question, no save panel.
  auto* saveName = view.find<QLineEdit>("eSaveOpenFilename");
  if (waitUntil([&] { return question.shown() || (saveName && saveName->isVisible()); }, 5000)) {
    if (question.shown()) ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
    QString stored;
    ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
  }

  // Opened again, the host joins his session.
  ASSERT_NO_FATAL_FAILURE(openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(waitForJoin());
  ASSERT_NO_FATAL_FAILURE(mark("uploaded"));

  // B's row shows in the host's table once B joined; B waits at Play.
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] { return marked("b-joined"); }, 300000));
  ASSERT_TRUE(waitUntil([&] { return tableText(table).contains("Berta"); }, 60000)) << qPrintable(tableText(table));
  screenshot(window, "host_before_start");
  ASSERT_NO_FATAL_FAILURE(mark("a-sees-b"));
  ASSERT_TRUE(waitUntil([&] { return marked("b-waits"); }, 120000));

  // The host starts the session: both rides start together.
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "You are the host of a group workout", "btQuestionYes"));
  ASSERT_TRUE(rideUntil([&] { return logText().contains("Start for GroupSession via ToolTimer") && pauseOn(view); }))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(expectBothRiders(view));
  screenshot(window, "host_riding");

  // The host's pause pauses the session.
  ASSERT_TRUE(rideUntil([&] { return marked("b-rides"); }, 120));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("begin: Stop for waiting to GroupSession"); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return marked("b-paused"); }, 120000));
  EXPECT_TRUE(logText().contains("GroupSession: worker pass"));
}

// B: a participant on computer "PC-B", who gets the workout by its code.
void participantRides(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Berta"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_TRUE(waitUntil([] { return marked("uploaded"); }, 300000));

  // The code typed on the start page lists the group workout; its download
  // opens it and asks whether to join.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  auto* box = view.find<QLineEdit>("eWizardCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, kCode);
  const TQuestionView question{window};
  const qsizetype failedBefore = logText().count("Can´t download file");
  const qsizetype endedBefore = logText().count("Download workout with");
  ASSERT_NO_FATAL_FAILURE(answer(question, "Should I download this group-workout?", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Group-Ride.sptx true"); }, 60000))
      << qPrintable(logText().right(3000));
  // The workout's text comes with the cloud row and is written at once;
  // the content host has nothing more for it, so the download ends without
  // an error.
  ASSERT_TRUE(waitUntil([&] { return logText().count("Download workout with") > endedBefore; }, 60000))
      << qPrintable(logText().right(3000));
  EXPECT_FALSE(downloadSummary().endsWith(": error")) << qPrintable(downloadSummary());
  EXPECT_EQ(logText().count("Can´t download file"), failedBefore) << qPrintable(logText().right(3000));
  // No error to acknowledge: the finished download offers the written
  // workout, Yes opens it, and its code asks to join the running session.
  ASSERT_NO_FATAL_FAILURE(
      answer(question, "The download is finished. Should we open this exercise now?", "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(waitForJoin());
  EXPECT_TRUE(logText().contains("check for Exercise: " + kCode) || logText().contains(kCode));

  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] { return tableText(table).contains("Anna"); }, 60000)) << qPrintable(tableText(table));
  ASSERT_NO_FATAL_FAILURE(mark("b-joined"));
  ASSERT_TRUE(waitUntil([&] { return marked("a-sees-b"); }, 120000));

  // Play: B waits for the host's start.
  const auto playable = [&] {
    for (QWidget* w : window.findChildren<QWidget*>("btPlay"))
      if (w->isVisible() && w->isEnabled()) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil(playable, 30000)) << [&] {
    std::string states;
    for (QWidget* w : window.findChildren<QWidget*>("btPlay"))
      states += std::to_string(w->isVisible()) + "/" + std::to_string(w->isEnabled()) + " ";
    return states + logText().right(2000).toStdString();
  }();
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_NO_FATAL_FAILURE(mark("b-waits"));
  ASSERT_TRUE(rideUntil([&] { return logText().contains("Start for GroupSession via ToolTimer") && pauseOn(view); }, 300))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(expectBothRiders(view));
  screenshot(window, "participant_riding");
  ASSERT_NO_FATAL_FAILURE(mark("b-rides"));

  // The host's pause reaches B through the service and pauses B's whole
  // ride, its clock too (a participant's own Pause would leave the clock
  // running), once: the next passes find the clock stopped.
  const qsizetype pauses = logText().count("Start Pause");
  ASSERT_TRUE(rideUntil([&] { return logText().count("Start Pause") > pauses; }, 120))
      << qPrintable(logText().right(3000));
  EXPECT_TRUE(waitUntil([&] { return !pauseOn(view); }, 20000));
  // A pass that began before the pause may still ask for it; after that
  // the passes find the clock stopped and ask nothing more.
  rideUntil([] { return false; }, 7);
  const qsizetype settled = logText().count("Start Pause");
  EXPECT_LE(settled, pauses + 2);
  rideUntil([] { return false; }, 7);
  EXPECT_EQ(logText().count("Start Pause"), settled);
  ASSERT_NO_FATAL_FAILURE(mark("b-paused"));
  EXPECT_TRUE(logText().contains("GroupSession: worker pass"));
}

}  // namespace

// The roles, run only in a child.
TEST(RideGroupRole, SessionHost) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-A"));
  ASSERT_NO_FATAL_FAILURE(groupWorkout(kCode));
  EXPECT_EQ(runRideProgram(hostRides), 0);
}

TEST(RideGroupRole, SessionParticipant) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-B"));
  EXPECT_EQ(runRideProgram(participantRides), 0);
}

// Two programs, host and participant, ride one session: the host row put
// into the service by hand, the workout under its code uploaded by the host
// and downloaded by the participant, both joined; the host's start starts
// both rides together, each table shows both riders, the host's pause
// pauses the participant.
TEST(RideGroupPrograms, TwoProgramsRideOneSessionTogether) {
  if (isChild()) GTEST_SKIP() << "the parent's test";
  TGroupRig rig;
  ASSERT_TRUE(rig.startService()) << rig.serviceError().toStdString();
  const QByteArray inserted = rig.curl("POST", "/v1/tables/cloudGroupSession/rows",
                                       QJsonObject{{"rows", QJsonArray{hostRow(kCode, "PC-A", "Anna", "null")}}});
  ASSERT_TRUE(inserted.contains("\"ID\"") || inserted.contains("\"id\"")) << inserted.toStdString();

  TChildProgram& a = rig.child("a", "RideGroupRole.SessionHost");
  TChildProgram& b = rig.child("b", "RideGroupRole.SessionParticipant");
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(b.started());
  rig.finishAll(600000);
  if (::testing::Test::HasFailure()) return;

  // Both rides started together: the start the participant takes from the
  // host's row lies within a second of the host's own start. (Its ride
  // clock may begin later on a loaded machine: it then starts at that
  // point of the workout, and its time steps keep it with the host.)
  const int startA = a.stampOf("Start for GroupSession via ToolTimer");
  const int startB = b.stampOf("Start for GroupSession via ToolTimer");
  ASSERT_GE(startA, 0);
  ASSERT_GE(startB, 0);
  const QRegularExpressionMatch followed =
      QRegularExpression("GroupSession-StartAt \\d{4}-\\d\\d-\\d\\d (\\d\\d:\\d\\d:\\d\\d\\.\\d{3})").match(b.log());
  ASSERT_TRUE(followed.hasMatch()) << b.log().right(3000).toStdString();
  const int startAtB = QTime::fromString(followed.captured(1), "HH:mm:ss.zzz").msecsSinceStartOfDay();
  EXPECT_LE(std::abs(startA - startAtB), 1000) << startA << " " << startAtB;
  std::printf("start stamps: A %d ms, B's start at %d ms, B's ride clock %d ms of the day\n", startA, startAtB,
              startB);
  // The participant followed the host's start and pause.
  EXPECT_TRUE(b.log().contains("GroupSession-StartAt "));
}

}  // namespace ride_group_programs_window
