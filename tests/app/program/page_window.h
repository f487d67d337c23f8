/*
 * Builds a real, shown main window in one constructor, so that a test only has to name a data root
 * and then look widgets up. The constructor loads the root's connection, device and rider lists,
 * creates window, layout, pages and tab switch in dependency order, starts the timer, runs the
 * first activations and opens the connections tab. All parts share the one context, and the
 * destructor shuts the running ones down before the members go.
 */
#pragma once
// The program's window on a data root with the Rider tab built as the
// first activation builds it, the tool timer running; for the window tests
// of the Rider tab.

#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/shell/form_texts.h"
#include "app/program/help_wiring.h"
#include "app/shell/page_controller.h"
#include "app/program/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "foundation/format_settings.h"
#include "model/rider/rider_list.h"
#include "platform/ble/ble_backend_factory.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

// A file that cannot be opened gives an empty array, the same result as an empty file.
inline QByteArray bytesOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's window on a data root, as far as the Rider tab needs it.
struct TPageWindow {
  // Declared first and so destroyed last: the parts below are constructed from this context or its
  // fields.
  TAppContext context;
  std::unique_ptr<TShellToolTimer> toolTimer;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TRideValuesWiring> rideValues;
  std::unique_ptr<TTabWidgetView> tabView;
  std::unique_ptr<TPageController> pages;
  std::unique_ptr<TTabSwitch> tabSwitch;
  // The page controller gets this object's address and the connections wiring is handed the same
  // object, so both work on one set of ports.
  TShellPagePorts ports;
  std::unique_ptr<TFormTexts> formTexts;
  std::unique_ptr<TConnectionsPageWiring> wiring;

  // The root must end with a slash, because file names are appended directly: "/tmp/a" would look
  // for "/tmp/aSpindora.spcc".
  explicit TPageWindow(const QString& root) {
    context.folders.appPathRef = root;
    context.bleBackend = createBleBackend(true);
    context.performanceInfo = std::make_unique<TPerformanceInfo>();
    // What the initialisation routine reads from the connections file.
    const QString file = root + "Spindora.spcc";
    // Both lists exist even without the file, since the rider list is dereferenced further down to
    // choose the connection action.
    context.connectionList = std::make_unique<TConfigList>();
    context.riderList = std::make_unique<TRiderList>();
    if (QFile::exists(file)) {
      context.connectionList->read(file);
      // A non-empty result is recorded as a test failure, but construction carries on.
      EXPECT_EQ(context.deviceList.read(file, TAppFormats::myFormatSettings()), "");
      EXPECT_EQ(context.riderList->read(file, root, TAppFormats::myFormatSettings(), false), "");
    }
    context.shell.finishedFormActivated = true;
    context.toolTimer.riderDisplayEnabled = true;
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions,
                                                  context.deferredActions);
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    window->resize(1366, 768);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [] { return QDateTime::currentMSecsSinceEpoch(); });
    rideValues = std::make_unique<TRideValuesWiring>(context, *toolTimer, *window, layout->store(),
                                                     layout->adapter());
    window->show();
    QApplication::processEvents();
    tabView = std::make_unique<TTabWidgetView>(window->tabControl());
    pages = std::make_unique<TPageController>(layout->store(), *tabView, false);
    // The callback captures this object, which can be neither copied nor moved, so the pointer
    // holds for its lifetime.
    pages->setChanged([this] { layout->commit(); });
    pages->setPorts(&ports);
    layout->createSideMenu(*pages, {}, false, false);
    pages->setMenu(layout->menu());
    pages->initTabs();
    tabSwitch = std::make_unique<TTabSwitch>(*pages, context.shell,
                                             [] { return QDateTime::currentMSecsSinceEpoch(); }, false);
    tabSwitch->install();
    formTexts = std::make_unique<TFormTexts>(window.get());
    wiring = std::make_unique<TConnectionsPageWiring>(TConnectionsPageWiringParts{
        context, *window, *layout, *toolTimer, *pages, *tabSwitch, *rideValues, ports, *formTexts});
    toolTimer->dispatcher().setToolTimerInterval();
    toolTimer->start(50, context.performanceInfo.get());
    rideValues->firstActivation();
    wiring->firstActivation();
    // The side menu's Profile entry with no profile yet: the first one is made.
    pages->connectionAction = context.riderList->empty() ? 1 : 0;
    pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
    layout->chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }
  // Closes the ride values and stops the timer while every member is still alive; the members then
  // go in reverse order, wiring first.
  ~TPageWindow() {
    rideValues->close();
    toolTimer->stop();
  }
  // Searches all descendants of the window by object name and type, and gives null if none
  // matches.
  template <class T>
  T* find(const QString& name) const {
    return window->findChild<T*>(name);
  }
  // "(none)" tells a missing label from one whose text is empty.
  QString text(const QString& label) const {
    auto* l = find<QLabel>(label);
    return l ? l->text() : QStringLiteral("(none)");
  }
};
