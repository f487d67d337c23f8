#pragma once
// The downloads page placed by the window's layout: the page's bars and
// controls bound to the geometry store, the top bars aligned to the page's
// top (the page's mode shows one of them), its routine registered with the
// resize chain and run on each opening; the two download bars come back
// onto the page from the workouts page.

#include <array>
#include <functional>
#include <memory>

class QWidget;
class TDownloadsPage;
class TMainLayout;
class TWorkoutsPageLayout;

class TDownloadsLayoutWiring {
public:
  // place: the page's left edge (the folded menu), the window's logical
  // width and height.
  TDownloadsLayoutWiring(TMainLayout& layout, TDownloadsPage& page, QWidget* tiDownload,
                         std::function<std::array<float, 3>()> place);
  ~TDownloadsLayoutWiring();
  TDownloadsLayoutWiring(const TDownloadsLayoutWiring&) = delete;
  TDownloadsLayoutWiring& operator=(const TDownloadsLayoutWiring&) = delete;
  TWorkoutsPageLayout& routine() { return *routine_; }

  // myResizeDownload with the page's place, then the widgets and the grid's
  // columns.
  void layoutPage();
  // The two bars back on the downloads page (its opening, a download's end).
  void returnBars();
  bool barsOnPage() const;

private:
  void mirrorOwnersVisibility();

  TMainLayout& main;
  TDownloadsPage& page;
  QWidget* tiDownload;
  std::function<std::array<float, 3>()> place;
  std::unique_ptr<TWorkoutsPageLayout> routine_;
};
