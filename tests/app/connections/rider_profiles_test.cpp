// The profile edits: what they let through, the checks when the rider
// leaves them (FTP with its zone question, pace, height and weight with the
// BMI), new and deleted profiles, the profiles grid making a profile rider
// 1 or 2, and the zone answers.

#include "qt_print.h"

#include "page_rig.h"

#include "app/shell/rider_display_worker.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QFontMetricsF>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Typed one character at a time: the edit's validator sees each.
void type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) edit->insert(QString(c));
}

}  // namespace

TEST(RiderProfiles, LettersCannotBeTypedIntoFtpAndAForcedOneIsReportedAndEmptied) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna"), 0);
  QLineEdit* ftp = rig.edit("eConnectionsFTP1");
  type(ftp, "2a5x0");
  EXPECT_EQ(ftp->text(), "250");
  EXPECT_TRUE(rig.profiles->ftpChanged[0]);
  EXPECT_TRUE(rig.save->changed());
  ftp->setText("25o");
  rig.profiles->eConnectionsFTPExit(1);
  ASSERT_EQ(rig.errors.size(), 1);
  EXPECT_EQ(rig.errors[0], "FTP (Rider 1): \"25o\" is not a number, please correct this.");
  EXPECT_EQ(ftp->text(), "");
  EXPECT_EQ(rig.profiles->ftp[0], -1);
  // The other edits' sets.
  QLineEdit* height = rig.edit("eConnectionsHeight1");
  type(height, "5\"11x");
  EXPECT_EQ(height->text(), "5\"11");
  QLineEdit* pace = rig.edit("eConnectionsTPace1");
  pace->clear();
  type(pace, "4:3a0");
  EXPECT_EQ(pace->text(), "4:30");
}

TEST(RiderProfiles, ANewFtpForARiderWithZonesAsksOnceAndLeavingTheTabAsksNothingMore) {
  TPageRig rig;
  TRider* rider = rig.addRider("Anna");
  rider->checkForNewRiderDetails(0, 250, 0, 0);
  rider->pwrZones = std::make_unique<TRiderZoneList>();
  rider->pwrZones->add(std::make_unique<TRiderZone>());
  rig.connections->displayRider(rider, 0);
  QLineEdit* ftp = rig.edit("eConnectionsFTP1");
  ftp->selectAll();
  type(ftp, "260");
  rig.profiles->eConnectionsFTPExit(1);
  ASSERT_EQ(rig.questions.size(), 1);
  EXPECT_EQ(rig.questions[0], "123/0 Would you input your Power-Zones new again?");
  EXPECT_EQ(rig.lastQuestionRider, rider->riderID);
  EXPECT_FALSE(rig.profiles->ftpChanged[0]);
  // Leaving the tab runs the exit once more: nothing changed, nothing asked.
  rig.profiles->commitRiderEdit("eConnectionsFTP1Exit");
  EXPECT_EQ(rig.questions.size(), 1);
  // Yes drops the zones, which then follow the new FTP.
  rig.answer(true, 123);
  EXPECT_EQ(rider->pwrZones, nullptr);
}

// A platform's zones taken over bring FTP and maximum heart rate along: the
// edits show them, and the zones just taken are not questioned.
TEST(RiderProfiles, ThresholdsThatCameWithTheirZonesAreTakenWithoutTheZoneQuestion) {
  TPageRig rig;
  TRider* rider = rig.addRider("Anna");
  rider->checkForNewRiderDetails(180, 200, 0, 0);
  for (auto* zones : {&rider->pwrZones, &rider->bpmZones}) {
    *zones = std::make_unique<TRiderZoneList>();
    (*zones)->add(std::make_unique<TRiderZone>());
  }
  rig.connections->displayRider(rider, 0);
  rig.profiles->takeThreshold(1, true, 250);
  rig.profiles->takeThreshold(1, false, 185);
  EXPECT_EQ(rig.edit("eConnectionsFTP1")->text(), "250");
  EXPECT_EQ(rig.edit("eConnectionsMaxBPM1")->text(), "185");
  EXPECT_EQ(rig.profiles->ftp[0], 250);
  EXPECT_EQ(rig.profiles->maxBPM[0], 185);
  EXPECT_TRUE(rig.save->changed());
  // Leaving the tab afterwards finds nothing changed either.
  rig.profiles->commitRiderEdit("eConnectionsFTP1Exit");
  rig.profiles->commitRiderEdit("eConnectionsMaxBPM1Exit");
  EXPECT_TRUE(rig.questions.isEmpty()) << rig.questions.join("|").toStdString();
  EXPECT_NE(rider->pwrZones, nullptr);
  EXPECT_NE(rider->bpmZones, nullptr);
}

TEST(RiderProfiles, AnswersToTheZoneQuestionsDropTheRightList) {
  struct Case {
    int code;
    int panel;
    bool power;
  } cases[] = {{121, 0, false}, {122, 1, false}, {123, 0, true}, {124, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TPageRig rig;
    TRider* riders[2] = {rig.addRider("A"), rig.addRider("B")};
    for (int panel : {0, 1}) {
      riders[panel]->pwrZones = std::make_unique<TRiderZoneList>();
      riders[panel]->bpmZones = std::make_unique<TRiderZoneList>();
      rig.connections->displayRider(riders[panel], panel);
    }
    rig.answer(true, c.code);
    for (int panel : {0, 1}) {
      const bool dropped = panel == c.panel;
      EXPECT_EQ(riders[panel]->pwrZones == nullptr, dropped && c.power);
      EXPECT_EQ(riders[panel]->bpmZones == nullptr, dropped && !c.power);
    }
  }
}

TEST(RiderProfiles, APaceIsKeptInSecondsPerKilometreForBothRiders) {
  struct Case {
    bool metric;
    const char* typed;
    int seconds;
    const char* shown;
  } cases[] = {{true, "4:30", 270, "4:30"}, {false, "4:30", 168, "4:30"}, {true, "270", 270, "4:30"}};
  for (const Case& c : cases) {
    for (int r : {1, 2}) {
      SCOPED_TRACE(std::string(c.typed) + (c.metric ? " metric" : " imperial") + " rider " +
                   std::to_string(r));
      TPageRig rig;
      rig.metric = c.metric;
      rig.connections->displayRider(rig.addRider("A", "Run"), 0);
      rig.connections->displayRider(rig.addRider("B", "Run"), 1);
      const QString n = QString::number(r);
      rig.edit("eConnectionsTPace" + n)->setText(c.typed);
      rig.profiles->eConnectionsTPaceExit(r);
      EXPECT_EQ(rig.profiles->ftp[size_t(r - 1)], c.seconds);
      EXPECT_EQ(rig.edit("eConnectionsFTP" + n)->text(), QString::number(c.seconds));
      EXPECT_EQ(rig.edit("eConnectionsTPace" + n)->text(), c.shown);
      EXPECT_EQ(rig.values.panel(r - 1).ftp, QString::number(c.seconds));
    }
  }
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("A", "Run"), 0);
  rig.edit("eConnectionsTPace1")->setText("4:");
  rig.profiles->eConnectionsTPaceExit(1);
  EXPECT_EQ(rig.errors.value(0), "T-Pace (Rider 1): \"4:\" is not a duration, please correct this.");
  EXPECT_EQ(rig.edit("eConnectionsTPace1")->text(), "0:00");
}

TEST(RiderProfiles, WeightAndHeightGiveTheBmiAndFeetAreReadAsFeetAndInches) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna"), 0);
  rig.edit("eConnectionsWeight1")->setText("70.0");
  rig.edit("eConnectionsHeight1")->setText(" 17 5 ");
  rig.profiles->eConnectionsHeightExit(1, true);
  EXPECT_EQ(rig.edit("eConnectionsHeight1")->text(), "175");
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsBMI1"), "22.9 (normal weight, WHO [2008])");
  rig.metric = false;
  rig.edit("eConnectionsHeight1")->setText("5\"11");
  rig.profiles->eConnectionsHeightExit(1, true);
  EXPECT_EQ(rig.edit("eConnectionsHeight1")->text(), "71");
  rig.edit("eConnectionsWeight1")->setText("7.0.0");
  rig.profiles->eConnectionsHeightExit(1, false);
  EXPECT_EQ(rig.errors.value(0),
            "Height (in)/Weight (kg)  is not a number, please input a numeric value.");
}

TEST(RiderProfiles, CreateNewFillsTheFirstPanelThenTheSecond) {
  TPageRig rig;
  rig.profiles->btConnectionsNewRiderClick();
  TRider* first = rig.connections->rider(0);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(QUuid::fromString(first->riderID).isNull());
  EXPECT_TRUE(first->riderID.startsWith('{')) << first->riderID.toStdString();
  EXPECT_TRUE(first->syncPlatformTokens);
  EXPECT_TRUE(rig.boxes.getCurrentState("cbConnectionsRider1"));
  EXPECT_TRUE(rig.box("cbConnectionsAutoLap1")->isChecked());
  EXPECT_TRUE(rig.save->changed());
  // An empty first profile is used again.
  rig.profiles->btConnectionsNewRiderClick();
  EXPECT_EQ(rig.riders.size(), 1u);
  EXPECT_EQ(rig.connections->rider(0), first);
  // One filled profile: the next one goes to panel 2.
  rig.edit("eConnectionsRider1")->setText("Anna");
  rig.save->btConnectionsSaveClick();
  rig.profiles->btConnectionsNewRiderClick();
  ASSERT_EQ(rig.riders.size(), 2u);
  EXPECT_EQ(rig.connections->rider(0), first);
  EXPECT_EQ(rig.connections->rider(1), rig.riders[1].get());
  EXPECT_TRUE(rig.boxes.getCurrentState("cbConnectionsRider2"));
  EXPECT_TRUE(rig.store.visible("pConnections2"));
}

// A zoom grows the grid's font after the columns took their texts' widths
// (the Extra tab opened before the zoom reached it): the columns fit the
// texts in the new font again, the names and kinds whole.
TEST(RiderProfiles, TheGridsColumnsFitTheirTextsAfterTheZoomGrowsTheGridsFont) {
  TPageRig rig;
  TRider* a = rig.addRider("Rita Rider");
  rig.connections->displayRider(a, 0);
  rig.profiles->displayProfileGrid();
  TGridView* view = rig.profiles->gridView();
  ASSERT_NE(view, nullptr);
  QFont font = view->font();
  font.setPixelSize(26);
  view->setFont(font);
  const QFontMetricsF metrics(view->font());
  TGridModel& grid = rig.profiles->grid();
  for (const int column : {0, 1}) {
    const QString text = grid.cell(0, column);
    ASSERT_FALSE(text.isEmpty());
    // Qt draws a cell's text inside its focus frame's margin on each side.
    EXPECT_LE(metrics.horizontalAdvance(text), view->columnWidth(column) - 6) << text.toStdString();
  }
}

TEST(RiderProfiles, AsProfileTwoOnRiderOneSwapsTheRiders) {
  TPageRig rig;
  TRider* a = rig.addRider("A");
  TRider* b = rig.addRider("B");
  rig.connections->displayRider(a, 0);
  rig.connections->displayRider(b, 1);
  rig.profiles->displayProfileGrid();
  TGridModel& grid = rig.profiles->grid();
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.picture(0, 2), "Checked");
  EXPECT_EQ(grid.picture(0, 3), "Unchecked");
  // A click asks the worker; its row carries it out.
  rig.profiles->sgProfilesCellClick(0, 3);
  EXPECT_TRUE(rig.profiles->doProcessProfile);
  EXPECT_FALSE(rig.profiles->gridView()->isEnabled());
  rig.profiles->doProcessProfile = false;
  rig.profiles->processProfile(rig.profiles->doProcessProfileRow, rig.profiles->doProcessProfileCol);
  EXPECT_EQ(rig.connections->rider(0), b);
  EXPECT_EQ(rig.connections->rider(1), a);
  EXPECT_EQ(rig.edit("eConnectionsRider1")->text(), "B");
  EXPECT_EQ(rig.edit("eConnectionsRider2")->text(), "A");
  EXPECT_TRUE(rig.boxes.getCurrentState("cbConnectionsRider2"));
  EXPECT_EQ(grid.picture(0, 3), "Checked");
  EXPECT_TRUE(rig.profiles->gridView()->isEnabled());
  EXPECT_TRUE(rig.save->doDisplayRiderHello);
  // A row past the list does nothing.
  rig.profiles->processProfile(7, 2);
  EXPECT_EQ(rig.connections->rider(0), b);
}

TEST(RiderProfiles, AStartPageChoiceTakesItsRiderOnlyWhileTheListStillHoldsHimThere) {
  TPageRig rig;
  TRider* a = rig.addRider("A");
  TRider* b = rig.addRider("B");
  TRider* c = rig.addRider("C");
  rig.connections->displayRider(a, 0);
  rig.connections->displayRider(b, 1);
  TRiderDisplayWorker worker([] { return qint64(0); });
  rig.profiles->registerRows(worker);
  // The picture of C under box 2, then the list changes before the row runs:
  // its index names rider 1 now, who must not be swapped into slot 2.
  rig.profiles->chooseProfile(2, -2, c->riderID);
  std::swap(rig.riders[0], rig.riders[2]);
  worker.riderDisplayTimer();
  EXPECT_FALSE(rig.profiles->doProcessProfile);
  EXPECT_EQ(rig.connections->rider(1), b);
  // Asked again with the list as it stands, C goes into slot 2.
  rig.profiles->chooseProfile(0, -2, c->riderID);
  worker.riderDisplayTimer();
  EXPECT_EQ(rig.connections->rider(1), c);
  EXPECT_EQ(rig.connections->rider(0), a);
}

TEST(RiderProfiles, DeletingRiderOneMovesRiderTwoUpAndTheAnswerFindsTheRiderAgain) {
  TPageRig rig;
  TRider* a = rig.addRider("A");
  a->dbID = "row-17";
  TRider* b = rig.addRider("B");
  rig.connections->displayRider(a, 0);
  rig.connections->displayRider(b, 1);
  rig.profiles->btConnectionsDeleteRiderClick();
  ASSERT_EQ(rig.questions.size(), 1);
  EXPECT_EQ(rig.questions[0], "7/7 Should I delete rider A ?");
  const QString id = rig.lastQuestionRider;
  rig.answer(false, 7, id);
  EXPECT_EQ(rig.riders.size(), 2u);
  rig.answer(true, 7, id);
  ASSERT_EQ(rig.riders.size(), 1u);
  EXPECT_EQ(rig.connections->rider(0), b);
  EXPECT_EQ(rig.connections->rider(1), nullptr);
  EXPECT_EQ(rig.edit("eConnectionsRider1")->text(), "B");
  EXPECT_TRUE(rig.cloud.calls().contains("processDeleteRider row-17"));
  EXPECT_TRUE(rig.save->changed());
  // The same answer again finds no rider and changes nothing.
  rig.answer(true, 7, id);
  EXPECT_EQ(rig.riders.size(), 1u);
  EXPECT_EQ(rig.connections->rider(0), b);
}
