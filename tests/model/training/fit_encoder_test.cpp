/*
 * Checks the FIT export from the bottom up: CRC and byte writing first, then time conversion, the
 * layout of whole files, and last a file read back by the official decoder. The layout tests start
 * from a helper that fills in the identity messages, append further messages where needed, and
 * compare the bytes from encode() with fixed sizes and with CRCs from crcOf. The CRC tests
 * therefore carry the later ones, which take crcOf as their reference. Only the round trip and the
 * failure test call writeFile() and so reach the file system.
 */
#include "fit_check_support.h"
#include "foundation/file_utils.h"
#include "model/training/fit_encoder.h"
#include "time_zone_scope.h"

#include <algorithm>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes ints so that values such as 0xFF can stand in a braced list; as char they would be a
// narrowing error where char is signed. Only the low eight bits are kept.
QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// The result is a bare clock reading without a zone; the zone comes in only when ConvertDatetime
// turns it into seconds.
TDateTime fitDay(int year, int month, int day, int h = 0, int m = 0, int s = 0, int ms = 0) {
  return TDateTimeUtils::encodeDateTime(year, month, day, h, m, s, ms);
}

// A file with the identity messages of the application's own variant.
std::unique_ptr<TFITFile> fixedFile(const QString& name, bool withCreator) {
  auto file = std::make_unique<TFITFile>(name);
  const TDateTime t = fitDay(2024, 5, 1, 18, 4, 7);
  file->fitFileIdMesg =
      std::make_unique<TFITFileIdMesg>(0, t, QStringLiteral("Spindora"), 255, 0, 65535, 4);
  file->fitSportMesg = std::make_unique<TFITSportMesg>(2, 6);
  if (withCreator) file->fitFileCreatorMesg = std::make_unique<TFITFileCreatorMesg>(105, 255);
  file->fitDeviceInfoMesg = std::make_unique<TFITDeviceInfoMesg>(t, 255, 105, 255, 27, 3, 0, 0);
  return file;
}

// The casts to quint8 matter where char is signed: 0x92 would otherwise widen to a negative int
// and its sign bits would overwrite the high byte. The caller must make sure that at + 1 is still
// inside the array.
quint16 le16(const QByteArray& b, int at) {
  return static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8);
}

}  // namespace

TEST(FitWriter, CrcIsTheProtocolsCrc16) {
  // The FIT CRC is CRC-16/ARC; its published check value for "123456789".
  EXPECT_EQ(TFITWriter::crcOf("123456789"), 0xBB3D);
  // CRC-16/ARC starts at 0 and has no final XOR, so no input leaves 0.
  EXPECT_EQ(TFITWriter::crcOf(QByteArray()), 0);
}

// The whole-file CRC (eight bytes at a time) sums as the protocol's nibble
// steps do, for every length and where a CRC goes on from another.
TEST(FitWriter, FileCrcEqualsTheNibbleStepsAtEveryLength) {
  QByteArray bytes;
  // The product alone repeats every 256 bytes. The XOR with i >> 3, which has grown by 32 after
  // 256 steps, makes the blocks differ.
  for (int i = 0; i < 1037; ++i) bytes.append(char((i * 131 + 7) ^ (i >> 3)));
  // The lengths sit on and around multiples of eight, so the whole steps and the leftover bytes
  // are both covered: 1037 is 129 * 8 + 5.
  for (int length : {1, 2, 7, 8, 9, 15, 16, 17, 64, 1000, 1037}) {
    // No target is needed, because only ByteCRC is called and it just advances crc.
    TFITWriter nibbles(nullptr);
    for (int i = 0; i < length; ++i) nibbles.ByteCRC(quint8(bytes[i]));
    EXPECT_EQ(TFITWriter::crcOf(0, bytes.constData(), length), nibbles.crc) << length;
    if (length < 3) continue;
    // Splitting after three bytes moves the eight-byte steps of the second call to other offsets:
    // length 16 becomes 3 + 13. The running CRC is all the state that passes from one part to the
    // next.
    const quint16 head = TFITWriter::crcOf(0, bytes.constData(), 3);
    EXPECT_EQ(TFITWriter::crcOf(head, bytes.constData() + 3, length - 3), nibbles.crc) << length;
  }
}

TEST(FitWriter, ByteOrdersAndSignedIntegers) {
  // -1 looks the same in either byte order, so the other values are what tell the orders apart.
  // The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit in an int.
  struct Case {
    qint32 value;
    QByteArray be;
  } cases[] = {{-1, bytesOf({0xFF, 0xFF, 0xFF, 0xFF})},
               {-256, bytesOf({0xFF, 0xFF, 0xFF, 0x00})},
               {-1000000000, bytesOf({0xC4, 0x65, 0x36, 0x00})},
               {0x7FFFFFFF, bytesOf({0x7F, 0xFF, 0xFF, 0xFF})},
               {-2147483647 - 1, bytesOf({0x80, 0x00, 0x00, 0x00})}};
  for (const Case& c : cases) {
    QByteArray be, le;
    TFITWriter(&be).writeIntegerBE(c.value);
    TFITWriter(&le).writeIntegerLE(c.value);
    EXPECT_EQ(be, c.be) << c.value;
    QByteArray reversed(c.be);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(le, reversed) << c.value;
  }
  QByteArray words;
  // One writer takes all four calls, so its crc runs on across them and can be compared with the
  // CRC of the joined bytes.
  TFITWriter w(&words);
  w.writeWordLE(0x0892);
  w.writeWordBE(0x0892);
  w.writeLongwordBE(0x01020304);
  w.writeLongwordLE(0x01020304);
  EXPECT_EQ(words, bytesOf({0x92, 0x08, 0x08, 0x92, 1, 2, 3, 4, 4, 3, 2, 1}));
  EXPECT_EQ(w.crc, TFITWriter::crcOf(words));  // every byte went through the CRC
}

// The length counts UTF-8 bytes, not characters. Longer text is cut, 25 letters to 20, and shorter
// text is filled with zeros, 8 + 12 for the product name; text that fills the field gets no
// closing zero. In the last case 19 + 2 bytes would make 21, so one zero takes the place of the
// character.
TEST(FitWriter, StringsHaveExactlyTheFieldLength) {
  struct Case {
    QString text;
    QByteArray expected;
  } cases[] = {
      {QString(20, 'a'), QByteArray(20, 'a')},
      {QStringLiteral("abcdefghijklmnopqrstuvwxy"), QByteArray("abcdefghijklmnopqrst")},
      {QString(), QByteArray(20, '\0')},
      {QStringLiteral("Spindora"), QByteArray("Spindora") + QByteArray(12, '\0')},
      // A two-byte character that would straddle the end is left out whole.
      {QString(19, 'a') + QChar(0xE4), QByteArray(19, 'a') + QByteArray(1, '\0')},
  };
  for (const Case& c : cases) {
    QByteArray out;
    TFITWriter(&out).writeString(c.text, 20);
    EXPECT_EQ(out, c.expected) << c.text.toStdString();
  }
}

TEST(FitTool, TimeStampsCountSecondsFromTheFitEpoch) {
  const QTimeZone utc = QTimeZone::utc();
  // The epoch itself gives 0, and the 999 ms are dropped rather than rounded up to 1.
  EXPECT_EQ(TFITTool::ConvertDatetime(fitDay(1989, 12, 31, 0, 0, 0, 999), utc), 0u);
  EXPECT_EQ(TFITTool::ConvertDatetime(fitDay(1990, 1, 1), utc), 86400u);
  // One hour ahead of UTC: 01:00 local is midnight UTC.
  EXPECT_EQ(TFITTool::ConvertDatetime(fitDay(1990, 1, 1, 1), QTimeZone(3600)), 86400u);
  // The clock reading is counted as it stands, with no zone taken off, so 01:00 keeps its 3600
  // seconds.
  EXPECT_EQ(TFITTool::ConvertLocalClock(fitDay(1990, 1, 1, 1)), 86400u + 3600u);
}

TEST(FitTool, EachDateUsesTheZoneRulesOfThatDate) {
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  // Across the change to summer time (2024-03-31 02:00 CET -> 03:00 CEST) one
  // wall-clock hour is one real hour less.
  const quint32 before = TFITTool::ConvertDatetime(fitDay(2024, 3, 31, 1, 30), berlin);
  const quint32 after = TFITTool::ConvertDatetime(fitDay(2024, 3, 31, 3, 30), berlin);
  // 01:30 CET is 00:30 UTC and 03:30 CEST is 01:30 UTC. A single offset used for both dates would
  // give 7200.
  EXPECT_EQ(after - before, 3600u);
  // 2024-03-31 00:30 UTC
  EXPECT_EQ(before, 1711845000u - 631065600u);
}

// Around both changes of a year, under the process's own zone as the exports
// run: the time stamps are the instants of the clock readings (the summer
// reading of the doubled hour first, as the training's own times; a skipped
// reading an hour on).
TEST(FitTool, TimeStampsAroundTheChangesAreTheZonesInstants) {
  // Seconds from 1970-01-01 to 1989-12-31, which is 7304 days of 86400 seconds; taking it off
  // turns Unix time into FIT time.
  const qint64 fitEpoch = 631065600;
  const struct {
    TDateTime local;
    qint64 utc;  // seconds since 1970
  } rows[] = {
      {fitDay(2024, 3, 31, 1, 59, 59), 1711846799},  // CET
      {fitDay(2024, 3, 31, 2, 0, 0), 1711846800},    // skipped: 03:00 CEST
      {fitDay(2024, 3, 31, 2, 30, 0), 1711848600},   // skipped: 03:30 CEST
      {fitDay(2024, 3, 31, 3, 0, 0), 1711846800},    // CEST
      {fitDay(2024, 10, 27, 1, 59, 59), 1729987199}, // CEST
      {fitDay(2024, 10, 27, 2, 30, 0), 1729989000},  // shown twice: CEST
      {fitDay(2024, 10, 27, 3, 0, 0), 1729994400},   // CET
  };
  // ConvertDatetime is called below without a zone, so this object must live through the loop; an
  // unnamed temporary would be gone at the end of its own statement.
  const TimeZoneScope zone("Europe/Berlin");
  for (const auto& r : rows)
    EXPECT_EQ(TFITTool::ConvertDatetime(r.local), quint32(r.utc - fitEpoch)) << r.utc;
}

// The 16 bytes between the two sizes are the definition and data of the file creator message.
TEST(FitFile, EmptyListHoldsIdentityMessagesOnly) {
  struct Case {
    bool withCreator;
    int dataSize;
  } cases[] = {{true, 167}, {false, 151}};
  for (const Case& c : cases) {
    auto file = fixedFile("x.fit", c.withCreator);
    const QByteArray bytes = file->encode();
    // Header of 14 bytes, data, then a CRC of two: 14 + 167 + 2 = 183. The data size in the header
    // counts neither the header nor the final CRC. A wrong total stops the test here, since the
    // offsets below rely on it.
    ASSERT_EQ(bytes.size(), 14 + c.dataSize + 2);
    EXPECT_EQ(file->fitHeader.dataSize, quint32(c.dataSize));
    const QByteArray header = bytes.left(12);
    // The first byte is the header length, 14. Both data sizes are below 256, so the little-endian
    // size fits in its first byte and the other three are zero.
    EXPECT_EQ(header.left(8), bytesOf({0x0E, 0x10, 0x92, 0x08, c.dataSize, 0, 0, 0}));
    EXPECT_EQ(header.mid(8), QByteArray(".FIT"));
    EXPECT_EQ(le16(bytes, 12), TFITWriter::crcOf(header));
    // The final CRC covers all bytes before it, including the header and the header's own CRC.
    EXPECT_EQ(le16(bytes, bytes.size() - 2), TFITWriter::crcOf(bytes.left(bytes.size() - 2)));
    // The file creator (global 49 = 00 31) appears only when assigned.
    EXPECT_EQ(bytes.contains(bytesOf({0x40, 0, 1, 0x00, 0x31})), c.withCreator);
  }
}

TEST(FitFile, RecordDefinitionIsWrittenOncePerFile) {
  auto file = fixedFile("x.fit", true);
  // Encoded once before the messages are added, so that the difference below leaves out the
  // header, identity messages and final CRC. It also means that a second encode() must start
  // afresh.
  const int fixedSize = int(file->encode().size());
  const TDateTime t = fitDay(2024, 5, 1, 18, 4, 7);
  file->fitMessages.push_back(std::make_unique<TFITRecordMesg>(t));
  file->fitMessages.push_back(std::make_unique<TFITLapMesg>(t, t, 0, 9, 1, 1, 2, 6));
  // This record follows a lap, yet it must reuse the first record's definition and add only its 34
  // data bytes.
  file->fitMessages.push_back(std::make_unique<TFITRecordMesg>(t));
  const QByteArray bytes = file->encode();
  // record: definition 6 + 3 * 14 = 48, data 34; lap: definition 114, data 83.
  EXPECT_EQ(int(bytes.size()) - fixedSize, 48 + 34 + 114 + 83 + 34);
  // These sizes include the one-byte record header, since the same 34 and 83 make up the growth of
  // the file above.
  EXPECT_EQ(TFITRecordMesg(t).dataRecordSize(), 34);
  EXPECT_EQ(TFITLapMesg(t, t, 0, 0, 0, 0, 0, 0).dataRecordSize(), 83);
  EXPECT_EQ(TFITSessionMesg(t, t, 0, 0, 0, 0, 0).dataRecordSize(), 81);
  EXPECT_EQ(TFITEventMesg(t, 0, 0, 0, 0).dataRecordSize(), 12);
  EXPECT_EQ(TFITActivityMesg(t, 0, 0, 0, 0).dataRecordSize(), 19);
  EXPECT_EQ(TFITDeviceInfoMesg(t, 0, 0, 0, 0, 0, 0, 0).dataRecordSize(), 28);
  EXPECT_EQ(TFITFileIdMesg(0, t, "", 0, 0, 0, 0).dataRecordSize(), 36);
  // The record definition header 0x44 occurs once, with big-endian global 20.
  EXPECT_EQ(bytes.count(bytesOf({0x44, 0, 1, 0, 20, 14})), 1);
}

TEST(FitFile, FileCrcCoversTheHeader) {
  auto a = fixedFile("x.fit", true);
  auto b = fixedFile("x.fit", false);
  const QByteArray bytesA = a->encode();
  const QByteArray bytesB = b->encode();
  EXPECT_NE(le16(bytesA, bytesA.size() - 2), le16(bytesB, bytesB.size() - 2));
  QByteArray changed = bytesA;
  // Byte 4 is the low byte of the data size, here 167 becoming 168. A CRC begun after the header
  // would miss this change and still match the stored one.
  changed[4] = changed[4] + 1;  // only the data size differs
  EXPECT_NE(TFITWriter::crcOf(changed.left(changed.size() - 2)),
            le16(bytesA, bytesA.size() - 2));
}

TEST(FitFile, OfficialDecoderReadsBackWhatWasWritten) {
  QTemporaryDir dir;
  const QString name = dir.filePath("ride.fit");
  auto file = fixedFile(name, true);
  const TDateTime t = fitDay(2024, 5, 1, 18, 4, 7);
  file->fitMessages.push_back(std::make_unique<TFITEventMesg>(t, 0, 0, 1, 1));
  auto record = std::make_unique<TFITRecordMesg>(t);
  record->distance = 12345;
  record->speed = 5000;
  record->power = 200;
  record->cadence = 90;
  record->heartRate = 140;
  record->positionLat = -1000000000;
  record->positionLong = 123456789;
  record->altitude = 2600;
  record->grade = -150;
  record->core = 3712;
  // The file takes ownership and record is null from here on, so its fields have to be set before
  // the move.
  file->fitMessages.push_back(std::move(record));
  auto lap = std::make_unique<TFITLapMesg>(t, t, 0, 9, 1, 1, 2, 6);
  lap->totalElapsedTime = 10000;
  lap->avgCore = 3700;
  lap->minCore = 3600;
  lap->maxCore = 3800;
  file->fitMessages.push_back(std::move(lap));
  auto session = std::make_unique<TFITSessionMesg>(t, t, 0, 9, 1, 2, 58);
  session->numLaps = 1;
  session->avgCore = 3700;
  session->minCore = 3600;
  session->maxCore = 3800;
  file->fitMessages.push_back(std::move(session));
  file->fitMessages.push_back(std::make_unique<TFITActivityMesg>(t, 0, 26, 1, 0));
  // Must come before the check, because the decoder runs in a process of its own and reads the
  // file from disk.
  file->writeFile();

  const TFitCheckResult check = runFitCheck(name);
  // Separates a checker that could not run from a file it found faulty; without an answer the
  // checks below would mean nothing.
  ASSERT_TRUE(check.error.isEmpty()) << check.error.toStdString();
  EXPECT_TRUE(check.answer["isFIT"].toBool());
  EXPECT_TRUE(check.answer["integrity"].toBool());
  EXPECT_TRUE(check.answer["errors"].toArray().isEmpty());
  const QJsonObject id = check.list("fileIdMesgs")[0].toObject();
  EXPECT_EQ(id["manufacturer"].toInt(), 255);
  EXPECT_EQ(id["productName"].toString(), "Spindora");
  // A double holds each 32-bit unsigned time stamp exactly, whereas toInt() would fall back to its
  // default above 2147483647.
  EXPECT_EQ(id["timeCreated"].toDouble(), TFITTool::ConvertDatetime(t));
  const QJsonObject rec = check.list("recordMesgs")[0].toObject();
  // The decoder's answer holds the raw integers as they were set, with no scale applied.
  EXPECT_EQ(rec["distance"].toInt(), 12345);
  EXPECT_EQ(rec["power"].toInt(), 200);
  EXPECT_EQ(rec["positionLat"].toInt(), -1000000000);
  EXPECT_EQ(rec["positionLong"].toInt(), 123456789);
  EXPECT_EQ(rec["grade"].toInt(), -150);
  EXPECT_EQ(rec["coreTemperature"].toInt(), 3712);
  EXPECT_FALSE(rec.contains("totalHemoglobinConc"));  // invalid stays absent
  const QJsonObject l = check.list("lapMesgs")[0].toObject();
  const QJsonObject s = check.list("sessionMesgs")[0].toObject();
  for (const QJsonObject& o : {l, s}) {
    EXPECT_EQ(o["avgCoreTemperature"].toInt(), 3700);
    EXPECT_EQ(o["minCoreTemperature"].toInt(), 3600);
    EXPECT_EQ(o["maxCoreTemperature"].toInt(), 3800);
  }
  EXPECT_EQ(s["subSport"].toInt(), 58);
  EXPECT_EQ(check.list("activityMesgs").size(), 1);
}

TEST(FitFile, UnwritableTargetRaises) {
  auto file = fixedFile("/nonexistent-dir/x.fit", true);
  EXPECT_THROW(file->writeFile(), EFileError);
}
