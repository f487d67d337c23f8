#pragma once
// What the device set-up page (pConnectionsSetup) shows and stores for one
// rider: the trainer's protocol, virtual shifting and ERG/SIM emulation,
// the protocol of a power meter that speaks both Cycling Power and FTMS,
// and what a gear shifter's buttons do. open() reads the rider's known
// devices into the choices; store() writes the choices back ("Back") and
// says whether the connections must be saved and the trainer settings
// applied again. The page only renders these fields and writes the user's
// changes into them.
//
// Callers hold no lock: both take the device list's lock themselves.

#include "app/connections/virtual_gears.h"

#include <QString>

class TDeviceList;
class TRider;

struct TSetupChoices {
  int rider = 1;  // 1 or 2

  // ---- trainer ------------------------------------------------------------
  bool trainerSection = false;
  // The protocol radios: shown for a Wahoo trainer that also speaks FTMS.
  bool protocolShown = false;
  QString providerText = QStringLiteral(" Wahoo/Tacx FEC");
  QString providerTag;  // "WAHOO" when the provider is Wahoo
  bool ftms = true;     // FTMS chosen, else the provider
  TVirtShiftPreset preset = TVirtShiftPreset::off;
  QString numbers;  // the edit's a/b/c
  bool erg = false;
  int ergItem = -1;  // item of the ERG maximum combo; -1 none
  bool sim = false;
  int simItem = -1;

  // ---- power meter ----------------------------------------------------------
  bool powerSection = false;
  QString powerText;  // the question with its sentence on the meter's data
  bool powerFtms = false;

  // ---- shifter ----------------------------------------------------------------
  bool shifterSection = false;
  bool shifterSecond = false;  // the shifter is the second cadence slot's
  QString shifterText;
  bool shiftGear = false;  // else "Switch pages"

  // A preset's numbers go into the edit; off empties it.
  void choosePreset(TVirtShiftPreset chosen);
  bool numbersShown() const { return trainerSection && preset != TVirtShiftPreset::off; }
  bool ergMaxShown() const { return trainerSection && erg; }
  bool simMaxShown() const { return trainerSection && sim; }
  bool shiftGearShown() const { return shifterSection && preset != TVirtShiftPreset::off; }
  bool shifterEnabled() const { return shiftGearShown(); }
};

// What Back changed.
struct TSetupStored {
  bool store = false;  // the connections are saved
  bool apply = false;  // the trainer settings go to the connected trainer
  // The shifter's use changed: the connected object of that slot takes it.
  bool shifterChanged = false;
};

class TSetupPage {
public:
  // The choices for rider (1 or 2) from the rider's known devices.
  static TSetupChoices open(const TRider& rider, int riderNumber, const TDeviceList& devices);
  // Back: the choices into the known devices.
  static TSetupStored store(const TSetupChoices& choices, const TRider& rider, TDeviceList& devices);
};
