/*
 * Builds the byte commands that set power, grade, resistance, speed and training phase on trainers
 * and treadmills. The provider selects the layout, with STANDARD falling through to the FTMS form
 * after each switch. Values are scaled to the unit of the protocol and mostly clamped to the field
 * width before they are appended. The methods only return bytes and keep no state, so sending
 * them, and in the right order, is up to the caller.
 */
#include "devices/trainer_commands.h"

#include "devices/ble_bytes.h"
#include "foundation/integer_utils.h"

#include <algorithm>
#include <cmath>

namespace {
// Saturates, since cutting an int to 16 bits would turn 65536 into 0 and a small negative value
// into a huge one.
int clampU16(int value) { return std::clamp(value, 0, 0xFFFF); }

// FE-C track resistance and user configuration grades: 0.01 % with an
// offset of 200 %.
int fecGrade(int g) { return clampU16(g * 10 + 20000); }

constexpr int kTacxCrr = 0x53;    // 0.00415
constexpr int kXplovaCrr = 0x14;  // 0.001
constexpr int kFtmsCrr = 0x28;    // 0.0040
constexpr int kFtmsCrrVirtShift = 0x1E;  // 0.0030
constexpr int kFtmsWindResistance = 0x34;  // 0.52 kg/m
}  // namespace

// XOR over all bytes; running it over a frame that already ends in its checksum gives 0.
quint8 TTrainerCommands::getChecksum(const QByteArray& aValue) {
  quint8 sum = 0;
  for (char c : aValue) sum ^= quint8(c);
  return sum;
}

// The checksum covers the four header bytes as well as the page, so it must be appended last. The
// pages built in this class are all 8 bytes long.
QByteArray TTrainerCommands::tacxFrame(const QByteArray& page) {
  QByteArray frame = TBleBytes::bytes({0xA4, 0x09, 0x4F, 0x05}) + page;
  TBleBytes::putU8(frame, getChecksum(frame));
  return frame;
}

QByteArray TTrainerCommands::power(TProvider provider, int w) {
  QByteArray b;
  switch (provider) {
    case TProvider::TACX:
      b = TBleBytes::bytes({0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
      // 250 W is sent as 1000; the clamp caps the target at about 16383 W and turns a negative one
      // into 0.
      TBleBytes::putU16(b, clampU16(w * 4));  // 0.25 W
      return tacxFrame(b);
    case TProvider::CYCLEOPS:
      b = TBleBytes::bytes({0x00, 0x10, 0x01});
      TBleBytes::putU16(b, clampU16(w));
      // The zeros fill the command to 10 bytes, the length that the grade and start commands of
      // this provider also have.
      return b + QByteArray(5, '\0');
    case TProvider::BKOOL:
      b = TBleBytes::bytes({0x31, 0x2D, 0x00, 0x00, 0x00, 0x00});
      TBleBytes::putU16(b, clampU16(w * 4));
      return b;
    case TProvider::WAHOO:
      b = TBleBytes::bytes({0x42});
      TBleBytes::putU16(b, clampU16(w));
      return b;
    case TProvider::STANDARD: break;
  }
  b = TBleBytes::bytes({ftmsTargetPower});
  TBleBytes::putU16(b, clampU16(w));
  return b;
}

// The level is cut to its low byte, not clamped: 255 is the highest usable level and 256 would
// become 0.
QByteArray TTrainerCommands::level(int levelResistance) {
  return TBleBytes::bytes({ftmsTargetResistance, levelResistance & 0xFF});
}

// A pace of 300 s/km gives 1200, or 12.00 km/h. Pace 0 is caught before the division and gets the
// minimum of 1 km/h. The correction comes after that minimum, so a treadmillFix of 1.25 can lower
// 100 to 80.
int TTrainerCommands::treadmillSpeed(int paceSecPerKm, double treadmillFix) {
  int s = paceSecPerKm == 0 ? 100 : TIntegerUtils::roundEven(3600.0 / paceSecPerKm * 100);
  s = std::max(s, 100);
  if (treadmillFix > 0) s = TIntegerUtils::roundEven(s / treadmillFix);
  return clampU16(s);
}

QByteArray TTrainerCommands::treadmillSpeedCommand(int speed) {
  QByteArray b = TBleBytes::bytes({ftmsTargetSpeed});
  TBleBytes::putU16(b, speed);
  return b;
}

int TTrainerCommands::treadmillIncline(int g, double treadmillFix) {
  if (g < 0) return 0;
  return treadmillFix > 0 ? TIntegerUtils::roundEven(g / treadmillFix) : g;
}

QByteArray TTrainerCommands::treadmillInclineCommand(int incline) {
  QByteArray b = TBleBytes::bytes({ftmsTargetInclination});
  TBleBytes::putU16(b, incline);
  return b;
}

int TTrainerCommands::levelForGrade(int g, int maxSlope) {
  if (g <= 0 || maxSlope <= 0) return 0;
  // The cast to double keeps the fraction that an integer division would drop: grade 50 of at most
  // 200 gives 63.75, sent as 64. Steeper grades stay at 255.
  return TIntegerUtils::roundEven(double(std::min(g, maxSlope)) / maxSlope * 255);
}

QByteArray TTrainerCommands::grade(TProvider provider, int g, bool isXplova, int riderWeight,
                                   bool virtShift) {
  QByteArray b;
  switch (provider) {
    case TProvider::TACX:
      b = TBleBytes::bytes({0x33, 0xFF, 0xFF, 0xFF, 0xFF});
      // Grades come in 0.1 %, so 50 (5 %) becomes 20500 and -50 becomes 19500; the offset keeps
      // downhill positive in an unsigned field.
      TBleBytes::putU16(b, fecGrade(g));
      TBleBytes::putU8(b, isXplova ? kXplovaCrr : kTacxCrr);
      return tacxFrame(b);
    case TProvider::CYCLEOPS:
      // This layout has one unsigned byte for the grade, so any downhill is sent as 0.
      b = TBleBytes::bytes({0x00, 0x10, 0x02, 0x60, 0x22, std::clamp(g, 0, 255)});
      return b + QByteArray(4, '\0');
    case TProvider::BKOOL:
      b = TBleBytes::bytes({0x33, 0x2D, 0x00, 0x00, 0x00});
      TBleBytes::putU16(b, fecGrade(g));
      // The weight comes in 0.1 kg and goes out in whole kilograms: 750 becomes 75.
      TBleBytes::putU8(b, std::clamp(TIntegerUtils::roundEven(riderWeight / 10.0), 0, 255));
      return b;
    case TProvider::WAHOO:
      b = TBleBytes::bytes({0x46});
      // Maps -100 % to 100 % onto the unsigned range around 32768: 1000 gives 65528 and -1000
      // gives 8.
      TBleBytes::putU16(b, clampU16(TIntegerUtils::roundEven(g * 32.76) + 32768));
      return b;
    case TProvider::STANDARD: break;
  }
  b = TBleBytes::bytes({ftmsSimulation, 0x00, 0x00});
  // FTMS takes a signed grade in 0.01 %, so no offset is added: -50 becomes -500. The two zero
  // bytes before it are the wind speed.
  TBleBytes::putU16(b, std::clamp(g * 10, -32768, 32767));
  TBleBytes::putU8(b, virtShift ? kFtmsCrrVirtShift : kFtmsCrr);
  TBleBytes::putU8(b, kFtmsWindResistance);
  return b;
}

QByteArray TTrainerCommands::tacxUserConfiguration(int riderWeight) {
  // FE-C page 0x37 whole: weight (0.01 kg), reserved, wheel offset and bike
  // weight (8 kg), wheel diameter 0.67 m, gear ratio 0 (trainer default).
  QByteArray page = TBleBytes::bytes({0x37});
  // From 0.1 kg to 0.01 kg: 750 becomes 7500.
  TBleBytes::putU16(page, clampU16(riderWeight * 10));
  page += TBleBytes::bytes({0xFF, 0x08, 0x0A, 0x43, 0x00});
  return tacxFrame(page);
}

QByteArray TTrainerCommands::wahooUserConfiguration(int riderWeight) {
  QByteArray b = TBleBytes::bytes({0x43});
  TBleBytes::putU16(b, clampU16(riderWeight * 10));
  return b + TBleBytes::bytes({0x21, 0x00, 0x58, 0x02});
}

QByteArray TTrainerCommands::wahooSimMode() { return TBleBytes::bytes({0x47, 0x00, 0x80}); }

QByteArray TTrainerCommands::xplovaErgFrame() {
  // Built from the literal without its terminating zero, so the checksum is the ninth byte.
  QByteArray b("Erg_Mode");
  TBleBytes::putU8(b, getChecksum(b));
  return b;
}

QByteArray TTrainerCommands::ftmsStop() { return TBleBytes::bytes({ftmsStopPause, ftmsStopParameter}); }

QByteArray TTrainerCommands::ftmsPause() { return TBleBytes::bytes({ftmsStopPause, ftmsPauseParameter}); }

// An empty list means the phase needs no command for this provider; otherwise the commands are to
// be sent in list order.
QList<QByteArray> TTrainerCommands::phase(TProvider provider, bool isTreadmill, TPhase phase) {
  const QByteArray start = TBleBytes::bytes({ftmsStartResume});
  auto treadmillOnly = [isTreadmill](const QByteArray& command) {
    return isTreadmill ? QList<QByteArray>{command} : QList<QByteArray>{};
  };
  switch (provider) {
    case TProvider::STANDARD:
      switch (phase) {
        case TPhase::init:
          // Control has to be requested before any other FTMS command is accepted. A treadmill
          // gets no start here, so its belt waits for the start phase; other machines are started
          // at once and get nothing in later phases.
          if (isTreadmill) return {TBleBytes::bytes({ftmsRequestControl})};
          return {TBleBytes::bytes({ftmsRequestControl}), start};
        case TPhase::start:
        case TPhase::resume: return treadmillOnly(start);
        case TPhase::pause: return treadmillOnly(ftmsPause());
        case TPhase::stop: return treadmillOnly(ftmsStop());
      }
      break;
    case TProvider::WAHOO:
      if (phase == TPhase::start || phase == TPhase::stop) return {TBleBytes::bytes({0x41, 0x03})};
      break;
    case TProvider::CYCLEOPS:
      if (phase == TPhase::start) return {TBleBytes::bytes({0x00, 0x10}) + QByteArray(8, '\0')};
      break;
    case TProvider::TACX:
    case TProvider::BKOOL: break;
  }
  return {};
}
