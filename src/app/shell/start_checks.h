#pragma once
// Two decisions of the first activation, kept apart from the window so their
// tables test on their own: whether the download list or the start page must
// be fetched again (the version check), and whether the known devices are
// searched for at once (the pre-search rule).

#include "app/shell/shell_state.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

// What the version files announce.
struct TAnnouncedVersions {
  int downloadVersion = 0;
  int startPageVersion = 0;
};

struct TVersionCheckFiles {
  QString next;          // the downloaded version file in the data root
  QString installed;     // the installed version file
  QString downloadList;  // the downloaded list of contents
  QString startPage;     // the downloaded start page of the language
  QString language;
};

class TVersionCheck {
public:
  // Reads both version files; may raise.
  using TReader = std::function<TAnnouncedVersions(const QString& next, const QString& installed,
                                                   const QString& language)>;

  // Decides and logs; true when it started the update check (which fetches
  // the download list and the start page). A failure is logged, the start
  // goes on.
  static bool run(TProgramVersionState& versions, const TVersionCheckFiles& files,
                  const QDateTime& now, const TReader& read,
                  const std::function<void()>& checkForUpdates);
};

// The rider slots of the connections page as the pre-search rule reads them.
struct TKnownDeviceSlots {
  std::array<bool, 2> riderTicked{};
  // Per rider: trainer, power, heart rate and cadence boxes.
  std::array<std::array<bool, 4>, 2> slotTicked{};
  // Per rider: the labels of trainer, power, second power, heart rate and
  // cadence, with the device name they show (empty: none).
  std::array<std::array<QString, 5>, 2> slotLabels{};
};

// Known devices are searched for at once when a ticked rider has a ticked
// slot, or else when any slot label names a device.
bool wantsPreBLESearch(const TKnownDeviceSlots& known);
