/*
 * Encodes a training as a binary FIT file: a header, four optional fixed messages, a list of
 * further messages, and a closing CRC. TFITFile::encode first adds up the exact size, then has the
 * messages write themselves through one TFITWriter into a buffer of that size, and fills in the
 * header and the file CRC last, as both depend on the records. A message type describes its layout
 * in fields() and writes its values in writeFields(); the two must agree in order and width,
 * because readers find values only by the definition. Times pass through TFITTool, which turns
 * them into seconds since the FIT epoch.
 */
#include "model/training/fit_encoder.h"

#include "foundation/file_utils.h"
#include "model/training/training_time.h"

#include <QSaveFile>

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

// The protocol's published CRC-16 nibble table.
constexpr quint16 kCrcTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                   0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                   0x5000, 0x9C01, 0x8801, 0x4400};

// The same CRC a byte at a time: entry b is the nibble steps applied to b.
constexpr std::array<quint16, 256> crcByteTable() {
  // Two nibble steps shift out the eight bits of b, the low nibble first as in ByteCRC, so one
  // lookup here replaces two in kCrcTable.
  std::array<quint16, 256> table{};
  for (int b = 0; b < 256; ++b) {
    quint16 crc = quint16(b);
    for (int nibble = 0; nibble < 2; ++nibble) {
      const quint16 tmp = kCrcTable[crc & 0xF];
      // The shift runs on an int; the mask keeps the twelve bits that can remain of a 16-bit
      // value.
      crc = quint16(((crc >> 4) & 0x0FFF) ^ tmp);
    }
    table[size_t(b)] = crc;
  }
  return table;
}

// Eight bytes at a time: table k is byte b followed by k zero bytes.
constexpr std::array<std::array<quint16, 256>, 8> crcSliceTables() {
  std::array<std::array<quint16, 256>, 8> tables{};
  tables[0] = crcByteTable();
  for (size_t k = 1; k < 8; ++k)
    for (size_t b = 0; b < 256; ++b) {
      // Feeding a zero byte to the CRC is one ordinary byte step with nothing mixed in, so each
      // table follows from the one before it.
      const quint16 previous = tables[k - 1][b];
      tables[k][b] = quint16((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  return tables;
}
// Being constexpr, the 8 x 256 entries are computed at compile time and need no set-up before the
// first crcOf.
constexpr std::array<std::array<quint16, 256>, 8> kCrcSlices = crcSliceTables();

// 1989-12-31 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 kFitEpochMs = 631065600000LL;

// Base type codes of the protocol. The codes with bit 0x80 set are those of multi-byte numbers,
// whose byte order follows the definition; the "z" types use 0 instead of all ones for "no value".
constexpr quint8 kEnum = 0x00, kUint8 = 0x02, kString = 0x07, kSint16 = 0x83, kUint16 = 0x84,
                 kSint32 = 0x85, kUint32 = 0x86, kUint16z = 0x8B, kUint32z = 0x8C;

// Field values, big-endian as every definition declares.
void put(TFITWriter& w, quint8 v) { w.writeByte(v); }
// The overload is chosen by the member's C++ type, so that type decides how many bytes go out and
// must match the size in fields().
void put(TFITWriter& w, quint16 v) { w.writeWordBE(v); }
void put(TFITWriter& w, quint32 v) { w.writeLongwordBE(v); }
// There is no overload for qint16: such a value would promote to int, land here and go out as four
// bytes instead of two.
void put(TFITWriter& w, qint32 v) { w.writeIntegerBE(v); }

// Reads the value as wall-clock time in the system's zone; the message constructors taking a
// TDateTime use it to reach their TFitTime twins.
quint32 fitTime(TDateTime value) { return TFITTool::ConvertDatetime(value); }

// Big-endian stores into a record put together in place; each returns the
// byte after the field.
char* storeBE(char* at, quint8 v) {
  *at = char(v);
  return at + 1;
}
// The high byte comes first: 0x1234 is stored as 0x12, 0x34. The caller must have room for the
// field, as nothing is checked here.
char* storeBE(char* at, quint16 v) {
  at[0] = char(v >> 8);
  at[1] = char(v & 0xFF);
  return at + 2;
}
// Needed for the signed grade: without this overload a qint16 would promote to qint32 and take
// four bytes. The cast keeps the bit pattern, so -1 becomes 0xFF, 0xFF.
char* storeBE(char* at, qint16 v) { return storeBE(at, static_cast<quint16>(v)); }
char* storeBE(char* at, quint32 v) {
  at[0] = char(v >> 24);
  at[1] = char((v >> 16) & 0xFF);
  at[2] = char((v >> 8) & 0xFF);
  at[3] = char(v & 0xFF);
  return at + 4;
}
char* storeBE(char* at, qint32 v) { return storeBE(at, static_cast<quint32>(v)); }

}  // namespace

// ---- TFITWriter -------------------------------------------------------------------------

void TFITWriter::ByteCRC(quint8 data) {
  // The low nibble of data goes in first, then the high one. The result is the same as one byte
  // step of crcOf, so both ways may be used on the same stream.
  quint16 tmp = kCrcTable[crc & 0xF];
  crc = (crc >> 4) & 0x0FFF;
  crc = crc ^ tmp ^ kCrcTable[data & 0xF];
  tmp = kCrcTable[crc & 0xF];
  crc = (crc >> 4) & 0x0FFF;
  crc = crc ^ tmp ^ kCrcTable[(data >> 4) & 0xF];
}

quint16 TFITWriter::crcOf(const QByteArray& bytes) { return crcOf(0, bytes.data(), bytes.size()); }

// Continues from the given crc, so data may be passed in pieces; start with 0. An empty range
// returns crc unchanged.
quint16 TFITWriter::crcOf(quint16 crc, const char* data, qsizetype size) {
  // The tables' rows as plain pointers: a file's CRC runs over every byte, and
  // a checked build calls each array subscript as a function.
  const quint16* const t0 = kCrcSlices[0].data();
  const quint16* const t1 = kCrcSlices[1].data();
  const quint16* const t2 = kCrcSlices[2].data();
  const quint16* const t3 = kCrcSlices[3].data();
  const quint16* const t4 = kCrcSlices[4].data();
  const quint16* const t5 = kCrcSlices[5].data();
  const quint16* const t6 = kCrcSlices[6].data();
  const quint16* const t7 = kCrcSlices[7].data();
  const auto* bytes = reinterpret_cast<const quint8*>(data);
  const quint8* const end = bytes + size;
  // Eight bytes are folded in per round. The CRC is linear, so the effect of a byte can be looked
  // up alone, as if zeros followed it, and the eight results joined by XOR.
  for (; end - bytes >= 8; bytes += 8) {
    // The old CRC is 16 bits wide and so touches only the first two bytes. The value stays below
    // 0x10000, which keeps low >> 8 a valid table index.
    const quint32 low = quint32(crc) ^ (quint32(bytes[0]) | quint32(bytes[1]) << 8);
    // The table number is the count of bytes still to follow in the block: bytes[2] has five after
    // it and uses t5, the last byte has none and uses t0.
    crc = quint16(t7[low & 0xFF] ^ t6[low >> 8] ^ t5[bytes[2]] ^ t4[bytes[3]] ^ t3[bytes[4]] ^
                  t2[bytes[5]] ^ t1[bytes[6]] ^ t0[bytes[7]]);
  }
  // The up to seven bytes left over go through the plain byte step. A block of 20 bytes takes two
  // rounds above and four steps here.
  for (; bytes != end; ++bytes) crc = quint16((crc >> 8) ^ t0[(crc ^ *bytes) & 0xFF]);
  return crc;
}

// Writes to one of two targets: with "at" set, into a fixed buffer ending at atEnd; otherwise at
// the end of the byte array behind bw. The CRC is brought up to date in both cases unless withCrc
// is off.
void TFITWriter::putChecked(const char* data, qsizetype size) {
  if (withCrc)
    for (qsizetype i = 0; i < size; ++i) ByteCRC(static_cast<quint8>(data[i]));
  if (at != nullptr) {
    // A message writing more than its field definitions declare.
    if (atEnd - at < size) throw std::logic_error("FIT message longer than its definition");
    // The target must already have its full size, since only the position moves and nothing grows.
    std::memcpy(at, data, size_t(size));
    at += size;
  } else {
    bw->append(data, size);
  }
}

// Little-endian is used for the file header's numbers, while the messages use the BE writers.
void TFITWriter::writeWordLE(quint16 data) {
  const char bytes[2] = {char(data & 0xFF), char(data >> 8)};
  put(bytes, 2);
}

void TFITWriter::writeLongwordLE(quint32 data) {
  const char bytes[4] = {char(data & 0xFF), char((data >> 8) & 0xFF), char((data >> 16) & 0xFF),
                         char(data >> 24)};
  put(bytes, 4);
}

void TFITWriter::writeIntegerLE(qint32 data) { writeLongwordLE(static_cast<quint32>(data)); }

void TFITWriter::writeIntegerBE(qint32 data) { writeLongwordBE(static_cast<quint32>(data)); }

// Puts out exactly len bytes of UTF-8 whatever the text's length: longer text is cut, shorter text
// is filled up with zeros, so the size declared in the definition holds.
void TFITWriter::writeString(const QString& data, quint8 len) {
  QByteArray bytes = data.toUtf8();
  if (bytes.size() > len) {
    // bytes[cut] is the first byte to be dropped. If it continues a character, the cut moves back
    // to that character's lead byte: with len 20 and a two-byte character at bytes 19 and 20, cut
    // becomes 19 and one zero is added below.
    int cut = len;
    // Step back over continuation bytes so no character is split.
    while (cut > 0 && (static_cast<quint8>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.truncate(cut);
  }
  if (bytes.size() < len) bytes.append(QByteArray(len - bytes.size(), '\0'));
  put(bytes.constData(), len);
}

// ---- TFITTool ---------------------------------------------------------------------------

quint32 TFITTool::ConvertDatetime(TDateTime value) {
  // Asking for the system zone reads the zone file each time; it is kept
  // while the TZ variable stays the same.
  struct TZoneCache {
    QByteArray tz;
    QTimeZone zone;
    bool valid = false;
  };
  // One cache per thread, so no lock is needed.
  thread_local TZoneCache cache;
  const QByteArray tz = qgetenv("TZ");
  // The valid flag covers the first call, when the empty tz of a new cache would equal the result
  // for an unset TZ and the default zone would be used.
  if (!cache.valid || cache.tz != tz) cache = {tz, QTimeZone::systemTimeZone(), true};
  return ConvertDatetime(value, cache.zone);
}

quint32 TFITTool::ConvertDatetime(TDateTime value, const QTimeZone& zone) {
  // Zone rules change offsets only at quarter hours, and a zone lookup is
  // costly: one lookup per quarter hour of local time serves a whole ride.
  struct TCache {
    QByteArray zone;
    qint64 bucket = -1;
    qint64 offsetMs = 0;
  };
  // Holds only the last zone and quarter hour used, which suits times that come in order; jumping
  // between distant times costs a lookup each time.
  thread_local TCache cache;
  const qint64 localMs = TTrainingTime::toMs(value);
  const qint64 bucket = localMs / (15 * 60 * 1000);
  // The zone's ID is compared too, because the same wall clock has another offset in another zone.
  if (cache.bucket != bucket || cache.zone != zone.id()) {
    QDateTime local = TDateTimeUtils::toQDateTime(value);
    local.setTimeZone(zone);  // keeps the wall-clock fields
    QDateTime wall = local;
    wall.setTimeZone(QTimeZone::utc());
    // Both hold the same clock reading, once as UTC and once in the zone, so their difference is
    // the offset: 12:00 at UTC+1 is 11:00 UTC, which gives 3600000 ms.
    cache = {zone.id(), bucket, wall.toMSecsSinceEpoch() - local.toMSecsSinceEpoch()};
  }
  // The wall clock read as UTC, less the zone's offset.
  const qint64 epochDays = TTrainingTime::toMs(TDateTimeUtils::encodeDate(1970, 1, 1));
  // Moves from the TDateTime day count to the Unix epoch, then to UTC, then to the FIT epoch. For
  // 1990-01-01 01:00 at UTC+1 this leaves 86400000 ms, thus 86400 seconds.
  const qint64 ms = localMs - epochDays - cache.offsetMs - kFitEpochMs;
  // Times at or before the FIT epoch give 0, as the negative result would wrap to a huge unsigned
  // number. Fractions of a second are dropped.
  return ms <= 0 ? 0 : static_cast<quint32>(ms / 1000);
}

// For times that are UTC already: milliseconds since the Unix epoch, with no zone involved.
quint32 TFITTool::ConvertUtcMs(qint64 utcMs) {
  const qint64 ms = utcMs - kFitEpochMs;
  return ms <= 0 ? 0 : static_cast<quint32>(ms / 1000);
}

// Counts seconds on the wall clock itself without taking off a zone offset: 1990-01-01 00:00 gives
// 86400 in any zone.
quint32 TFITTool::ConvertLocalClock(TDateTime value) {
  const qint64 ms =
      TTrainingTime::toMs(value) - TTrainingTime::toMs(TDateTimeUtils::encodeDate(1989, 12, 31));
  return ms <= 0 ? 0 : static_cast<quint32>(ms / 1000);
}

// ---- Header and messages ----------------------------------------------------------------

void TFITHeader::write(TFITWriter& bw) const {
  // The writer's CRC must have started with this header and be switched on, since its running
  // value is written as the last field.
  bw.writeByte(headerSize);
  bw.writeByte(protocolVersion);
  bw.writeWordLE(profileVersion);
  bw.writeLongwordLE(dataSize);
  // Exactly four bytes, so writeString adds no zero after them.
  bw.writeString(QStringLiteral(".FIT"), 4);
  bw.writeWordLE(bw.crc);  // CRC of the 12 bytes before it
}

// Takes six bytes plus three per field, the count definitionSize relies on. The fields appear in
// the order of fields(), which is also the order in which a reader takes the values.
void TFITMessage::writeDefinition(TFITWriter& bw) const {
  const auto& defs = fields();
  // Bit 0x40 marks a definition. The local type in the low bits links later data records to it,
  // until another definition takes the same local type.
  bw.writeByte(0x40 | localType());
  bw.writeByte(0);  // reserved
  bw.writeByte(1);  // big-endian
  bw.writeWordBE(globalNumber());
  bw.writeByte(static_cast<quint8>(defs.size()));
  for (const TFITFieldDef& def : defs) {
    bw.writeByte(def.number);
    bw.writeByte(def.size);
    bw.writeByte(def.baseType);
  }
}

void TFITMessage::write(TFITWriter& bw) const {
  bw.writeByte(localType());
  writeFields(bw);
}

// The 1 is the record's leading local type byte. For the file ID message the fields add up to 35,
// so its record takes 36 bytes.
int TFITMessage::dataRecordSize() const {
  int size = 1;
  for (const TFITFieldDef& def : fields()) size += def.size;
  return size;
}

TFITFileIdMesg::TFITFileIdMesg(quint32 serialNumber, TDateTime timeCreated,
                               const QString& productName, quint16 manufacturer,
                               quint16 product, quint16 number, quint8 numType)
    : TFITFileIdMesg(serialNumber, TFitTime{fitTime(timeCreated)}, productName, manufacturer,
                     product, number, numType) {}

// TFitTime carries seconds already in FIT time and is stored as it is; as a type of its own it
// keeps such a number apart from a TDateTime.
TFITFileIdMesg::TFITFileIdMesg(quint32 serialNumber, TFitTime timeCreated,
                               const QString& productName, quint16 manufacturer,
                               quint16 product, quint16 number, quint8 numType)
    : serialNumber(serialNumber), timeCreated(timeCreated.seconds), manufacturer(manufacturer),
      product(product), numType(numType), number(number), productName(productName) {}

// The list is built on the first call and shared by the objects of the type, so the returned
// reference stays valid and a layout cannot differ between two messages of one type.
const std::vector<TFITFieldDef>& TFITFileIdMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {{3, 4, kUint32z}, {4, 4, kUint32},
                                                 {1, 2, kUint16},  {2, 2, kUint16},
                                                 {0, 1, kEnum},    {5, 2, kUint16},
                                                 {8, 20, kString}};
  return defs;
}

// The order is that of fields(), not of the field numbers: numType, field 0, comes fifth.
void TFITFileIdMesg::writeFields(TFITWriter& bw) const {
  put(bw, serialNumber);
  put(bw, timeCreated);
  put(bw, manufacturer);
  put(bw, product);
  put(bw, numType);
  put(bw, number);
  bw.writeString(productName, 20);
}

const std::vector<TFITFieldDef>& TFITSportMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {{0, 1, kEnum}, {1, 1, kEnum}};
  return defs;
}

void TFITSportMesg::writeFields(TFITWriter& bw) const {
  put(bw, sport);
  put(bw, subSport);
}

const std::vector<TFITFieldDef>& TFITFileCreatorMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {{0, 2, kUint16}, {1, 1, kUint8}};
  return defs;
}

void TFITFileCreatorMesg::writeFields(TFITWriter& bw) const {
  put(bw, softwareVersion);
  put(bw, hardwareVersion);
}

TFITDeviceInfoMesg::TFITDeviceInfoMesg(TDateTime timestamp, quint16 manufacturer,
                                       quint16 softwareVersion, quint16 hardwareVersion,
                                       quint8 deviceType, quint8 sourceType, quint16 product,
                                       quint32 serialNumber)
    : TFITDeviceInfoMesg(TFitTime{fitTime(timestamp)}, manufacturer, softwareVersion,
                         hardwareVersion, deviceType, sourceType, product, serialNumber) {}

TFITDeviceInfoMesg::TFITDeviceInfoMesg(TFitTime timestamp, quint16 manufacturer,
                                       quint16 softwareVersion, quint16 hardwareVersion,
                                       quint8 deviceType, quint8 sourceType, quint16 product,
                                       quint32 serialNumber)
    : timestamp(timestamp.seconds), deviceType(deviceType), manufacturer(manufacturer),
      serialNumber(serialNumber), product(product), softwareVersion(softwareVersion),
      hardwareVersion(static_cast<quint8>(hardwareVersion & 0xFF)), sourceType(sourceType) {}

const std::vector<TFITFieldDef>& TFITDeviceInfoMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {0, 1, kUint8},   {1, 1, kUint8},    {2, 2, kUint16}, {3, 4, kUint32z},
      {4, 2, kUint16},   {5, 2, kUint16},  {6, 1, kUint8},    {25, 1, kEnum},  {11, 1, kUint8},
      {21, 2, kUint16z}, {10, 2, kUint16}, {7, 4, kUint32}};
  return defs;
}

// The fields add up to 27 bytes. The device index, the battery values, the ANT number and the
// operating time are no constructor parameters.
void TFITDeviceInfoMesg::writeFields(TFITWriter& bw) const {
  put(bw, timestamp);
  put(bw, deviceIndex);
  put(bw, deviceType);
  put(bw, manufacturer);
  put(bw, serialNumber);
  put(bw, product);
  put(bw, softwareVersion);
  put(bw, hardwareVersion);
  put(bw, sourceType);
  put(bw, batteryStatus);
  put(bw, antDeviceNumber);
  put(bw, batteryVoltage);
  put(bw, cumOperatingTime);
}

TFITEventMesg::TFITEventMesg(TDateTime timestamp, quint8 event, quint8 eventType,
                             quint8 eventGroup, quint32 data)
    : TFITEventMesg(TFitTime{fitTime(timestamp)}, event, eventType, eventGroup, data) {}

TFITEventMesg::TFITEventMesg(TFitTime timestamp, quint8 event, quint8 eventType,
                             quint8 eventGroup, quint32 data)
    : timestamp(timestamp.seconds), event(event), eventType(eventType), eventGroup(eventGroup),
      data(data) {}

const std::vector<TFITFieldDef>& TFITEventMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {0, 1, kEnum}, {1, 1, kEnum}, {4, 1, kUint8}, {3, 4, kUint32}};
  return defs;
}

void TFITEventMesg::writeFields(TFITWriter& bw) const {
  put(bw, timestamp);
  put(bw, event);
  put(bw, eventType);
  put(bw, eventGroup);
  put(bw, data);
}

// Hands out records from arrays of kBlock. Growing blocks_ moves only the owning pointers, so
// records handed out earlier keep their address; they live as long as their block.
TFITRecordMesg* TFITRecordStore::make() {
  // used_ must equal kBlock while there is no block yet, so that the first call creates one before
  // back() is used.
  if (used_ == kBlock) {
    blocks_.push_back(std::make_unique<TFITRecordMesg[]>(kBlock));
    used_ = 0;
  }
  TFITRecordMesg* record = &blocks_.back()[used_++];
  // Marks a record that is an element of a block: it belongs to the array and must not be deleted
  // by itself.
  record->inStore = true;
  return record;
}

TFITRecordMesg::TFITRecordMesg(TDateTime timestamp) : timestamp(fitTime(timestamp)) {}

const std::vector<TFITFieldDef>& TFITRecordMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {5, 4, kUint32},  {6, 2, kUint16},  {7, 2, kUint16},
      {4, 1, kUint8},    {3, 1, kUint8},   {30, 1, kUint8},  {0, 4, kSint32},
      {1, 4, kSint32},   {2, 2, kUint16},  {139, 2, kUint16}, {9, 2, kSint16},
      {57, 2, kUint16},  {54, 2, kUint16}};
  return defs;
}

// The stores must follow fields() in order and width, since a wrong type picks another storeBE
// overload and shifts what comes after it.
void TFITRecordMesg::writeFields(TFITWriter& bw) const {
  // A file holds a record a second: its fields are put together here and
  // handed over at once instead of field by field.
  char bytes[33];
  // The 33 bytes are the sum of the sizes in fields(). A new field needs a larger array as well,
  // because storeBE does not check the end.
  char* at = bytes;
  at = storeBE(at, timestamp);
  at = storeBE(at, distance);
  at = storeBE(at, speed);
  at = storeBE(at, power);
  at = storeBE(at, cadence);
  at = storeBE(at, heartRate);
  at = storeBE(at, leftRightBalance);
  at = storeBE(at, positionLat);
  at = storeBE(at, positionLong);
  at = storeBE(at, altitude);
  at = storeBE(at, core);
  at = storeBE(at, grade);
  at = storeBE(at, saturatedHemoglobinPercent);
  at = storeBE(at, totalHemoglobinConc);
  // The length comes from the stores themselves, so it follows the C++ types used, not the
  // definition.
  bw.writeBytes(bytes, at - bytes);
}

TFITLapMesg::TFITLapMesg(TDateTime timestamp, TDateTime startTime, quint16 messageIndex,
                         quint8 event, quint8 eventType, quint8 eventGroup, quint8 sport,
                         quint8 subSport)
    : TFITLapMesg(TFitTime{fitTime(timestamp)}, TFitTime{fitTime(startTime)}, messageIndex, event,
                  eventType, eventGroup, sport, subSport) {}

TFITLapMesg::TFITLapMesg(TFitTime timestamp, TFitTime startTime, quint16 messageIndex,
                         quint8 event, quint8 eventType, quint8 eventGroup, quint8 sport,
                         quint8 subSport)
    : timestamp(timestamp.seconds), startTime(startTime.seconds), messageIndex(messageIndex),
      event(event), eventType(eventType), eventGroup(eventGroup), sport(sport),
      subSport(subSport) {}

// The 36 fields take 82 bytes, so a lap record has 83 with its type byte. Several pairs stand out
// of number order, such as power (19, 20) before cadence (17, 18); writeFields follows the same
// order.
const std::vector<TFITFieldDef>& TFITLapMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {254, 2, kUint16}, {0, 1, kEnum},     {1, 1, kEnum},
      {26, 1, kUint8},   {25, 1, kEnum},    {39, 1, kEnum},    {2, 4, kUint32},
      {7, 4, kUint32},   {8, 4, kUint32},   {9, 4, kUint32},   {52, 4, kUint32},
      {11, 2, kUint16},  {21, 2, kUint16},  {22, 2, kUint16},  {13, 2, kUint16},
      {14, 2, kUint16},  {15, 1, kUint8},   {16, 1, kUint8},   {19, 2, kUint16},
      {20, 2, kUint16},  {17, 1, kUint8},   {18, 1, kUint8},   {33, 2, kUint16},
      {24, 1, kEnum},    {3, 4, kSint32},   {4, 4, kSint32},   {5, 4, kSint32},
      {6, 4, kSint32},   {34, 2, kUint16},  {158, 2, kUint16}, {159, 2, kUint16},
      {160, 2, kUint16}, {87, 2, kUint16},  {88, 2, kUint16},  {89, 2, kUint16}};
  return defs;
}

void TFITLapMesg::writeFields(TFITWriter& bw) const {
  put(bw, timestamp);
  put(bw, messageIndex);
  put(bw, event);
  put(bw, eventType);
  put(bw, eventGroup);
  put(bw, sport);
  put(bw, subSport);
  put(bw, startTime);
  put(bw, totalElapsedTime);
  put(bw, totalTimerTime);
  put(bw, totalDistance);
  put(bw, totalMovingTime);
  put(bw, totalCalories);
  put(bw, totalAscent);
  put(bw, totalDescent);
  put(bw, avgSpeed);
  put(bw, maxSpeed);
  put(bw, avgHeartRate);
  put(bw, maxHeartRate);
  put(bw, avgPower);
  put(bw, maxPower);
  put(bw, avgCadence);
  put(bw, maxCadence);
  put(bw, normalizedPower);
  put(bw, lapTrigger);
  put(bw, startPositionLat);
  put(bw, startPositionLong);
  put(bw, endPositionLat);
  put(bw, endPositionLong);
  put(bw, leftRightBalance);
  put(bw, avgCore);
  put(bw, minCore);
  put(bw, maxCore);
  put(bw, avgSaturatedHemoglobinPercent);
  put(bw, minSaturatedHemoglobinPercent);
  put(bw, maxSaturatedHemoglobinPercent);
}

TFITSessionMesg::TFITSessionMesg(TDateTime timestamp, TDateTime startTime, quint16 messageIndex,
                                 quint8 event, quint8 eventType, quint8 sport, quint8 subSport)
    : TFITSessionMesg(TFitTime{fitTime(timestamp)}, TFitTime{fitTime(startTime)}, messageIndex,
                      event, eventType, sport, subSport) {}

TFITSessionMesg::TFITSessionMesg(TFitTime timestamp, TFitTime startTime, quint16 messageIndex,
                                 quint8 event, quint8 eventType, quint8 sport, quint8 subSport)
    : timestamp(timestamp.seconds), startTime(startTime.seconds), messageIndex(messageIndex),
      event(event), eventType(eventType), sport(sport), subSport(subSport) {
  // The session leaves ascent, descent and normalized power invalid until set.
  totalAscent = 0xFFFF;
  // 0xFFFF is the protocol's "no value" for a kUint16 field; a 0 would instead be read as a
  // measured result.
  totalDescent = 0xFFFF;
  normalizedPower = 0xFFFF;
}

const std::vector<TFITFieldDef>& TFITSessionMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {254, 2, kUint16}, {0, 1, kEnum},     {1, 1, kEnum},
      {2, 4, kUint32},   {3, 4, kSint32},   {4, 4, kSint32},   {5, 1, kEnum},
      {6, 1, kEnum},     {7, 4, kUint32},   {8, 4, kUint32},   {9, 4, kUint32},
      {11, 2, kUint16},  {14, 2, kUint16},  {15, 2, kUint16},  {16, 1, kUint8},
      {17, 1, kUint8},   {22, 2, kUint16},  {23, 2, kUint16},  {25, 2, kUint16},
      {26, 2, kUint16},  {20, 2, kUint16},  {21, 2, kUint16},  {18, 1, kUint8},
      {19, 1, kUint8},   {59, 4, kUint32},  {34, 2, kUint16},  {35, 2, kUint16},
      {36, 2, kUint16},  {37, 2, kUint16},  {210, 2, kUint16}, {208, 2, kUint16},
      {209, 2, kUint16}, {98, 2, kUint16},  {99, 2, kUint16},  {100, 2, kUint16}};
  return defs;
}

void TFITSessionMesg::writeFields(TFITWriter& bw) const {
  put(bw, timestamp);
  put(bw, messageIndex);
  put(bw, event);
  put(bw, eventType);
  put(bw, startTime);
  put(bw, startPositionLat);
  put(bw, startPositionLong);
  put(bw, sport);
  put(bw, subSport);
  put(bw, totalElapsedTime);
  put(bw, totalTimerTime);
  put(bw, totalDistance);
  put(bw, totalCalories);
  put(bw, avgSpeed);
  put(bw, maxSpeed);
  put(bw, avgHeartRate);
  put(bw, maxHeartRate);
  put(bw, totalAscent);
  put(bw, totalDescent);
  put(bw, firstLapIndex);
  put(bw, numLaps);
  put(bw, avgPower);
  put(bw, maxPower);
  put(bw, avgCadence);
  put(bw, maxCadence);
  put(bw, totalMovingTime);
  put(bw, normalizedPower);
  put(bw, trainingStressScore);
  put(bw, intensityFactor);
  put(bw, leftRightBalance);
  // The order here is maximum, average, minimum, matching fields 210, 208 and 209; the lap message
  // has the average first.
  put(bw, maxCore);
  put(bw, avgCore);
  put(bw, minCore);
  put(bw, avgSaturatedHemoglobinPercent);
  put(bw, minSaturatedHemoglobinPercent);
  put(bw, maxSaturatedHemoglobinPercent);
}

TFITActivityMesg::TFITActivityMesg(TDateTime timestamp, quint8 activityType, quint8 event,
                                   quint8 eventType, quint8 eventGroup)
    : TFITActivityMesg(TFitTime{fitTime(timestamp)}, activityType, event, eventType, eventGroup) {}

TFITActivityMesg::TFITActivityMesg(TFitTime timestamp, quint8 activityType, quint8 event,
                                   quint8 eventType, quint8 eventGroup)
    : timestamp(timestamp.seconds), activityType(activityType), event(event),
      eventType(eventType), eventGroup(eventGroup) {}

const std::vector<TFITFieldDef>& TFITActivityMesg::fields() const {
  static const std::vector<TFITFieldDef> defs = {
      {253, 4, kUint32}, {0, 4, kUint32}, {5, 4, kUint32}, {1, 2, kUint16},
      {2, 1, kEnum},     {3, 1, kEnum},   {4, 1, kEnum},   {6, 1, kUint8}};
  return defs;
}

void TFITActivityMesg::writeFields(TFITWriter& bw) const {
  put(bw, timestamp);
  put(bw, totalTimerTime);
  put(bw, localTimestamp);
  put(bw, numSessions);
  put(bw, activityType);
  put(bw, event);
  put(bw, eventType);
  put(bw, eventGroup);
}

// ---- TFITFile ---------------------------------------------------------------------------

namespace {

// Six bytes of fixed part and three per field, as writeDefinition puts them out. A change there
// must be made here too, or encode reserves the wrong size.
int definitionSize(const TFITMessage& message) { return 6 + 3 * int(message.fields().size()); }

}  // namespace

// Works in two passes, sizing and writing, which must visit the same messages in the same order.
// It also stores the data size in fitHeader, so the object changes. The list may be empty and a
// fixed message may be absent, but the entries of fitMessages must not be null.
QByteArray TFITFile::encode() {
  const TFITMessage* fixed[] = {fitFileIdMesg.get(), fitSportMesg.get(),
                                fitFileCreatorMesg.get(), fitDeviceInfoMesg.get()};
  // Each list type gets its definition once, right before its first record.
  std::vector<bool> defineFirst(fitMessages.size(), false);
  QByteArray header;
  TFITWriter headerWriter(&header);
  // Only the length counts in this pass; it does not depend on the data size, which always takes
  // four bytes.
  fitHeader.write(headerWriter);  // again below, with the data size
  const qsizetype headerSize = header.size();
  qsizetype size = headerSize;
  for (const TFITMessage* message : fixed)
    if (message) size += definitionSize(*message) + message->dataRecordSize();
  {
    // A type is defined once per file, so types that alternate need local types of their own: a
    // second definition under the same local type would make later records of the first type
    // unreadable.
    std::set<quint16> defined;
    // Stands for "no message yet" and must not be the number of a real type, whose first message
    // would otherwise miss its definition.
    quint16 lastType = 0xFFFF;
    int lastSize = 0;  // a run of one type shares its record size
    for (size_t i = 0; i < fitMessages.size(); ++i) {
      const TFITMessage& message = *fitMessages[i];
      const quint16 type = message.globalNumber();
      // For record, record, lap, record the sizes are 48 + 34, 34, 114 + 83 and 34, together 347
      // bytes; the last record finds its type in the set and gets no second definition.
      if (type != lastType) {
        if (defined.insert(type).second) {
          defineFirst[i] = true;
          size += definitionSize(message);
        }
        lastSize = message.dataRecordSize();
      }
      lastType = type;
      size += lastSize;
    }
  }

  // One buffer, written in place: header, records, and the file CRC.
  QByteArray file(size + 2, Qt::Uninitialized);
  TFITWriter out(&file);
  // The file CRC starts with the header, which is written last, so a CRC kept while writing the
  // records would run in the wrong order. One pass at the end replaces it.
  out.withCrc = false;
  // Setting "at" turns the writer to writing in place; the gap before it is kept for the header.
  out.at = file.data() + headerSize;
  // The limit leaves out the last two bytes, which belong to the file CRC, so a message that is
  // too long throws rather than running into them.
  out.atEnd = file.constData() + size;
  const char* const recordsStart = out.at;
  for (const TFITMessage* message : fixed) {
    if (!message) continue;
    message->writeDefinition(out);
    message->write(out);
  }
  for (size_t i = 0; i < fitMessages.size(); ++i) {
    if (defineFirst[i]) fitMessages[i]->writeDefinition(out);
    fitMessages[i]->write(out);
  }
  // Counts definitions and records only, without the header and the file CRC.
  fitHeader.dataSize = static_cast<quint32>(out.at - recordsStart);

  header.clear();
  // The header's own CRC must count from its first byte again, so the writer is set up anew on the
  // emptied array.
  headerWriter.create(&header);
  fitHeader.write(headerWriter);  // its CRC covers the 12 bytes before it
  std::copy(header.cbegin(), header.cend(), file.begin());
  // The file CRC covers the header with its CRC and every record.
  const quint16 fileCrc = TFITWriter::crcOf(0, file.constData(), size);
  // The CRC is stored low byte first, like the one in the header.
  file[size] = static_cast<char>(fileCrc & 0xFF);
  file[size + 1] = static_cast<char>(fileCrc >> 8);
  return file;
}

void TFITFile::writeFile() {
  // Encoding comes before the file is opened, so an exception from it leaves the disk untouched.
  const QByteArray bytes = encode();
  QSaveFile file(filename);
  // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
  // writing or committing fails, an existing file keeps its content and EFileError carries the
  // reason.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFileError(
        QStringLiteral("Cannot write file \"%1\": %2").arg(filename, file.errorString()));
}
