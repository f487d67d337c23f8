#pragma once
// The command bytes of the five trainer dialects: FTMS (Fitness Machine
// Control Point), Tacx FE-C over Bluetooth LE (one acknowledged ANT message
// per command), and the vendor protocols of Wahoo, CycleOps and BKOOL.
// Pure functions; values are little-endian; grades are in 0.1 %.

#include "devices/my_bluetooth_le.h"

#include <QByteArray>
#include <QList>

class TTrainerCommands {
public:
  TTrainerCommands() = delete;

  // FTMS control point opcodes.
  static constexpr int ftmsRequestControl = 0x00;
  static constexpr int ftmsTargetSpeed = 0x02;
  static constexpr int ftmsTargetInclination = 0x03;
  static constexpr int ftmsTargetResistance = 0x04;
  static constexpr int ftmsTargetPower = 0x05;
  static constexpr int ftmsStartResume = 0x07;
  static constexpr int ftmsStopPause = 0x08;
  // The parameter of Stop or Pause; a machine refuses the op code without it.
  static constexpr int ftmsStopParameter = 0x01;
  static constexpr int ftmsPauseParameter = 0x02;
  static constexpr int ftmsSimulation = 0x11;

  // XOR of every byte.
  static quint8 getChecksum(const QByteArray& aValue);
  // A4 09 4F 05, the FE-C page, the checksum.
  static QByteArray tacxFrame(const QByteArray& page);

  // Target power w in W for TACX, CYCLEOPS, BKOOL, WAHOO and STANDARD.
  static QByteArray power(TProvider provider, int w);
  // FTMS target resistance level (ERG and SIM level emulation).
  static QByteArray level(int levelResistance);
  // The treadmill speed in 0.01 km/h for a pace in s/km: at least 1 km/h,
  // then divided by treadmillFix when that is above 0.
  static int treadmillSpeed(int paceSecPerKm, double treadmillFix);
  static QByteArray treadmillSpeedCommand(int speed);
  // The inclination in 0.1 % sent for grade g: 0 below 0, g / treadmillFix
  // when that is above 0.
  static int treadmillIncline(int g, double treadmillFix);
  static QByteArray treadmillInclineCommand(int incline);
  // The level for grade g in SIM level emulation (maxSlope above 0).
  static int levelForGrade(int g, int maxSlope);
  // Grade g for TACX, CYCLEOPS, BKOOL, WAHOO and STANDARD (simulation
  // parameters; reduced rolling resistance with virtual shifting).
  static QByteArray grade(TProvider provider, int g, bool isXplova, int riderWeight, bool virtShift);

  // SIM set-up frames, riderWeight in 0.1 kg.
  static QByteArray tacxUserConfiguration(int riderWeight);
  static QByteArray wahooUserConfiguration(int riderWeight);
  static QByteArray wahooSimMode();
  // "Erg_Mode" and its checksum, for the Xplova add-on.
  static QByteArray xplovaErgFrame();

  // FTMS Stop (08 01) and Pause (08 02).
  static QByteArray ftmsStop();
  static QByteArray ftmsPause();

  // The set-up, start and stop commands of a dialect (Xplova frame aside).
  enum class TPhase { init, start, resume, pause, stop };
  static QList<QByteArray> phase(TProvider provider, bool isTreadmill, TPhase phase);
};
