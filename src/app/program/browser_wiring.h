#pragma once
// The browser tab in the program: the address bar (address edit, the
// favourites and recent combo, back, forward, stop, reload, add favourite
// and setup), the web view on its own profile, the cookie file restored at
// the view's creation and written when the tab is left after a navigation,
// hiding when another page or a panel covers the tab, answer 115 and the browser
// settings' combo refill and cookie clearing. It lets go of every port it
// filled before it goes.

#include "app/program/view_overlay.h"
#include "media/browser_page.h"
#include "platform/modules/web_views.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>

class QWidget;
class TConfigPages;
class TPageController;
class TShellPagePorts;
struct TMediaAnswerOps;

struct TBrowserWiringParts {
  QWidget* browserPage = nullptr;
  TPageController& pages;
  TShellPagePorts& pagePorts;
  TConfigPages& config;
  TMediaAnswerOps& mediaOps;
  QString cookieFile;  // data root + "Spindora.bck"
};

class TBrowserWiring {
public:
  static constexpr int kBarHeight = 40;

  explicit TBrowserWiring(TBrowserWiringParts parts);
  ~TBrowserWiring();
  TBrowserWiring(const TBrowserWiring&) = delete;
  TBrowserWiring& operator=(const TBrowserWiring&) = delete;

  TBrowserPage& page() { return *page_; }
  // The web view, nullptr before it is made or without the web module.
  IBrowserView* view() const { return view_ ? browser_ : nullptr; }
  // The web view's widget, or the notice that stands in its place.
  QWidget* viewWidget() const { return view_.data(); }
  QLineEdit* addressEdit() const { return edit_.data(); }
  // Asks the view for its cookies and writes the cookie file.
  void requestBrowserCookies();
  // The browser with cookie access, created (with the cookie file read) when missing.
  void createBrowser();

private:
  void buildBar();
  void placeWidgets();
  void fillBrowserUrlCombo();
  void showTab();

  TBrowserWiringParts p;
  std::unique_ptr<TBrowserPage> page_;
  QPointer<QWidget> bar_;
  QPointer<QLineEdit> edit_;
  QPointer<QComboBox> combo_;
  QPointer<QWidget> view_;
  IBrowserView* browser_ = nullptr;  // view_'s interface; lives as long as view_
  // view_ as panels over the pages hide it.
  TViewOverlay overlay_;
  std::unique_ptr<QObject> watch_;
};
