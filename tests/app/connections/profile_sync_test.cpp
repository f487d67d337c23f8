// The profile synchronisation panel: which cloud rows it offers and lists as
// linked, the link lists it writes when a profile is linked or unlinked, and
// what closing it after a change uploads and switches, and its place and
// its controls' places in the window's geometry store.

#include "app/connections/cloud_connections.h"
#include "app/connections/profile_sync_panel.h"
#include "model/rider/rider_list.h"
#include "online/cloud/rider_cloud.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QPixmap>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A cloud row in which the number and the flag are strings too. The defaults fit the rider of
// profileRider, so a test names just the field that should rule a row out. The profile's name is N
// plus its id: B gives NB.
TCloudRow profileRow(qint64 id, const QString& riderId, const QString& computer, const QString& email = "r@example.org",
                     const QString& typeStr = "Road", const QString& allowSync = "true") {
  return TCloudRow(QJsonObject{{"ID", QString::number(id)},
                               {"riderId", riderId},
                               {"computerId", computer},
                               {"email", TRiderCloud::cloudEmail(email)},
                               {"riderInfo", "name=N" + riderId + "|typeStr=" + typeStr + "|"},
                               {"allowSync", allowSync},
                               {"hwInfo", "Linux [" + computer + "]"},
                               {"lastUpdate", "2024-05-01 10:00"}});
}

std::unique_ptr<TRider> profileRider(const QString& id, const QString& syncRider = "") {
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->name = "Ann";
  // Differs in letter case from profileRow's default address, and rows under that address still
  // have to match.
  rider->email = "R@Example.org";
  rider->typeStr = "Road";
  rider->syncRider = syncRider;
  return rider;
}

QStringList idsOf(const std::vector<TProfileSyncRow>& rows) {
  QStringList ids;
  for (const TProfileSyncRow& r : rows) ids << r.riderId;
  return ids;
}

// Row S is the subtle one: it is not linked itself, but its computer PC-L already holds the linked
// L, so no second profile from there is offered. LL shows that ids are compared whole and not as
// part of the list's text.
TEST(ProfileSyncLists, OnlyProfilesOfOtherComputersUnderTheAddressAndSportAreOffered) {
  const auto rider = profileRider("A", "A,L");
  const std::vector<TCloudRow> rows = {
      profileRow(1, "A", "HERE"),                                       // the rider's own row
      profileRow(2, "L", "PC-L"),                                       // linked already
      profileRow(3, "S", "PC-L"),                                       // a computer with a linked profile
      profileRow(4, "T", "HERE"),                                       // this computer
      profileRow(5, "U", "PC-U", "r@example.org", "Run"),               // another sport
      profileRow(6, "V", "PC-V", "x@example.org"),                      // another address
      profileRow(7, "W", "PC-W", "r@example.org", "Road", "false"),     // not allowed
      profileRow(8, "B", "PC-B"),                                       // offered
      profileRow(9, "LL", "PC-LL"),                                     // "L" is no link to "LL"
  };
  // The list A,L names the rider as well, but the rider's own row is left out of the result.
  EXPECT_EQ(idsOf(TProfileSyncLists::synced(*rider, rows)), QStringList{"L"});
  const auto offered = TProfileSyncLists::candidates(*rider, rows, "HERE");
  EXPECT_EQ(idsOf(offered), (QStringList{"B", "LL"}));
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0].name, "NB");
  EXPECT_EQ(offered[0].device, "Linux [PC-B]");
}

// syncRider holds the ids of a whole group, the rider's own included, in id order and not in the
// order of linking: B7 linked to A3 gives A3,B7. The change also names the cloud rows to rewrite
// by their ID; C1 has no part in that link, so row 3 is left alone.
TEST(ProfileSyncLists, LinkAndUnlinkWriteTheListsToEveryRowConcerned) {
  const std::vector<TCloudRow> rows = {profileRow(1, "B7", "PC-A"), profileRow(2, "A3", "PC-B"),
                                       profileRow(3, "C1", "PC-C")};
  const auto a = profileRider("B7");
  const TProfileLinkChange linked = TProfileSyncLists::link(*a, rows, "A3");
  EXPECT_EQ(linked.syncRider, "A3,B7");
  EXPECT_EQ(linked.ids, (std::vector<qint64>{1, 2}));

  const auto only = profileRider("B7", "A3,B7");
  const TProfileLinkChange unlinked = TProfileSyncLists::unlink(*only, rows, "A3");
  // Taking A3 out of A3,B7 would leave B7 by itself, and a group of one is no link, so the list
  // becomes empty.
  EXPECT_TRUE(unlinked.syncRider.isEmpty());
  EXPECT_EQ(unlinked.ids, (std::vector<qint64>{1, 2}));  // the unlinked row too

  const auto three = profileRider("B7", "A3,B7,C1");
  const TProfileLinkChange less = TProfileSyncLists::unlink(*three, rows, "C1");
  EXPECT_EQ(less.syncRider, "A3,B7");
  // Row 3 leaves the group while rows 1 and 2 stay, but the old list named all three, so all three
  // need the new state.
  EXPECT_EQ(less.ids, (std::vector<qint64>{1, 2, 3}));
}

// Sets the panel on recording ports in place of the cloud. updateLinks notes the request and gives
// no answer, so after a click the panel waits until the test itself calls linksWritten with the
// outcome.
class ProfileSyncPanelTest : public ::testing::Test {
protected:
  ProfileSyncPanelTest() {
    TProfileSyncPorts p;
    p.updateLinks = [this](const std::vector<qint64>& ids, const QString& text) {
      updatedIds = ids;
      updatedText = text;
    };
    p.uploadProfile = [this](TRider& r) { uploaded << r.riderID; };
    p.saveConnections = [this] { ++saves; };
    // No rider holds links according to this port, so closing with the links cleared finds nothing
    // that would keep synchronisation on.
    p.anyRiderLinked = [] { return false; };
    p.syncRiderInfo = [this] { return syncOn; };
    p.setSyncRiderInfo = [this](bool on) { syncOn = on; };
    p.showError = [this](const QString& text) { errors << text; };
    p.thisComputerName = "HERE";
    panel = std::make_unique<TFProfileSync>(nullptr, store, std::move(p));
  }
  QTableWidget* grid(const char* name) const { return panel->findChild<QTableWidget*>(name); }
  // The visible controls lie inside the panel and none covers another.
  void expectControlsApart() const {
    // The controls' places are relative to the panel, so its width and height are the limits; its
    // own x and y do not enter.
    const TLogicalRect outer = store.rect("pProfileSync");
    std::vector<QString> shown;
    for (const QString& name : store.names())
      if (store.parent(name) == "pProfileSync" && store.visible(name)) shown.push_back(name);
    for (const QString& name : shown) {
      const TLogicalRect r = store.rect(name);
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= outer.width && r.y + r.height <= outer.height)
          << name.toStdString() << " leaves the panel";
      for (const QString& other : shown) {
        // Takes each pair once, in name order, and skips a control against itself.
        if (other <= name) continue;
        const TLogicalRect o = store.rect(other);
        // Being apart on one axis is enough. Touching edges count as apart: a control ending at
        // 300 does not cover one that starts at 300.
        const bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y ||
                           o.y + o.height <= r.y;
        EXPECT_TRUE(apart) << name.toStdString() << " covers " << other.toStdString();
      }
    }
  }
  TGeometryStore store;
  std::unique_ptr<TFProfileSync> panel;
  std::vector<qint64> updatedIds;
  QString updatedText;
  QStringList uploaded, errors;
  int saves = 0;
  bool syncOn = false;
};

// The click writes the link into the rider at once, sends both row IDs and locks the grids. The
// confirmed write saves the connections, unlocks the grids and moves B from the candidates to the
// linked rows; closing then uploads the profile.
TEST_F(ProfileSyncPanelTest, ALinkIsWrittenThenListedAndCloseSwitchesSynchronisationOn) {
  const auto rider = profileRider("A");
  panel->translate(rider.get(), true, {profileRow(1, "A", "HERE"), profileRow(2, "B", "PC-B")});
  ASSERT_EQ(idsOf(panel->candidateRows()), QStringList{"B"});
  panel->sgSyncCellClick(0);
  EXPECT_EQ(rider->syncRider, "A,B");
  EXPECT_EQ(updatedIds, (std::vector<qint64>{1, 2}));
  EXPECT_EQ(updatedText, "A,B");
  EXPECT_FALSE(panel->gridsEnabled());
  panel->linksWritten(true, "OK");
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(panel->gridsEnabled());
  EXPECT_EQ(idsOf(panel->syncedRows()), QStringList{"B"});
  EXPECT_TRUE(panel->candidateRows().empty());
  panel->btSyncCloseClick();
  EXPECT_EQ(uploaded, QStringList{"A"});
  EXPECT_TRUE(syncOn);
}

TEST_F(ProfileSyncPanelTest, ThePanelLiesCentredOnTheBackgroundAndIsNoHigherThanItsRows) {
  const auto rider = profileRider("A");
  rider->allowSync = true;
  panel->translate(rider.get(), true, {profileRow(1, "A", "HERE"), profileRow(2, "B", "PC-B")});
  // A background of 1600 x 1000: 70 % of the width, centred; the panel
  // loses what its one candidate row leaves empty above Close.
  panel->myResizeTab(1000, 1600);
  EXPECT_EQ(store.parent("pProfileSync"), "rBackground");
  EXPECT_FALSE(store.visible("lSyncSyncedList"));
  EXPECT_FALSE(store.visible("sgSynced"));
  const TLogicalRect list = store.rect("lSyncToSyncList");
  EXPECT_EQ(list.y, 180);  // the linked list's place
  const TLogicalRect candidates = store.rect("sgSync");
  EXPECT_EQ(candidates, (TLogicalRect{20, 220, 925, 80}));  // header and one row of 40
  const TLogicalRect close = store.rect("btSyncClose");
  // Close lies 20 below the grid, at 220 + 80 + 20 = 320, and the panel ends 20 below Close, so
  // its height follows the number of rows.
  EXPECT_EQ(close.y, candidates.y + candidates.height + 20);
  EXPECT_EQ(close.x + close.width, 1120 - 20);
  const TLogicalRect outer = store.rect("pProfileSync");
  EXPECT_EQ(outer.x, (1600 - 1120) / 2);
  EXPECT_EQ(outer.width, 1120);
  EXPECT_EQ(outer.height, close.y + close.height + 20);
  EXPECT_EQ(outer.y + outer.height / 2, 500);  // still centred
  expectControlsApart();

  // Linked: the linked list takes the place, the candidates go below it.
  panel->sgSyncCellClick(0);
  // The linked list appears with the confirmed write, not with the click. Its one row and header
  // take 80 as well, so the candidates' heading starts at 220 + 80 + 20 = 320.
  panel->linksWritten(true, "OK");
  EXPECT_TRUE(store.visible("sgSynced"));
  EXPECT_EQ(store.rect("sgSynced"), (TLogicalRect{20, 220, 925, 80}));
  EXPECT_EQ(store.rect("lSyncToSyncList").y, 320);
  // Centred means equal space above and below, so the height plus twice y must give the
  // background's 1000.
  EXPECT_EQ(store.height("pProfileSync") + store.y("pProfileSync") * 2, 1000);
  expectControlsApart();

  // Forbidden: only the two choices and Close.
  panel->btSyncNotAllowedClick();
  EXPECT_FALSE(store.visible("sgSync"));
  EXPECT_FALSE(store.visible("sgSynced"));
  EXPECT_EQ(store.y("btSyncClose"), store.y("btSyncAllowed") + store.height("btSyncAllowed") + 20);
  expectControlsApart();
}

TEST_F(ProfileSyncPanelTest, TheGridsColumnsFillANarrowGridAndTheRowsAlternate) {
  const auto rider = profileRider("A");
  rider->allowSync = true;
  panel->translate(rider.get(), true, {profileRow(1, "A", "HERE"), profileRow(2, "B", "PC-B")});
  // 1000 x 700: 90 % of the width, the small size (rows of 35).
  panel->myResizeTab(700, 1000);
  EXPECT_TRUE(panel->smallSize());
  EXPECT_EQ(store.width("pProfileSync"), 900);
  QTableWidget* candidates = grid("sgSync");
  ASSERT_NE(candidates, nullptr);
  EXPECT_EQ(store.width("sgSync"), 860);
  int sum = 0;
  for (int c = 0; c < 5; ++c) sum += candidates->columnWidth(c);
  // 860 - 25 = 835 are to be shared. The columns checked below take 100 + 150 + 50 = 300, which
  // leaves 535 for the first two; the tolerance of 2 allows for rounding.
  EXPECT_NEAR(sum, 860 - 25, 2);  // room for the scroll bar
  EXPECT_EQ(candidates->columnWidth(2), 100);
  EXPECT_EQ(candidates->columnWidth(3), 150);
  EXPECT_EQ(candidates->columnWidth(4), 50);
  EXPECT_TRUE(candidates->isColumnHidden(5));
  EXPECT_EQ(candidates->verticalHeader()->defaultSectionSize(), 35);
  EXPECT_FALSE(candidates->showGrid());
  EXPECT_TRUE(candidates->alternatingRowColors());
  // The icon column shows the add picture, not its name.
  ASSERT_EQ(candidates->rowCount(), 1);
  EXPECT_TRUE(candidates->item(0, 4)->text().isEmpty());
  EXPECT_FALSE(candidates->item(0, 4)->data(Qt::DecorationRole).value<QPixmap>().isNull());
  EXPECT_EQ(candidates->item(0, 1)->text(), "Linux [PC-B]");
  expectControlsApart();
}

// The click has already changed the rider, and a refused write does not take that back. The grids
// stay locked and the connections are not saved, so no further link is built on the unconfirmed
// one.
TEST_F(ProfileSyncPanelTest, AFailedLinkKeepsTheGridsDisabledAndSaysSo) {
  const auto rider = profileRider("A");
  panel->translate(rider.get(), true, {profileRow(1, "A", "HERE"), profileRow(2, "B", "PC-B")});
  panel->sgSyncCellClick(0);
  panel->linksWritten(false, "refused");
  EXPECT_FALSE(panel->gridsEnabled());
  EXPECT_EQ(errors, QStringList{"Can´t store user profile update for synchronization setting."});
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(rider->syncRider, "A,B");  // goes with the next upload
}

TEST_F(ProfileSyncPanelTest, ForbiddingAndClosingClearsTheLinksAndUploads) {
  const auto rider = profileRider("A", "A,B");
  // Starts switched on, so that the false at the end proves that closing switched it off.
  syncOn = true;
  panel->translate(rider.get(), true, {profileRow(1, "A", "HERE"), profileRow(2, "B", "PC-B")});
  panel->btSyncNotAllowedClick();
  EXPECT_TRUE(panel->changed());
  panel->btSyncCloseClick();
  EXPECT_FALSE(rider->allowSync);
  EXPECT_TRUE(rider->syncRider.isEmpty());
  EXPECT_EQ(uploaded, QStringList{"A"});
  EXPECT_FALSE(syncOn);  // no rider keeps links

  // Closing without a change uploads nothing.
  panel->translate(rider.get(), true, {});
  panel->btSyncCloseClick();
  // Still a single A: translate begins a new round in which the earlier change no longer counts.
  EXPECT_EQ(uploaded, QStringList{"A"});
}

}  // namespace

namespace {

// The save calls from a worker thread, while the connected function must run on the main thread
// and get the caller's own list, not a copy. The list therefore has to outlive the pending call.
TEST(CloudConnections, ATokenWriteFromTheSaveThreadRunsOnTheMainThread) {
  TCloudConnections cloud;
  TRiderList riders;
  // Not connected yet: the call is only logged, nothing runs.
  cloud.writePlatformTokens(riders);
  bool onMain = false;
  int writes = 0;
  QStringList deleted;
  cloud.connect(
      [&](TRiderList& list) {
        onMain = TMainThread::isMainThread() && &list == &riders;
        ++writes;
      },
      [&](const QString& dbID) { deleted << dbID; }, {});
  TWorkerThread save([&] { cloud.writePlatformTokens(riders); });
  ASSERT_TRUE(save.waitFor());
  // The worker can end before its write has run, since that is left to the main thread; this wait
  // lets it happen. The 60 seconds are a limit, not a delay.
  ASSERT_TRUE(TMainThread::waitFor([&] { return writes == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(onMain);
  // Called from the main thread, so the deletion has already run when the call returns and can be
  // checked without waiting.
  cloud.processDeleteRider("17");
  EXPECT_EQ(deleted, QStringList{"17"});
  cloud.setSendRiderXMLNext(1);  // no marking function: nothing happens
}

}  // namespace
