/*
 * Builds the start greeting on a bare page widget and checks what reaches the widgets, the
 * geometry store, the tick list and the callbacks. A shared rig plays the neighbours: its ports
 * read and write its own members, so a test fills slots and ticks first, calls displayRiderHello,
 * then reads the outcome from those same members. Clicks are mostly simulated by calling the
 * handlers with a box number or tag, while the last test presses the real buttons after the
 * greeting is destroyed. Two tests render widgets into images and count dark pixels instead of
 * comparing pictures.
 */
#include "app/settings/start_greeting_page.h"

#include "app/layout/start_page_layout.h"
#include "app/shell/update_label_list.h"
#include "foundation/format_settings.h"
#include "model/rider/rider_list.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The start page on its own: riders in the two slots, the pending ticks of
// the Rider tab and what the greeting asks of its neighbours.
struct TGreetingPageRig {
  QWidget page;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TEnableCheckBoxList boxes;
  TRiderList riders;
  std::array<TRider*, 2> slot{nullptr, nullptr};
  std::vector<TSelectorChoice> choices;
  std::vector<QString> riderChanges;
  int crashChecks = 0, filter = 0;
  // Declared last, so it is destroyed first, while the page, store, adapter and boxes handed to it
  // still exist.
  std::unique_ptr<TStartGreetingPage> greeting;

  TGreetingPageRig() {
    page.setObjectName("pWizard");
    adapter.bindHost("pWizard", &page);
    store.setRect("pWizard", {0, 0, 1000, 700});
    TStartGreetingPorts p;
    p.riders = [this] { return &riders; };
    // Riders are numbered from 1 here, so rider 2 reads slot[1]; displayRider below gets its panel
    // counted from 0, so panel 1 writes that same element.
    p.slotRider = [this](int s) { return slot[size_t(s - 1)]; };
    p.format = []() -> const TFormatSettings& { return TAppFormats::myFormatSettings(); };
    p.displayRider = [this](TRider* rider, int panel) { slot[size_t(panel)] = rider; };
    p.riderCheckChanged = [this](const QString& sender) { riderChanges.push_back(sender); };
    p.chooseProfile = [this](const TSelectorChoice& c) { choices.push_back(c); };
    p.checkForCrashFiles = [this] { ++crashChecks; };
    p.typeFilter = [this] { return filter; };
    p.setTypeFilter = [this](int index) { filter = index; };
    // The ports capture this, so the rig has to stay where it was built; its QWidget member
    // already rules out copying or moving it.
    greeting = std::make_unique<TStartGreetingPage>(&page, store, adapter, boxes, std::move(p));
  }
  // The list takes ownership and the returned pointer is only a handle for filling slots. The ID
  // is the name in braces, so Ben gets {Ben}, and names must differ within a test to keep the IDs
  // apart.
  TRider* add(const QString& name, const QString& type = "Road") {
    auto rider = std::make_unique<TRider>();
    rider->name = name;
    rider->riderID = "{" + name + "}";
    rider->typeStr = type;
    return riders.add(std::move(rider));
  }
  // Sets both boxes of one rider, because a click is expected to keep the two in step: tick(2,
  // true) writes cbConnectionsRider2 and cbRSRider2.
  void tick(int rider, bool on) {
    const QString n = QString::number(rider);
    boxes.addNewElementStatus("cbConnectionsRider" + n, on);
    boxes.addNewElementStatus("cbRSRider" + n, on);
  }
  bool ticked(const QString& box) const { return boxes.getCurrentState(box); }
  QString greetingText() const { return page.findChild<QLabel*>("lWizardHelloActiveRider")->text(); }
};

TEST(StartGreetingPage, RebuildingShowsBothRidersAndLooksForJournals) {
  TGreetingPageRig rig;
  rig.slot = {rig.add("Anna"), rig.add("Ben")};
  rig.tick(1, true);
  rig.tick(2, true);
  rig.greeting->displayRiderHello();
  EXPECT_EQ(rig.greetingText(), "Hello Anna and Ben, what is your next step?");
  EXPECT_TRUE(rig.store.visible("rWizardRider1"));
  EXPECT_TRUE(rig.store.visible("rWizardRider2"));
  EXPECT_FALSE(rig.store.visible("iWizardCreateFirstRider"));
  EXPECT_EQ(rig.page.findChild<QPushButton*>("lWizardRider2")->text(), "Ben");
  // One rebuild asks for the crash check exactly once.
  EXPECT_EQ(rig.crashChecks, 1);
  EXPECT_EQ(rig.greeting->sportType, "Road");
}

TEST(StartGreetingPage, TheGreetingStaysReadableOnABrightStartPicture) {
  // White text on a white picture: only the greeting's own halo can show it.
  TGreetingPageRig rig;
  rig.slot = {rig.add("Anna"), nullptr};
  rig.tick(1, true);
  rig.greeting->displayRiderHello();
  rig.page.resize(1000, 700);
  // With auto fill on, the page paints its palette's Window colour behind the label, so the
  // grabbed area starts out white.
  rig.page.setAutoFillBackground(true);
  QPalette white = rig.page.palette();
  white.setColor(QPalette::Window, Qt::white);
  rig.page.setPalette(white);
  auto* hello = rig.page.findChild<QLabel*>("lWizardHelloActiveRider");
  ASSERT_NE(hello, nullptr);
  hello->setGeometry(0, 200, 1000, 40);
  // Appended to the sheet the label already has, so that whatever the greeting set there stays in
  // force and only the text colour is forced.
  hello->setStyleSheet(hello->styleSheet() + " QLabel { color: white; }");
  hello->show();
  const QImage shot = rig.page.grab(hello->geometry()).toImage();
  // White ground and white letters both give a grey of 255, so a pixel below 160 must come from
  // something dark drawn around the text. At a pixel ratio of 1 the grab has 40,000 pixels, of
  // which more than 50 must be that dark.
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) < 160) ++dark;
  EXPECT_GT(dark, 50) << "the greeting vanishes on a white picture";
}

// The rider card is light in every style: its tick is dark on it whether
// the style draws check boxes' texts white (the dark style) or black.
TEST(StartGreetingPage, TheTickOnTheRiderCardShowsInEveryStyle) {
  // The application's style sheet is global. The destructor clears it even when an ASSERT leaves
  // the test early, so later tests do not inherit it.
  struct TResetStyle {
    ~TResetStyle() { qApp->setStyleSheet({}); }
  } resetStyle;
  for (const char* style : {"QCheckBox { color: #FFFFFF; }", "QCheckBox { color: #000000; }"}) {
    SCOPED_TRACE(style);
    qApp->setStyleSheet(style);
    TGreetingPageRig rig;
    rig.slot = {rig.add("Anna"), nullptr};
    rig.tick(1, true);
    rig.greeting->displayRiderHello();
    rig.page.resize(1000, 700);
    auto* check = rig.page.findChild<QCheckBox*>("iWizardRider1Check");
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isChecked());
    // The page's layout sizes the mark with a sheet of the box's own.
    check->setStyleSheet("QCheckBox::indicator { width: 18px; height: 18px; }");
    check->resize(30, 30);
    // The box as drawn (its indicator is opaque, the rest see-through).
    const QImage shot = check->grab().toImage();
    // A see-through pixel may be stored as black, which is grey 0, so only fully opaque pixels
    // count; otherwise the empty area around the indicator would pass for a tick.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qAlpha(shot.pixel(x, y)) == 255 && qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 5) << "the tick does not show on the card";
  }
}

TEST(StartGreetingPage, TickingABoxTogglesItsRiderAndAnIncompatibleRiderGoesOff) {
  struct TCase {
    const char* what;
    const char* type2;
    bool rider2After;
  };
  const TCase cases[] = {{"two road riders ride together", "Road", true},
                         {"a runner does not ride with a road rider", "Run", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TGreetingPageRig rig;
    rig.slot = {rig.add("Anna"), rig.add("Ben", c.type2)};
    // Rider 1 starts off and rider 2 on, so the click is what brings the two together. The clicked
    // rider wins: with Ben as a runner it is Ben who loses both ticks.
    rig.tick(1, false);
    rig.tick(2, true);
    rig.greeting->displayRiderHello();
    rig.greeting->btActivateRiderClick(1, "iWizardRider1Check");
    EXPECT_TRUE(rig.ticked("cbRSRider1"));
    EXPECT_TRUE(rig.ticked("cbConnectionsRider1"));
    EXPECT_EQ(rig.ticked("cbRSRider2"), c.rider2After);
    EXPECT_EQ(rig.ticked("cbConnectionsRider2"), c.rider2After);
    // The change is reported once, under the name of the clicked box, even in the case where rider
    // 2 was switched off as well.
    ASSERT_EQ(rig.riderChanges.size(), 1u);
    EXPECT_EQ(rig.riderChanges[0], "iWizardRider1Check");
    // Ticking again switches rider 1 off.
    rig.greeting->btActivateRiderClick(1, "lWizardRider1");
    EXPECT_FALSE(rig.ticked("cbConnectionsRider1"));
  }
}

TEST(StartGreetingPage, ABoxOfferingAnotherRiderMovesHimIntoTheSlotWhenTicked) {
  TGreetingPageRig rig;
  TRider* anna = rig.add("Anna");
  TRider* ben = rig.add("Ben");
  rig.slot = {anna, nullptr};
  rig.tick(1, true);
  rig.greeting->displayRiderHello();
  // A free box carries the ID of the rider it offers, here {Ben}. Once he sits in the slot the tag
  // reads RIDER2, which tells a loaded rider from an offer.
  EXPECT_EQ(rig.greeting->boxTag(2), ben->riderID);
  rig.greeting->btActivateRiderClick(2, "iWizardRider2Check");
  EXPECT_EQ(rig.slot[1], ben);
  EXPECT_EQ(rig.greeting->boxTag(2), "RIDER2");
  EXPECT_TRUE(rig.ticked("cbConnectionsRider2"));
  // No second displayRiderHello is called here: the click itself has to refresh the greeting.
  EXPECT_EQ(rig.greetingText(), "Hello Anna and Ben, what is your next step?");
}

TEST(StartGreetingPage, RiderPicturesHandTheirRiderOnAndBadTagsAreLogged) {
  TGreetingPageRig rig;
  TRider* anna = rig.add("Anna");
  rig.add("Ben");
  TRider* carl = rig.add("Carl");
  rig.slot = {anna, carl};
  rig.tick(1, true);
  rig.tick(2, true);
  rig.greeting->displayRiderHello();
  ASSERT_EQ(rig.greeting->selectorPictures(1).size(), 3);
  ASSERT_EQ(rig.greeting->selectorPictures(2).size(), 3);
  EXPECT_FALSE(rig.store.visible("lWizardExercises"));
  // Selector pictures sit under their box, 40 apart.
  const QStringList row = rig.greeting->selectorPictures(1);
  EXPECT_FLOAT_EQ(rig.store.x(row[1]) - rig.store.x(row[0]), 40);
  EXPECT_FLOAT_EQ(rig.store.y(row[0]),
                  rig.store.y("rWizardRider1") + rig.store.height("rWizardRider1") + 15);
  // The tag is the box number, then the list index counted from 0: 2-1 means Ben for box 2. The
  // choice carries the index as row and the negated box number as column.
  rig.greeting->chooseRiderFromSelector("2-1");
  ASSERT_EQ(rig.choices.size(), 1u);
  EXPECT_EQ(rig.choices[0].row, 1);
  EXPECT_EQ(rig.choices[0].col, -2);
  EXPECT_EQ(rig.choices[0].riderID, "{Ben}");
  // Index 9 lies beyond the three stored riders, so no choice may be passed on and the count stays
  // at 1.
  rig.greeting->chooseRiderFromSelector("2-9");
  EXPECT_EQ(rig.choices.size(), 1u);
  // Fewer riders: the pictures left over are hidden.
  rig.riders.pop_back();
  // Slot 2 still points at Carl, whom the list has just dropped, so it has to be emptied before
  // the rebuild reads it.
  rig.slot = {anna, nullptr};
  rig.greeting->displayRiderHello();
  EXPECT_EQ(rig.greeting->selectorPictures(1).size(), 0);
  EXPECT_FALSE(rig.store.visible("riderSelector1_2"));
}

TEST(StartGreetingPage, TheTypeFilterFollowsTheActiveRider) {
  TGreetingPageRig rig;
  TRider* anna = rig.add("Anna", "MTB");
  anna->levelStr = "Beginner";
  anna->distStr = "Long";
  rig.slot = {anna, nullptr};
  rig.tick(1, true);
  rig.greeting->displayRiderHello();
  // The filter is an index into the item list; comparing the text keeps the test independent of
  // the item order. A beginner with long distance lands on the advanced item without a distance
  // suffix.
  EXPECT_EQ(TStartGreeting::typeFilterItems()[rig.filter], "MTB-Advanced");
}

}  // namespace

// The page going away cuts only its own clicks: whatever else watches its
// widgets (Qt's style sheet cache drops a widget when it is destroyed) keeps
// its watch, and a click after the page is gone reaches nothing.
TEST(StartGreetingPage, GoingAwayCutsOnlyItsOwnConnections) {
  TGreetingPageRig rig;
  rig.slot = {rig.add("Anna"), rig.add("Ben")};
  rig.greeting->displayRiderHello();
  const QStringList watched{"lWizardRider1", "lWizardRider2", "iWizardRider1Check", "iWizardRider2Check",
                            "lWizardExercises"};
  int gone = 0;
  for (const QString& name : watched) {
    auto* widget = rig.page.findChild<QAbstractButton*>(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    QObject::connect(widget, &QObject::destroyed, [&gone] { ++gone; });
  }
  // Only the greeting goes; the page and its buttons stay, so they can still be clicked below.
  rig.greeting.reset();
  for (const QString& name : watched) rig.page.findChild<QAbstractButton*>(name)->click();
  EXPECT_TRUE(rig.riderChanges.empty());
  // The widgets are deleted while the counter is still alive, since the rig was declared before it
  // and would outlive it. Only direct children are listed, because deleting a widget also deletes
  // its children and a recursive list would delete those twice.
  qDeleteAll(rig.page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  EXPECT_EQ(gone, watched.size());
}
