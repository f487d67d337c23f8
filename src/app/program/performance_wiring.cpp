/*
 * Connects the performance form and its page to the main window, the layout and the Rider tab. The
 * constructor creates the form and installs callbacks, while the page waits for the first opening
 * of either tab. Each opening refreshes the form's inputs, lets it compute and then renders the
 * page. A leg change during a ride updates that same form, and the page is drawn again only in the
 * heart-rate view.
 */
#include "app/program/performance_wiring.h"

#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/program/zones_wiring.h"
#include "app/settings/performance/bpm_page.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "foundation/date_time.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/leg.h"

#include <QLineEdit>
#include <QTabWidget>

TPerformanceWiring::TPerformanceWiring(TPerformanceWiringParts p) : parts(std::move(p)) {
  TBPMPorts ports;
  // The value takes the same path as a typed one: for rider 2 it is written to "eConnectionsFTP2",
  // then that field's exit handler runs. If the edit or the profiles don't exist yet, the value is
  // dropped.
  ports.setRiderFTP = [this](int rider, int ftp) {
    auto* edit = parts.window.findChild<QLineEdit*>("eConnectionsFTP" + QString::number(rider));
    TRiderProfiles* profiles = parts.connectionsPage.profiles();
    if (!edit || !profiles) return;
    edit->setText(QString::number(ftp));
    profiles->eConnectionsFTPExit(rider);
  };
  ports.enableSave = [this] {
    if (TConnectionsSave* save = parts.connectionsPage.save()) save->enableConnectionsSave();
  };
  ports.now = [] { return TDateTimeUtils::now(); };
  bpm = std::make_unique<TFBPM>(std::move(ports));
  parts.pages.setTabHandler("bpm", [this] { openPage(false); });
  parts.pages.setTabHandler("bpm2", [this] { openPage(true); });
  parts.connectionsPage.setBPMTabTitlesHook = [this] { setBPMTabTitles(false); };
  parts.layout.bpmTabTitles = [this] { setBPMTabTitles(true); };
  parts.layout.performanceFontChanged = [this](float size) {
    if (page) page->setFontSize(size);
  };
}

TPerformanceWiring::~TPerformanceWiring() {
  // These hooks capture this object's address, so they are emptied before it goes; a later call
  // through them would reach a destroyed object.
  parts.layout.performanceFontChanged = {};
  parts.layout.bpmTabTitles = {};
  parts.connectionsPage.setBPMTabTitlesHook = {};
}

bool TPerformanceWiring::setBPMTabTitles(bool retitle) {
  TAppContext& c = parts.context;
  const bool riderValues = TFBPM::riderBPMKnown(riderActive(1), zonesRiderOf(c, 1), riderActive(2),
                                                 zonesRiderOf(c, 2), TDateTimeUtils::now());
  // Updated even when no captions are wanted, so a call with retitle false still refreshes the
  // form.
  if (bpm) bpm->showRiderBPM = riderValues;
  if (!retitle) return riderValues;
  const auto retitleTab = [this](const char* name, int number, const char* defaultText) {
    QWidget* page = parts.window.page(QString::fromLatin1(name));
    const QString text = translation::get(number, QString::fromLatin1(defaultText));
    // The climb is needed because QTabWidget keeps its pages inside an inner stacked widget, so a
    // page's direct parent is not the tab widget. The nearest tab widget ends the search, even if
    // the page is not one of its tabs (index -1). A null page skips the loop.
    for (QWidget* up = page ? page->parentWidget() : nullptr; up; up = up->parentWidget()) {
      if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
        const int index = tabs->indexOf(page);
        if (index >= 0 && tabs->tabText(index) != text) tabs->setTabText(index, text);
        return;
      }
    }
  };
  retitleTab("tiBPM", 1591, "Power-Profile(s)");
  retitleTab("tiBPM2", 1592, "BPM-Table");
  return riderValues;
}

bool TPerformanceWiring::riderActive(int rider) const {
  TAppContext& c = parts.context;
  return c.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(rider));
}

void TPerformanceWiring::openPage(bool forceBPM) {
  mlog::info(forceBPM ? "tiBPM2Click" : "tiBPMClick");
  parts.pages.tabClickCheck(true, true, true);
  TAppContext& c = parts.context;
  // Both tabs share this one page object, first built in the host of whichever tab was opened
  // first; render() below is told which tab is meant.
  if (!page) {
    const QString host = forceBPM ? "tiBPM2" : "tiBPM";
    page = new TBPMPage(parts.window.page(host), *bpm, parts.layout.store(), parts.layout.adapter(),
                        [this] { parts.layout.commit(); });
    page->zoom = [this] { return parts.layout.scale().zoom(); };
    page->changed = [this] {
      if (TConnectionsSave* save = parts.connectionsPage.save()) save->enableConnectionsSave();
    };
    setBPMTabTitles(true);
    // A font change before the first opening found no page to apply it to, so the layout's current
    // size is fetched here.
    if (const float size = parts.layout.performanceFontSize(); size > 0) page->setFontSize(size);
  }
  // Set on every opening and before processBPMForm, so that changed units, separator or width
  // reach the form ahead of its run.
  bpm->decimalSeparator = TAppFormats::myFormatSettings().decimalSeparator;
  bpm->metricSystem = c.shell.metricSystem;
  bpm->xwidth = parts.layout.scale().getXWidth();
  bpm->processBPMForm(riderActive(1), riderActive(2), zonesRiderOf(c, 1), zonesRiderOf(c, 2),
                      parts.layout.store().width("TabControl"), parts.layout.frame().getTabHeight(),
                      parts.currentLeg ? parts.currentLeg() : nullptr, forceBPM);
  page->render(forceBPM ? "tiBPM2" : "tiBPM");
}

void TPerformanceWiring::legShown(const TLeg* leg) {
  if (!page) return;
  // Without a leg both limits are -1. The form gets the limits in every view, though only the
  // heart-rate view is redrawn at once.
  bpm->tiBPMTextColor(leg ? leg->bpmMin : -1, leg ? leg->bpmMax : -1);
  if (bpm->view == TBPMView::heartRate) page->render();
}
