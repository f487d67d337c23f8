/*
 * Connects the zones form to the rest of the program through ports, answer hooks, a tab handler
 * and a resize routine set up in the constructor. Opening the tab builds the page once, then hands
 * the form both riders and the page's size in logical pixels; a window re-layout only measures and
 * places again. Both paths give the form the scroll bar and name widths before it arranges
 * anything.
 */
#include "app/program/zones_wiring.h"

#include "app/connections/connections_cloud.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/program/help_wiring.h"
#include "app/settings/zones/zones_page.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"

#include <QWidget>

#include <algorithm>

// The connection list maps the keys Rider1 and Rider2 to rider IDs; an absent or empty entry means
// no rider, so callers must be ready for null.
TRider* zonesRiderOf(TAppContext& c, int rider) {
  if (!c.riderList || !c.connectionList) return nullptr;
  const QString id = c.connectionList->getStringValue("Rider" + QString::number(rider), "", false);
  return id.isEmpty() ? nullptr : c.riderList->getRider(id);
}

TZonesWiring::TZonesWiring(TZonesWiringParts p) : parts(p) {
  TAppContext& c = parts.context;
  TZonesPorts ports;
  ports.saveConnections = [this] { parts.connectionsPage.saveConnections(QString()); };
  ports.setSendRiderXMLNext = [this](int rider) {
    parts.connectionsPage.cloud().setSendRiderXMLNext(rider);
  };
  ports.showQuestion = [&c](const QString& text, int yes, int no, const QString& riderID) {
    c.questions.showQuestion(text, yes, no, riderID);
  };
  ports.applyPlatformZones = [this](TRider& rider, bool rider1, int kind) {
    TPlatformAnswerOps& platforms = parts.answers.ops().platforms;
    // The hook is looked up at each call, so one set after this constructor still takes effect;
    // until then the request is only logged.
    if (platforms.applyPlatformZones) {
      platforms.applyPlatformZones(rider, rider1, kind);
      return;
    }
    // The training platforms are not connected yet: their zones stay where they are.
    mlog::info("Platforms (not connected): applyPlatformZones " + rider.riderID + " " +
               QString::number(kind));
  };
  ports.findRider = [&c](const QString& id) -> TRider* {
    return c.riderList && !id.isEmpty() ? c.riderList->getRider(id) : nullptr;
  };
  // Compares addresses: true only for the very object the rider list returns for Rider1, not for a
  // copy with the same ID.
  ports.isRider1 = [&c](const TRider& rider) { return zonesRiderOf(c, 1) == &rider; };
  ports.changed = [this] {
    if (page) page->render();
  };
  zones = std::make_unique<TfZones>(parts.layout.store(), std::move(ports));
  zones->registerAnswers(c.questions.router());
  parts.answers.ops().settings.displayZones = [this](TRider& rider, bool rider1) {
    zones->displayZones(&rider, rider1, false, -1, -1);
  };
  parts.pages.setTabHandler("zones", [this] { tiZonesClick(); });
  // A bare pointer is stored here, so the destructor has to clear it.
  parts.help.shellPagePorts().zonesPage = this;
  // The window's re-layout arranges the shown page for its new size; a
  // hidden page is arranged by its next opening.
  parts.layout.chain().setPageRoutine(TLayoutPage::zones,
                                      {[this] { return pageShown(); }, [this] { layoutPage(); }});
}

TZonesWiring::~TZonesWiring() {
  parts.layout.chain().setPageRoutine(TLayoutPage::zones, {});
  parts.help.shellPagePorts().zonesPage = nullptr;
  parts.answers.ops().settings.displayZones = {};
}

void TZonesWiring::tiZonesClick() {
  mlog::info("tiZonesClick");
  parts.pages.tabClickCheck(true, true, true);
  TAppContext& c = parts.context;
  if (!page) {
    zones->layout().setDesign("tiZones");
    page = new TZonesPage(parts.window.page("tiZones"), *zones, parts.layout.store(),
                          parts.layout.adapter(), [this] { parts.layout.commit(); });
  }
  zones->init(c.shell.metricSystem);
  const QSizeF size = pageSize();
  // Measured on every opening, because the zoom may have changed since the last one.
  zones->layout().scrollBarExtent = page->scrollBarExtent(parts.layout.scale().zoom());
  zones->layout().nameWidth = page->nameWidth(parts.layout.scale().zoom());
  zones->tiZonesClick(zonesRiderOf(c, 1), zonesRiderOf(c, 2), float(size.width()), float(size.height()));
}

// The tab page's own size: the window's width less the menu is wider than
// the page by the tab control's frame, and the columns would run past it.
QSizeF TZonesWiring::pageSize() const {
  const QWidget* tab = parts.window.page("tiZones");
  // A default QSizeF has width and height -1, not 0.
  if (!tab) return {};
  // The floor of 0.01 prevents a division by zero; at zoom 1.5 a tab 900 pixels wide gives 600
  // logical pixels.
  const double zoom = std::max(0.01, parts.layout.scale().zoom());
  return QSizeF(tab->width() / zoom, tab->height() / zoom);
}

bool TZonesWiring::pageShown() const {
  return page && parts.layout.store().visible("TabControl") && parts.pages.getActivePanel() == "tiZones";
}

void TZonesWiring::layoutPage() {
  if (!page) return;
  // The tab control carries its new size onto its pages before the page's
  // size is read.
  parts.layout.commit();
  const QSizeF size = pageSize();
  zones->layout().scrollBarExtent = page->scrollBarExtent(parts.layout.scale().zoom());
  zones->layout().nameWidth = page->nameWidth(parts.layout.scale().zoom());
  zones->relayout(float(size.width()), float(size.height()));
  // The first commit sized the page; this one carries the form's new places to the widgets before
  // the scroll panel is fitted.
  parts.layout.commit();
  page->fitScrollPanel();
}

void TZonesWiring::saveZones() {
  // Before the first opening there is no page to edit on, so nothing is stored.
  if (page) zones->leaveTab();
}
