#pragma once
// The web views as the program sees them. The web engine (Chromium with Qt
// Quick, Qml and the web channel) costs about a second of every start when
// it is linked, and most rides never show a web page: it lives in a module
// of its own ("spindora-web.so", src/platform/web) that the program loads
// the first time a web view is wanted (web_module.h). These interfaces hold
// nothing of the engine, so the program links none of it.
//
// Every view is a widget owned by its parent, as any child widget: the
// interface pointer lives exactly as long as widget(). Main thread.

#include "foundation/cookie_store.h"
#include "foundation/map_view.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

class IWebView {
public:
  virtual QWidget* widget() = 0;
  virtual void load(const QUrl& url) = 0;
  virtual void back() = 0;
  virtual void forward() = 0;
  virtual void stop() = 0;
  virtual void reload() = 0;
  // After every page load, ok false for a failed one.
  virtual void setLoadFinished(std::function<void(bool ok)> handler) = 0;

protected:
  ~IWebView() = default;  // the widget's parent deletes it
};

// The browser tab's view; the program keeps its cookies in a file.
class IBrowserView : public IWebView {
public:
  virtual TCookieStore& cookies() = 0;
  // What the engine has reported so far (read once more at the close).
  virtual QList<TCookie> knownCookies() const = 0;

protected:
  ~IBrowserView() = default;
};

// A platform sign-in: reports the address after every page load.
class ISignInView : public IWebView {
public:
  virtual void setPageLoaded(std::function<void(const QString& address)> handler) = 0;

protected:
  ~ISignInView() = default;
};

// The group video chat: camera and microphone only for the room's origin.
class IVideoChatView : public IWebView {
public:
  virtual void navigateTo(const QUrl& link) = 0;

protected:
  ~IVideoChatView() = default;
};

// What the module makes. A module stays loaded until the program ends, so
// the objects it made may be deleted at any time.
class IWebModule {
public:
  virtual ~IWebModule() = default;
  // storageName: the profile's folder under the application data; empty:
  // nothing on disk.
  virtual IBrowserView* createBrowserView(const QString& storageName, QWidget* parent) = 0;
  virtual ISignInView* createSignInView(QWidget* parent) = 0;
  virtual IVideoChatView* createVideoChatView(QWidget* parent) = 0;
  // The route map as a Leaflet page; the view is also a widget, child of
  // parent (dynamic_cast<QWidget*>).
  virtual std::unique_ptr<IMapView> createMapView(const QString& tileUrl, const QString& attribution,
                                                  QWidget* parent) = 0;
};

// The module's one exported function: its factory when the module was
// built against these interfaces (version), else nullptr.
constexpr int kWebModuleVersion = 1;
constexpr const char* kWebModuleEntry = "spindoraWebModule";
using TWebModuleEntry = IWebModule* (*)(int version);
