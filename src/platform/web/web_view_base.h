#pragma once
// What every web view of the module shares: the engine's view with the
// program's interface of it (platform/modules/web_views.h). Main thread.

#include "platform/modules/web_views.h"

#include <QWebEngineView>

#include <functional>

template <class Interface>
class TWebViewBase : public QWebEngineView, public Interface {
public:
  explicit TWebViewBase(QWidget* parent) : QWebEngineView(parent) {
    QObject::connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
      if (loadFinished_) loadFinished_(ok);
    });
  }

  QWidget* widget() override { return this; }
  void load(const QUrl& url) override { QWebEngineView::load(url); }
  void back() override { QWebEngineView::back(); }
  void forward() override { QWebEngineView::forward(); }
  void stop() override { QWebEngineView::stop(); }
  void reload() override { QWebEngineView::reload(); }
  void setLoadFinished(std::function<void(bool ok)> handler) override { loadFinished_ = std::move(handler); }

private:
  std::function<void(bool)> loadFinished_;
};
