#pragma once
// What the Rider tab's profile edits and choices hold, and which riders its
// two panels show. The page writes it on the main thread as the rider types;
// the save of the connections reads a copy on whichever thread it runs. The
// slot data (identifiers, descriptions, ticks) is not here: the device code
// posts it through the pending lists, where the save reads it.

#include <QString>

#include <array>
#include <mutex>

class TRider;

// One rider panel's edits and choices as typed (texts) or chosen (indexes).
struct TRiderPanelValues {
  QString name;
  QString email;
  QString birthday;
  QString ftp;     // watts; a runner's threshold pace in seconds per km
  QString maxBPM;
  QString weight;  // kilograms
  QString height;  // centimetres or inches
  int gender = -1;
  int type = 1;  // Road
  int level = -1;
  int focus = -1;
  bool autoLap = false;
};

// The Extra tab's boxes that the connections file keeps.
struct TExtraBoxes {
  bool renewWatt = false;
  bool secondPowerDevice = false;
  bool overwriteDeviceType = true;
};

class TConnectionsPageValues {
public:
  // panel 0 (left, rider 1) or 1 (right, rider 2).
  TRiderPanelValues panel(int panel) const {
    std::lock_guard lock(mutex_);
    return panels_.at(size_t(panel));
  }
  void setPanel(int panel, const TRiderPanelValues& values) {
    std::lock_guard lock(mutex_);
    panels_.at(size_t(panel)) = values;
  }
  // Changes one panel's values in place.
  template <class F>
  void change(int panel, F&& f) {
    std::lock_guard lock(mutex_);
    f(panels_.at(size_t(panel)));
  }
  TExtraBoxes extra() const {
    std::lock_guard lock(mutex_);
    return extra_;
  }
  void setExtra(const TExtraBoxes& extra) {
    std::lock_guard lock(mutex_);
    extra_ = extra;
  }

  // The rider of a panel (rider1, rider2); null when none. The riders
  // themselves are read and changed under TRiderLock.
  TRider* rider(int panel) const {
    std::lock_guard lock(mutex_);
    return riders_.at(size_t(panel));
  }
  void setRider(int panel, TRider* rider) {
    std::lock_guard lock(mutex_);
    riders_.at(size_t(panel)) = rider;
  }

private:
  mutable std::mutex mutex_;
  std::array<TRiderPanelValues, 2> panels_;
  TExtraBoxes extra_;
  std::array<TRider*, 2> riders_{nullptr, nullptr};
};
