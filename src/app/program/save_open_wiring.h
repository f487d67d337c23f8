#pragma once
// The save/open panel placed by the window's layout: its widgets bound to
// the geometry store, its routine in the general re-layout and each time the
// panel shows (the exercise panel may have come or gone since).

#include <QPointer>

#include <memory>

class TMainLayout;
class TSaveOpenLayout;
class TSaveOpenPanelWidget;

class TSaveOpenWiring {
public:
  TSaveOpenWiring(TMainLayout& layout, TSaveOpenPanelWidget& widget);
  ~TSaveOpenWiring();
  TSaveOpenWiring(const TSaveOpenWiring&) = delete;
  TSaveOpenWiring& operator=(const TSaveOpenWiring&) = delete;
  TSaveOpenLayout& layout() { return *layout_; }

private:
  TMainLayout& main;
  QPointer<TSaveOpenPanelWidget> widget;
  std::unique_ptr<TSaveOpenLayout> layout_;
};
