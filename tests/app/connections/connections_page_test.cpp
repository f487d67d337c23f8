// The Rider tab: putting a rider onto a panel, the collapsed device area,
// runners and riders without a trainer, the page buttons' layout, the
// changed marker, and the choices (slot boxes, rider-active boxes with the
// rule for two sports, Auto Lap, sport type, cadence combos, the Extra tab).

#include "qt_print.h"

#include "page_rig.h"

#include "app/connections/device_slots.h"
#include "app/layout/connections_layout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

TSlotControls slot(int rider, TSlotKind kind) { return TDeviceSlots::controls(rider, kind); }

}  // namespace

TEST(ConnectionsPage, DisplayingARiderShowsItsValuesAndMarksNothingChanged) {
  TPageRig rig;
  TRider* rider = rig.addRider("Anna");
  rider->checkForNewRiderDetails(190, 250, 725, 1800);
  rider->trainerDeviceID = "C0FFEE000001";
  rider->trainerDevice = true;
  rig.devices.add(std::make_unique<TDevice>(TDeviceType::TRAINER, "C0FFEE000001", "SIM Smart Trainer"));
  rig.connections->displayRider(rider, 0);
  EXPECT_FALSE(rig.save->changed());
  EXPECT_FALSE(rig.control("btConnectionsSave")->isEnabled());
  EXPECT_EQ(rig.edit("eConnectionsRider1")->text(), "Anna");
  EXPECT_EQ(rig.edit("eConnectionsFTP1")->text(), "250");
  EXPECT_EQ(rig.edit("eConnectionsWeight1")->text(), "72.5");
  EXPECT_EQ(rig.edit("eConnectionsHeight1")->text(), "180.0");
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsBMI1"), "22.4 (normal weight, WHO [2008])");
  // The slot through the pending lists: ticked, usable, its description.
  EXPECT_TRUE(rig.boxes.getCurrentState(slot(1, TSlotKind::trainer).checkBox));
  EXPECT_EQ(rig.labels.getCurrentText(slot(1, TSlotKind::trainer).combo), "SIM Smart Trainer");
  EXPECT_EQ(rig.labels.getCurrentText(slot(1, TSlotKind::trainer).statusLabel), "not connected");
  // What the save reads matches what is shown.
  EXPECT_EQ(rig.values.panel(0).ftp, "250");
  EXPECT_EQ(rig.values.rider(0), rider);
  EXPECT_EQ(rig.profiles->ftp[0], 250);
  EXPECT_EQ(rig.profiles->maxBPM[0], 190);
}

TEST(ConnectionsPage, EachPanelsCloudButtonOpensTheProfileSynchronisationOfItsRider) {
  TPageRig rig;
  TRider* anna = rig.addRider("Anna");
  anna->email = "r@example.org";
  TRider* bert = rig.addRider("Bert");
  bert->email = "r@example.org";
  rig.connections->displayRider(anna, 0);
  rig.connections->displayRider(bert, 1);
  for (const char* name : {"btConnections2Cloud", "btConnections1Cloud"}) {
    auto* button = rig.as<QPushButton>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  EXPECT_EQ(rig.profileSyncPanels, (std::vector<int>{1, 0}));
}

TEST(ConnectionsPage, ARiderWithoutDevicesShowsOnlyThePinkTrainerSearchUntilMoreSensors) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna"), 0);
  const TSlotControls trainer = slot(1, TSlotKind::trainer);
  const std::optional<TUpdateLabel> search = rig.labels.pending(trainer.reconnectButton);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->styleLookup, "ButtonCStyle_Pink");
  EXPECT_TRUE(search->style.bold);
  EXPECT_TRUE(rig.store.visible("btConnectionsMore1"));
  EXPECT_TRUE(rig.store.visible(trainer.checkBox));
  for (TSlotKind kind : {TSlotKind::power, TSlotKind::rpm, TSlotKind::bpm})
    EXPECT_FALSE(rig.store.visible(slot(1, kind).checkBox)) << TDeviceSlots::kindName(kind).toStdString();

  rig.connections->btConnectionsMore1Click(1);
  EXPECT_FALSE(rig.store.visible("btConnectionsMore1"));
  for (TSlotKind kind : {TSlotKind::power, TSlotKind::rpm, TSlotKind::bpm})
    EXPECT_TRUE(rig.store.visible(slot(1, kind).checkBox)) << TDeviceSlots::kindName(kind).toStdString();
  EXPECT_EQ(rig.labels.pending(trainer.reconnectButton)->styleLookup, "ButtonCStyle_Black");
}

TEST(ConnectionsPage, APanelWithoutRiderHasItsEditsOffRoadAndAnEmptyPace) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna", "Run"), 1);
  rig.connections->displayRider(nullptr, 1);
  for (const char* name : {"eConnectionsRider2", "eConnectionsFTP2", "eConnectionsTPace2",
                           "eConnectionsWeight2", "cbConnectionsRiderType2", "cbConnectionsAutoLap2"})
    EXPECT_FALSE(rig.control(name)->isEnabled()) << name;
  EXPECT_EQ(rig.combo("cbConnectionsRiderType2")->currentIndex(), 1);
  EXPECT_EQ(rig.edit("eConnectionsTPace2")->text(), "0:00");
  EXPECT_EQ(rig.edit("eConnectionsRider2")->text(), "");
  rig.apply();
  EXPECT_FALSE(rig.box("cbConnectionsRider2")->isEnabled());
  EXPECT_FALSE(rig.box(slot(2, TSlotKind::trainer).checkBox)->isEnabled());
  EXPECT_EQ(rig.values.rider(1), nullptr);
}

TEST(ConnectionsPage, ARunnerShowsThePaceAndTreadmillCaptions) {
  TPageRig rig;
  TRider* runner = rig.addRider("Ben", "Run");
  runner->checkForNewRiderDetails(0, 300, 0, 0);
  rig.connections->displayRider(runner, 0);
  EXPECT_EQ(rig.as<QLabel>("lConnectionsFTP1")->text(), "FTPa");
  EXPECT_TRUE(rig.store.visible("eConnectionsTPace1"));
  EXPECT_FALSE(rig.store.visible("eConnectionsFTP1"));
  EXPECT_EQ(rig.edit("eConnectionsTPace1")->text(), "5:00");
  EXPECT_EQ(rig.box(slot(1, TSlotKind::trainer).checkBox)->text(), "Treadmill (control)");
  EXPECT_EQ(rig.box(slot(1, TSlotKind::power).checkBox)->text(), "Treadmill (read)");
  // A cyclist in the same panel gets the bike captions back.
  rig.connections->displayRider(rig.addRider("Cy"), 0);
  EXPECT_EQ(rig.as<QLabel>("lConnectionsFTP1")->text(), "FTP");
  EXPECT_TRUE(rig.store.visible("eConnectionsFTP1"));
  EXPECT_EQ(rig.box(slot(1, TSlotKind::trainer).checkBox)->text(), "Trainer (Bike)");
}

TEST(ConnectionsPage, RidersOfSportsWithoutTrainerLoseTheTrainerSlot) {
  struct Case {
    const char* type;
    bool trainer;
  } cases[] = {{"Road", true}, {"MTB", true}, {"Run", true}, {"Rower", false},
               {"Swim", false}, {"Kayak", false}, {"Ski", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TPageRig rig;
    TRider* rider = rig.addRider("Anna", c.type);
    rider->trainerDeviceID = "C0FFEE000001";
    rig.connections->displayRider(rider, 0);
    const TSlotControls trainer = slot(1, TSlotKind::trainer);
    EXPECT_EQ(rig.boxes.pending(trainer.checkBox)->isEnabled, c.trainer);
    EXPECT_EQ(rig.control(trainer.combo)->isEnabled(), c.trainer);
  }
}

// A rider shown without devices, then a device of his connects (the
// connection's save has written it into the rider): the set-up icon shows
// when the rider's set-up details say so, and an icon already shown is left.
TEST(ConnectionsPage, AConnectedTrainerOrTwoServicePowerMeterShowsTheHiddenSetUpIcon) {
  struct Case {
    const char* name;
    const char* type;
    const char* trainer;
    const char* power;
    bool cpAndFtms;  // the known power meter reads both services
    bool shows;
  } cases[] = {
      {"a bike rider's trainer", "Road", "C0FFEE000001", "", false, true},
      {"a power meter reading both services", "MTB", "", "C0FFEE000002", true, true},
      {"a power meter reading one service", "Road", "", "C0FFEE000002", false, false},
      {"a runner's treadmill", "Run", "C0FFEE000001", "", false, false},
      {"nothing connected", "Road", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPageRig rig;
    TRider* rider = rig.addRider("Anna", c.type);
    rig.connections->displayRider(rider, 0);
    ASSERT_FALSE(rig.store.visible("btConnections1DevicesSetup"));
    auto power = std::make_unique<TDevice>(TDeviceType::POWER, "C0FFEE000002", "SIM Power");
    power->hasPowerReadServiceCP = true;
    power->hasPowerReadServiceFTMS = c.cpAndFtms;
    rig.devices.add(std::move(power));
    rider->trainerDeviceID = c.trainer;
    rider->powerDeviceID = c.power;
    EXPECT_EQ(rig.connections->showSetupDetails(0), c.shows);
    EXPECT_EQ(rig.store.visible("btConnections1DevicesSetup"), c.shows);
    EXPECT_EQ(rider->hasSetupDetails, c.shows);
    // Shown already: a second connect changes nothing.
    EXPECT_FALSE(rig.connections->showSetupDetails(0));
    EXPECT_EQ(rig.store.visible("btConnections1DevicesSetup"), c.shows);
  }
  // A panel without a rider has no icon to show.
  TPageRig rig;
  EXPECT_FALSE(rig.connections->showSetupDetails(1));
  EXPECT_FALSE(rig.store.visible("btConnections2DevicesSetup"));
}

// The set-up and cloud icons are a glyph on a small square button: the
// room the style leaves for the caption holds the glyph, down to the
// smallest square the layout gives them, also under a style whose buttons
// are padded for their captions (as the shipped styles pad them).
TEST(ConnectionsPage, TheIconButtonsLeaveTheirGlyphItsRoom) {
  qApp->setStyleSheet("QPushButton { border: 1px solid #41484F; border-radius: 4px; padding: 4px 10px; }");
  TPageRig rig;
  for (const char* name : {"btConnections1DevicesSetup", "btConnections2Cloud"}) {
    auto* icon = rig.as<QPushButton>(name);
    ASSERT_NE(icon, nullptr) << name;
    for (int side : {18, 22, 28}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(side));
      icon->resize(side, side);
      // As the shown page polishes it.
      icon->ensurePolished();
      QStyleOptionButton option;
      option.initFrom(icon);
      option.text = icon->text();
      const int room = icon->style()->subElementRect(QStyle::SE_PushButtonContents, &option, icon).width();
      EXPECT_GE(room, icon->fontMetrics().horizontalAdvance(icon->text())) << "room " << room;
    }
  }
  qApp->setStyleSheet({});
}

TEST(ConnectionsPage, PageButtonsShareOneRowInsideThePageAtMost250Wide) {
  const char* const row[] = {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsTip",
                             "btConnectionsSave",     "btConnectionsClearAll",    "btConnectionsBatteryStatusY",
                             "btConnectionsReconnectAll"};
  for (const float page : {1000.0f, 1300.0f, 2000.0f}) {
    SCOPED_TRACE(page);
    TPageRig rig;
    rig.store.setWidth("pConnections", page);
    rig.connections->layoutConnectionsButtons();
    const float w = rig.store.width("btConnectionsNewRider");
    EXPECT_LE(w, 250);
    if (page == 2000) {
      EXPECT_EQ(w, 250);
    }
    for (const char* name : {"btConnectionsReconnectAll", "btConnectionsTutorial"}) EXPECT_EQ(rig.store.width(name), w);
    EXPECT_EQ(rig.store.y("btConnectionsNewRider"),
              rig.store.y("pConnections1") + rig.store.height("pConnections1") + 13);
    // Left to right without overlap (Save and the tip button were covered
    // by the right group on pages of a desk's width), inside the page.
    for (size_t i = 0; i + 1 < std::size(row); ++i)
      EXPECT_LE(rig.store.x(row[i]) + rig.store.width(row[i]), rig.store.x(row[i + 1])) << row[i];
    EXPECT_LE(rig.store.x(row[6]) + rig.store.width(row[6]), page);
    // From the start page: Create New, and Delete Profile beside it for one panel.
    EXPECT_TRUE(rig.store.visible("btConnectionsNewRider"));
    EXPECT_EQ(rig.store.x("btConnectionsDeleteRider"), rig.store.x("btConnectionsNewRider") + w + 10);
  }
  TPageRig first;
  first.action = 1;
  first.connections->layoutConnectionsButtons();
  EXPECT_TRUE(first.store.visible("btConnectionsStartPage"));
  EXPECT_TRUE(first.store.visible("btConnectionsTutorial"));
  EXPECT_FALSE(first.store.visible("btConnectionsNewRider"));
}

// A page too narrow for five buttons wide enough for their captions beside
// Save and the tip (one rider at 1024x600, zoom 150): the right group takes
// a second row, every button at least that wide, none over another.
TEST(ConnectionsPage, ANarrowPagePutsItsButtonsInTwoRows) {
  const char* const left[] = {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsTip",
                              "btConnectionsSave"};
  const char* const right[] = {"btConnectionsClearAll", "btConnectionsBatteryStatusY", "btConnectionsReconnectAll"};
  TPageRig rig;
  rig.store.setWidth("pConnections", 620);
  rig.store.setRect("pConnections1", {20, 10, 580, 343});
  rig.connections->layoutConnectionsButtons();
  const TGeometryStore& s = rig.store;
  const float row1 = s.y("btConnectionsNewRider");
  for (const char* name : left) EXPECT_EQ(s.y(name), row1) << name;
  for (const char* name : right) {
    EXPECT_GE(s.y(name), row1 + s.height("btConnectionsNewRider")) << name;
    EXPECT_EQ(s.y(name), s.y(right[0])) << name;
  }
  for (const char* name : {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsClearAll",
                           "btConnectionsBatteryStatusY", "btConnectionsReconnectAll"})
    EXPECT_GE(s.width(name), TConnectionsDesign::buttonLeast) << name;
  for (size_t i = 0; i + 1 < std::size(left); ++i)
    EXPECT_LE(s.x(left[i]) + s.width(left[i]), s.x(left[i + 1])) << left[i];
  for (size_t i = 0; i + 1 < std::size(right); ++i)
    EXPECT_LE(s.x(right[i]) + s.width(right[i]), s.x(right[i + 1])) << right[i];
  EXPECT_LE(s.x(left[3]) + s.width(left[3]), 620);
  EXPECT_LE(s.x(right[2]) + s.width(right[2]), 620);
}

// On a narrow tab rider 2's panel stands under rider 1's: the page's
// buttons start under the lower of the shown panels, never across one.
TEST(ConnectionsPage, PageButtonsStandUnderTheLowerPanel) {
  struct TCase {
    float y2;
    bool shown2;
    float row;
  } cases[] = {{10, true, 10 + 343 + 13}, {363, true, 363 + 343 + 13}, {363, false, 10 + 343 + 13}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.y2);
    TPageRig rig;
    rig.store.setWidth("pConnections", 1000);
    rig.store.setRect("pConnections1", {20, 10, 960, 343});
    rig.store.setRect("pConnections2", {20, c.y2, 960, 343});
    rig.store.setVisible("pConnections1", true);
    rig.store.setVisible("pConnections2", c.shown2);
    rig.connections->layoutConnectionsButtons();
    for (const char* name : {"btConnectionsNewRider", "btConnectionsSave", "btConnectionsReconnectAll"})
      EXPECT_EQ(rig.store.y(name), c.row) << name;
  }
}

// On the scrolled tab the search row stands under the page's buttons. Its
// status line ("Finished Bluetooth-LE-Connect") keeps the room of its usual
// texts: at the row's end where the row has it, else on a line of its own
// under the row (one rider at 1024x600, zoom 150), where the found
// devices' choice takes the room it leaves. Nothing lies over another.
TEST(ConnectionsPage, TheSearchsStatusLineKeepsItsRoomOnTheRowOrUnderIt) {
  using CD = TConnectionsDesign;
  const char* const row[] = {"cbConnectionsSearchFor", "btConnectionsSearchNew", "cbConnectionsSearchFounds",
                             "btConnectionsSearchUse"};
  struct TCase {
    float page;
    bool under;
  } cases[] = {{620, true}, {1000, false}, {2000, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.page);
    TPageRig rig;
    rig.connections->nestInBlocks();
    TGeometryStore& s = rig.store;
    s.setRect("pConnections", {0, 0, c.page, 800});
    s.setRect("pConnections1", {20, 10, c.page - 40, 343});
    rig.connections->layoutConnectionsButtons();
    const TLogicalRect status = s.rect("lConnectionsStatus");
    const float left = s.x("cbConnectionsSearchFor"), top = s.y("cbConnectionsSearchFor");
    EXPECT_GE(status.width, CD::statusLeast);
    EXPECT_LE(status.x + status.width, c.page - left + 1e-3);
    for (size_t i = 0; i + 1 < std::size(row); ++i)
      EXPECT_LE(s.x(row[i]) + s.width(row[i]), s.x(row[i + 1])) << row[i];
    const float rowEnd = s.x(row[3]) + s.width(row[3]);
    EXPECT_GE(s.width("cbConnectionsSearchFounds"), CD::foundsLeast);
    if (c.under) {
      EXPECT_GE(status.y, top + s.height("cbConnectionsSearchFor"));
      EXPECT_FLOAT_EQ(status.x, left);
    } else {
      EXPECT_FLOAT_EQ(status.y, top);
      EXPECT_GE(status.x, rowEnd);
    }
  }
}

// A slot's choice shows the stored device's name, which none of its items
// holds. Narrower than the name, it reads from the name's start (not its
// end, as a plain edit shows a text set into it), and its tool tip holds
// the name whole.
TEST(ConnectionsPage, ASlotsStoredNameWiderThanItsChoiceReadsFromItsStartAndWholeInItsTip) {
  struct TCase {
    const char* name;
    bool wider;
  } cases[] = {{"SimCycling SIM Smart Trainer [C0FFEE000001]", true}, {"Kickr", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPageRig rig;
    rig.window.resize(800, 600);
    rig.window.show();
    QComboBox* choice = rig.combo(slot(1, TSlotKind::trainer).combo);
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(choice->lineEdit(), nullptr);
    choice->setGeometry(10, 10, 140, 24);
    choice->show();
    choice->addItem("SIM Heart Rate [C0FFEE000002]");
    choice->setCurrentIndex(-1);
    rig.labels.addNewElement(slot(1, TSlotKind::trainer).combo, c.name);
    rig.apply();
    QLineEdit* edit = choice->lineEdit();
    ASSERT_EQ(edit->text(), c.name);
    ASSERT_EQ(QFontMetricsF(edit->font()).horizontalAdvance(c.name) > edit->width(), c.wider);
    if (c.wider) EXPECT_EQ(edit->cursorPosition(), 0);
    QHelpEvent help(QEvent::ToolTip, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(edit, &help);
    EXPECT_EQ(QToolTip::isVisible() && QToolTip::text().split('\n').contains(c.name), c.wider)
        << QToolTip::text().toStdString();
    QToolTip::hideText();
  }
}

TEST(ConnectionsPage, TheSavedConfirmationIsEmptiedByTheNextChange) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna"), 0);
  rig.save->btConnectionsSaveClick("btConnectionsSave");
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsStatus"), "Saved connections.");
  EXPECT_FALSE(rig.control("btConnectionsSave")->isEnabled());
  rig.edit("eConnectionsRider1")->setFocus();
  rig.edit("eConnectionsRider1")->textEdited("Anne");
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsStatus"), "");
  EXPECT_TRUE(rig.control("btConnectionsSave")->isEnabled());
}

// ---- choices -------------------------------------------------------------------------------

TEST(ConnectionsPageChoices, TwoActiveRidersOfSportsThatDoNotGoTogetherAreKeptApart) {
  struct Case {
    const char* first;
    const char* second;
    bool phone;
    bool bothStay;
  } cases[] = {{"Road", "Run", false, false}, {"Run", "Run", false, true},
               {"Road", "MTB", false, true},  {"Road", "Road", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " + " + c.second);
    TPageRig rig;
    rig.phone = c.phone;
    rig.connections->displayRider(rig.addRider("A", c.first), 0);
    TRider* second = rig.addRider("B", c.second);
    rig.connections->displayRider(second, 1);
    rig.boxes.addNewElement("cbConnectionsRider2");
    rig.apply();
    // The rider ticks rider 1: rider 2 goes off unless they go together.
    rig.box("cbConnectionsRider1")->setChecked(true);
    EXPECT_TRUE(rig.boxes.getCurrentState("cbConnectionsRider1"));
    EXPECT_EQ(rig.boxes.getCurrentState("cbConnectionsRider2"), c.bothStay);
    if (!c.bothStay) {
      EXPECT_FALSE(rig.boxes.getCurrentState("cbRSRider2"));
    }
    EXPECT_TRUE(rig.save->changed());
  }
}

TEST(ConnectionsPageChoices, UntickingASlotDisconnectsItAndUnticksItsReconnectSomeBox) {
  TPageRig rig;
  TRider* rider = rig.addRider("Anna");
  rider->bpmDeviceID = "C0FFEE000003";
  rider->rpm2ndDeviceID = "C0FFEE000004";
  rig.connections->displayRider(rider, 0);
  rig.apply();
  const TSlotControls bpm = slot(1, TSlotKind::bpm);
  rig.box(bpm.checkBox)->setChecked(true);
  EXPECT_TRUE(rig.boxes.getCurrentState("cbRSBPM1"));
  rig.box(bpm.checkBox)->setChecked(false);
  EXPECT_EQ(rig.disconnected.last(), bpm.checkBox);
  EXPECT_FALSE(rig.boxes.getCurrentState("cbRSBPM1"));
  EXPECT_TRUE(rig.save->changed());
  // Either cadence box ticks "R".
  rig.box(slot(1, TSlotKind::rpmII).checkBox)->setEnabled(true);
  rig.box(slot(1, TSlotKind::rpmII).checkBox)->setChecked(true);
  EXPECT_TRUE(rig.boxes.getCurrentState("cbRSRPM1"));
}

TEST(ConnectionsPageChoices, AutoLapHidesTheLapButtonAndMovesPlay) {
  TPageRig rig;
  rig.connections->displayRider(rig.addRider("Anna"), 0);
  rig.connections->displayRider(rig.addRider("Ben"), 1);
  EXPECT_FALSE(rig.save->changed()) << "displaying runs the handler without marking";
  for (int r : {1, 2}) {
    const QString n = QString::number(r);
    rig.box("cbConnectionsAutoLap" + n)->setChecked(false);
    EXPECT_EQ(rig.store.x("btRider" + n + "Play"), 78);
    EXPECT_TRUE(rig.store.visible("btLap" + n));
    rig.box("cbConnectionsAutoLap" + n)->setChecked(true);
    EXPECT_EQ(rig.store.x("btRider" + n + "Play"), 109);
    EXPECT_EQ(rig.store.x("btLap" + n), 138);
    EXPECT_FALSE(rig.store.visible("btLap" + n));
  }
  EXPECT_TRUE(rig.save->changed());
  EXPECT_TRUE(rig.values.panel(1).autoLap);
}

TEST(ConnectionsPageChoices, SwimForRiderTwoDisablesOnlyRiderTwosTrainerSlot) {
  TPageRig rig;
  for (int panel : {0, 1}) {
    TRider* r = rig.addRider(panel ? "B" : "A");
    r->trainerDeviceID = "C0FFEE00000" + QString::number(panel + 1);
    rig.connections->displayRider(r, panel);
  }
  rig.apply();
  rig.combo("cbConnectionsRiderType2")->setCurrentIndex(4);  // Swim
  EXPECT_FALSE(rig.control(slot(2, TSlotKind::trainer).combo)->isEnabled());
  EXPECT_FALSE(rig.boxes.pending(slot(2, TSlotKind::trainer).checkBox)->isEnabled);
  EXPECT_TRUE(rig.control(slot(1, TSlotKind::trainer).combo)->isEnabled());
  EXPECT_EQ(rig.labels.pending(slot(2, TSlotKind::power).reconnectButton)->styleLookup, "ButtonCStyle_Pink");
  EXPECT_EQ(rig.values.panel(1).type, 4);
  // Road again: the trainer slot is usable again.
  rig.combo("cbConnectionsRiderType2")->setCurrentIndex(1);
  EXPECT_TRUE(rig.control(slot(2, TSlotKind::trainer).combo)->isEnabled());
}

TEST(ConnectionsPageChoices, SoftwarePowerMatchAsksAndNoTakesItBack) {
  TPageRig rig;
  QCheckBox* renew = rig.box("cbConnectionsRenewWatt");
  renew->setChecked(true);
  ASSERT_EQ(rig.questions.size(), 1);
  EXPECT_TRUE(rig.questions[0].startsWith("91/91 You can connect some trainer"));
  EXPECT_TRUE(rig.values.extra().renewWatt);
  rig.answer(false, 91);
  EXPECT_FALSE(renew->isChecked());
  EXPECT_FALSE(rig.values.extra().renewWatt);
  EXPECT_TRUE(rig.save->changed());
  // Unticking asks nothing.
  renew->setChecked(true);
  renew->setChecked(false);
  EXPECT_EQ(rig.questions.size(), 2);
}

TEST(ConnectionsPageChoices, ACadenceComboSayingSwitchCountsGearSwitches) {
  TPageRig rig;
  QComboBox* combo = rig.combo(slot(1, TSlotKind::rpm).combo);
  for (const char* text : {"Cadence SWITCH", "my switch", "Cadence"}) {
    combo->setEditText(text);
    rig.connections->eConnectionsRPMExit(1, false);
    EXPECT_EQ((rig.switchGear[{1, false}]), QString(text).toLower().contains("switch")) << text;
  }
}
