#pragma once
// One rider's value display in its two interchangeable views: the table
// (panel pRiderN with the 5 x 5 grid sgRiderN) and the gauge (rRiderN with
// four rings and 13 labels). It paints the rider's TRiderGrid model into the
// view shown, builds the zone rings, places values and the balance mark on
// the rings and switches the views on a click: gauge, gauge with percent
// texts, table, gauge.
//
// Main thread only. The model is written by the sensor threads; the change
// flags say what to repaint.

#include "app/display/rider_grid.h"
#include "app/display/widget_progress.h"

#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <atomic>
#include <functional>

class TLevelCounterList;
class TTraining;

class TRiderGridView {
public:
  // Ring colours.
  static constexpr quint32 kFtpRingColor = 0xFF8520D3;
  static constexpr quint32 kBalanceRingColor = 0xFF171717;

  // The views are made as children of parent, named with the rider's number.
  TRiderGridView(int rider, TRiderGrid& model, QWidget* parent);

  int rider() const { return rider_; }
  TRiderGrid& model() { return model_; }
  QWidget* tablePanel() const { return pRider; }
  QTableWidget* grid() const { return sgRider; }
  QWidget* gauge() const { return rRider; }
  TWidgetProgress* ringIn() const { return pRiderIn; }
  TWidgetProgress* ringOut() const { return pRiderOut; }
  TWidgetProgress* ringFTP() const { return pRiderFTP; }
  TWidgetProgress* ringBalance() const { return pRiderBalance; }
  bool tableShown() const { return !pRider->isHidden(); }

  // The rider's reference values and the running ride (any may be empty).
  std::atomic<int> ftp{0};
  std::atomic<int> maxBPM{0};
  std::function<TTraining*()> training;
  // The workout's highest power for the rider (0: no workout loaded).
  std::function<int()> workoutMaxWatt;
  std::function<bool()> logDetails;

  void setupRiderGrid(bool compressedView, int xwidth);
  void rearrangeRiderGridLabels();
  void clearRiderValues(bool withUnits);
  void configurePie();
  // Paints the model's changes; withBeginUpdate brackets the table's updates.
  void displayRiderGridVal(bool withBeginUpdate);

  // Places value on a ring by the zones (as a mark: a one-degree arc).
  // -1 empties the ring; an FTP of 0 or a percent beyond every zone leaves
  // it as it was.
  static void setPieValue(TWidgetProgress* ring, int ftp, bool asMark,
                          const TLevelCounterList& zones, int scaleTop, int value,
                          bool runDisplay = false);
  // The balance mark: 100 at the top, 0 at 130 degrees, 200 at 230.
  static void setPieBalance(TWidgetProgress* ring, int balance);

  void rRiderClick();
  void sgRiderClick();

private:
  struct TBound {
    QLabel* name = nullptr;
    QLabel* wattInfo = nullptr;
    QLabel *wattType = nullptr, *rpmType = nullptr, *bpmType = nullptr, *speedType = nullptr;
    QLabel *wattValue = nullptr, *rpmValue = nullptr, *bpmValue = nullptr, *speedValue = nullptr;
    QLabel *wattLap = nullptr, *rpmLap = nullptr, *bpmLap = nullptr;
  };
  QLabel* label(const QString& name);
  TWidgetProgress* ring(const QString& name, int margin, int thickness);
  const TLevelCounterList& wattZones() const;
  void paintHeaders(bool table);
  void paintColumn(TRiderGrid::TColumn column, bool table);
  void paintCurrentOnGauge(TRiderGrid::TColumn column, const TRiderGridCell& cell);
  void paintTargetOnGauge(TRiderGrid::TColumn column, const TRiderGridCell& cell);
  void setTableCell(int column, int row, const TRiderGridCell& cell);
  void colourRings(qint64 color);

  int rider_;
  TRiderGrid& model_;
  QWidget* pRider = nullptr;
  QTableWidget* sgRider = nullptr;
  QWidget* rRider = nullptr;
  TWidgetProgress *pRiderOut = nullptr, *pRiderIn = nullptr, *pRiderFTP = nullptr,
                  *pRiderBalance = nullptr;
  std::array<QLabel*, 4> types{}, values{}, laps{};
  QLabel* nameLabel = nullptr;
  QLabel* info1 = nullptr;
  TBound bound;
  bool columnOneSet_ = false;
};
