// The bit table's texts, the upload test, Strava's sport names, the
// redirect capture and the literal reading of token answers.

#include "online/platforms/platform_answer.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_http.h"
#include "online/platforms/sign_in_redirect.h"

#include <gtest/gtest.h>

TEST(PlatformBits, ListTextOfARidersPlatforms) {
  // The names of 0x3FFEFF, the low 22 bits without 0x100. These 21 bits give 19 names, because 0x1
  // and 0x2 share "Strava" and 0x20 has no name. The order is part of the expected text.
  const QString all = "Strava, TrainingPeaks, GarminConnect, Polar, Tredict, Intervals, SpeedVille, "
                      "Runalyze, PushingLimits, 2Peak, Suunto, FinalSurge, TrainerDay, Athletica, "
                      "Wahoo, Coros, Humango, Xert, MapMyTracks";
  const struct {
    qint64 set;
    QString text;
  } cases[] = {
      {0, "Choose: Strava,..."},
      {0x20, "Choose: Strava,..."},
      {0x20 | 0x4, "TrainingPeaks"},
      {0x2, "Strava"},
      {0x100, ""},
      {0x100 | 0x20, ""},
      {0x3FFEFF, all},
      // Bits above 31 are not platforms, but they make the set not empty.
      {qint64(1) << 40, ""},
  };
  // Two kinds of nameless set are told apart here: 0 and a lone 0x20 give the invitation to
  // choose, while 0x100 or a bit above 31 gives an empty text, even with 0x20 beside it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(TPlatformBits::listText(c.set), c.text);
  }
}

TEST(PlatformBits, UploadLabelsAndTheFirstMark) {
  // The second argument adds SpeedVille to the label, and the same bit in the third argument takes
  // it out again, as the next line shows.
  EXPECT_EQ(TPlatformBits::uploadLabel(0x1, 0x1 | 0x200, 0, {}, {}), "Strava+SpeedVille");
  EXPECT_EQ(TPlatformBits::uploadLabel(0x1, 0x1 | 0x200, 0x200, {}, {}), "Strava");
  EXPECT_EQ(TPlatformBits::uploadLabel(0x1, 0x1 | 0x8000, 0, {}, {}), "Strava+TrainerDay");
  // For 0x2 the two texts are treated differently: "board" merely switches on a fixed name,
  // whereas "club" is itself printed. Without the first text the label is the club alone, with no
  // leading plus sign.
  EXPECT_EQ(TPlatformBits::uploadLabel(0x2, 0, 0, "board", "club"), "Spindora-Leaderboard+club");
  EXPECT_EQ(TPlatformBits::uploadLabel(0x2, 0, 0, "board", {}), "Spindora-Leaderboard");
  EXPECT_EQ(TPlatformBits::uploadLabel(0x2, 0, 0, {}, "club"), "club");
  EXPECT_EQ(TPlatformBits::uploadLabel(0x40000, 0, 0, {}, {}), "COROS");
  // TrainingPeaks is looked for before Strava.
  EXPECT_STREQ(TPlatformBits::firstUploaded(0x1 | 0x4)->tag, "TP");
  EXPECT_STREQ(TPlatformBits::firstUploaded(0x200000)->tag, "MM");
  // Neither 0x2 nor 0x100 has a mark, so the result is null and a caller has to test it before
  // reading the tag.
  EXPECT_EQ(TPlatformBits::firstUploaded(0x2 | 0x100), nullptr);
}

TEST(PlatformBits, AllUploadsDoneLooksAtTheLow32BitsOnly) {
  // 0x5 asks for 0x1 and 0x4. With 0x1 done, 0x4 is still open; 0x7 covers both, and its extra 0x2
  // does no harm.
  EXPECT_FALSE(TPlatformBits::allUploadsDone(0x5, 0x1));
  EXPECT_TRUE(TPlatformBits::allUploadsDone(0x5, 0x7));
  EXPECT_TRUE(TPlatformBits::allUploadsDone(0, 0x12));
  // Bit 33 is cut away, which leaves nothing to upload, and an empty demand counts as done.
  EXPECT_TRUE(TPlatformBits::allUploadsDone(qint64(1) << 33, 0));
}

TEST(PlatformBits, StravaSportTypes) {
  const struct {
    const char* sport;
    bool route;
    const char* sent;
  } cases[] = {{"Swim", false, "Swim"},  {"ROWER", false, "Rowing"}, {"row", false, "Rowing"},
               {"Kayak", false, "Kayaking"}, {"ski", false, "BackcountrySki"},
               {"Run", false, "Run"},    {"RUN", true, "VirtualRun"},  {"Road", false, "VirtualRide"},
               {"BIKE", true, "VirtualRide"}, {"", false, "VirtualRide"}};
  // Sport names are compared without regard to case. The route flag turns a run into a virtual
  // one, and "Road" or an empty name ends as a virtual ride even without a route.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sport);
    EXPECT_EQ(TPlatformBits::stravaSportType(c.sport, c.route), c.sent);
  }
}

TEST(SignInRedirect, CodeOfAnAddress) {
  EXPECT_EQ(TSignInRedirect::codeOf("https://a.example/r?code=abc&scope=read"), "abc");
  EXPECT_EQ(TSignInRedirect::codeOf("https://a.example/r?state=s&code=xyz"), "xyz");
  // With a repeated key the last value wins.
  EXPECT_EQ(TSignInRedirect::codeOf("https://a.example/r?code=first&x=1&code=second"), "second");
  EXPECT_EQ(TSignInRedirect::codeOf("https://a.example/r?scope=read"), "");
}

TEST(SignInRedirect, OnlyTheRedirectOfThisSignInIsTaken) {
  // The first redirect ends in a slash and the second has none. The accepted rows show that the
  // first is also recognised when the browser's address lacks that slash.
  const QStringList redirects{"https://site.example/connect/", "http://127.0.0.1:8080/back"};
  const struct {
    const char* address;
    const char* state;
    const char* code;
  } cases[] = {
      {"https://site.example/connect/?state=s1&code=abc&scope=read", "s1", "abc"},
      {"https://site.example/connect?state=s1&code=abc", "s1", "abc"},
      {"http://127.0.0.1:8080/back?state=s1&code=k9", "s1", "k9"},
      // A foreign host that carries the address in its query.
      {"https://evil.example/?u=https://site.example/connect/&state=s1&code=abc", "s1", ""},
      {"https://site.example.evil.example/connect/?state=s1&code=abc", "s1", ""},
      {"https://site.example/other/?state=s1&code=abc", "s1", ""},
      {"http://site.example/connect/?state=s1&code=abc", "s1", ""},
      {"http://127.0.0.1:8081/back?state=s1&code=k9", "s1", ""},
      {"https://site.example/connect/?state=s1", "s1", ""},
      {"https://site.example/connect/?state=other&code=abc", "s1", ""},
      {"https://site.example/connect/?code=abc", "s1", ""},
  };
  // The refused rows depart from an accepted address in one respect at a time: host, path, scheme,
  // port, code or state. An empty text is the sign of refusal, and a missing state is refused just
  // like a wrong one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(TSignInRedirect::capture(c.address, redirects, c.state), c.code);
  }
  // Two states in a row must differ, since capture relies on the state to tell one sign-in from
  // another.
  EXPECT_NE(TSignInRedirect::newState(), TSignInRedirect::newState());
}

TEST(TokenAnswer, ReadByLiteralSearch) {
  const TTokenAnswer full = TTokenAnswer::read(
      R"({"token_type":"Bearer","refresh_token":"r1","access_token":"a1","expires_in":21600})");
  EXPECT_EQ(full.bearer, "a1");
  EXPECT_EQ(full.refreshToken, "r1");
  EXPECT_EQ(full.expiresSeconds(), 21600);  // read up to the closing brace
  const TTokenAnswer middle = TTokenAnswer::read(R"({"expires_in":3600,"access_token":"a2"})");
  EXPECT_EQ(middle.expiresSeconds(), 3600);
  // A missing field is an optional without a value, which a caller can tell from an empty token.
  EXPECT_FALSE(middle.refreshToken);
  const TTokenAnswer odd = TTokenAnswer::read(R"({"access_token":"a3","expires_in":"soon"})");
  // The field was found but holds no number, so the raw text is there and the seconds are not.
  // Code that needs a lifetime must ask for the seconds and not merely for the field.
  EXPECT_TRUE(odd.expiresIn);
  EXPECT_FALSE(odd.expiresSeconds());
  EXPECT_FALSE(TTokenAnswer::read(R"({"message":"Bad Request"})").bearer);
  // A gateway's HTML page instead of JSON must read as an answer without a token.
  EXPECT_FALSE(TTokenAnswer::read("<html><body>502</body></html>").bearer);
}

TEST(PlatformHttp, FormValuesAreAlwaysPercentEncoded) {
  // The plus sign matters most: sent bare, a form decoder would read it as a space and the refresh
  // token would be damaged. The fields keep the order in which they are given.
  EXPECT_EQ(TPlatformHttp::encodeForm({{"refresh_token", "a+b/c=d&e f"}, {"grant_type", "x"}}),
            "refresh_token=a%2Bb%2Fc%3Dd%26e%20f&grant_type=x");
}

TEST(PlatformEndpoints, ConfigurationFileAndWebPages) {
  QString error;
  // The text stops inside the array. The reader reports it through error and still returns an
  // object that can be asked for hosts, with none configured.
  const TPlatformEndpoints broken = TPlatformEndpoints::fromJson("{\"platforms\": [", &error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(broken.hosts("strava").configured());
  const TPlatformEndpoints e = TPlatformEndpoints::fromJson(
      R"({"redirect":"https://r.example/","platforms":{"strava":{"api":"https://api.example",
          "clientId":"1","web":"https://web.example"}}})",
      &error);
  // error still held the message of the broken text, so a successful read has to empty it.
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(e.hosts("strava").configured());
  EXPECT_FALSE(e.hosts("tredict").configured());
  // The configured web address is found under the mark "STRAVA", though the configuration names
  // the platform "strava". The marks TR and TP below have no entry in this configuration and get
  // their built-in pages.
  EXPECT_EQ(e.webPage("STRAVA", false).toString(), "https://web.example");
  EXPECT_EQ(e.webPage("TR", true).toString(), "https://www.tredict.de/app/training");
  EXPECT_EQ(e.webPage("TR", false).toString(), "https://www.tredict.com/app/training");
  EXPECT_EQ(e.webPage("TP", false).toString(), "https://app.trainingpeaks.com/#calendar");
  // An unknown mark gives an invalid address, which a caller can test before opening it.
  EXPECT_FALSE(e.webPage("XX", false).isValid());
  // What the fake writes reads back.
  EXPECT_EQ(TPlatformEndpoints::fromJson(e.toJson(), &error).hosts("strava").api,
            "https://api.example");
}
