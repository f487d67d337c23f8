#pragma once
// The general re-layout's last step (reclickActivePanel): the visible
// page's opening runs again, so that what it shows follows the page's new
// size. The first row of the table that matches the visible page wins; the
// editor's opening runs when none does and the tab control shows the
// editor's tab. Main thread only.

#include <QString>

class QObject;
class TPageController;
class TResizeChain;

// The key of the page opening that runs again; empty: none.
QString reclickPageKey(const QString& visiblePage, const QString& activeTab);

class TReclickWiring {
public:
  TReclickWiring(TResizeChain& chain, TPageController& pages);
  ~TReclickWiring();
  TReclickWiring(const TReclickWiring&) = delete;
  TReclickWiring& operator=(const TReclickWiring&) = delete;

  // sender: the re-layout's (a zoom button), handed to the page's opening.
  void reclickActivePanel(const QObject* sender = nullptr);

private:
  TResizeChain& chain;
  TPageController& pages;
};
