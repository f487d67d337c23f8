/*
 * Builds the callbacks through which the keys and the wheel query the window and act on the ride.
 * The menu and the tab control are looked up at each call, so while one is absent its queries give
 * false or an empty name. Window, layout and ride are captured by reference and must outlive the
 * returned ports.
 */
#include "app/ride/view/ride_shortcut_ports.h"

#include "app/layout/main_layout.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "ui/logical_geometry.h"

TShortcuts::TPorts rideShortcutPorts(TSpindoraF& window, TMainLayout& layout, TRideProgram& ride,
                                     std::function<void(bool up)> moveWorkoutList) {
  TShortcuts::TPorts p;
  p.inFullscreenMode = [&layout] { return layout.menu() && layout.menu()->isFullScreen(); };
  p.resetFullScreen = [&layout] {
    if (layout.menu()) layout.menu()->resetFullScreen();
  };
  p.ctrlHeld = [] { return TShellServices::isControlKeyPressed(); };
  p.tabControlVisible = [&window] { return window.tabControl() && window.tabControl()->isVisible(); };
  p.activeTab = [&window] {
    const QWidget* page = window.tabControl() ? window.tabControl()->currentWidget() : nullptr;
    return page ? page->objectName() : QString();
  };
  p.tabVisible = [&window](const QString& tab) {
    TTabControl* tabs = window.tabControl();
    QWidget* page = window.page(tab);
    // A missing page gives -1 here, so the range test below answers false before isTabVisible is
    // asked.
    const int index = tabs && page ? tabs->indexOf(page) : -1;
    return index >= 0 && tabs->isTabVisible(index);
  };
  p.workoutsShown = [&layout] { return layout.store().visible("pWorkouts"); };
  p.moveWorkoutList = std::move(moveWorkoutList);
  p.usable = [&ride](const TControlId& image) {
    const std::optional<TWattControl> c = wattControlOf(image);
    // An id that resolves to no control, or to one that is not an image, is not usable.
    return c && c->kind == TWattControl::TKind::image &&
           ride.changes().controls().riders[size_t(c->rider)].usable(TWattImage(c->index));
  };
  p.press = [&ride](const TControlId& image) { ride.changes().manual().btWattMinus1Click(image); };
  return p;
}
