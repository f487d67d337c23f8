#pragma once
// The Rider tab placed by the window's layout: the page's controls filed
// into the area pConnections, the rider panels and their General, Values
// and Devices blocks; the layout's routine registered with the resize chain
// (its connections page) and run on each opening of the tab and when the
// page asks for it (the second rider's box, a new profile); the progress
// bar of device searches between the page and the reconnect row; the Extra
// tab's two grids placed and given their looks whenever that tab shows or
// changes its size. Main thread only.

#include "app/layout/connections_layout.h"

#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TConnectionsPage;
class TMainLayout;

// What the layout reads of the rest of the program; each may stay empty.
struct TConnectionsLayoutLinks {
  std::function<QString()> activePanel;  // the page the shell shows
  std::function<void(const QString& parent)> setExerciseParent;
  std::function<int()> riderCount;  // profiles in the rider list
  std::function<bool()> phoneMode;
  std::function<void(bool show)> setShowReconnectInfo;
  std::function<void()> updateSearchNewVisibility;
};

class TConnectionsLayoutWiring {
public:
  TConnectionsLayoutWiring(TMainLayout& layout, TConnectionsPage& page, TConnectionsLayoutLinks links);
  ~TConnectionsLayoutWiring();
  TConnectionsLayoutWiring(const TConnectionsLayoutWiring&) = delete;
  TConnectionsLayoutWiring& operator=(const TConnectionsLayoutWiring&) = delete;

  TConnectionsLayout& routine() { return *routine_; }
  bool pageShown() const;
  // rearrangeConnections with that sender on the tab's present size, then
  // the widgets; nothing while the tab is away (it is laid out when shown).
  void layoutPage(const QString& sender = {});
  // The tab's opening: the layout that was asked for while it was away.
  void openPage();
  void positionConnectionsProgress();

private:
  TConnectionsRiderFacts facts(int rider) const;
  QSizeF pageSize() const;
  float slotCaptionWidth(int rider) const;
  float labelCaptionWidth(const QString& name) const;
  void fitScrollPanel();

  TMainLayout& main;
  TConnectionsPage& page;
  TConnectionsLayoutLinks links;
  QPointer<QWidget> tab;
  std::unique_ptr<TConnectionsLayout> routine_;
  bool placing = false;
};
