// The ANT framing, the heart-rate page and the network key text, checked
// against bytes worked out by hand from the ANT message protocol.
#include "platform/ant/ant_message.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(AntMessage, EncodesFramesWithXorChecksum) {
  struct Case {
    quint8 id;
    const char* data;
    const char* frame;
  };
  const Case cases[] = {
      {0x4A, "00", "a4014a00ef"},          // reset system
      {0x4B, "00", "a4014b00ee"},          // open channel 0
      {0x43, "00861f", "a4034300861f7d"},  // channel period 8070, little-endian
      {0x4D, "0051", "a4024d0051ba"},      // request the channel id of channel 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(TAntMessageCodec::encode(c.id, hex(c.data)), hex(c.frame));
  }
}

TEST(AntMessage, ParserSplitsResynchronisesAndDropsBadFrames) {
  TAntMessageParser parser;
  const QByteArray broadcast =
      TAntMessageCodec::encode(0x4E, hex("00" "04" "ff" "ff" "ff" "3412" "07" "48"));
  const QByteArray event = TAntMessageCodec::encode(0x40, hex("000107"));
  QByteArray damaged = event;
  damaged[4] = char(0x08);  // code changed, checksum no longer fits

  // Noise before the first frame, a frame split across two transfers, a
  // damaged frame and a good one after it.
  std::vector<TAntMessage> got = parser.feed(hex("0011") + broadcast.left(5));
  EXPECT_TRUE(got.empty());
  got = parser.feed(broadcast.mid(5) + damaged + event);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 0x4E);
  EXPECT_EQ(got[0].data.size(), 9);
  EXPECT_EQ(got[1].id, 0x40);
  EXPECT_EQ(got[1].data, hex("000107"));
  EXPECT_GE(parser.droppedFrames(), 1);

  const auto page = decodeAntHrPage(got[0].data.mid(1));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->beatCount, 7);
  EXPECT_EQ(page->heartRate, 72);
  EXPECT_FALSE(decodeAntHrPage(hex("00112233")));
}

TEST(AntMessage, NetworkKeyTexts) {
  const TAntNetworkKey key{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"0123456789ABCDEF", true},
      {"01 23 45 67 89 ab cd ef", true},
      {"0x01,0x23,0x45,0x67,0x89,0xAB,0xCD,0xEF", true},
      {" 01:23:45:67:89:AB:CD:EF ", true},
      {"01-23-45-67-89-AB-CD-EF", true},
      {"", false},
      {"0123456789ABCDE", false},    // 15 digits
      {"0123456789ABCDEF00", false}, // 18 digits
      {"0123456789ABCDEG", false},   // not hexadecimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parseAntNetworkKey(QString::fromLatin1(c.text));
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*parsed, key);
    }
  }
}

}  // namespace
