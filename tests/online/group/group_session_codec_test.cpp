// How the session rows' values are written and read back.

#include "online/cloud/cloud_types.h"
#include "online/group/group_session_codec.h"
#include "online/group/group_session_entity.h"
#include "qt_print.h"

#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Checks the text forms in which a session row holds its values, and that they read back as the
// same values. Colours, durations, start times and UTC stamps are tried one by one on the codec's
// static functions; the last test then reads a whole row into an entity. No store or event loop is
// involved. Unreadable text has to give a recognisable result, -1 for a colour and an invalid date
// for a time.
TEST(GroupSessionCodecTest, ColoursAndDurationsAsTheRowHoldsThem) {
  EXPECT_EQ(TGroupSessionCodec::colourText(-1), "9474192");
  // The value does not fit a signed 32-bit integer, so the row holds it as the negative number
  // -7278960.
  EXPECT_EQ(TGroupSessionCodec::colourText(0xFF90EE90), QString::number(qint32(0xFF90EE90)));
  EXPECT_TRUE(TGroupSessionCodec::colourText(0xFF90EE90).startsWith('-'));
  // Read back, the signed text gives the ARGB value again.
  EXPECT_EQ(TGroupSessionCodec::colourFromText(TGroupSessionCodec::colourText(0xFF90EE90)), 0xFF90EE90);
  EXPECT_EQ(TGroupSessionCodec::colourFromText("garbage"), -1);

  // Seconds become whole milliseconds by rounding, not cutting: 12.3456 s is 12345.6 ms and gives
  // 12346, while 0.0004 s gives 0. The sign is kept.
  const std::vector<std::pair<double, QString>> durations{
      {-10.0, "-10000"}, {12.3456, "12346"}, {0.0, "0"}, {0.0004, "0"}, {1.9995, "2000"}};
  for (const auto& [seconds, text] : durations) EXPECT_EQ(TGroupSessionCodec::secondsToMsText(seconds), text) << seconds;

  EXPECT_EQ(TGroupSessionCodec::durationMsText(65432), "1:05,432");
  // 1 h, 2 min, 3 s and 4 ms. The hour part appears only when needed, and the minutes then get two
  // digits.
  EXPECT_EQ(TGroupSessionCodec::durationMsText(3723004), "1:02:03,004");
}

TEST(GroupSessionCodecTest, StartTimeKeepsMidnightAsTheDateAlone) {
  const QDateTime midnight(QDate(2024, 3, 31), QTime(0, 0));
  // A start at exactly midnight and a date without a time are therefore the same text.
  EXPECT_EQ(TGroupSessionCodec::startTimeText(midnight), "2024-03-31");
  EXPECT_EQ(TGroupSessionCodec::parseStartTime("2024-03-31"), midnight);
  const QDateTime noon(QDate(2024, 3, 31), QTime(12, 5, 7, 89));
  // Milliseconds are padded to three digits, so 89 is written as .089 and not as .89.
  EXPECT_EQ(TGroupSessionCodec::startTimeText(noon), "2024-03-31 12:05:07.089");
  EXPECT_EQ(TGroupSessionCodec::parseStartTime("2024-03-31 12:05:07.089"), noon);
  EXPECT_FALSE(TGroupSessionCodec::parseStartTime("31.03.2024").isValid());
}

TEST(GroupSessionCodecTest, ZuluStampsAreUtcWithMilliseconds) {
  // Built in UTC and compared as epoch milliseconds, so the result does not depend on the time
  // zone of the computer.
  const qint64 instant = QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59, 5), QTimeZone::utc()).toMSecsSinceEpoch();
  EXPECT_EQ(TGroupSessionCodec::zuluText(instant), "2024-03-31T00:59:59.005Z");
  EXPECT_EQ(TGroupSessionCodec::parseZulu("2024-03-31T00:59:59.005Z").toMSecsSinceEpoch(), instant);
  EXPECT_FALSE(TGroupSessionCodec::parseZulu("yesterday").isValid());
}

TEST(GroupSessionCodecTest, AnEntityReadsItsRow) {
  // The values arrive as JSON strings, numbers and flags included, so the entity has to convert
  // each one.
  const TCloudRow row(QJsonObject{{"ID", "5000000000"},
                                  {"sessionCode", "qab12"},
                                  {"isHost", "true"},
                                  {"startTime", "2024-03-31"},
                                  {"userName", "Anna"},
                                  {"userStatus", "3"},
                                  {"currentDuration", "1500"},
                                  {"sessionStatus", "4"},
                                  {"videoChat", "null"}});
  const auto e = TGroupSessionEntity::create(row);
  EXPECT_EQ(e->ID, 5000000000LL);  // beyond 32 bits
  EXPECT_TRUE(e->isHost);
  EXPECT_EQ(e->startTime, QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
  // The row holds milliseconds and the entity seconds: 1500 becomes 1.5.
  EXPECT_EQ(e->currentDuration, 1.5);
  EXPECT_EQ(e->userStatus, 3);
  EXPECT_EQ(e->sessionStatus, 4);
  // The word "null" in the column means that there is no link.
  EXPECT_EQ(TGroupSessionCodec::videoLink(row.text("videoChat")), "");
  EXPECT_EQ(TGroupSessionCodec::videoLink("https://meet.example.org/r"), "https://meet.example.org/r");
}

}  // namespace
