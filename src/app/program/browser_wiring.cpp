/*
 * Runs the browser tab: an address bar, a web view made on demand and the cookie file around it.
 * The bar's widgets hand addresses to the page object, which calls back through its ports to
 * create the view and load a page. Other parts of the program reach the tab through ports filled
 * in the constructor and emptied in the destructor. The view's widget and its browser interface
 * are kept apart: without the web module a notice takes the widget's place and there is no
 * interface, so browser calls test view() and placing or showing tests view_.
 */
#include "app/program/browser_wiring.h"

#include "app/settings/config_pages.h"
#include "app/shell/answer_ports.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_page_ports.h"
#include "foundation/mlog.h"
#include "app/program/web_missing_notice.h"
#include "platform/modules/web_module.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Keeps the bar and the view filling the tab.
class TBrowserPageWatch : public QObject {
public:
  explicit TBrowserPageWatch(std::function<void()> resized) : resized(std::move(resized)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized();
    // False lets the event go on to the page, which still has to handle its own resize.
    return false;
  }

private:
  std::function<void()> resized;
};

// The bar must already have its layout, since the button is added to it; the bar owns the button
// as its parent.
QPushButton* browserButton(QWidget* bar, const char* name, const QString& text, const QString& tip) {
  auto* button = new QPushButton(text, bar);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->setFixedWidth(36);
  bar->layout()->addWidget(button);
  return button;
}

}  // namespace

TBrowserWiring::TBrowserWiring(TBrowserWiringParts parts)
    : p(std::move(parts)),
      overlay_("Browser", [this] { return view_.data(); },
               [this] { return p.pages.getActivePanel() == "tiBrowser"; }) {
  TBrowserPagePorts ports;
  ports.createBrowser = [this] { createBrowser(); };
  ports.navigate = [this](const QString& address) {
    // view_ is empty until createBrowser() has run and stays so without a tab. Throwing tells the
    // caller that the address was not opened.
    if (!view_) throw std::runtime_error("no browser");
    // Without the web module the notice stays where the page would be.
    if (view()) view()->load(QUrl(address));
    view_->show();
  };
  ports.fillCombo = [this] { fillBrowserUrlCombo(); };
  ports.configChanged = [this] {
    if (p.config.pagePorts().configSaveEnabled) p.config.pagePorts().configSaveEnabled(1);
  };
  ports.setAddressText = [this](const QString& text) {
    if (edit_) edit_->setText(text);
  };
  // Must exist before buildBar(), which fills the combo from the page's entries.
  page_ = std::make_unique<TBrowserPage>(p.config.favourites, p.config.browserHistory, std::move(ports));
  // Without a tab there is no bar and no resize watch, but the ports below are filled all the
  // same; their handlers cope with missing widgets.
  if (p.browserPage) {
    buildBar();
    watch_ = std::make_unique<TBrowserPageWatch>([this] { placeWidgets(); });
    p.browserPage->installEventFilter(watch_.get());
  }
  p.pages.setTabHandler("browser", [this] { showTab(); });
  p.pagePorts.hideBrowser = [this] { overlay_.hideOverlay(); };
  p.pagePorts.browserView = &overlay_;
  // Cookies are wanted only with the setting on and a real view; the notice has none to give.
  p.pagePorts.cookiesWanted = [this] { return page_->storeCookies && view(); };
  p.pagePorts.requestCookies = [this] { requestBrowserCookies(); };
  p.mediaOps.showBrowser = [this] { showTab(); };
  p.config.pagePorts().fillBrowserUrlCombo = [this] { fillBrowserUrlCombo(); };
  p.config.pagePorts().deleteBrowserCookies = [this] {
    if (view()) view()->cookies().deleteAllCookies();
  };
}

TBrowserWiring::~TBrowserWiring() {
  p.config.pagePorts().fillBrowserUrlCombo = nullptr;
  p.config.pagePorts().deleteBrowserCookies = nullptr;
  p.mediaOps.showBrowser = nullptr;
  p.pagePorts.hideBrowser = nullptr;
  p.pagePorts.browserView = nullptr;
  p.pagePorts.cookiesWanted = nullptr;
  p.pagePorts.requestCookies = nullptr;
  p.pages.setTabHandler("browser", nullptr);
  // The filter is taken off while watch_ still exists; watch_ itself is destroyed with the members
  // afterwards.
  if (p.browserPage) p.browserPage->removeEventFilter(watch_.get());
  // At the close the engine answers no more requests: what it reported so
  // far is saved, so a ride's cookies outlive the run.
  if (view() && page_->storeCookies) TBrowserCookieFile::write(p.cookieFile, view()->knownCookies());
  // Both are guarded pointers: if the tab has already deleted its children they are null, and
  // delete does nothing.
  delete view_.data();
  delete bar_.data();
}

void TBrowserWiring::buildBar() {
  bar_ = new QWidget(p.browserPage);
  bar_->setObjectName("rBrowserBar");
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(4, 4, 4, 4);
  edit_ = new QLineEdit("https://", bar_);
  edit_->setObjectName("eBrowserUrl");
  row->addWidget(edit_, 2);
  combo_ = new QComboBox(bar_);
  combo_->setObjectName("cbBrowserURL");
  row->addWidget(combo_, 2);
  // The edit is also the connection's context, so the connection ends with the widget; the other
  // connections of the bar follow the same pattern.
  QObject::connect(edit_, &QLineEdit::returnPressed, edit_, [this] {
    mlog::info("eBrowserUrlKeyDown");
    page_->eBrowserUrlChange(edit_->text());
  });
  QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
    // Picking entry 3 passes 3 to the page and then puts the combo back on entry 0, with the
    // combo's signals held back meanwhile.
    const QSignalBlocker block(combo_);
    page_->cbBrowserUrlChange(index);
    combo_->setCurrentIndex(0);
  });
  QPushButton* back = browserButton(bar_, "bBrowserBackward", "<", "Back");
  QObject::connect(back, &QPushButton::clicked, back, [this] {
    if (view()) view()->back();
  });
  QPushButton* forward = browserButton(bar_, "bBrowserForward", ">", "Forward");
  QObject::connect(forward, &QPushButton::clicked, forward, [this] {
    if (view()) view()->forward();
  });
  QPushButton* stop = browserButton(bar_, "bBrowserStop", "x", "Stop");
  QObject::connect(stop, &QPushButton::clicked, stop, [this] {
    if (view()) view()->stop();
  });
  QPushButton* reload = browserButton(bar_, "bBrowserReload", "R", "Reload");
  QObject::connect(reload, &QPushButton::clicked, reload, [this] {
    if (!view()) return;
    mlog::info("Reload Browser");
    view()->reload();
  });
  QPushButton* favourite = browserButton(bar_, "bBrowserAddFavorit", "+", "Add favourite");
  QObject::connect(favourite, &QPushButton::clicked, favourite,
                   [this] { page_->addFavourite(edit_->text()); });
  QPushButton* setup = browserButton(bar_, "bBrowserSetup", "...", "Browser settings");
  QObject::connect(setup, &QPushButton::clicked, setup, [this] {
    p.pages.showTabControl("preferences;config;audio;storage;browserconfig", "browserconfig", true);
  });
  fillBrowserUrlCombo();
  placeWidgets();
}

void TBrowserWiring::placeWidgets() {
  if (!p.browserPage) return;
  // Once the page has its layout area, the page's layout places the bar and the view.
  if (p.browserPage->findChild<QWidget*>("rBrowser", Qt::FindDirectChildrenOnly)) return;
  const QRect area = p.browserPage->rect();
  if (bar_) bar_->setGeometry(0, 0, area.width(), kBarHeight);
  // In a tab 600 high the view starts at 40 and gets 560; in one only 30 high the height is held
  // at 0 instead of -10.
  if (view_) view_->setGeometry(0, kBarHeight, area.width(), std::max(0, area.height() - kBarHeight));
}

void TBrowserWiring::fillBrowserUrlCombo() {
  if (!combo_) return;
  // Keeps clearing and refilling from sending index changes to listeners as if someone had chosen
  // an entry.
  const QSignalBlocker block(combo_);
  combo_->clear();
  const QStringList entries = page_->comboEntries();
  combo_->addItems(entries);
  // An empty combo is hidden, which leaves the bar's width to the address edit; setting index 0
  // then has no effect.
  combo_->setVisible(!entries.isEmpty());
  combo_->setCurrentIndex(0);
}

void TBrowserWiring::createBrowser() {
  // Repeated calls keep the view there is, so its page and cookies are not lost.
  if (view_ || !p.browserPage) return;
  mlog::info("Create FNC-Browser");
  IWebModule* web = webModule();
  if (!web) {
    // In the view's place, so the layout and the tab work as with the view.
    view_ = makeWebMissingNotice(p.browserPage);
    view_->setObjectName("browserView");
    placeWidgets();
    return;
  }
  browser_ = web->createBrowserView("SpindoraBrowser", p.browserPage);
  view_ = browser_->widget();
  view_->setObjectName("browserView");
  placeWidgets();
  // The saved cookies are handed over before this returns, ahead of any address the caller loads
  // next.
  TBrowserCookieFile::read(browser_->cookies(), p.cookieFile, QDateTime::currentDateTime());
  mlog::info("Browser-Initialized");
}

void TBrowserWiring::showTab() {
  fillBrowserUrlCombo();
  // Opening the tab does not create the view; until a call to createBrowser() the tab shows just
  // the bar.
  if (!view_) return;
  placeWidgets();
  view_->show();
  view_->raise();
}

void TBrowserWiring::requestBrowserCookies() {
  if (!view()) return;
  // The callback holds its own copy of the path and not this, so it can still write the file if
  // the answer comes after the wiring is gone.
  const QString file = p.cookieFile;
  view()->cookies().getCookies(QString(), [file](const QList<TCookie>& cookies) {
    TBrowserCookieFile::write(file, cookies);
  });
}
