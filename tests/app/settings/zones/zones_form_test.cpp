// The zones editor without widgets: what a display shows for a rider, the
// layout for the page size, typing, adding and deleting, applying and
// storing, resetting with and without platform zones, and the answers.

#include "app/settings/zones/zones_form.h"

#include "app/shell/answer_router.h"
#include "log_capture.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace zn = zonesnames;

// The arguments swap places on the way through: this helper takes FTP before maximum heart rate,
// while checkForNewRiderDetails gets the heart rate first. With both plain ints the compiler
// cannot notice a mix-up. The type text decides whether the power list shows watts or paces, as
// the runner tests rely on.
std::unique_ptr<TRider> zonesRider(const QString& id, int ftp, int maxBPM, const QString& type = "Road") {
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->name = "Rider " + id;
  rider->typeStr = type;
  rider->checkForNewRiderDetails(maxBPM, ftp, 700, 1800);
  return rider;
}

// Builds a rider's own list from upper bounds alone. The names Z1, Z2 and so on follow the order
// of creation, so a test can see from them where a zone went after sorting or deleting. Bounds
// must be given in rising order, the last one standing for the open top zone, because setMinValue
// runs once over the list as it stands.
std::unique_ptr<TRiderZoneList> zoneList(std::initializer_list<int> bounds, const QString& source = "individual") {
  auto list = std::make_unique<TRiderZoneList>();
  list->source = source;
  int n = 1;
  for (int bound : bounds) {
    auto zone = std::make_unique<TRiderZone>();
    zone->name = "Z" + QString::number(n++);
    zone->maxAbs = bound;
    list->add(std::move(zone));
  }
  list->setMinValue();
  return list;
}

// Collects one text of the rows whose matching shown flag is set, both chosen by member pointer.
// Rows without the flag leave no gap, so an index in the result need not be the row's index: the
// first entry of lowers belongs to row 2, as row 1 shows no lower bound.
QStringList column(const TZoneListEdit& list, QString TZoneRow::*text, bool TZoneRow::*shown) {
  QStringList out;
  for (const TZoneRow& row : list.rows)
    if (row.*shown) out << row.*text;
  return out;
}
QStringList uppers(const TZoneListEdit& list) {
  return column(list, &TZoneRow::upperWatt, &TZoneRow::upperWattShown);
}
QStringList paces(const TZoneListEdit& list) {
  return column(list, &TZoneRow::upperPace, &TZoneRow::upperPaceShown);
}
QStringList lowers(const TZoneListEdit& list) {
  return column(list, &TZoneRow::lower, &TZoneRow::lowerShown);
}
QStringList names(const TZoneListEdit& list) {
  return column(list, &TZoneRow::name, &TZoneRow::nameShown);
}
int deletes(const TZoneListEdit& list) {
  int n = 0;
  for (const TZoneRow& row : list.rows) n += row.deleteShown ? 1 : 0;
  return n;
}

class ZonesForm : public ::testing::Test {
protected:
  // Replaces the form's surroundings by recorders: each port notes its call in a member of the
  // fixture. The design is set and init has run before a test displays a rider, and init(true)
  // selects metric paces.
  void SetUp() override {
    TZonesPorts ports;
    ports.saveConnections = [this] { ++saves; };
    ports.setSendRiderXMLNext = [this](int rider) { cloud << rider; };
    ports.showQuestion = [this](const QString& text, int yes, int no, const QString& id) {
      questions << text;
      questionCodes << yes << no;
      lastID = id;
    };
    // Notes a call as rider id, column and kind, so "2/2/1" reads as rider 2, not the first rider,
    // kind 1.
    ports.applyPlatformZones = [this](TRider& rider, bool first, int kind) {
      applied << rider.riderID + (first ? "/1/" : "/2/") + QString::number(kind);
    };
    // Looks the rider up afresh by id and gives null for an unknown one, which is what an answer
    // arriving after a rider's removal meets.
    ports.findRider = [this](const QString& id) -> TRider* {
      auto it = riders.find(id);
      return it == riders.end() ? nullptr : it->second.get();
    };
    // Compares addresses, not ids, so a test that replaces riders["1"] also changes who counts as
    // rider 1.
    ports.isRider1 = [this](const TRider& rider) { return &rider == riders["1"].get(); };
    form = std::make_unique<TfZones>(store, ports);
    form->layout().setDesign("tiZones");
    form->init(true);
    riders["1"] = zonesRider("1", 200, 190);
    riders["2"] = zonesRider("2", 250, 180);
  }
  // Hands raw pointers from the map to the form. A test that replaces a rider or his zone list
  // calls this again afterwards, so that the columns show the new state.
  void open(bool two = true) {
    form->tiZonesClick(riders["1"].get(), two ? riders["2"].get() : nullptr, 1500, 900);
  }

  // Declared ahead of the form, which is built on it, so it is destroyed after the form.
  TGeometryStore store;
  std::unique_ptr<TfZones> form;
  std::map<QString, std::unique_ptr<TRider>> riders;
  // Counts calls that store the riders, kept apart from cloud, which lists the riders marked for
  // sending. Applying an edit touches only the latter.
  int saves = 0;
  QList<int> cloud;
  QStringList questions;
  QList<int> questionCodes;
  QString lastID;
  QStringList applied;
};

TEST_F(ZonesForm, DefaultZonesOfACyclistAndHisHeartRate) {
  open();
  const TZonesColumn& col = form->column(1);
  // Six upper bounds for seven zones, as the last zone is open at the top; likewise the first has
  // no lower bound. With FTP 200 the first bound is 55 percent, 110, and zone 2 starts one watt
  // above it, at 111.
  EXPECT_EQ(uppers(col.power), QStringList({"110", "148", "178", "208", "238", "298"}));
  EXPECT_EQ(lowers(col.power), QStringList({"111", "149", "179", "209", "239", "299"}));
  EXPECT_EQ(names(col.power), QStringList({"Active Recovery", "Endurance", "Tempo", "Lactate threshold",
                                           "VO\u00B2max", "Anaerobic capacity", "Neuromuscular power"}));
  EXPECT_EQ(col.power.header, "Power-Zones (based on FTP 200)");
  // Seven zones fill the seven rows, so nothing can be added; the five heart-rate zones below
  // leave room. Reset stays hidden while the rider has no list of his own.
  EXPECT_FALSE(col.power.addEnabled);
  EXPECT_FALSE(col.power.resetShown);
  EXPECT_TRUE(paces(col.power).isEmpty());

  EXPECT_EQ(uppers(col.bpm), QStringList({"112", "133", "152", "171"}));
  EXPECT_EQ(lowers(col.bpm), QStringList({"113", "134", "153", "172"}));
  EXPECT_EQ(deletes(col.bpm), 5);
  EXPECT_TRUE(col.bpm.addEnabled);
  EXPECT_EQ(col.bpm.header, "Heartrate-Zones (based on BPM (max) 190)");
}

TEST_F(ZonesForm, RunnerSeesPacesPerKilometreOrPerMile) {
  riders["1"] = zonesRider("1", 300, 190, "run");
  open();
  const TZonesColumn& col = form->column(1);
  EXPECT_EQ(paces(col.power), QStringList({"6:25", "5:41", "5:16", "4:57", "4:10", "3:20"}));
  // A faster pace is a smaller number, so the next zone starts one second below the bound before
  // it: 6:25 is followed by 6:24, where watts would go up by one.
  EXPECT_EQ(lowers(col.power), QStringList({"6:24", "5:40", "5:15", "4:56", "4:09", "3:19"}));
  EXPECT_TRUE(uppers(col.power).isEmpty());
  EXPECT_EQ(col.power.header, "Power-Zones (based on FTPa 300)");
  EXPECT_EQ(names(col.power).first(), "Zone 1");
  EXPECT_EQ(names(col.power).last(), "Zone 5c");

  // Per mile the rows show the stored pace times 1.60973 (385 s/km: 620 s).
  form->init(false);
  open();
  EXPECT_EQ(paces(form->column(1).power).first(), "10:20");
}

TEST_F(ZonesForm, RowsFollowTheZoneCount) {
  // Three zones are the fewest a list keeps, so delete images appear from four on. Nine zones show
  // only in the seven rows there are, and adding is then off.
  struct TCase {
    std::initializer_list<int> bounds;
    int shown;
    int deleteImages;
    bool add;
  } cases[] = {{{100, 200, 999}, 3, 0, true},
               {{100, 200, 300, 999}, 4, 4, true},
               {{100, 110, 120, 130, 140, 150, 160, 170, 999}, 7, 7, false}};
  for (const TCase& c : cases) {
    riders["1"]->bpmZones = zoneList(c.bounds);
    open();
    const TZoneListEdit& bpm = form->column(1).bpm;
    EXPECT_EQ(bpm.shownCount(), c.shown);
    EXPECT_EQ(deletes(bpm), c.deleteImages);
    EXPECT_EQ(bpm.addEnabled, c.add);
    EXPECT_EQ(bpm.header, "Heartrate-Zones (individual)");
    EXPECT_TRUE(bpm.resetShown);
  }
  // A heart-rate bound above 250 shows as 250, the next lower bound as 251.
  riders["1"]->bpmZones = zoneList({100, 260, 999});
  open();
  EXPECT_EQ(uppers(form->column(1).bpm), QStringList({"100", "250"}));
  EXPECT_EQ(lowers(form->column(1).bpm), QStringList({"101", "251"}));
}

TEST_F(ZonesForm, ColumnTwoWithoutRiderIsHiddenAndKeepsItsTexts) {
  open();
  // Hiding the column does not clear its texts, so shown has to be asked before a name in it is
  // taken for a present rider.
  form->displayZones(nullptr, false, true, -1, -1);
  EXPECT_FALSE(form->column(2).shown);
  EXPECT_EQ(form->column(2).name, "Rider 2");
}

TEST_F(ZonesForm, LayoutForThePageSize) {
  // A column takes half of the page less 30, but no more than 700: 1200 gives 585, while 1500
  // would give 735 and is held at 700. In both cases column 2 ends at the page's right edge, as
  // 800 + 700 = 1500.
  struct TCase {
    float width;
    float columnWidth;
    float column2X;
  } two[] = {{1500, 700, 800}, {1200, 585, 615}};
  for (const TCase& c : two) {
    form->tiZonesClick(riders["1"].get(), riders["2"].get(), c.width, 900);
    EXPECT_FLOAT_EQ(store.width(zn::column(1)), c.columnWidth);
    EXPECT_FLOAT_EQ(store.x(zn::column(2)), c.column2X);
  }
  // Height 700: the gap is 20 with one rider (lists 407 high); with two the
  // gaps share what the two lists, their headers and a space of 10 leave.
  form->tiZonesClick(riders["1"].get(), nullptr, 1600, 700);
  // A list is 267 high plus seven gaps, so a gap of 20 gives 267 + 140 = 407.
  EXPECT_FLOAT_EQ(store.height(zn::namesBox(1, "Watt")), 407);
  EXPECT_FLOAT_EQ(store.y(zn::namesBox(1, "BPM")), 50);
  EXPECT_FLOAT_EQ(store.x(zn::valuesBox(1, "Watt")), 400);
  EXPECT_FLOAT_EQ(store.x(zn::namesBox(1, "BPM")), 730);
  form->tiZonesClick(riders["1"].get(), riders["2"].get(), 1600, 700);
  // Two lists of seven gaps each make the 14, and 48 is the headers with the space of 10. That
  // leaves 700 - 48 - 534 = 118, or about 8.43 a gap.
  const float gap = (700.0F - 48 - 2 * 267) / 14;
  EXPECT_NEAR(store.y(zn::square(1, "Watt", 1)), gap + 38, 1e-4);
  EXPECT_NEAR(gap, 8.43, 0.01);
  // Rows are placed relative to their own list, so row 3 has the same height in each list and
  // column although the heart-rate list stands lower on the page. The delete image sits 5 above
  // the row's square.
  EXPECT_FLOAT_EQ(store.y(zn::remove(2, "BPM", 3)), store.y(zn::square(1, "Watt", 3)) - 5);
  // After the one-column arrangement the heart-rate header is back over its
  // list, and column 2 reaches down to its heart-rate list too.
  EXPECT_FLOAT_EQ(store.x(zn::header(1, "BPM")), store.x(zn::header(1, "Watt")));
  EXPECT_FLOAT_EQ(store.x(zn::add(1, "BPM")), 8);
  EXPECT_FLOAT_EQ(store.height(zn::column(2)), store.height(zn::column(1)));
  EXPECT_GE(store.height(zn::column(2)),
            store.y(zn::namesBox(2, "BPM")) + store.height(zn::namesBox(2, "BPM")));
}

// The page's size changes while it shows: the columns are arranged for the
// new size, and what the rider typed stays in the lists.
TEST_F(ZonesForm, NewPageSizeArrangesTheColumnsAndKeepsTheEdits) {
  form->tiZonesClick(riders["1"].get(), riders["2"].get(), 1500, 900);
  form->column(1).power.rows[1].upperWatt = "190";
  form->column(2).bpm.rows[0].name = "Easy";
  // Only the geometry may change here. Filling the columns from the riders again would bring back
  // 148 in place of the typed 190.
  form->relayout(1200, 900);
  EXPECT_FLOAT_EQ(store.width(zn::column(1)), 585);
  EXPECT_FLOAT_EQ(store.x(zn::column(2)), 615);
  EXPECT_EQ(form->column(1).power.rows[1].upperWatt, "190");
  EXPECT_EQ(form->column(2).bpm.rows[0].name, "Easy");
  EXPECT_FLOAT_EQ(form->xwidth, 1200);
  // A page too low for both lists scrolls: the columns leave the bar's
  // breadth free and the heart-rate lists stay below the power lists.
  form->layout().scrollBarExtent = 15;
  form->relayout(1200, 450);
  EXPECT_EQ(store.rect(zn::scrollArea()), (TLogicalRect{0, 0, 1200, 450}));
  // The bar's 15 comes off before halving: (1200 - 15 - 30) / 2 = 577.5 instead of 585.
  EXPECT_FLOAT_EQ(store.width(zn::column(1)), (1200 - 15 - 30) / 2.0F);
  EXPECT_LE(store.x(zn::column(2)) + store.width(zn::column(2)), 1200 - 15);
  EXPECT_GE(store.y(zn::namesBox(2, "BPM")),
            store.y(zn::namesBox(2, "Watt")) + store.height(zn::namesBox(2, "Watt")));
  EXPECT_GT(store.y(zn::column(2)) + store.height(zn::column(2)), 450);
  // Room enough again: the columns take the page's width.
  form->relayout(1200, 900);
  EXPECT_FLOAT_EQ(store.width(zn::column(1)), 585);
}

// A page too narrow for the names side by side stacks the lists, and the
// same page made wide again sets them side by side as before: one rider's
// heart-rate list beside his power list, two riders' columns beside each
// other at the top of the page.
TEST_F(ZonesForm, ANarrowPageStacksTheListsAndAWideOneSetsThemSideBySideAgain) {
  form->layout().scrollBarExtent = 15;
  // A fixed width for each name keeps the result independent of the fonts installed. Both this and
  // the bar's breadth must be set before the page is arranged.
  form->layout().nameWidth = [](const QString&) { return 150.0F; };
  // Both rounds use the same form and store, so the second one also starts from positions the
  // first left behind.
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two ? "two riders" : "one rider");
    form->tiZonesClick(riders["1"].get(), two ? riders["2"].get() : nullptr, 640, 370);
    ASSERT_TRUE(form->layout().stacked());
    for (int r = 1; r <= (two ? 2 : 1); ++r) {
      EXPECT_FLOAT_EQ(store.x(zn::namesBox(r, "BPM")), store.x(zn::namesBox(r, "Watt"))) << r;
      EXPECT_GE(store.y(zn::namesBox(r, "BPM")),
                store.y(zn::namesBox(r, "Watt")) + store.height(zn::namesBox(r, "Watt"))) << r;
      EXPECT_FLOAT_EQ(store.x(zn::header(r, "BPM")), store.x(zn::header(r, "Watt"))) << r;
      // The column within the page less the bar; its names hold 150.
      EXPECT_LE(store.x(zn::column(r)) + store.width(zn::column(r)), 640 - 15) << r;
      EXPECT_GE(store.width(zn::name(r, "Watt", 1)), 150) << r;
    }
    if (two) {
      EXPECT_FLOAT_EQ(store.x(zn::column(2)), store.x(zn::column(1)));
      EXPECT_GE(store.y(zn::column(2)), store.y(zn::column(1)) + store.height(zn::column(1)));
    }
    form->relayout(1600, 900);
    EXPECT_FALSE(form->layout().stacked());
    if (two) {
      EXPECT_FLOAT_EQ(store.y(zn::column(2)), store.y(zn::column(1)));
      EXPECT_FLOAT_EQ(store.x(zn::column(2)), 10 + 700 + 100);
    } else {
      EXPECT_FLOAT_EQ(store.y(zn::namesBox(1, "BPM")), store.y(zn::namesBox(1, "Watt")));
      EXPECT_FLOAT_EQ(store.x(zn::namesBox(1, "BPM")), 730);
    }
  }
}

TEST_F(ZonesForm, TypedBoundIsAppliedSortedAndStoredOnlyOnLeavingTheTab) {
  riders["1"]->pwrZones = zoneList({100, 200, 250, 9999});
  open();
  TZonesColumn& col = form->column(1);
  // The new bound 300 passes Z3's 250, so applying has to reorder the zones and work out the lower
  // bounds again: Z3 becomes 101-250 and Z2 251-300.
  col.power.rows[1].upperWatt = "300";
  // Writing into a row only changes its text; keyUp is what marks the list as changed and decides
  // on the save marker.
  form->keyUp(1, false);
  EXPECT_TRUE(col.saveEnabled);
  form->btZonesSaveClick(1, false);  // leaving the edit
  const TRiderZoneList& zones = *riders["1"]->pwrZones;
  ASSERT_EQ(zones.count(), 4);
  QStringList got;
  for (const TRiderZone* zone : zones)
    got << zone->name + ":" + QString::number(zone->minAbs) + "-" + QString::number(zone->maxAbs);
  EXPECT_EQ(got, QStringList({"Z1:0-100", "Z3:101-250", "Z2:251-300", "Z4:301-9999"}));
  EXPECT_EQ(lowers(col.power), QStringList({"101", "251", "301"}));
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(cloud, QList<int>({1}));
  EXPECT_TRUE(col.saveEnabled);  // the marker stays until the tab is left
  form->leaveTab();
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(col.saveEnabled);
  // Leaving a second time finds no marker set, so nothing is stored again.
  form->leaveTab();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(col.power.header, "Power-Zones (individual)");
}

TEST_F(ZonesForm, SaveMarkerNeedsEveryShownFieldAndStaysPerRider) {
  open();
  // Spaces alone count as an empty field. The list is still marked as changed and offers reset,
  // but the save marker stays off until the bound is filled in.
  form->column(2).power.rows[0].upperWatt = "  ";
  form->keyUp(2, false);
  EXPECT_FALSE(form->column(2).saveEnabled);
  EXPECT_TRUE(form->column(2).power.resetShown);
  EXPECT_FALSE(form->column(1).power.changed);
  EXPECT_FALSE(form->column(1).power.resetShown);
  // Row 7's name and the heart-rate names do not block the marker.
  form->column(2).power.rows[0].upperWatt = "120";
  form->column(2).power.rows[6].name = "";
  form->column(2).bpm.rows[0].name = "";
  form->keyUp(2, true);
  EXPECT_TRUE(form->column(2).saveEnabled);
  EXPECT_FALSE(form->column(1).saveEnabled);
  form->btZonesSaveClick(2, false);
  // One click applies both lists of the column, whichever list it names, and each changed list
  // sends the rider once: hence two entries for rider 2.
  EXPECT_EQ(cloud, QList<int>({2, 2}));
  EXPECT_FALSE(riders["1"]->pwrZones);
}

TEST_F(ZonesForm, BoundThatIsNoNumberKeepsTheRidersList) {
  LogCapture log;
  riders["1"]->pwrZones = zoneList({100, 200, 9999});
  open();
  form->column(1).power.rows[1].upperWatt = "2x0";
  form->keyUp(1, false);
  // The click names the heart-rate list, yet the changed power list is tried too and refused. The
  // typed text and the markers stay, so the rider can correct the entry.
  form->btZonesSaveClick(1, true);
  EXPECT_EQ((*riders["1"]->pwrZones)[1]->maxAbs, 200);
  EXPECT_TRUE(form->column(1).power.changed);
  EXPECT_TRUE(form->column(1).saveEnabled);
  EXPECT_EQ(form->column(1).power.rows[1].upperWatt, "2x0");
  EXPECT_TRUE(cloud.isEmpty());
  EXPECT_TRUE(log.text().contains("bound not a number: \"2x0\""));
}

TEST_F(ZonesForm, DeleteAndAddMoveTheRows) {
  riders["1"]->pwrZones = zoneList({100, 200, 300, 9999});
  open();
  TZoneListEdit& power = form->column(1).power;
  // Rows are counted from 1 here, so this removes Z2, which is rows[1].
  form->deleteZone(1, false, 2);
  EXPECT_EQ(uppers(power), QStringList({"100", "300"}));
  EXPECT_EQ(lowers(power), QStringList({"201", "301"}));  // old texts until the next apply
  EXPECT_EQ(names(power), QStringList({"Z1", "Z3", "Z4"}));
  EXPECT_EQ(deletes(power), 0);
  EXPECT_TRUE(power.addEnabled);
  form->btZonesSaveClick(1, false);
  EXPECT_EQ(lowers(power), QStringList({"101", "301"}));

  form->addZone(1, false);
  EXPECT_EQ(names(power), QStringList({"Z1", "Z3", "Z4", "Zone 4"}));
  // The former last row was open at the top and had no upper field. With a new zone behind it, it
  // needs a bound and shows one.
  EXPECT_TRUE(power.rows[2].upperWattShown);
  // Adding brings the list to four rows but does not bring the delete images back, unlike
  // displaying a list of four.
  EXPECT_EQ(deletes(power), 0);
  EXPECT_TRUE(power.changed);

  // Seven rows: add changes nothing but the mark.
  riders["1"]->pwrZones.reset();
  open();
  form->addZone(1, false);
  EXPECT_EQ(form->column(1).power.shownCount(), 7);
  EXPECT_TRUE(form->column(1).power.changed);
}

TEST_F(ZonesForm, PaceTexts) {
  struct TCase {
    const char* typed;
    bool metric;
    int seconds;
    const char* after;
  } cases[] = {{"", true, -1, ""},        {"385", true, 385, "6:25"}, {"6:25", true, 385, "6:25"},
               {"5:75", true, 375, "5:75"}, {"8:00", false, 298, "8:00"}, {"5:", true, -1, "5:"},
               {":30", true, -1, ":30"},  {"abc", true, -1, "abc"},  {"6:2x", true, -1, "6:2x"}};
  for (const TCase& c : cases) {
    // The function may rewrite the text it is given, so each case works on its own copy. Plain
    // seconds turn into a pace, 385 into 6:25, while a text with a colon stays as typed, even
    // 5:75, which counts 5 * 60 + 75 = 375. Per mile, 8:00 is 480 / 1.60973, or 298 s/km; -1 means
    // no valid pace.
    QString text = c.typed;
    EXPECT_EQ(zonePaceSeconds(text, c.metric), c.seconds) << c.typed;
    EXPECT_EQ(text, c.after) << c.typed;
  }
}

TEST_F(ZonesForm, ImperialDisplayThenApplyChangesNothing) {
  riders["1"] = zonesRider("1", 300, 190, "Run");
  auto list = std::make_unique<TRiderZoneList>();
  list->isRunDisplay = true;
  list->source = "individual";
  // Pace bounds fall from zone to zone, and the open fastest zone ends at 0. The way to miles and
  // back must round: 353 s/km is 568 s per mile, and 568 / 1.60973 = 352.85 has to become 353
  // again, as cutting it off would lose a second at each apply.
  for (int bound : {401, 353, 317, 288, 0}) {
    auto zone = std::make_unique<TRiderZone>();
    zone->name = "P" + QString::number(bound);
    zone->maxAbs = bound;
    list->add(std::move(zone));
  }
  riders["1"]->pwrZones = std::move(list);
  form->init(false);
  open();
  // Marks the list as changed though no text was touched, so that the apply below really has
  // something to do.
  form->keyUp(1, false);
  form->btZonesSaveClick(1, false);
  QList<int> bounds;
  for (const TRiderZone* zone : *riders["1"]->pwrZones) bounds << zone->maxAbs;
  EXPECT_EQ(bounds, QList<int>({401, 353, 317, 288, 0}));
}

TEST_F(ZonesForm, ResetWithoutPlatformZonesStoresAtOnce) {
  riders["1"]->pwrZones = zoneList({100, 200, 9999});
  open();
  form->btResetZonesClick(1, false);
  EXPECT_FALSE(riders["1"]->pwrZones);
  EXPECT_EQ(form->column(1).power.header, "Power-Zones (based on FTP 200)");
  // A reset does not wait for leaveTab as a typed bound does.
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ZonesForm, ResetWithPlatformZonesAsksAndTheAnswerFindsTheRider) {
  TAnswerRouter router;
  form->registerAnswers(router);
  // Rider 2 has two lists and rider 1 a heart-rate list, so the checks after the answer can show
  // that only the list asked about is dropped.
  TRider& second = *riders["2"];
  second.bpmZones = zoneList({120, 150, 999});
  second.pwrZones = zoneList({150, 250, 9999});
  second.platformZones = std::make_unique<TPlatformZones>();
  second.platformZones->source = "TrainingPeaks";
  second.platformZones->bpmZoneList = std::make_unique<TPlatformZoneList>();
  riders["1"]->bpmZones = zoneList({110, 140, 999});
  open();
  form->btResetZonesClick(2, true);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], "Should we import your heartrate-zones from TrainingPeaks or use the "
                          "Spindora-Standard-Settings?");
  EXPECT_EQ(questionCodes, QList<int>({127, 127}));
  EXPECT_EQ(saves, 1);

  // The answer carries the rider's id and not a pointer, so the handler has to look him up when it
  // arrives.
  std::any object = lastID;
  QString string;
  TAnswer no{127, 127, object, string, {}, {}};
  (*router.noRow(127, 127))(no);
  EXPECT_FALSE(second.bpmZones);
  EXPECT_TRUE(second.pwrZones);
  EXPECT_TRUE(riders["1"]->bpmZones);
  EXPECT_EQ(saves, 2);

  std::any again = QString("2");
  TAnswer yes{126, 126, again, string, {}, {}};
  (*router.yesRow(126))(yes);
  EXPECT_EQ(applied, QStringList({"2/2/1"}));

  // A rider deleted before the answer: nothing happens.
  riders.erase("2");
  std::any gone = QString("2");
  TAnswer late{126, 126, gone, string, {}, {}};
  (*router.yesRow(126))(late);
  std::any gone2 = QString("2");
  TAnswer late2{126, 126, gone2, string, {}, {}};
  (*router.noRow(126, 126))(late2);
  // The reference second dangles once the rider is erased, so these last checks use only the
  // recorded calls.
  EXPECT_EQ(applied.size(), 1);
  EXPECT_EQ(saves, 2);
}

}  // namespace
