// The Rider and Extra tabs' texts: captions and hints of the controls the
// connections page builds. Combo items and the height labels follow the
// language in their own step of the wiring.

#include "app/program/connections_page_wiring.h"

namespace {

using TRow = TFormTexts::TRow;
using TProperty = TFormTexts::TProperty;

// Writes one row for each of the two riders, with the same number, default text and prefix. The
// '#' in the name marks where the rider's digit goes, so "eConnectionsRPM#II" gives
// "eConnectionsRPM1II" and "eConnectionsRPM2II". A name without '#' would yield two identical
// rows, so controls that exist once go through the text and hint helpers of connectionsPageRows()
// instead.
void both(std::vector<TRow>& rows, const QString& name, TProperty property, int number,
          const char* text, const QString& prefix = {}) {
  for (const char* n : {"1", "2"}) {
    // A fresh copy for each pass, because replace() changes the string in place: after the first
    // pass no '#' would be left for rider 2.
    QString control = name;
    control.replace('#', n);
    rows.push_back({control, property, number, text, prefix});
  }
}

}  // namespace

// Builds the whole table anew on each call and hands it over by value; build() in the page's
// wiring adds it to the form texts. A row holds the control's name, the property to set, the
// text's number, a default text and a prefix. Controls are named by string only, so renaming one
// on the page needs the same change here, and the compiler will not notice a miss.
std::vector<TFormTexts::TRow> connectionsPageRows() {
  std::vector<TRow> rows;
  // For a control that exists once, or whose caption differs between the riders. The prefix stays
  // a field of its own, so the default text is kept without it.
  const auto text = [&](const char* name, int number, const char* defaultText, const QString& prefix = {}) {
    rows.push_back({name, TProperty::text, number, defaultText, prefix});
  };
  // The counterpart for hints; these rows have an empty prefix.
  const auto hint = [&](const char* name, int number, const char* defaultText) {
    rows.push_back({name, TProperty::hint, number, defaultText, {}});
  };
  text("cbConnectionsRider1", 1595, "Profile");
  text("cbConnectionsRider2", 1596, "Profile");
  text("btConnectionsSearchNew", 1158, "Search New");
  text("btConnectionsReconnectAll", 1168, "Reconnect All");
  // One call, two rows: btConnectionsMore1 and btConnectionsMore2 both get number 1276.
  both(rows, "btConnectionsMore#", TProperty::text, 1276, "more sensors");
  text("btConnectionsNewRider", 1590, "New profile");
  both(rows, "lConnectionsWeight#", TProperty::text, 1156, "Weight (kg)");
  both(rows, "lConnectionsBirthday#", TProperty::text, 1157, "Birthday");
  text("cbConnectionsTrainer2", 1159, "Trainer (Bike)");
  both(rows, "cbConnectionsPower#", TProperty::text, 1160, "Power (Watt)");
  both(rows, "cbConnectionsBPM#", TProperty::text, 1162, "Heartbeat (BPM)");
  both(rows, "cbConnectionsRPM#", TProperty::text, 1163, "Cadence/Speed");
  both(rows, "lConnectionsPlatform#", TProperty::text, 1829, "Platform(s)");
  both(rows, "lConnectionsGender#", TProperty::text, 1830, "Gender");
  both(rows, "lConnectionsRiderLevel#", TProperty::text, 1831, "Details");
  both(rows, "lConnectionsRiderType#", TProperty::text, 1832, "Equipment");
  both(rows, "lConnectionsRiderDist#", TProperty::text, 1835, "Focus");
  both(rows, "lConnectionsMaxBPM#", TProperty::text, 1088, "BPM (max.)");
  text("btConnectionsStartPage", 1662, "Startpage");
  text("btConnectionsTutorial", 1663, "Tutorial");
  text("btConnectionsBatteryStatusY", 1836, "Check Battery-State");
  text("btConnectionsClearAll", 1837, "Delete all devices");
  text("btConnectionsDeleteRider", 1838, "Delete user profile");
  // The two leading spaces are given as the prefix and not written into the default text, as for
  // the other check boxes of this group.
  text("cbConnectionsLogging", 1179, "Auto Scroll", "  ");
  text("cbConnectionsRenewWatt", 1181,
       "Activate RuzedOzavo: to improve the resistance of the turbo muin by an external powermeter",
       "  ");
  text("cbConnectionsSecondPowerDevice", 1182,
       "Activate second powermeter, if left and right side sends this data separatly", "  ");
  text("cbConnectionsMoreLogs", 1585,
       "activate for this program run more Bluetooth-LE-Loggings for a support case", "  ");
  text("cbConnectionsOverwriteDT", 1586, "overwrite the device-type-mode (e.g. FTMS with TACX)", "  ");
  hint("cbConnectionsSearchFounds", 7218, "The devices found by the last search.");
  hint("btConnectionsClearAll", 7220, "Removes every known device from the list.");
  hint("btConnectionsBatteryStatusY", 7221, "Reads the battery state of the connected devices.");
  hint("btConnectionsReconnectAll", 7222, "Connects all stored devices of the active riders again.");
  both(rows, "cbConnectionsAutoLap#", TProperty::hint, 7225,
       "A new lap starts by itself with every new segment of the workout.");
  hint("btConnectionsNewRider", 7230, "Creates a new rider profile.");
  hint("btConnectionsDeleteRider", 7231, "Deletes the rider profile shown.");
  // Hints that both riders' controls share, one entry for each pair. Entries may repeat a number
  // when the text is the same: 7242 serves the five remove buttons of a rider, so ten controls in
  // all. Keep number and text together when changing one of them, or controls with one number end
  // up with different default texts.
  const struct {
    const char* name;
    int number;
    const char* text;
  } riderHints[] = {
      {"eConnectionsTrainer#", 7238, "The stored trainer of this rider."},
      {"eConnectionsPower#", 7239, "The stored power meter of this rider."},
      {"eConnectionsBPM#", 7240, "The stored heart-rate belt of this rider."},
      {"eConnectionsRPM#", 7241, "The stored cadence or speed sensor of this rider."},
      {"eConnectionsRPM#II", 7241, "The stored cadence or speed sensor of this rider."},
      {"btConnectionsTrainer#Remove", 7242, "Removes the device from this slot."},
      {"btConnectionsPower#Remove", 7242, "Removes the device from this slot."},
      {"btConnectionsBPM#Remove", 7242, "Removes the device from this slot."},
      {"btConnectionsRPM#Remove", 7242, "Removes the device from this slot."},
      {"btConnectionsRPM#IIRemove", 7242, "Removes the device from this slot."},
      {"cbConnectionsRider#", 7243, "This rider takes part in the ride."},
      {"cbConnectionsTrainer#", 7244, "Use the trainer in the ride."},
      {"cbConnectionsPower#", 7245, "Use the power meter in the ride."},
      {"cbConnectionsBPM#", 7246, "Use the heart-rate belt in the ride."},
      {"cbConnectionsRPM#", 7247, "Use the cadence or speed sensor in the ride."},
      {"cbConnectionsRPM#II", 7247, "Use the cadence or speed sensor in the ride."},
      {"eConnectionsRider#", 7248, "The rider's name."},
      {"eConnectionsEmail#", 7249, "The rider's e-mail address, which links the platform logins."},
      {"cbConnectionsRiderType#", 7250, "What the rider rides and how."},
      {"cbConnectionsRiderLevel#", 7250, "What the rider rides and how."},
      {"cbConnectionsRiderDist#", 7250, "What the rider rides and how."},
      {"cbConnectionsStrava#X", 7251, "The training platforms the rider uses."},
      {"eConnectionsBirthday#", 7252, "The rider's birthday (YYYY-MM-DD)."},
      {"btConnectionsBirthdayClean#", 7253, "Empties the birthday."},
      {"cbConnectionsGender#", 7254, "The rider's gender."},
      {"eConnectionsMaxBPM#", 7255, "The rider's maximum heart rate."},
      {"eConnectionsHeight#", 7256, "The rider's height; feet and inches as 5\"11."},
      {"eConnectionsFTP#", 7257, "The rider's functional threshold power in watts."},
      {"eConnectionsWeight#", 7258, "The rider's weight."},
      {"btConnectionsMore#", 7259, "Shows the slots of all sensors."},
  };
  // The 30 entries become 60 rows. The table ends with this function, but its strings are literals
  // that live as long as the program, so the pointers passed on stay valid.
  for (const auto& h : riderHints) both(rows, h.name, TProperty::hint, h.number, h.text);
  // Back to controls without a rider's digit, which take a single row each.
  hint("btConnectionsStartPage", 7440, "Saves the profile and opens the start page.");
  hint("btConnectionsTutorial", 7441, "Starts the tutorial workout.");
  hint("cbConnectionsRenewWatt", 7223, "The trainer's resistance follows an external power meter.");
  hint("cbConnectionsSecondPowerDevice", 7224, "A second power meter for the other side.");
  hint("cbConnectionsOverwriteDT", 7367, "Uses the device type chosen here over the reported one.");
  hint("cbConnectionsMoreLogs", 7369, "Writes more Bluetooth lines into the log for a support case.");
  return rows;
}
