#pragma once
// The performance window (TFBPM) without widgets: the riders' six best
// powers with the threshold power, critical power, anaerobic work capacity
// and maximal oxygen uptake derived from them, and the shared grid in one
// of four views: the power and heart-rate ranges, the heart-rate table of
// "BPM (min/max)" with the current leg's rows in bold, the power profile
// ranking and the do-it-yourself diagnostic. Main thread only.

#include "app/settings/performance/cell_table.h"
#include "foundation/date_time.h"

#include <QChar>
#include <QString>

#include <array>
#include <functional>

class TLeg;
class TRider;

// The three notations of the window's numbers.
namespace bpmformat {
// One decimal after rounding to at most four significant digits.
QString oneDecimal(double value, QChar separator);
// The system's shortest general form.
QString general(double value);
// Whole number with "." every three digits.
QString thousands(int value);
}  // namespace bpmformat

struct TBPMPorts {
  // The Rider tab's FTP edit of rider 1 or 2 takes the value and runs its
  // own exit check (pending value, save enabled, zone question).
  std::function<void(int rider, int ftp)> setRiderFTP;
  // The connections page's save button is enabled.
  std::function<void()> enableSave;
  // The current date-time for ages (days since 1899-12-30).
  std::function<double()> now;
};

// One rider's half of the input panel.
struct TBPMSlot {
  bool shown = false;
  QString name;
  // 5 s, 20 s, 1 min, 4 min, 5 min, 20 min.
  std::array<QString, 6> edits;
  QString ftp, cp, awc, vo2max;
  bool profileEnabled = false;
  bool profileShown = true;
  bool diyEnabled = false;
};

enum class TBPMView { ranges, heartRate, profile, diagnostic };

class TFBPM {
public:
  explicit TFBPM(TBPMPorts ports);

  QChar decimalSeparator = '.';
  bool metricSystem = true;
  float xwidth = 1200;

  TRider* rider1 = nullptr;
  TRider* rider2 = nullptr;
  bool rider1Active = false;
  bool rider2Active = false;
  const TLeg* curLeg = nullptr;
  float tabHeight = 0;
  float tabWidth = 0;
  // The height a sideways scroll bar takes from the bottom of the page
  // (the page sets it; 0 while the page fits its width): the views end
  // above it.
  float sidewaysBar = 0;
  // The least height of a row of the power ranges: the line of its texts
  // at the table's size (the page sets it for the zoom it shows them at).
  // A room too short for ten such rows gets a grid that runs on below it.
  float leastRowHeight = 0;

  // The panel, the memo, the legend labels and the grid as last built.
  std::array<TBPMSlot, 2> riderSlots;
  bool panelVisible = false;
  float panelWidth = 590;
  static constexpr float kPanelHeight = 287;
  QString memo;
  bool memoVisible = false;
  float memoX = 0, memoY = 5, memoWidth = 0, memoHeight = 0;
  bool legendVisible = false;
  float legendY1 = 0, legendY2 = 0, legendWidth = 0;
  TCellTable grid;
  TBPMView view = TBPMView::ranges;
  // Some switched-on rider has both an FTP and a maximum heart rate today;
  // the main window keeps it current (setBPMTabTitles).
  bool showRiderBPM = false;

  // Whether a rider counts for showRiderBPM: switched on, present, with an
  // FTP and a maximum heart rate on that day.
  static bool riderBPMKnown(bool rider1Active, const TRider* rider1, bool rider2Active,
                            const TRider* rider2, TDateTime today);

  void processBPMForm(bool rider1Active, bool rider2Active, TRider* rider1, TRider* rider2,
                      float tabWidth, float tabHeight, const TLeg* curLeg, bool forceBPM);
  // Leaving edit index (0 5 s … 5 20 min) of slot 1 or 2 with its text.
  void editExit(int slot, int index, const QString& text);
  // Rows of the heart-rate table between the percentages in bold.
  void tiBPMTextColor(int bpmMin, int bpmMax);
  void btBPMProfileClick(int slot);
  void btBPMDIYClick(int slot);
  // The view shown built again for the page's room (after sidewaysBar
  // changed).
  void relayout();

private:
  void buildRanges(const std::array<int, 2>& maxBPM);
  void fillSlot(int slot, TRider* rider);
  void rangeColumns(int slot, int hrColumn, int pctColumn, int wattColumn, int wattPctColumn,
                    int maxBPM);
  void buildHeartRateTable(const std::array<int, 2>& maxBPM);
  TRider* riderOf(int slot) const { return slot == 1 ? rider1 : rider2; }
  // The page's height the views fill: the tab's less a sideways bar.
  float roomHeight() const { return tabHeight - sidewaysBar; }
  // The rider whose profile or diagnostic shows.
  int viewSlot = 1;

  TBPMPorts ports;
  // The slot's FTP from its 20-min value (0: none).
  std::array<int, 2> slotFTP{0, 0};
};

// The power-profile table ("M" men, otherwise women): 57 rows of four
// values (5 s, 1 min, 5 min, FTP) in W/kg, "/" between values, ";" between rows.
QString powerProfileTable(bool men);
