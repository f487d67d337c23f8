#pragma once
// The search row on the Rider tab: "Search for" (cbConnectionsSearchFor),
// Search New (btConnectionsSearchNew), the found devices
// (cbConnectionsSearchFounds) with their use button (btConnectionsSearchUse,
// "->"), the connections progress bar (pbConnections with pbConnectionsValue)
// and the status line lConnectionsStatus. The widgets render the search's
// state and forward the clicks; texts arrive through the pending labels.
//
// Main thread only; placed through the form layout's geometry store with
// design values until the Connections page lays them out.

#include "app/connections/search_new.h"

#include <QWidget>

#include <functional>

#include <memory>
#include <vector>

class QComboBox;
class TGeometryAdapter;
class TGeometryStore;
class TMyProgressHandler;

// Runs resized whenever the bar's size changes.
class TBarResizeWatch : public QObject {
public:
  TBarResizeWatch(QWidget* bar, std::function<void()> resized);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<void()> resized_;
};

class TSearchRowPanel {
public:
  TSearchRowPanel(QWidget* page, TSearchNew& search, TDeviceList& deviceList);
  ~TSearchRowPanel();

  void place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y);
  // The slot combos list the known devices of their kind (through
  // fillCombos when the device choice is attached).
  void fillConnectionsCombos();
  std::function<void()> fillCombos;

private:
  QWidget* page_;
  TSearchNew& search_;
  TDeviceList& deviceList_;
  QComboBox* choice_ = nullptr;
  QComboBox* founds_ = nullptr;
  std::vector<QWidget*> controls_;
  std::unique_ptr<TMyProgressHandler> progress_;
  std::unique_ptr<TBarResizeWatch> barWatch_;
};
