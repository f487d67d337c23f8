#pragma once
// The laps grid of the training page as cell texts: the total row, one row
// per lap, three summary rows (highest power and distance, energy and
// speed, normalised power and stress score) and the best powers by the
// workout's code. Built from the training's numbers through the display's
// value texts. During a ride only the rows from the last lap on are
// rewritten; headers, widths and rider fields only on a full redraw.

#include <QAbstractTableModel>
#include <QString>
#include <QtGlobal>

#include <vector>

class TTraining;

// What the laps grid was last fully drawn with.
class TTrainingDisplayCache {
public:
  int weight = -1, ftp = -1, maxBPM = -1;
  int lastRow = 0;  // the first lap whose row the next display rewrites

  void emptyCache() {
    lastRow = 0;
    weight = ftp = maxBPM = -1;
  }
};

// What the grid needs besides the training.
struct TLapsTableContext {
  int weight = 0;  // the rider's weight on the training's date, tenths of a kg; 0 unknown
  bool metricSystem = true;
  bool inStravaView = false;  // per cent of FTP instead of watts, no W/kg
};

// The upload button's mark for a training.
struct TUploadMark {
  QString tag;
  QString picture;
  bool enabled = false;
  bool keep = false;  // no platform mark applies: the button keeps its state

  // riderPlatforms: the platform bit set the rider sends to (0 none);
  // riderKnown: the training's rider is in the rider list.
  static TUploadMark of(bool riderKnown, qint64 riderPlatforms, qint64 uploadedToPlatform,
                        bool hasFilename, bool fitFileExists);
};

class TTrainingLapsTable {
public:
  enum TColumn { lapColumn, durationColumn, powerColumn, rpmColumn, bpmColumn, perKgColumn };

  // Fills the table from the training, read under its lock. forceFull
  // redraws everything; otherwise a change of weight, FTP, maximum heart
  // rate or column count does. Returns whether a full redraw happened.
  bool display(TTraining& training, TTrainingDisplayCache& cache,
               const TLapsTableContext& context, bool forceFull);

  int rowCount() const { return int(cells_.size()); }
  int columnCount() const { return columns_; }
  QString cell(int row, int column) const;
  // Written by the next display (tests mark cells to see what it rewrites).
  void setCell(int row, int column, const QString& text);
  // The grid's width in pixels for its column count.
  int gridWidth() const;

private:
  void resize(int rows);
  void writeHeaders(const TTraining& training, const TLapsTableContext& context);
  void writeSummary(TTraining& training, const TLapsTableContext& context, int n, bool notStarted);
  void writeTotal(const TTraining& training, const TLapsTableContext& context);
  void writeLap(const TTraining& training, const TLapsTableContext& context, int index);
  void writeBests(TTraining& training, const TLapsTableContext& context);
  QString perKg(double watt, const TTraining& training, const TLapsTableContext& context) const;

  std::vector<std::vector<QString>> cells_;
  int columns_ = 6;
  int balanceColumn_ = -1, coreColumn_ = -1;
};

// The table for a grid view (row 0 holds the headers).
class TTrainingLapsModel : public QAbstractTableModel {
public:
  explicit TTrainingLapsModel(const TTrainingLapsTable& table, QObject* parent = nullptr)
      : QAbstractTableModel(parent), table(table) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Call after the table was filled.
  void refresh();

private:
  const TTrainingLapsTable& table;
};
