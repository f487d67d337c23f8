/*
 * Checks how platform tokens are stored, shared and read back. A setter of the rider list writes
 * to the listed riders with the same e-mail and raises changedPlatformToken, while a rider's
 * getter gives a bearer only as long as its lifetime lies ahead of the rider clock. For a rider
 * new to an e-mail, tokens are taken over from the others or handed on to them. Tests that depend
 * on expiry put a fixed clock in place before they store anything.
 */
#include "model/rider/rider_list.h"
#include "rider_test_support.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>
#include <thread>

namespace {

const TDateTime kNow = dateOf(2025, 3, 4, 12, 0, 0);

// The list becomes the owner. Tests go on using the pointer after adding more riders, so the list
// must not move a rider in memory.
TRider* addRider(TRiderList& list, const QString& name, const QString& email) {
  auto rider = std::make_unique<TRider>();
  rider->name = name;
  rider->email = email;
  return list.add(std::move(rider));
}

// TDateTime counts in days, hence the 86400. The fraction of a day is rounded, so callers compare
// with a tolerance.
double secondsBetween(TDateTime later, TDateTime earlier) { return (later - earlier) * 86400.0; }

}  // namespace

TEST(PlatformTable, BitsFieldsAndNamesComeFromOneTable) {
  const auto& table = platformTable();
  ASSERT_EQ(table.size(), 20u);
  // bit is a position and bitValue its power of two: Strava is at position 0, and 2097152 is 2 to
  // the 21st, so MapMyTracks is at 21.
  EXPECT_EQ(platformInfo(TPlatform::Strava).bitValue(), 1);
  EXPECT_EQ(platformInfo(TPlatform::TP).bitValue(), 4);
  EXPECT_EQ(platformInfo(TPlatform::Intervals).bitValue(), 128);
  EXPECT_EQ(platformInfo(TPlatform::MapMyTracks).bitValue(), 2097152);
  EXPECT_STREQ(platformInfo(TPlatform::Peak2).namePart, "2Peak");
  // Every platform has its own fields, bit and file position.
  QSet<int> bits;
  QSet<int> fileOrders;
  TRider rider;
  // Holds addresses, two for each of the 20 platforms; if two platforms shared a field, the set
  // would end up smaller than 40.
  QSet<QString*> fields;
  for (const TPlatformInfo& info : table) {
    bits << info.bit;
    fileOrders << info.fileOrder;
    fields << &rider.refreshToken(info.platform) << &rider.bearer(info.platform);
    // Positions 1 and 8, the values 2 and 256, must stay free of platforms; 256 is the download
    // choice for the own plan in the ranking test.
    EXPECT_NE(info.bit, 1);
    EXPECT_NE(info.bit, 8);
  }
  EXPECT_EQ(bits.size(), 20);
  EXPECT_EQ(fileOrders.size(), 20);
  EXPECT_EQ(fields.size(), 40);
  // The access by platform and the named member have to be the same storage, or a token written
  // one way would be missing when read the other way.
  EXPECT_EQ(&rider.refreshToken(TPlatform::Intervals), &rider.intervalsAthletToken);
  EXPECT_EQ(&rider.bearerLifetime(TPlatform::Garmin), &rider.garminPlatformBearerLifeTime);
}

TEST(PlatformTokens, StoreReachesEveryRiderWithTheExactEmail) {
  TRiderList list;
  TRider* a = addRider(list, "A", "a@x.org");
  TRider* b = addRider(list, "B", "a@x.org");
  TRider* upper = addRider(list, "C", "A@x.org");
  TRider* noMail = addRider(list, "D", "");
  TRider* noMail2 = addRider(list, "E", "");

  list.setTPRefreshToken("tp-refresh", a);
  EXPECT_EQ(a->tpPlatformRefreshToken, "tp-refresh");
  EXPECT_EQ(b->tpPlatformRefreshToken, "tp-refresh");
  EXPECT_EQ(upper->tpPlatformRefreshToken, "");  // letter case differs: another account
  EXPECT_EQ(noMail->tpPlatformRefreshToken, "");

  // Cleared before each step, because a flag left over from an earlier store would hide a setter
  // that does not raise it.
  list.changedPlatformToken = false;
  list.setWahooRefreshToken("w", noMail);
  // Without an e-mail the store still reaches the rider it was called for, as long as that rider
  // is in the list.
  EXPECT_EQ(noMail->wahooPlatformRefreshToken, "w");
  EXPECT_EQ(noMail2->wahooPlatformRefreshToken, "");  // an empty e-mail is nobody's account
  EXPECT_TRUE(list.changedPlatformToken);

  // A rider outside the list: the listed riders of its e-mail change, it does not.
  TRider outsider;
  outsider.email = "a@x.org";
  list.changedPlatformToken = false;
  list.setAthleticaAthleteID("ath-1", &outsider);
  EXPECT_EQ(a->athleticaAthletId, "ath-1");
  EXPECT_EQ(b->athleticaAthletId, "ath-1");
  EXPECT_EQ(outsider.athleticaAthletId, "");
  EXPECT_TRUE(list.changedPlatformToken);

  // Nobody matches: only the flag is set.
  TRider stranger;
  stranger.email = "s@x.org";
  list.changedPlatformToken = false;
  list.setCorosOpenId("open", &stranger);
  EXPECT_TRUE(list.changedPlatformToken);
  EXPECT_EQ(a->corosOpenId, "");
}

TEST(PlatformTokens, IntervalsKeepsTheAthleteIdInTheRefreshPlace) {
  TRiderList list;
  TRider* a = addRider(list, "A", "a@x.org");
  list.setIntervalsAthletToken("i123", a);
  EXPECT_EQ(a->intervalsAthletToken, "i123");
  // The generic access answers with the athlete id, so code that walks over all platforms must not
  // take it for an ordinary refresh token.
  EXPECT_EQ(a->refreshToken(TPlatform::Intervals), "i123");
}

TEST(PlatformTokens, BearerLifetimeAndExpiry) {
  FixedRiderClock clock(kNow);
  TRiderList list;
  TRider* a = addRider(list, "A", "a@x.org");

  list.setStravaBearer("bearer-1", 3600, 0, a);
  // Ten seconds are taken off the 3600, so a bearer counts as expired shortly before the platform
  // drops it.
  EXPECT_NEAR(secondsBetween(a->stravaPlatformBearerLifeTime, kNow), 3590, 0.01);
  EXPECT_EQ(a->getStravaBearer(), "bearer-1");
  // One second before the lifetime of 3590 s ends.
  clock.advanceSeconds(3589);
  EXPECT_EQ(a->getStravaBearer(), "bearer-1");
  clock.set(a->stravaPlatformBearerLifeTime);  // exactly at the lifetime: no longer valid
  EXPECT_EQ(a->getStravaBearer(), "");
  EXPECT_EQ(a->stravaPlatformBearer, "bearer-1");  // an expired bearer stays stored

  clock.set(kNow);
  const TDateTime given = dateOf(2025, 3, 5);
  list.setTPBearer("tp", 3600, given, a);  // a lifetime above 0 wins over expiresIn
  EXPECT_EQ(a->tpPlatformBearerLifeTime, given);

  // After the cut of ten seconds the lifetime is 10 - 10 = 0 s from now, and a lifetime equal to
  // the clock is no longer valid.
  list.set2PeakBearer("short", 10, 0, a);  // stored, but already expired
  EXPECT_EQ(a->peakPlatformBearer, "short");
  EXPECT_EQ(a->get2PeakBearer(), "");

  a->polarPlatformBearerLifeTime = given;  // an empty bearer gives empty
  EXPECT_EQ(a->getPolarBearer(), "");

  // intervals.icu passes the largest integer: the bearer never runs out.
  list.setIntervalsBearer("ib", std::numeric_limits<int>::max(), 0, a);
  // The largest int is about 68 years in seconds, so a bearer stored in 2025 lasts until 2093 and
  // still holds here.
  clock.set(dateOf(2060, 1, 1));
  EXPECT_EQ(a->getIntervalsBearer(), "ib");
}

TEST(PlatformTokens, BearerOfEveryPlatformThroughItsNamedOperations) {
  FixedRiderClock clock(kNow);
  TRiderList list;
  TRider* a = addRider(list, "A", "a@x.org");
// P is pasted into the method names and so may start with a digit, as in set2PeakBearer, where the
// enum needs Peak2. Each platform gets its own text, so a getter that read another platform's
// field would fail. The 100 s leave 90 after the cut, enough under the fixed clock.
#define SET_AND_GET(Enum, P, ...)                                \
  list.set##P##Bearer("b-" #P, 100, 0, a);                       \
  EXPECT_EQ(a->get##P##Bearer(), "b-" #P);                       \
  EXPECT_EQ(a->bearer(TPlatform::Enum), "b-" #P);
  SPINDORA_TOKEN_PLATFORMS(SET_AND_GET)
#undef SET_AND_GET
}

TEST(PlatformTokens, StravaLogLinesNameEachRiderAndMaskTheToken) {
  LogCapture log;
  TRiderList list;
  TRider* a = addRider(list, "Anna", "a@x.org");
  addRider(list, "Ben", "a@x.org");
  const QString secret = "9fea2d8894ec0f6a";
  list.setStravaRefreshToken(secret, a);
  list.setStravaBearer(secret, 3600, 0, a);
  list.setTPRefreshToken(secret, a);  // only Strava is logged
  // One store gives one line for each rider it reaches, in list order. The token shows only its
  // first four characters.
  const QStringList expected = {
      "setRefreshToken for Anna/a@x.org: 9f3c…", "setRefreshToken for Ben/a@x.org: 9f3c…",
      "setStravaBearer for Anna/a@x.org: 9f3c…", "setStravaBearer for Ben/a@x.org: 9f3c…"};
  EXPECT_EQ(log.messages(), expected);
  EXPECT_FALSE(log.text().contains(secret));
}

TEST(PlatformTokens, MaskNeverShowsAShortTokenWhole) {
  EXPECT_EQ(maskToken(""), "");
  EXPECT_EQ(maskToken("abc"), "…");
  // Eight is the greatest length hidden completely; from nine characters on four are shown and at
  // least five stay hidden.
  EXPECT_EQ(maskToken("abcdefgh"), "…");
  EXPECT_EQ(maskToken("abcdefghi"), "abcd…");
}

TEST(PlatformTokens, SetNewTokensNeedsTheEmailAndThePlatformBit) {
  TRiderList list;
  TRider* user = addRider(list, "U", "a@x.org");
  TRider* nonUser = addRider(list, "N", "a@x.org");
  TRider* fresh = addRider(list, "F", "a@x.org");
  // Has the right e-mail but no platform in use, so its bearer must not be picked.
  nonUser->useTrainingDataPlatform = 0;
  nonUser->stravaPlatformBearer = "not-taken";
  user->useTrainingDataPlatform = platformInfo(TPlatform::Strava).bitValue();
  user->stravaPlatformBearer = "sb";
  user->stravaPlatformBearerLifeTime = kNow;
  user->stravaPlatformRefreshToken = "sr";
  // Belongs to another platform; taking over Strava tokens must leave it behind.
  user->athleticaAthletId = "not-copied";

  list.changedPlatformToken = false;
  list.setNewStravaTokens(fresh);
  EXPECT_EQ(fresh->stravaPlatformBearer, "sb");
  EXPECT_EQ(fresh->stravaPlatformBearerLifeTime, kNow);
  EXPECT_EQ(fresh->stravaPlatformRefreshToken, "sr");
  EXPECT_EQ(fresh->athleticaAthletId, "");
  // The tokens were already stored with another rider, and taking them over does not count as a
  // change.
  EXPECT_FALSE(list.changedPlatformToken);

  // Nobody with the same e-mail uses TrainingPeaks: nothing is taken over.
  nonUser->tpPlatformBearer = "tp";
  list.setNewTPTokens(fresh);
  EXPECT_EQ(fresh->tpPlatformBearer, "");

  // Without e-mail nothing at all.
  TRider* noMail = addRider(list, "X", "");
  TRider* otherNoMail = addRider(list, "Y", "");
  // -1 sets all bits, so only the missing e-mail can keep the bearer from being copied.
  otherNoMail->useTrainingDataPlatform = -1;
  otherNoMail->stravaPlatformBearer = "foreign";
  list.setNewStravaTokens(noMail);
  EXPECT_EQ(noMail->stravaPlatformBearer, "");
}

TEST(PlatformTokens, SyncTakesTheOtherRidersTokens) {
  TRiderList list;
  TRider* r = addRider(list, "R", "a@x.org");
  TRider* g = addRider(list, "G", "a@x.org");
  r->stravaPlatformBearer = "r-bearer";
  r->stravaPlatformRefreshToken = "r-refresh";
  r->stravaPlatformBearerLifeTime = kNow;
  // Both riders have a Strava bearer, and the one already in the account must win over the new
  // rider's.
  g->stravaPlatformBearer = "g-bearer";
  r->corosPlatformBearer = "cb";
  r->corosOpenId = "open";
  r->athleticaPlatformBearer = "ab";
  r->athleticaAthletId = "ath";

  list.changedPlatformToken = false;
  list.syncTokenForNewEmail(g);
  EXPECT_EQ(g->stravaPlatformBearer, "r-bearer");
  EXPECT_EQ(g->stravaPlatformRefreshToken, "r-refresh");
  EXPECT_EQ(g->stravaPlatformBearerLifeTime, kNow);
  EXPECT_EQ(g->corosOpenId, "open");
  EXPECT_EQ(g->athleticaAthletId, "ath");
  EXPECT_FALSE(list.changedPlatformToken);  // plain copies
}

// The others have no tokens here, so the direction turns round and g's tokens go to all riders of
// the e-mail through a real store.
TEST(PlatformTokens, SyncHandsTheNewRidersTokensToTheAccount) {
  FixedRiderClock clock(kNow);
  TRiderList list;
  TRider* r = addRider(list, "R", "a@x.org");
  TRider* r2 = addRider(list, "R2", "a@x.org");
  TRider* g = addRider(list, "G", "a@x.org");
  const TDateTime past = kNow - 1.0;
  g->tpPlatformBearer = "expired";
  g->tpPlatformBearerLifeTime = past;
  g->tpPlatformRefreshToken = "tp-refresh";
  g->corosPlatformBearer = "cb";
  g->corosOpenId = "open";
  g->wahooPlatformBearer = "wb";  // lifetime 0: handed on already expired

  list.syncTokenForNewEmail(g);
  for (TRider* rider : {r, r2, g}) {
    SCOPED_TRACE(rider->name.toStdString());
    EXPECT_EQ(rider->tpPlatformRefreshToken, "tp-refresh");
    // The expired bearer reads as empty, and that empty text is stored for all three, g included.
    // The refresh token and the past lifetime are handed on as they are.
    EXPECT_EQ(rider->tpPlatformBearer, "");  // the TrainingPeaks bearer is asked for validity
    EXPECT_EQ(rider->tpPlatformBearerLifeTime, past);
    EXPECT_EQ(rider->corosPlatformBearer, "cb");
    EXPECT_EQ(rider->corosOpenId, "open");
    EXPECT_EQ(rider->wahooPlatformBearer, "wb");
    // Handed on with 0 seconds and no lifetime, so the usual cut gives ten seconds before now.
    EXPECT_NEAR(secondsBetween(rider->wahooPlatformBearerLifetime, kNow), -10, 0.01);
  }
  // Unlike the plain copies in the test before, this direction raises the flag.
  EXPECT_TRUE(list.changedPlatformToken);
}

TEST(PlatformTokens, SyncForRidersWithoutEmailSharesNothing) {
  TRiderList list;
  TRider* other = addRider(list, "Other person", "");
  TRider* fresh = addRider(list, "New", "");
  // Each side holds a token the other lacks, so both directions of the sync are checked: an empty
  // e-mail must not join two people.
  other->stravaPlatformBearer = "someone-elses";
  fresh->tpPlatformBearer = "mine";
  list.syncTokenForNewEmail(fresh);
  EXPECT_EQ(fresh->stravaPlatformBearer, "");
  EXPECT_EQ(other->tpPlatformBearer, "");
}

TEST(PlatformTokens, DownloadPlatformRanking) {
  struct Case {
    const char* what;
    qint64 download;
    qint64 use;
    int expected;
  };
  // A chosen platform is returned if its bit is in the use set; otherwise the first used platform
  // by rank is, or 0 if none is. With 64 chosen but 4 and 512 in use the answer is 4. The value
  // 256 is returned even with an empty use set, and a choice of -1 counts as none, so the ranking
  // decides.
  const Case cases[] = {
      {"own plan with empty use set", 256, 0, 256},
      {"chosen platform is used", 64, 64 | 4, 64},
      {"chosen platform not used: first by rank", 64, 4 | 512, 4},
      {"rank order, not bit order", 0, 1048576 | 512 | 32, 32},
      {"intervals before SpeedVille", 0, 512 | 128, 128},
      {"only Wahoo in use", 0, 131072, 0},
      {"Strava chosen and used is still returned", 1, 1, 1},
      {"Strava chosen, not used, nothing ranked", 1, 0, 0},
      {"all bits: -1 is not above 0", -1, -1, 4},
      {"nothing", 0, 0, 0},
      {"Xert is the last rank", 0, 1048576, 1048576},
  };
  for (const Case& c : cases) {
    TRider rider;
    rider.downloadTrainingDataPlatform = c.download;
    rider.useTrainingDataPlatform = c.use;
    EXPECT_EQ(rider.getDownloadTrainingDataPlatform(), c.expected) << c.what;
  }
}

TEST(PlatformTokens, StoreAndReadFromTwoThreads) {
  // The workout-of-the-day thread refreshes tokens while the main thread reads
  // them; ASan/UBSan and the lock keep this well-defined.
  FixedRiderClock clock(kNow);
  // Declared after the clock and used by the worker, so both must outlive the thread; the join
  // below sees to that.
  TRiderList list;
  TRider* a = addRider(list, "A", "a@x.org");
  addRider(list, "B", "a@x.org");
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) list.setTPBearer("t" + QString::number(i), 3600, 0, a);
  });
  for (int i = 0; i < 500; ++i) {
    // While the worker runs, only two results are allowed: nothing stored yet, or one whole token.
    // Which one it is depends on timing.
    const QString bearer = a->getTPBearer();
    EXPECT_TRUE(bearer.isEmpty() || bearer.startsWith('t'));
  }
  // Needed before the last check, since only then are all 500 stores done. That check reads rider
  // B, which gets the token only through the shared e-mail.
  worker.join();
  EXPECT_EQ(list[1]->getTPBearer(), "t499");
}
