#pragma once
// The web-view pages in the running window: each tab (browser, video chat,
// route map) gets its page rectangle under the ride panel, the views their
// owners make on the tab are taken into it and placed by TWebPagesLayout,
// with the page routines registered with the resize chain. A view made or a
// tab shown later lays its page out once the event loop is back. Views are
// hidden while they are moved; their owners keep showing and hiding them.
// Main thread only.

#include "app/layout/web_pages_layout.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class QWidget;
class TMainLayout;
class TSpindoraF;

struct TWebPagesWidgetPorts {
  std::function<QString()> activePanel;
  // Records where the ride panel stands ("BROWSER", "VIDEOCHAT", "GPX").
  std::function<void(const QString& parentName)> setExerciseParent;
  // A race scene shows (the group grid's display choice stays hidden).
  std::function<bool()> raceSceneShown;
  // The player's sound control on the video-chat page: whether it comes
  // there (the first playlist holds an entry) and its owner's placing of
  // its parts once it stands there.
  std::function<bool()> playListHasEntries;
  std::function<void()> soundMovedToVideoChat;
  // The session table sized by its rule for the tab page's room now.
  std::function<void()> sizeGroupSessionGrid;
  // A workout with a route is loaded, and the map's fit to its sequence
  // (TGpxMap::panMapToSequence).
  std::function<bool()> routeLoaded;
  std::function<void()> panMapToSequence;
};

class TWebPagesWidgets : public QObject {
public:
  TWebPagesWidgets(TMainLayout& layout, TSpindoraF& window, TWebPagesWidgetPorts ports);
  ~TWebPagesWidgets() override;
  TWebPagesWidgets(const TWebPagesWidgets&) = delete;
  TWebPagesWidgets& operator=(const TWebPagesWidgets&) = delete;

  // Lays out the page of tab ("tiBrowser", "tiVideoChat", "tiGPX") when it
  // is the active one and carries it onto the widgets.
  void layoutPage(const QString& tab);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TPage {
    QString tab;
    QString rect;
    QPointer<QWidget> page;
    QPointer<QWidget> area;
    bool pending = false;
  };
  void makeArea(TPage& page);
  // Binds the views their owners made on the tab (or in its area).
  void adoptViews(TPage& page);
  void adoptBrowserBar(QWidget* bar);
  void adoptVideoChatReload(QWidget* button);
  QWidget* findView(const TPage& page, const QString& objectName) const;
  void runRules(const QString& tab);
  TPage* pageOf(const QString& tab);
  // The active page's logical size.
  QSizeF pageSize() const;

  TMainLayout& layout;
  TWebPagesWidgetPorts ports;
  std::unique_ptr<TWebPagesLayout> rules_;
  TPage pages[3];
  bool placing = false;
  // The route map took a new size in this layout: the route is fitted to
  // it once the view stands at that size.
  bool fitRoute = false;
};
