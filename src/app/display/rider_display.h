#pragma once
// The riders' value displays of the window: rider 1's table and gauge on the
// Rider tab, rider 2's in the ride panel, placed through the form layout's
// geometry store (design values until the ride screen's layout places them)
// and painted by row 39 of the deferred-action worker while the grid
// display is enabled.
//
// Main thread only.

#include "app/shell/rider_display_worker.h"
#include "app/display/rider_grid_view.h"

#include <array>
#include <atomic>
#include <memory>

class TGeometryAdapter;
class TGeometryStore;

class TRiderDisplay {
public:
  // The views are made in the pages named page1 and page2 of window.
  TRiderDisplay(QWidget& window, TRiderGrid& grid1, TRiderGrid& grid2,
                const QString& page1 = QStringLiteral("tiConnections"),
                const QString& page2 = QStringLiteral("tiTrainings"));

  TRiderGridView& view(int rider) { return *views_[rider == 1 ? 0 : 1]; }
  // Registers and places the views' controls (their owner shows and hides them).
  void place(TGeometryStore& store, TGeometryAdapter& adapter);
  void registerRows(TRiderDisplayWorker& worker);
  // Row 39: binds labels the sensors asked for, then paints both riders.
  void displayRiderGridVal();

  std::atomic<bool> riderGridDisplayEnabled{true};
  // Runs of row 39 (lastConCounter).
  int lastConCounter = 0;

private:
  std::array<std::unique_ptr<TRiderGridView>, 2> views_;
};
