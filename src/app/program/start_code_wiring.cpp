/*
 * Adds the start page's code box and gives its processor, TStartCodes, the callbacks through which
 * a code reaches the settings, the library, the race events and the downloads page. The
 * constructor makes the box, fills the ports, and only then hooks the processor into the worker,
 * the tool timer and the pages. A typed code waits until the worker runs row 17. The destructor
 * withdraws the worker row and the page hooks before it destroys the processor.
 */
#include "app/program/start_code_wiring.h"

#include "app/group/event_form.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_filters.h"
#include "app/library/exercise_grid.h"
#include "app/library/grid_filter.h"
#include "app/library/exercises_page.h"
#include "app/library/start_codes.h"
#include "app/program/app_context.h"
#include "app/program/downloads_page_wiring.h"
#include "app/program/gpx_map_wiring.h"
#include "app/program/race_event_wiring.h"
#include "app/program/settings_wiring.h"
#include "app/settings/config_pages.h"
#include "app/settings/start_greeting_page.h"
#include "app/shell/page_controller.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/shell_page_ports.h"
#include "app/shell/shell_services.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "app/shell/startup_controller.h"
#include "foundation/translation.h"
#include "media/gpx_map.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/logical_geometry.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

TStartCodeWiring::TStartCodeWiring(TStartCodeWiringParts parts) : p(parts) {
  QLineEdit* box = addCodeBox();
  // Leaves codes_ null, so codes() returns null and no hook is installed.
  if (!box) return;
  TAppContext& c = p.context;
  TStartCodePorts ports;
  // Writes the provider to the setting and, where the field exists, to the settings page's edit
  // box, so that both agree when the save runs. Returns true when a map view already exists.
  ports.setMapProvider = [this](const QString& provider) {
    p.settings.configPages().gMapsKey = provider;
    if (auto* edit = p.window.findChild<QLineEdit*>("eConfigGMapsKey")) edit->setText(provider);
    saveConfiguration();
    // A map already made keeps its provider until the next start.
    return p.gpxMap.map().view() != nullptr;
  };
  ports.allowVideoChat = [this, &c](bool allowed) {
    c.configList.storeBooleanValue("AllowedForVideoChat", allowed);
    saveConfiguration();
  };
  ports.openEvent = [this] { p.raceEvents.showEventFromCode(); };
  ports.inform = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  ports.rereadLibraryIfStale = [this] {
    p.services.showHourglass();
    p.exercisesPage.catchUp();
    p.services.hideHourglass();
  };
  // Drops the previous filter first, so that the count reflects the code alone. Returns the rows
  // still visible: 200 rows with 197 hidden give 3, and 0 means that no row matched.
  ports.filterLibrary = [this](const QString& code) {
    TExercisesPage& page = p.exercisesPage;
    page.btExercisesClearFilterClick();
    page.sgExercisesFilterSelect(kColCode, code);
    return page.model().rowCount() - page.model().hiddenCount();
  };
  ports.clearLibraryCodeFilter = [this] {
    if (TGridFilterMatcher::hasColumn(p.exercisesPage.filters().filter(), kColCode))
      p.exercisesPage.btExercisesClearFilterClick();
  };
  // Ignores the code passed in: the page picks the row, so the library has to be filtered
  // beforehand. The configuration is only marked as changed here, not saved at once.
  ports.openShownWorkout = [this, &c](const QString&) {
    p.pages.showPanel("pWorkouts");
    p.exercisesPage.openLastShownRow();
    c.shell.configSaveBits |= 1;
  };
  ports.listCloudKey = [this](const QString& key) { p.downloads.openGroupCode(key); };
  ports.openContentDownloads = [this](const QString&) { p.downloads.openForCode(); };
  codes_ = std::make_unique<TStartCodes>(box, std::move(ports));
  // The code typed is read by the worker's next run.
  p.toolTimer.worker().setRow(17, [this] { codes_->runPending(); });
  p.toolTimer.keepAwakeWhile([this] { return codes_ && codes_->pending(); });
  // Opening the library from the menu drops the code.
  p.pagePorts.downloadCodeReset = [this] { codes_->resetDownloadCode(); };
  // The downloads list after a content code's update check.
  p.downloads.setCodePorts({[this] { return codes_->showDownloadCode(); }, [this] { codes_->resetDownloadCode(); },
                            [this] {
                              const TEventF* form = p.raceEvents.raceForm();
                              return form && !form->eventRaceCode().isEmpty();
                            }});
}

TStartCodeWiring::~TStartCodeWiring() {
  if (!codes_) return;
  // These hooks use codes_ without a null check, so they are emptied before it is destroyed.
  p.downloads.setCodePorts({});
  p.toolTimer.worker().setRow(17, {});
  p.pagePorts.downloadCodeReset = {};
  codes_.reset();
}

// Sets its bit with OR, which keeps bits set elsewhere, and then runs the save button's handler
// directly.
void TStartCodeWiring::saveConfiguration() {
  p.context.shell.configSaveBits |= 1;
  p.startup.btConfigSaveClick();
}

// The code box at the start page's top right.
QLineEdit* TStartCodeWiring::addCodeBox() {
  QWidget* wizard = p.window.rootLayout()->findChild<QWidget*>("pWizard");
  // Also returns null when the adapter already knows an eWizardCode, so a second box is never
  // made.
  if (!wizard || p.layout.adapter().widget("eWizardCode")) return nullptr;
  auto* frame = new QFrame(wizard);
  frame->setObjectName("rWizardCode");
  auto* label = new QLabel(translation::get(1623, "Input Workout-Code/"), frame);
  label->setObjectName("lWizardCode");
  TStartGreetingPage::keepReadableOnPicture(label);
  auto* box = new QLineEdit(frame);
  box->setObjectName("eWizardCode");
  TGeometryStore& store = p.layout.store();
  TGeometryAdapter& adapter = p.layout.adapter();
  adapter.bind("rWizardCode", frame);
  adapter.bind("lWizardCode", label);
  adapter.bind("eWizardCode", box);
  store.setParent("rWizardCode", "pWizard");
  store.setParent("lWizardCode", "rWizardCode");
  store.setParent("eWizardCode", "rWizardCode");
  // The child rectangles are relative to the frame: the label takes 0 to 200 of its 300 width and
  // the box 210 to 290, which leaves 10 on either side of the box.
  store.setRect("rWizardCode", {600, 10, 300, 56});
  store.setRect("lWizardCode", {0, 0, 200, 56});
  store.setRect("eWizardCode", {210, 8, 80, 40});
  return box;
}
