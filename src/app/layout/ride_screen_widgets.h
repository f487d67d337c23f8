#pragma once
// The ride screen on the window's widgets: it gathers the ride panel's
// controls (the display's chart, rings, grids and labels, the ride's play
// bar), makes those nobody has built yet (progress area, watt-button rows,
// the grid panels' buttons, the quick row, the separator line), binds them
// all to the geometry store under their names and answers the ride
// screen's widget hooks: ring options, grid rows and columns, text widths,
// captions. After every commit the zone rings follow their gauges.
//
// Buttons whose actions belong to parts of the ride not built yet (steps
// and jumps, watt changes, laps, quick changes) are shown disabled.
// Main thread only.

#include "app/layout/ride_screen.h"

#include <QPointer>
#include <QTableView>
#include <QString>

#include <array>
#include <functional>
#include <map>

class QWidget;
class TGeometryAdapter;
class TGeometryStore;
class TRiderGridView;
class TWidgetProgress;

class TRideScreenWidgets {
public:
  // panel: the ride panel pExercise; riders: the two riders' views (either
  // may be null); zoom: the present zoom factor.
  TRideScreenWidgets(QWidget* panel, TGeometryStore& store, TGeometryAdapter& adapter,
                     std::array<TRiderGridView*, 2> riders, std::function<double()> zoom);

  // Fills the widget hooks of the ride screen (facts and the display's own
  // steps are the caller's).
  void fillHooks(TRideScreenHooks& hooks);
  // Which riders take part: the others' panels are hidden; a rider coming
  // back shows his gauge. Then the store learns which views show.
  void showRiders(bool rider1, bool rider2, bool compressed);
  // After the adapter applied the store: zone rings onto their gauges,
  // grid rows and columns at the zoom, pictures at their sizes.
  void afterApply();
  // The play bar shows Play or Pause (the ride enables one of them).
  void showPlayOrPause();

  TWidgetProgress* ringWidget(const QString& name) const;
  // The display's set-up of a rider grid; its columns in logical pixels.
  std::array<float, 5> setupRiderGrid(int rider, bool compressed, float xwidth);

private:
  QWidget* find(const QString& name) const;
  QWidget* make(const QString& name, const QString& parent, const char* kind,
                const QString& picture = {});
  void build();
  void bindRider(int rider);
  float textWidth(const QString& text, float size, bool bold) const;
  float textHeight(float size, bool bold) const;

  QPointer<QWidget> panel;
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  std::array<TRiderGridView*, 2> riders;
  std::function<double()> zoom;
  // Logical rows and columns of the rider grids, applied at the zoom.
  std::map<int, std::array<float, 5>> gridRows;
  std::map<int, std::array<float, 5>> gridColumns;
  std::array<bool, 2> riderShown{true, false};
  // The list pages' grids whose rows follow the rider's pictures, found
  // once each: every re-layout raises them, and a search of the window's
  // controls by name cost more than the raising. A grid not made yet (or
  // destroyed) is searched for again.
  std::map<QString, QPointer<QTableView>> listGrids;
};
