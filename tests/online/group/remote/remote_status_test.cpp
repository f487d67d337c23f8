// The status line the companion mirrors: its two forms, the riders' parts
// and when a line goes out.
#include "online/group/remote/remote_status.h"

#include <gtest/gtest.h>

namespace {

// Checks the text that composeRemoteStatus makes of a TRemoteStatusState, and the
// TRemoteStatusGate that decides when a line may go out. The composer tests start from the ride
// state built here, change a few members and compare the whole line or single fields found by
// position after splitting at the bars. A field added in the middle of the line would therefore
// shift the positions used below. The gate test needs no composer and passes the time in as a
// number, so it never waits.
TRemoteStatusState remoteRideState() {
  TRemoteStatusState s;
  s.language = "English";
  s.buttons = {false, false, true, false, false, false, true};
  s.playerVisible = true;
  s.trainingVisible = true;
  s.trainingActive = true;
  return s;
}

QStringList remoteFields(const QString& line) { return line.split('|'); }

TEST(RemoteStatusTest, TheRideLineHas28FieldsEachEndedByABar) {
  const QString line = composeRemoteStatus(remoteRideState());
  // Counted from 0, the fields are the version, the language, seven buttons (2 to 8), four fields
  // for each rider (9 to 12 and 13 to 16) and eleven more (17 to 27).
  EXPECT_EQ(line,
            "V3|English|false|false|true|false|false|false|true|"
            "false||false|true|false||false|true|"
            "true|false|false|false|true|true|false|false|false|false|false|");
  EXPECT_EQ(remoteFields(line).size(), 29);  // 28 fields and the empty piece after the last "|"
}

TEST(RemoteStatusTest, TheQuestionLineHas11FieldsWithoutATrailingBar) {
  TRemoteStatusState s = remoteRideState();
  // A visible question replaces the ride form altogether: after version and language come three
  // flags, three captions and three styles, 2 + 9 = 11 fields.
  s.questionVisible = true;
  s.question = {true, false, true, "Yes", "OK", "No", "YesStyle", "OKStyle", "NoGrey"};
  const QString line = composeRemoteStatus(s);
  EXPECT_EQ(line, "V3|English|true|false|true|Yes|OK|No|YesStyle|OKStyle|NoGrey");
  EXPECT_FALSE(line.endsWith('|'));
}

TEST(RemoteStatusTest, VolumeAndBrowserFields) {
  struct TCase {
    double volume;
    int entries;
    const char* address;
    bool browserVisible;
    const char* volumeField;
    const char* browserField;
  };
  const TCase cases[] = {
      {0.5, 2, "", true, "50", "false"},
      {0.5, 0, "", true, "false", "false"},
      {0.014, 1, "HTTPS://", true, "1", "false"},
      {1.0, 1, "hTtPs://", true, "100", "false"},
      {0.0, 1, "https://example.org", true, "0", "true"},
      {0.0, 1, "https://example.org", false, "0", "false"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.address);
    TRemoteStatusState s = remoteRideState();
    s.volume = c.volume;
    s.playlistEntries = c.entries;
    s.browserAddress = c.address;
    s.browserVisible = c.browserVisible;
    const QStringList fields = remoteFields(composeRemoteStatus(s));
    EXPECT_EQ(fields[23], c.volumeField);
    EXPECT_EQ(fields[24], c.browserField);
  }
}

TEST(RemoteStatusTest, RiderLabelsAndAdjustmentKinds) {
  struct TCase {
    const char* name;
    int rider;
    bool routeDrives;
    TRemoteRiderStatus status;
    const char* label;
    const char* kind;
  };
  auto rider = [](QString name, QString lap, QString type, QString info) {
    TRemoteRiderStatus r;
    r.shown = true;
    r.name = name;
    r.lapValue = lap;
    r.typeText = type;
    r.info = info;
    r.quickMinusCaption = "-25";
    return r;
  };
  // Takes the status by value and returns the changed copy, so a row can alter single members in
  // place.
  auto with = [](TRemoteRiderStatus r, const std::function<void(TRemoteRiderStatus&)>& f) {
    f(r);
    return r;
  };
  // The label is name, lap value, type and info: "An|na" loses its bar, which would split the
  // field, and becomes "Anna" + ": 200" + " W" + "/90". The caption "-25" from the helper gives
  // the kind "true" (watts), a caption in per cent gives "false".
  const TCase cases[] = {
      {"rider 1, type after a blank", 1, false, rider("An|na", "200", "W", "90"), "Anna: 200 W/90", "true"},
      {"rider 2, type without a blank", 2, false, rider("Bo", "200", "W", ""), "Bo: 200W", "true"},
      {"a route drives: no type", 1, true, rider("Bo", "200", "W", ""), "Bo: 200", "true"},
      {"no lap value: no type", 1, false, rider("Bo", "", "W", "x"), "Bo/x", "true"},
      {"quick minus in per cent", 1, false,
       with(rider("Bo", "", "", ""), [](TRemoteRiderStatus& r) { r.quickMinusCaption = "-5%"; }),
       "Bo", "false"},
      {"profile in watts", 1, false,
       with(rider("Bo", "", "", ""), [](TRemoteRiderStatus& r) { r.hasProfile = true; }), "Bo", "true"},
      {"profile in per cent", 1, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              // With a profile wattAdjust decides instead of the caption: "-25" alone would give
              // "true".
              r.hasProfile = true;
              r.wattAdjust = false;
            }),
       "Bo", "false"},
      {"SIM forced", 2, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              // forceSIM goes before the choice between watts and per cent; a profile without it
              // gives "true" above.
              r.hasProfile = true;
              r.forceSIM = true;
            }),
       "Bo", "sim"},
      {"gear 5", 1, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              // Virtual shifting gives the kind "gear" without a profile, and the gear follows the
              // name after a slash.
              r.virtShift = true;
              r.virtGear = 5;
            }),
       "Bo/5", "gear"},
      {"gear 0 not shown", 1, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              r.virtShift = true;
              r.virtGear = 0;
            }),
       "Bo", "gear"},
      {"gear 22 not shown", 2, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              r.virtShift = true;
              r.virtGear = 22;
            }),
       "Bo", "gear"},
      {"gear 21 shown", 2, false,
       with(rider("Bo", "", "", ""),
            [](TRemoteRiderStatus& r) {
              // The last gear that is shown. At 0 and 22 the number is left out, but the kind
              // stays "gear".
              r.virtShift = true;
              r.virtGear = 21;
            }),
       "Bo/21", "gear"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRemoteStatusState s = remoteRideState();
    s.routeDrives = c.routeDrives;
    s.riders[size_t(c.rider - 1)] = c.status;
    const QStringList fields = remoteFields(composeRemoteStatus(s));
    // Each rider has four fields in a row: shown, label, a flag that is "true" here for a shown
    // rider, and the kind.
    const int first = c.rider == 1 ? 9 : 13;
    EXPECT_EQ(fields[first], "true");
    EXPECT_EQ(fields[first + 1], c.label);
    EXPECT_EQ(fields[first + 2], "true");
    EXPECT_EQ(fields[first + 3], c.kind);
    // The other rider is not shown.
    const int other = c.rider == 1 ? 13 : 9;
    EXPECT_EQ(QStringList(fields.mid(other, 4)).join('|'), "false||false|true");
  }
}

TEST(RemoteStatusTest, ALineGoesOutOncePerSecondAndOnlyWhenChanged) {
  TRemoteStatusGate gate;
  EXPECT_FALSE(gate.due(5000));  // nobody connected
  gate.connected();
  // due() notes the time itself, as changed() is given none: after 5000, the call at 6000 is
  // exactly 1000 later and refused, and 6001 passes.
  EXPECT_TRUE(gate.due(5000));
  // changed() also remembers the line it is given, so asking twice with the same line gives true
  // and then false.
  EXPECT_TRUE(gate.changed("V3|a|"));
  EXPECT_FALSE(gate.due(6000));  // not more than a second yet
  EXPECT_TRUE(gate.due(6001));
  EXPECT_FALSE(gate.changed("V3|a|"));  // the same state: nothing sent
  EXPECT_TRUE(gate.due(7002));
  EXPECT_TRUE(gate.changed("V3|b|"));
  gate.connected();  // a reconnect sends the same line again
  EXPECT_TRUE(gate.changed("V3|b|"));
  gate.sendRemoteInfo = false;
  // Nearly 13000 after the last accepted time and still connected, so only sendRemoteInfo can hold
  // the line back.
  EXPECT_FALSE(gate.due(20000));
}

}  // namespace
