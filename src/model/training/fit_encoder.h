#pragma once
// Writer of FIT activity files (protocol 1.0, profile 21.94): a 14-byte
// header, definition and data records of nine message types, a file CRC.
// Every definition declares big-endian architecture, so multi-byte field
// values are written most significant byte first; the header's numbers and
// both CRCs are little-endian as the protocol requires.
//
// The encoder knows nothing of trainings; the export fills the messages with
// values already in FIT units. Definition-written flags live per file, so
// two files may be written at the same time.

#include "foundation/date_time.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

// Byte sink with the running FIT CRC-16 of every byte handed through it.
class TFITWriter {
public:
  explicit TFITWriter(QByteArray* bw) { create(bw); }
  void create(QByteArray* target) {
    bw = target;
    crc = 0;
  }
  void writeByte(quint8 data) {
    const char byte = static_cast<char>(data);
    put(&byte, 1);
  }
  void writeWordLE(quint16 data);
  void writeWordBE(quint16 data) {
    const char bytes[2] = {char(data >> 8), char(data & 0xFF)};
    put(bytes, 2);
  }
  void writeLongwordLE(quint32 data);
  void writeLongwordBE(quint32 data) {
    const char bytes[4] = {char(data >> 24), char((data >> 16) & 0xFF), char((data >> 8) & 0xFF),
                           char(data & 0xFF)};
    put(bytes, 4);
  }
  void writeIntegerLE(qint32 data);
  void writeIntegerBE(qint32 data);
  // Bytes put together by the caller, as they are.
  void writeBytes(const char* data, qsizetype size) { put(data, size); }
  // Exactly len bytes: the text's UTF-8 bytes, cut at a character boundary,
  // padded with zeros.
  void writeString(const QString& data, quint8 len);
  // Folds one byte into crc with the protocol's nibble table.
  void ByteCRC(quint8 data);
  static quint16 crcOf(const QByteArray& bytes);
  // Continues a CRC over more bytes (a byte at a time, the same sums).
  static quint16 crcOf(quint16 crc, const char* data, qsizetype size);

  QByteArray* bw = nullptr;  // not owned
  quint16 crc = 0;
  // Off: the bytes are only appended; the file's CRC is then taken once
  // over the finished file.
  bool withCrc = true;
  // When set, the bytes are written here (moving on, never past atEnd)
  // instead of appended to bw.
  char* at = nullptr;
  const char* atEnd = nullptr;

private:
  // A file's records are written in place without a running CRC: the field
  // writes then come down to a store of their few bytes.
  void put(const char* data, qsizetype size) {
    if (!withCrc && at != nullptr && atEnd - at >= size) {
      std::memcpy(at, data, size_t(size));
      at += size;
    } else {
      putChecked(data, size);
    }
  }
  void putChecked(const char* data, qsizetype size);
};

class TFITTool {
public:
  TFITTool() = delete;
  // Minutes to add to a local date-time to get UTC (UTC+1 gives -60); set
  // once at start-up, kept for diagnostics. The conversions below use the
  // zone rules valid at each date instead, so rides across a daylight-saving
  // change get the right UTC.
  static inline std::atomic<int> utcOffsetMinutes{0};
  // Whole seconds from 1989-12-31 00:00 UTC to the local date-time value.
  static quint32 ConvertDatetime(TDateTime value);
  static quint32 ConvertDatetime(TDateTime value, const QTimeZone& zone);
  // Whole seconds from 1989-12-31 00:00 to value read as a wall-clock time.
  static quint32 ConvertLocalClock(TDateTime value);
  // Whole seconds from 1989-12-31 00:00 UTC to an instant (ms since 1970 UTC).
  static quint32 ConvertUtcMs(qint64 utcMs);
};

// A time already in FIT seconds (from 1989-12-31 00:00 UTC). The export
// takes its times from instants: messages built with it ask no zone for a
// value they would only be given again.
struct TFitTime {
  quint32 seconds = 0;
};

struct TFITHeader {
  quint8 headerSize = 14;
  quint8 protocolVersion = 16;
  quint16 profileVersion = 2194;
  quint32 dataSize = 0;
  void write(TFITWriter& bw) const;
};

struct TFITFieldDef {
  quint8 number;
  quint8 size;
  quint8 baseType;
};

// One FIT message: its definition record and its data record.
class TFITMessage {
public:
  virtual ~TFITMessage() = default;
  virtual quint16 globalNumber() const = 0;
  virtual quint8 localType() const = 0;
  virtual const std::vector<TFITFieldDef>& fields() const = 0;
  void writeDefinition(TFITWriter& bw) const;
  void write(TFITWriter& bw) const;
  int dataRecordSize() const;
  // Set on a record made by a TFITRecordStore: the store frees it, not the
  // list holding it.
  bool inStore = false;

protected:
  virtual void writeFields(TFITWriter& bw) const = 0;
};

class TFITFileIdMesg : public TFITMessage {
public:
  TFITFileIdMesg(quint32 serialNumber, TDateTime timeCreated, const QString& productName,
                 quint16 manufacturer, quint16 product, quint16 number, quint8 numType);
  TFITFileIdMesg(quint32 serialNumber, TFitTime timeCreated, const QString& productName,
                 quint16 manufacturer, quint16 product, quint16 number, quint8 numType);
  quint16 globalNumber() const override { return 0; }
  quint8 localType() const override { return 0; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 serialNumber, timeCreated;
  quint16 manufacturer, product;
  quint8 numType;
  quint16 number;
  QString productName;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITSportMesg : public TFITMessage {
public:
  TFITSportMesg(quint8 sport, quint8 subSport) : sport(sport), subSport(subSport) {}
  quint16 globalNumber() const override { return 12; }
  quint8 localType() const override { return 0; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint8 sport, subSport;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITFileCreatorMesg : public TFITMessage {
public:
  TFITFileCreatorMesg(quint16 softwareVersion, quint8 hardwareVersion)
      : softwareVersion(softwareVersion), hardwareVersion(hardwareVersion) {}
  quint16 globalNumber() const override { return 49; }
  quint8 localType() const override { return 0; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint16 softwareVersion;
  quint8 hardwareVersion;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITDeviceInfoMesg : public TFITMessage {
public:
  TFITDeviceInfoMesg(TDateTime timestamp, quint16 manufacturer, quint16 softwareVersion,
                     quint16 hardwareVersion, quint8 deviceType, quint8 sourceType,
                     quint16 product, quint32 serialNumber);
  TFITDeviceInfoMesg(TFitTime timestamp, quint16 manufacturer, quint16 softwareVersion,
                     quint16 hardwareVersion, quint8 deviceType, quint8 sourceType,
                     quint16 product, quint32 serialNumber);
  quint16 globalNumber() const override { return 23; }
  quint8 localType() const override { return 0; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp;
  quint8 deviceIndex = 0, deviceType;
  quint16 manufacturer;
  quint32 serialNumber;
  quint16 product, softwareVersion;
  quint8 hardwareVersion, sourceType;
  quint8 batteryStatus = 0xFF;
  quint16 antDeviceNumber = 0, batteryVoltage = 0xFFFF;
  quint32 cumOperatingTime = 0xFFFFFFFF;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITEventMesg : public TFITMessage {
public:
  TFITEventMesg(TDateTime timestamp, quint8 event, quint8 eventType, quint8 eventGroup,
                quint32 data);
  TFITEventMesg(TFitTime timestamp, quint8 event, quint8 eventType, quint8 eventGroup,
                quint32 data);
  quint16 globalNumber() const override { return 21; }
  quint8 localType() const override { return 2; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp;
  quint8 event, eventType, eventGroup;
  quint32 data;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITRecordMesg : public TFITMessage {
public:
  explicit TFITRecordMesg(TDateTime timestamp);
  // Without a time: the caller sets timestamp (from an instant).
  TFITRecordMesg() = default;
  quint16 globalNumber() const override { return 20; }
  quint8 localType() const override { return 4; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp = 0;
  quint32 distance = 0;  // 1/100 m
  quint16 speed = 0xFFFF, power = 0xFFFF;
  quint8 cadence = 0xFF, heartRate = 0xFF, leftRightBalance = 0xFF;
  qint32 positionLat = 0x7FFFFFFF, positionLong = 0x7FFFFFFF;
  quint16 altitude = 0;  // 1/5 m, 500 m offset
  quint16 core = 0xFFFF;
  qint16 grade = 0x7FFF;
  quint16 saturatedHemoglobinPercent = 0xFFFF, totalHemoglobinConc = 0xFFFF;

protected:
  void writeFields(TFITWriter& bw) const override;
};

// Summary values that lap and session share.
struct TFITSummary {
  quint32 totalElapsedTime = 0, totalTimerTime = 0, totalDistance = 0, totalMovingTime = 0;
  quint16 totalCalories = 0, totalAscent = 0, totalDescent = 0, avgSpeed = 0, maxSpeed = 0;
  quint8 avgHeartRate = 0xFF, maxHeartRate = 0xFF;
  quint16 avgPower = 0xFFFF, maxPower = 0xFFFF;
  quint8 avgCadence = 0xFF, maxCadence = 0xFF;
  quint16 normalizedPower = 0;
  qint32 startPositionLat = 0x7FFFFFFF, startPositionLong = 0x7FFFFFFF;
  quint16 leftRightBalance = 0xFFFF;
  quint16 avgCore = 0xFFFF, minCore = 0xFFFF, maxCore = 0xFFFF;
  quint16 avgSaturatedHemoglobinPercent = 0xFFFF, minSaturatedHemoglobinPercent = 0xFFFF,
          maxSaturatedHemoglobinPercent = 0xFFFF;
};

class TFITLapMesg : public TFITMessage, public TFITSummary {
public:
  TFITLapMesg(TDateTime timestamp, TDateTime startTime, quint16 messageIndex, quint8 event,
              quint8 eventType, quint8 eventGroup, quint8 sport, quint8 subSport);
  TFITLapMesg(TFitTime timestamp, TFitTime startTime, quint16 messageIndex, quint8 event,
              quint8 eventType, quint8 eventGroup, quint8 sport, quint8 subSport);
  quint16 globalNumber() const override { return 19; }
  quint8 localType() const override { return 5; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp, startTime;
  quint16 messageIndex;
  quint8 event, eventType, eventGroup, sport, subSport;
  quint8 lapTrigger = 0;
  qint32 endPositionLat = 0x7FFFFFFF, endPositionLong = 0x7FFFFFFF;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITSessionMesg : public TFITMessage, public TFITSummary {
public:
  TFITSessionMesg(TDateTime timestamp, TDateTime startTime, quint16 messageIndex, quint8 event,
                  quint8 eventType, quint8 sport, quint8 subSport);
  TFITSessionMesg(TFitTime timestamp, TFitTime startTime, quint16 messageIndex, quint8 event,
                  quint8 eventType, quint8 sport, quint8 subSport);
  quint16 globalNumber() const override { return 18; }
  quint8 localType() const override { return 6; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp, startTime;
  quint16 messageIndex;
  quint8 event, eventType, sport, subSport;
  quint16 firstLapIndex = 0, numLaps = 0;
  quint16 trainingStressScore = 0xFFFF, intensityFactor = 0xFFFF;

protected:
  void writeFields(TFITWriter& bw) const override;
};

class TFITActivityMesg : public TFITMessage {
public:
  TFITActivityMesg(TDateTime timestamp, quint8 activityType, quint8 event, quint8 eventType,
                   quint8 eventGroup);
  TFITActivityMesg(TFitTime timestamp, quint8 activityType, quint8 event, quint8 eventType,
                   quint8 eventGroup);
  quint16 globalNumber() const override { return 34; }
  quint8 localType() const override { return 0; }
  const std::vector<TFITFieldDef>& fields() const override;
  quint32 timestamp;
  quint32 totalTimerTime = 0, localTimestamp = 0;
  quint16 numSessions = 0;
  quint8 activityType, event, eventType, eventGroup;

protected:
  void writeFields(TFITWriter& bw) const override;
};

// Deletes a message the list owns; a record of a TFITRecordStore is left
// to its store.
struct TFITMessageDelete {
  TFITMessageDelete() = default;
  template <class T>
  TFITMessageDelete(std::default_delete<T>) {}  // NOLINT: taken from make_unique
  void operator()(TFITMessage* message) const {
    if (!message->inStore) delete message;
  }
};

using TFITMessageList = std::vector<std::unique_ptr<TFITMessage, TFITMessageDelete>>;

// Records made a block at a time: a file holds one a second, and a heap
// object each made the export's time go to the allocator. Records stay where
// they are until the store goes.
class TFITRecordStore {
public:
  // A record with its fields unset (as TFITRecordMesg()), owned by the store.
  TFITRecordMesg* make();

private:
  static constexpr size_t kBlock = 256;
  std::vector<std::unique_ptr<TFITRecordMesg[]>> blocks_;
  size_t used_ = kBlock;  // of the last block
};

class TFITFile {
public:
  explicit TFITFile(const QString& filename) : filename(filename) {}

  // The whole file as bytes: header, records, file CRC.
  QByteArray encode();
  // Writes encode() beside the target and renames it into place; throws
  // EFileError when the file cannot be written.
  void writeFile();

  QString filename;
  TFITHeader fitHeader;
  std::unique_ptr<TFITFileIdMesg> fitFileIdMesg;
  std::unique_ptr<TFITSportMesg> fitSportMesg;
  std::unique_ptr<TFITFileCreatorMesg> fitFileCreatorMesg;  // optional
  std::unique_ptr<TFITDeviceInfoMesg> fitDeviceInfoMesg;
  // Before fitMessages: its records may be in the list, which goes first.
  TFITRecordStore recordStore;
  TFITMessageList fitMessages;
};
