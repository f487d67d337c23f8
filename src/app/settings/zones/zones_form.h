#pragma once
// The zones editor (TfZones) without widgets: one column per rider with his
// power (or pace) list and his heart-rate list in edit, the change flags and
// the pending-save marker, the display of a rider's zones, adding, deleting,
// resetting, applying (leaving a bound) and storing (leaving the tab), and
// the answers to the reset question (126 power, 127 heart rate). Geometry
// goes into the geometry store; the page draws the columns from here.
// Main thread only.

#include "app/settings/zones/zone_list_edit.h"
#include "app/settings/zones/zones_layout.h"

#include <QString>

#include <array>
#include <functional>

class TAnswerRouter;
class TGeometryStore;
class TRider;

struct TZonesPorts {
  // btConnectionsSaveClick: writes both riders with their zone lists.
  std::function<void()> saveConnections;
  // The rider (1 or 2) goes with the next profile upload to the cloud.
  std::function<void(int rider)> setSendRiderXMLNext;
  // A question whose answer carries the rider's ID.
  std::function<void(const QString& text, int yes, int no, const QString& riderID)> showQuestion;
  // The platform's zones of kind 1 (power) or 2 (heart rate) become the rider's.
  std::function<void(TRider& rider, bool rider1, int kind)> applyPlatformZones;
  // The rider of an ID, null when he is gone.
  std::function<TRider*(const QString& riderID)> findRider;
  // Whether the rider is the window's rider 1.
  std::function<bool(const TRider& rider)> isRider1;
  // The columns changed: the page draws them again.
  std::function<void()> changed;
};

struct TZonesColumn {
  TRider* rider = nullptr;
  bool shown = true;
  bool runner = false;
  QString name;
  TZoneListEdit power{false};
  TZoneListEdit bpm{true};
  // The pending-save marker (the save image's enabled state).
  bool saveEnabled = false;
  TZoneListEdit& list(bool heartRate) { return heartRate ? bpm : power; }
};

class TfZones {
public:
  TfZones(TGeometryStore& store, TZonesPorts ports);

  void init(bool metricSystem);
  bool metricSystem() const { return metric; }
  TZonesColumn& column(int rider) { return columns[size_t(rider - 1)]; }
  const TZonesColumn& column(int rider) const { return columns[size_t(rider - 1)]; }
  float xwidth = 0;
  float xheight = 0;

  // Fills the rider's column; width and height of -1 or less keep the last.
  void displayZones(TRider* rider, bool isRider1, bool resetSaveButton, float xwidthV, float xheightV);
  // The zones tab opened with the page's size.
  void tiZonesClick(TRider* rider1, TRider* rider2, float pageWidth, float pageHeight);
  // The page's new size while it shows: the columns arranged again and the
  // headers placed; the riders' zones and edits stay as they are.
  void relayout(float pageWidth, float pageHeight);
  // Leaving the zones tab: each rider with a pending save is stored.
  void leaveTab();

  // A key released in an edit of the rider's list.
  void keyUp(int rider, bool heartRate);
  void updateSaveState(int rider);
  void addZone(int rider, bool heartRate);
  // row 1 to 7.
  void deleteZone(int rider, bool heartRate, int row);
  // Applies the rider's edits; store also writes them (leaving the tab).
  void btZonesSaveClick(int rider, bool store);
  void btResetZonesClick(int rider, bool heartRate);

  // Yes and No of 126 (power) and 127 (heart rate).
  void registerAnswers(TAnswerRouter& router);
  void answerReset(const QString& riderID, bool power, bool yes);

  TZonesLayout& layout() { return layout_; }

private:
  // The arrangement for xwidth and xheight and the shown names, then the headers.
  void arrange();
  bool hasEmptyField(const TZonesColumn& column) const;
  void showColumn(int rider);

  TGeometryStore& store;
  TZonesPorts ports;
  TZonesLayout layout_;
  bool metric = true;
  std::array<TZonesColumn, 2> columns;
};
