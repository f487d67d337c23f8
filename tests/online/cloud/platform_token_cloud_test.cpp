// Platform logins in the cloud against the service's handler on one SQLite
// file shared by installations with their own accounts: one row per verified
// address, the riders that take part in a pass, the read-back of every kind
// of stored value, and the changed mark surviving a refused write.

#include "foundation/main_thread.h"
#include "foundation/scramble.h"
#include "model/rider/rider_list.h"
#include "online/cloud/platform_token_cloud.h"
#include "cloud_account_backend.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Saves platform logins to a shared SQLite store and reads them back through one or more
// installations, each with an account of its own choosing. A test fills a TRiderList, starts a
// write or read pass, waits with idle(), and then checks the rows, the riders and
// changedPlatformToken, the mark that says a save is still due. The calls object is shared by the
// installations of a test; it records requests and can refuse or hold one. The rider clock is
// fixed at this time, so the lifetimes used below lie ahead of it whatever the real date is.
const TDateTime kTokenNow = TDateTimeUtils::encodeDateTime(2026, 5, 1, 12, 0, 0);

// One installation: its helper (own account on the shared file), the
// csStellarDS dispatch and the token flows.
struct TTokenInstallation {
  // handlers refers to helper, and tokens to both. Members are initialised in the order of their
  // declaration, so that order has to stay as it is.
  TTokenInstallation(const QString& file, const QString& account, std::shared_ptr<TAccountStoreCalls> calls)
      : helper([file, account, calls] { return std::make_unique<TAccountTableBackend>(file, account, calls); },
               TCloudSettings{}, TCloudHelperPorts{}),
        handlers(helper),
        tokens(helper, handlers, TPlatformTokenPorts{[this] { ++connectionsChanged; }}) {}
  bool idle() {
    return TMainThread::waitFor([this] { return !helper.csStellarDS().flowRunning(); }, 120s);
  }
  TMyCloudHelper helper;
  TStellarDSHandlers handlers;
  TPlatformTokenCloud tokens;
  int connectionsChanged = 0;
};

// The verified address is stored scrambled, as the product code expects it, while an empty one
// stays empty and means not verified. The list owns the rider; the returned pointer is for the
// test's use.
TRider* addTokenRider(TRiderList& riders, const QString& id, const QString& email, const QString& verified) {
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->name = id;
  rider->email = email;
  rider->verifiedEmail = verified.isEmpty() ? QString() : scrambleToHex(verified, TPlatformTokenCloud::kTokenKey);
  return riders.add(std::move(rider));
}

class PlatformTokenCloudTest : public ::testing::Test {
protected:
  PlatformTokenCloudTest() { TRiderClock::set([] { return kTokenNow; }); }
  // Takes the fixed clock away again, so that tests run later in the same process do not inherit
  // it.
  ~PlatformTokenCloudTest() override { TRiderClock::set({}); }

  // Installations with the same account see the same rows of the one file, others do not. The
  // object lives on the heap because its callback keeps a pointer to it, so it must not move.
  std::unique_ptr<TTokenInstallation> install(const QString& account) {
    return std::make_unique<TTokenInstallation>(dir.path() + "/store.sqlite", account, calls);
  }
  // The token rows an account sees.
  std::vector<TCloudRow> rowsOf(TTokenInstallation& at) {
    std::vector<TCloudRow> rows;
    bool done = false;
    // Uses csRiderDS and not the csStellarDS whose flow idle() watches, hence the separate wait on
    // done.
    TCloudDataStore& ds = at.helper.csRiderDS();
    ds.events.onQuery = [&](const TCloudResult& r) {
      rows = r.rows;
      done = true;
    };
    at.helper.callTable(ds, 0, TPlatformTokenCloud::kTable, [&ds] { ds.query({}); });
    EXPECT_TRUE(TMainThread::waitFor([&] { return done; }, 120s));
    // The handler refers to the local variables rows and done, so it must be gone before this
    // function returns.
    ds.events.onQuery = {};
    return rows;
  }

  LogCapture log;
  QTemporaryDir dir;
  std::shared_ptr<TAccountStoreCalls> calls = std::make_shared<TAccountStoreCalls>();
  // Less than a day after the fixed clock time, so a bearer with this lifetime has not expired.
  const TDateTime lifetime = TDateTimeUtils::encodeDateTime(2026, 5, 2, 8, 30, 15);
};

TEST_F(PlatformTokenCloudTest, RidersOfOneAddressShareOneRowAndAReadRestoresBoth) {
  auto a = install("acct");
  TRiderList saved;
  TRider* first = addTokenRider(saved, "1", "r@example.org", "r@example.org");
  addTokenRider(saved, "2", "r@example.org", "r@example.org");
  // The logins are set through the first rider alone; the second has the same verified address and
  // must not lead to a second row.
  saved.setStravaRefreshToken("refresh-s", first);
  saved.setStravaBearer("bearer-s", -1, lifetime, first);
  saved.setAthleticaAthleteID("ath-7", first);
  ASSERT_TRUE(saved.changedPlatformToken);
  a->tokens.writePlatformTokens(saved);
  ASSERT_TRUE(a->idle());
  EXPECT_FALSE(saved.changedPlatformToken);
  const auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  // The row is found by the scrambled address exactly as the rider holds it.
  EXPECT_EQ(rows[0].text("email"), first->verifiedEmail);
  // A column holds refresh token, bearer and lifetime, parted by bars. The tokens are scrambled,
  // the lifetime is plain text.
  EXPECT_EQ(rows[0].text("Strava"), scrambleToHex("refresh-s", 9148) + "|" + scrambleToHex("bearer-s", 9148) +
                                        "|2026-05-02 08:30:15");
  // A platform without a login still fills its places: two empty tokens and the zero date of
  // TDateTime.
  EXPECT_EQ(rows[0].text("Polar"), "||1899-12-30 00:00:00");

  // A second write of the same address updates that row.
  saved.setStravaRefreshToken("refresh-s2", first);
  a->tokens.writePlatformTokens(saved);
  ASSERT_TRUE(a->idle());
  ASSERT_EQ(rowsOf(*a).size(), 1u);

  // Another computer of the same account: both riders get everything back,
  // and the read leaves nothing to write at the next save.
  auto b = install("acct");
  TRiderList fresh;
  TRider* x = addTokenRider(fresh, "8", "r@example.org", "r@example.org");
  TRider* y = addTokenRider(fresh, "9", "r@example.org", "r@example.org");
  b->tokens.readPlatformTokens(fresh);
  ASSERT_TRUE(b->idle());
  for (TRider* r : {x, y}) {
    EXPECT_EQ(r->stravaPlatformRefreshToken, "refresh-s2");
    EXPECT_EQ(r->stravaPlatformBearer, "bearer-s");
    EXPECT_EQ(r->stravaPlatformBearerLifeTime, lifetime);
    EXPECT_EQ(r->athleticaAthletId, "ath-7");
  }
  EXPECT_FALSE(fresh.changedPlatformToken);
  // Two riders received tokens, but the change is announced once for the whole pass.
  EXPECT_EQ(b->connectionsChanged, 1);
  for (const QString& line : log.messages()) {
    // This also catches refresh-s2, which begins with the same text, so neither the writes nor the
    // read may log a token in plain form.
    EXPECT_FALSE(line.contains("refresh-s")) << line.toStdString();
    EXPECT_FALSE(line.contains("bearer-s")) << line.toStdString();
  }

  // Another account's key sees no row: nothing is restored.
  auto other = install("someone-else");
  TRiderList foreign;
  TRider* z = addTokenRider(foreign, "5", "r@example.org", "r@example.org");
  other->tokens.readPlatformTokens(foreign);
  ASSERT_TRUE(other->idle());
  EXPECT_TRUE(rowsOf(*other).empty());
  EXPECT_TRUE(z->stravaPlatformRefreshToken.isEmpty());
}

TEST_F(PlatformTokenCloudTest, OnlyRidersVerifiedForTheirOwnAddressTakePart) {
  auto a = install("acct");
  TRiderList riders;
  addTokenRider(riders, "1", "", "");                                   // no address
  addTokenRider(riders, "2", "u@example.org", "");                      // not verified
  addTokenRider(riders, "3", "v@example.org", "w@example.org");         // verified for another
  // A write needs the address to equal the verified one exactly, so this rider is left out of it.
  TRider* upper = addTokenRider(riders, "4", "R@example.org", "r@example.org");  // case only
  riders.setStravaRefreshToken("never-sent", upper);
  a->tokens.writePlatformTokens(riders);
  ASSERT_TRUE(a->idle());
  // With nobody to write for, the pass still clears the mark, and it does so without a single
  // request to the store.
  EXPECT_FALSE(riders.changedPlatformToken);
  EXPECT_TRUE(calls->all().isEmpty()) << calls->all().join("\n").toStdString();

  // The case-only rider still receives the tokens read for its address.
  TRiderList writer;
  TRider* owner = addTokenRider(writer, "7", "r@example.org", "r@example.org");
  writer.setGarminRefreshToken("garmin-r", owner);
  a->tokens.writePlatformTokens(writer);
  ASSERT_TRUE(a->idle());
  TRider* lower = addTokenRider(riders, "5", "r@example.org", "r@example.org");
  a->tokens.readPlatformTokens(riders);
  ASSERT_TRUE(a->idle());
  EXPECT_EQ(lower->garminPlatFormRefreshToken, "garmin-r");
  EXPECT_EQ(upper->garminPlatFormRefreshToken, "garmin-r");
}

TEST_F(PlatformTokenCloudTest, ARefusedWriteKeepsTheMarkAndTheNextSaveWrites) {
  auto a = install("acct");
  TRiderList riders;
  TRider* r = addTokenRider(riders, "1", "r@example.org", "r@example.org");
  riders.setWahooRefreshToken("wahoo-1", r);
  calls->failOnce("POST /v1/tables/SpindoraPlatformTokens/rows");
  a->tokens.writePlatformTokens(riders);
  ASSERT_TRUE(a->idle());
  // The mark may fall only when the store has accepted the row; otherwise the next save would skip
  // the login and it would be lost to the cloud.
  EXPECT_TRUE(riders.changedPlatformToken);
  EXPECT_TRUE(log.messages().contains("Can´t insert SpindoraPlatformTokens"));
  EXPECT_TRUE(rowsOf(*a).empty());

  // The refusal was set for one call, so the same list now goes through without any new change to
  // it.
  a->tokens.writePlatformTokens(riders);
  ASSERT_TRUE(a->idle());
  EXPECT_FALSE(riders.changedPlatformToken);
  const auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].text("Wahoo").startsWith(scrambleToHex("wahoo-1", 9148) + "|"));
}

// A save while the previous pass's insert is still on its way to the store
// (a sign-in saves the connections twice) updates the row that insert made.
TEST_F(PlatformTokenCloudTest, ASaveDuringAnInsertUpdatesTheRowItMade) {
  auto a = install("acct");
  TRiderList riders;
  TRider* r = addTokenRider(riders, "1", "r@example.org", "r@example.org");
  riders.setWahooRefreshToken("wahoo-1", r);
  const QString insert = "POST /v1/tables/SpindoraPlatformTokens/rows";
  // Holds the insert on its way, which makes the overlap of the two saves certain instead of a
  // matter of timing.
  calls->holdOnce(insert);
  a->tokens.writePlatformTokens(riders);
  // The second save must not start before the insert has been issued, or it would not meet a pass
  // under way.
  ASSERT_TRUE(TMainThread::waitFor([&] { return calls->all().contains(insert); }, 120s));
  riders.setWahooRefreshToken("wahoo-2", r);
  a->tokens.writePlatformTokens(riders);
  // Has to come before idle(), since the flow cannot end while its insert is held.
  calls->release();
  ASSERT_TRUE(a->idle());
  EXPECT_FALSE(riders.changedPlatformToken);
  const auto rows = rowsOf(*a);
  // A second insert would leave two rows for one address. One row holding wahoo-2 shows that the
  // later save became an update.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].text("Wahoo").startsWith(scrambleToHex("wahoo-2", 9148) + "|"));
}

// The rider's own logins that no save has written yet (here: before the
// address was verified) survive a read that finds nothing, and a read that
// finds rows: the next save writes them.
TEST_F(PlatformTokenCloudTest, AReadKeepsTheMarkOfLoginsNotWrittenYet) {
  auto a = install("acct");
  // The case without a row has to run first: its closing write leaves a row in the store, which
  // both rounds share.
  for (const bool cloudRow : {false, true}) {
    SCOPED_TRACE(cloudRow ? "a row in the cloud" : "no row in the cloud");
    if (cloudRow) {
      TRiderList other;
      TRider* o = addTokenRider(other, "9", "r@example.org", "r@example.org");
      other.setXertRefreshToken("xert-from-cloud", o);
      a->tokens.writePlatformTokens(other);
      ASSERT_TRUE(a->idle());
    }
    TRiderList riders;
    TRider* r = addTokenRider(riders, "1", "r@example.org", "r@example.org");
    riders.setWahooRefreshToken("wahoo-local", r);
    ASSERT_TRUE(riders.changedPlatformToken);
    a->tokens.readPlatformTokens(riders);
    ASSERT_TRUE(a->idle());
    // A read normally leaves the mark clear, but here wahoo-local exists only on this computer.
    // Losing the mark would mean that the next save does not write it.
    EXPECT_TRUE(riders.changedPlatformToken);
    // Logins the rider lacks are still filled in from the row, beside the one kept locally.
    EXPECT_EQ(r->xertPlatFormRefreshToken, cloudRow ? "xert-from-cloud" : "");

    a->tokens.writePlatformTokens(riders);
    ASSERT_TRUE(a->idle());
    EXPECT_FALSE(riders.changedPlatformToken);
    const auto rows = rowsOf(*a);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].text("Wahoo").startsWith(scrambleToHex("wahoo-local", 9148) + "|"));
  }
}

TEST_F(PlatformTokenCloudTest, StoredValuesAreReadBackPlaceByPlace) {
  const QString s = scrambleToHex("tok", 9148);
  const QString b = scrambleToHex("bear", 9148);
  const QString id = scrambleToHex("id-4", 9148);
  // The places are refresh token, bearer, lifetime and, where present, an id. A lifetime that is
  // empty, absent or "null" drops the bearer but keeps the refresh token. The fourth place goes to
  // corosOpenId for Coros, while for Intervals it becomes the refresh token, so id-4 is expected
  // there. A value with a single place is skipped altogether.
  struct TCase {
    const char* column;
    QString value;
    QString refresh, bearer, extra;  // expected afterwards
    TPlatform platform;
  } cases[] = {
      {"Strava", s + "|" + b + "|null", "tok", "", "", TPlatform::Strava},
      {"Strava", s + "|" + b + "|", "tok", "", "", TPlatform::Strava},
      {"Strava", s + "|" + b + "|2026-05-02 08:30:15", "tok", "bear", "", TPlatform::Strava},
      {"Intervals", s + "|" + b, "tok", "", "", TPlatform::Intervals},
      {"Intervals", "||1899-12-30 00:00:00|" + id, "id-4", "", "", TPlatform::Intervals},
      {"Coros", s + "|" + b + "|2026-05-02 08:30:15|" + id, "tok", "bear", "id-4", TPlatform::Coros},
      {"Polar", s, "", "", "", TPlatform::Polar},  // one place: skipped
      {"Polar", "||1899-12-30 00:00:00", "", "", "", TPlatform::Polar},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.value.toStdString());
    TRiderList riders;
    TRider* r = addTokenRider(riders, "1", "r@example.org", "r@example.org");
    const TCloudRow row(QJsonObject{{"ID", 1}, {"email", r->verifiedEmail}, {c.column, c.value}});
    auto a = install("acct");
    // The row is handed in directly, so no request is made and the results can be checked at once
    // without idle().
    a->tokens.readPlatformTokensAfterRead(riders, {row});
    EXPECT_EQ(r->refreshToken(c.platform), c.refresh);
    EXPECT_EQ(r->bearer(c.platform), c.bearer);
    // Checked for all platforms, so an id that ends up in the Coros field by mistake shows as
    // well.
    EXPECT_EQ(r->corosOpenId, c.extra);
    EXPECT_FALSE(riders.changedPlatformToken);
  }
}

}  // namespace
