#pragma once
// The training tab's display of one training: the laps grid, then the charts
// and zone pictures. A display asked for while another runs (from the
// charts' hand-over, a ride refresh or a save-panel action on the same
// thread) is not waited for: it is remembered and runs as soon as the
// current one ends, so neither display is lost and the main thread never
// waits for itself.

#include "app/history/training_header.h"
#include "app/history/training_laps_table.h"

#include <QString>

#include <optional>

class ITrainingDeviceList;
class TRider;
class TTraining;

// What the display needs of the window.
class ITrainingViewPort {
public:
  virtual ~ITrainingViewPort() = default;
  // The training tab or the compressed view is the active page.
  virtual bool isShown() const = 0;
  virtual bool inCompressedView() const = 0;
  // Weight, units and view flags for the training's grid.
  virtual TLapsTableContext contextFor(const TTraining& training) = 0;
  // The grid was filled (full: headers and widths changed too).
  virtual void showTable(const TTrainingLapsTable& table, bool full) = 0;
  // Draws charts and zone pictures; offerFtpResult right after a post-ride save.
  virtual void showCharts(TTraining& training, bool offerFtpResult) = 0;
  // The training's rider (name, platforms); null when he is not in the list.
  virtual const TRider* riderOf(const TTraining& /*training*/) { return nullptr; }
  // The known devices the device line names.
  virtual const ITrainingDeviceList* deviceList() { return nullptr; }
  // The header: on a full redraw its edits and device line, else only its
  // date line and upload mark are new.
  virtual void showHeader(const TTrainingHeader& /*header*/, bool /*full*/) {}
};

struct TDisplayRequest {
  TTraining* training = nullptr;
  bool forceFull = false;
  QString callerTag;
  bool afterSave = false;
  bool evenIfHidden = false;
};

class TTrainingView {
public:
  explicit TTrainingView(ITrainingViewPort& port) : port(port) {}

  void displayTraining(TTraining* training, bool forceFull, const QString& callerTag,
                       bool afterSave, bool evenIfHidden);

  bool skipDisplayTraining = false;
  bool formDestroyReached = false;
  QString currentTrainingFilename;
  TTrainingDisplayCache cache;
  const TTrainingLapsTable& table() const { return table_; }
  // The header of the last display.
  const TTrainingHeader& header() const { return header_; }
  bool inDisplayTraining() const { return inDisplay_; }

private:
  void run(const TDisplayRequest& request);

  ITrainingViewPort& port;
  TTrainingLapsTable table_;
  TTrainingHeader header_;
  bool inDisplay_ = false;
  std::optional<TDisplayRequest> pending_;
};
