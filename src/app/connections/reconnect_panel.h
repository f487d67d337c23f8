#pragma once
// The reconnect controls: "Reconnect All" (btConnectionsReconnectAll) on the
// Rider tab, and under the workout chart the "Reconnect Some" button
// (btReconnectSome) and the reconnect panel (pReconnectSome) with its rider
// and slot boxes (cbRSRider1 "R1" … cbRSRPM2 "R"). The widgets render the
// reconnect's state (enabled states of TConnectionButtons, the show/hide
// requests) and forward clicks; texts, colours and styles arrive through
// the pending labels.
//
// Main thread only; placed through the form layout's geometry store: the
// button and the panel take the chart's width and its bottom strip.

#include "app/connections/reconnect_core.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class TConnectionsController;
class TGeometryAdapter;
class TGeometryStore;

class TReconnectPanel {
public:
  TReconnectPanel(QWidget* connectionsPage, TConnectionsController& connections);
  ~TReconnectPanel();

  // "Reconnect All" on the Rider tab.
  void place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y);
  // The button and the panel become children of the workout chart's panel
  // (chartPanel, the chart named chart); relayout applies placed rects.
  void attachUnderChart(QWidget* chartPanel, const QString& chart, TGeometryStore& store,
                        TGeometryAdapter& adapter, std::function<void()> relayout);
  // Places button and panel at the chart's bottom (compressed: 50 high).
  void layoutReconnectSome();

  bool inCompressedView = false;
  QPushButton* reconnectSomeButton() const { return reconnectSome_; }
  QWidget* reconnectPanel() const { return panel_; }

private:
  void show(QWidget* w, bool visible);

  TConnectionsController& connections_;
  TReconnectCore& core_;
  QWidget* page_ = nullptr;
  std::vector<QWidget*> pageControls_;
  std::vector<QWidget*> chartControls_;
  QPushButton* reconnectSome_ = nullptr;
  QWidget* panel_ = nullptr;
  std::vector<QCheckBox*> boxes_;
  TGeometryStore* store_ = nullptr;
  TGeometryAdapter* adapter_ = nullptr;
  QString chart_;
  std::function<void()> relayout_;
};
