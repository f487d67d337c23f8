// Choosing a known device, connecting it before the start and the ride's
// views, through the real program's window on an X server whose screen is
// two monitors of different sizes side by side: the heart-rate belt the
// device list knows in no slot is picked in rider 1's heart-rate list and
// the restarted pre-search connects it; with the belt out of reach Play
// first asks to connect it, Yes runs the connect and the ride starts by
// itself once the belt is back, on the compressed view (offered by the
// preferences); then the normal view, full screen, the split view and the
// display switch onto the other monitor and back, and full screen on the
// browser page, each kept as a screenshot.

#include "ride_window_rig.h"

#include "platform/ble/ble_clock.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_views_window {

RIDE_WINDOW_SCREENS("ride_views");

namespace {

const QString kBelt = QStringLiteral("SIM Heart Rate");
const char* const kBpmCombo = "eConnectionsBPM1";

// The program's log so far (the lines are written as they come).
QString programLog() {
  QString text;
  const QDir folder(dataRoot() + "logs");
  for (const QString& file : folder.entryList({"*.log"}, QDir::Files, QDir::Name))
    text += QString::fromUtf8(fileBytes(folder.filePath(file)));
  return text;
}

// The log's lines that contain one of the words, for a failure's message.
std::string logLines(const QStringList& words) {
  QStringList lines;
  for (const QString& line : programLog().split('\n'))
    if (std::any_of(words.begin(), words.end(), [&line](const QString& w) { return line.contains(w); }))
      lines << line;
  return lines.join('\n').right(4000).toStdString();
}

QString beltLabel(const TWindowView& view) { return view.text("lConnectionsBPM1"); }
QString beltStatus(const TWindowView& view) { return view.text("lConnectionsBPM1Status"); }

// A question about devices not found in a discovery period: the search goes on.
void continueSearchWhenAsked(const TQuestionView& question) {
  if (!question.shown() || !question.text().contains("Should I skip the following device")) return;
  if (QAbstractButton* no = question.button("btQuestionNo"); no && no->isVisible()) no->click();
}

// Search New finds a simulated device for the "Search for" item.
void searchNew(const TWindowView& view, const char* item, const char* nameLabel, const char* device) {
  SCOPED_TRACE(item);
  view.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText(item);
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSearchNew"));
  ASSERT_TRUE(waitUntil([&] { return view.text(nameLabel).contains(device); }))
      << view.text(nameLabel).toStdString() << " / " << view.text("lConnectionsStatus").toStdString();
}

// Rider 1 gets the trainer; the belt is found too but released from its
// slot, so the device list knows it in no slot.
void beltKnownInNoSlot(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(searchNew(view, "Trainer (Bike) 1", "lConnectionsTrainer1", "SIM Smart Trainer"));
  ASSERT_NO_FATAL_FAILURE(searchNew(view, "Heartbeat (BPM) 1", "lConnectionsBPM1", "SIM Heart Rate"));
  ASSERT_TRUE(waitUntil([&] { return beltStatus(view).startsWith("connected"); })) << beltStatus(view).toStdString();
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsBPM1Remove"));
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window}, "I have released the device from rider", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return beltLabel(view).isEmpty(); })) << beltLabel(view).toStdString();
  auto* combo = view.find<QComboBox>(kBpmCombo);
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(waitUntil([&] { return combo->findText(kBelt, Qt::MatchContains) >= 0; }));
}

// The rider opens the heart-rate list and clicks the belt.
void pickBelt(const TWindowView& view) {
  auto* combo = view.find<QComboBox>(kBpmCombo);
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(waitUntil([&] { return combo->isVisible() && combo->isEnabled(); }));
  const int item = combo->findText(kBelt, Qt::MatchContains);
  ASSERT_GE(item, 0);
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }));
  const QModelIndex index = list->model()->index(item, combo->modelColumn(), combo->rootModelIndex());
  list->scrollTo(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  // Stored, not connected yet, and the bar reads "Done!".
  ASSERT_TRUE(waitUntil([&] { return beltLabel(view).contains(kBelt); })) << beltLabel(view).toStdString();
  EXPECT_TRUE(waitUntil([&] {
    return beltStatus(view) == "not connected" || beltStatus(view).startsWith("connected");
  })) << beltStatus(view).toStdString();
  EXPECT_TRUE(waitUntil([&] { return fileBytes(dataRoot() + "Spindora.spcc").contains("C0FFEE000003"); }));
}

void pickedBeltIsConnectedByThePreSearch(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(pickBelt(view));
  const TQuestionView question{view.window};
  ASSERT_TRUE(waitUntil([&] {
    continueSearchWhenAsked(question);
    return beltStatus(view).startsWith("connected");
  })) << beltStatus(view).toStdString() << " / " << view.text("lConnectionsStatus").toStdString();
  screenshot(view.window, "belt_picked");
}

// With the belt out of reach, Play asks to connect it first; Yes connects
// it once it is back and the ride starts without another click.
void playConnectsFirst(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsBPM1Remove"));
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window}, "I have released the device from rider", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return beltLabel(view).isEmpty(); }));
  // Out of reach for 40 s (no link to drop: it was released).
  auto* belt = dynamic_cast<TSimPeripheral*>(devices->device("C0FFEE000003"));
  ASSERT_NE(belt, nullptr);
  const qint64 now = rideBleClock.nowMs();
  belt->setOutOfReach(now, now + 40000);
  ASSERT_NO_FATAL_FAILURE(pickBelt(view));
  EXPECT_EQ(beltStatus(view), "not connected");
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  const TQuestionView question{view.window};
  ASSERT_TRUE(pedalUntil([&] {
    continueSearchWhenAsked(question);
    return question.shown() && question.text().contains("Should I connect first the following device?");
  })) << question.text().toStdString() << " / " << beltStatus(view).toStdString();
  EXPECT_TRUE(question.text().contains(kBelt)) << question.text().toStdString();
  screenshot(view.window, "connect_first");
  ASSERT_NO_FATAL_FAILURE(answer(question, "Should I connect first the following device?", "btQuestionYes"));
  // Play waits for the connect run.
  EXPECT_FALSE(view.find<QWidget>("btPlay")->isEnabled());
  ASSERT_TRUE(pedalUntil([&] {
    continueSearchWhenAsked(question);
    return view.find<QWidget>("btPause")->isEnabled();
  })) << beltStatus(view).toStdString() << " / " << question.text().toStdString();
  EXPECT_TRUE(beltStatus(view).startsWith("connected")) << beltStatus(view).toStdString();
  EXPECT_TRUE(programLog().contains("Start Training after found all connections (finish BLETimer)"))
      << logLines({"Training", "ConnectAllDevicesFirst", "doConnectAllDevicesFirst"});
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
}

// The rider's and the progress area keep the ride panel's fill wherever
// they stand (white texts on them).
void keepRideColours(const TWindowView& view) {
  const QColor fill = view.find<QWidget>("pExercise")->palette().color(QPalette::Window);
  EXPECT_LT(fill.lightness(), 80) << fill.name().toStdString();
  for (const char* area : {"rRider1", "rProgress"})
    EXPECT_EQ(view.find<QWidget>(area)->palette().color(QPalette::Window), fill) << area;
}

// The ride panel's controls stand on the page (or the panel), which shows
// them with the ride's values and colours; the screenshot keeps it.
void rideShownOn(const TWindowView& view, const char* page, const QString& shot) {
  for (const char* control : {"rRider1", "rProgress", "rExercise", "lGoneTimeExercise"})
    EXPECT_TRUE(standsOn(view, control, page)) << control;
  EXPECT_TRUE(view.find<QWidget>("rExercise")->isVisible());
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  keepRideColours(view);
  screenshot(view.window, shot);
}

// The laps grid's numbered rows, top to bottom.
QStringList numberedLapRows(const TWindowView& view) {
  const QAbstractItemModel& grid = *view.find<QTableView>("sgTrainingLaps")->model();
  QStringList numbered;
  for (int row = 0; row < grid.rowCount(); ++row) {
    bool number = false;
    grid.index(row, 0).data().toString().toInt(&number);
    if (number) numbered << grid.index(row, 0).data().toString();
  }
  return numbered;
}

// The cells of the lap's row, joined.
QString lapRowText(const TWindowView& view, const QString& lap) {
  const QAbstractItemModel& grid = *view.find<QTableView>("sgTrainingLaps")->model();
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (grid.index(row, 0).data().toString() != lap) continue;
    QStringList cells;
    for (int column = 0; column < grid.columnCount(); ++column)
      cells << grid.index(row, column).data().toString();
    return cells.join('|');
  }
  return {};
}

// While riding, the trainings tab shows the rider's running training, not the
// workout's plan, and a lap taken by hand shows at once, before anything is saved.
void trainingTabFollowsTheRide(const TWindowView& view) {
  auto* riderButton = view.find<QPushButton>("rbTrainingRider1");
  ASSERT_NE(riderButton, nullptr);
  EXPECT_TRUE(waitUntil([&] { return riderButton->property("picture").toString() == "CheckedL"; }))
      << logLines({"rbTraining", "displayRBTraining"});
  ASSERT_TRUE(waitUntil([&] { return !numberedLapRows(view).isEmpty(); }));
  // A structured workout: the header's Lap is offered only on a route of one
  // leg, and this rider's laps close at each leg by themselves.
  EXPECT_TRUE(view.find<QWidget>("btTrainingLap")->isHidden());
  // The running lap's row follows the ride from one refresh to the next; the
  // rider pedals on at about the real pace, so the devices' samples keep coming
  // (a loaded machine must not let the ride pause itself).
  const QString running = numberedLapRows(view).last();
  const QString before = lapRowText(view, running);
  EXPECT_TRUE(pedalUntil([&] { return lapRowText(view, running) != before; })) << before.toStdString();
}

// With the compressed view offered, the ride starts on it: the ride panel
// and its controls fill the compressed page; the trainings tab puts them
// back above the pages.
void compressedAndBack(const TWindowView& view) {
  ASSERT_TRUE(waitUntil([&] { return standsOn(view, "pExercise", "tiCompressedView"); }))
      << logLines({"tiCompressedView", "pExercise.parent"});
  ASSERT_NO_FATAL_FAILURE(rideShownOn(view, "tiCompressedView", "compressed"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  ASSERT_TRUE(waitUntil([&] { return !standsOn(view, "pExercise", "tiCompressedView"); }))
      << logLines({"tiCompressedView", "pExercise.parent"});
  ASSERT_NO_FATAL_FAILURE(rideShownOn(view, "pExercise", "riding_one_rider"));
}

// Whether the side menu shows the row of the entry with the caption.
bool menuRowShown(const TWindowView& view, const QString& caption) {
  for (QLabel* label : view.window.findChildren<QLabel*>()) {
    if (!label->objectName().startsWith("menuLabel") || label->text() != caption) continue;
    const auto* row = view.find<QLabel>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
    return row && row->isVisible();
  }
  return false;
}

// The side menu's entry with the caption, clicked once it shows.
void menu(const TWindowView& view, const char* caption) { ASSERT_NO_FATAL_FAILURE(clickMenu(view, caption)); }

// The window's states as they change, for a failure's message.
struct TStateTrace : QObject {
  QStringList states;
  explicit TStateTrace(QWidget& window) { window.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange)
      states << QString::number(int(static_cast<QWidget*>(watched)->windowState()));
    return false;
  }
};

void fullScreenAndSplit(const TWindowView& view) {
  QWidget& window = view.window;
  const QRect normal = window.geometry();
  TStateTrace trace(window);
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return window.isFullScreen(); }))
      << trace.states.join(' ').toStdString() << "\n" << logLines({"displayFullScreen", "FullScreen"});
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  screenshot(window, "fullscreen");
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return !window.isFullScreen(); }));
  // The split view keeps the ride panel alone: the window shrinks.
  ASSERT_NO_FATAL_FAILURE(menu(view, "Split-Mode"));
  ASSERT_TRUE(waitUntil([&] { return window.height() < normal.height() * 2 / 3; }))
      << window.height() << " of " << normal.height();
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  screenshot(window, "split");
  ASSERT_NO_FATAL_FAILURE(menu(view, "Split-Mode"));
  EXPECT_TRUE(waitUntil([&] { return window.height() >= normal.height() * 2 / 3; }))
      << window.height() << " of " << normal.height();
}

// Which of the monitors shows the window: -1 while the window stands on
// none of them alone.
int monitorOf(const QWidget& window) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i)
    if (screens[i]->geometry().contains(window.frameGeometry())) return i;
  return -1;
}

std::string placeText(const QWidget& window) {
  const QRect r = window.frameGeometry();
  QString text = QString("window %1,%2 %3x%4 on %5;").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                     .arg(window.screen() ? window.screen()->name() : QStringLiteral("none"));
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    text += QString(" monitor %1 %2,%3 %4x%5").arg(screen->name()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  }
  return text.toStdString();
}

// The ride panel is laid out for the window's width: it reaches the right
// edge, and its right-hand controls lie within the window.
bool ridePanelFits(const TWindowView& view) {
  for (const char* name : {"pExercise", "rProgress", "btStop"}) {
    const QWidget* control = view.find<QWidget>(name);
    if (!control || !control->isVisible()) return false;
    const QRect place(control->mapTo(&view.window, QPoint(0, 0)), control->size());
    // A pixel of rounding aside.
    if (!view.window.rect().adjusted(-1, -1, 1, 1).contains(place)) return false;
  }
  const QWidget* panel = view.find<QWidget>("pExercise");
  // Beside it only the side menu's fold.
  return panel->mapTo(&view.window, QPoint(panel->width(), 0)).x() >= view.window.width() * 9 / 10;
}

std::string panelText(const TWindowView& view) {
  QString text;
  for (const char* name : {"pExercise", "rProgress", "btStop"}) {
    const QWidget* control = view.find<QWidget>(name);
    if (!control) continue;
    const QPoint at = control->mapTo(&view.window, QPoint(0, 0));
    text += QString(" %1 %2,%3 %4x%5 %6").arg(name).arg(at.x()).arg(at.y()).arg(control->width())
                .arg(control->height()).arg(control->isVisible() ? "shown" : "hidden");
  }
  return text.toStdString();
}

// Rider 1's live values and their captions show on the gauge panel: each
// label is shown, has its text and a font, and lies inside the panel.
const char* const kRiderValueLabels[] = {"lRider1Type1", "lRider1Value1", "lRider1Type2", "lRider1Value2",
                                         "lRider1Type3", "lRider1Value3", "lRider1Type4", "lRider1Value4"};

bool riderValuesShown(const TWindowView& view) {
  const QWidget* panel = view.find<QWidget>("rRider1");
  if (!panel || !panel->isVisible()) return false;
  for (const char* name : kRiderValueLabels) {
    const auto* label = view.find<QLabel>(name);
    if (!label || !label->isVisible() || label->text().trimmed().isEmpty()) return false;
    if (QFontInfo(label->font()).pixelSize() < 4) return false;
    const QRect place(label->mapTo(panel, QPoint(0, 0)), label->size());
    if (place.isEmpty() || !panel->rect().contains(place.center())) return false;
  }
  return true;
}

std::string riderValuesText(const TWindowView& view) {
  QString text;
  const QWidget* panel = view.find<QWidget>("rRider1");
  for (const char* name : kRiderValueLabels) {
    const auto* label = view.find<QLabel>(name);
    if (!label || !panel) continue;
    const QPoint at = label->mapTo(panel, QPoint(0, 0));
    text += QString("\n%1 '%2' %3,%4 %5x%6 %7 font %8px parent %9")
                .arg(name, label->text()).arg(at.x()).arg(at.y()).arg(label->width()).arg(label->height())
                .arg(label->isVisible() ? "shown" : "hidden").arg(QFontInfo(label->font()).pixelSize())
                .arg(label->parentWidget() ? label->parentWidget()->objectName() : QString());
  }
  return text.toStdString();
}

// The side menu's display switch moves the riding window onto the next
// monitor, sized for it, and the ride goes on there.
void switchTo(const TWindowView& view, int monitor, const QString& shot) {
  QWidget& window = view.window;
  QScreen* screen = QGuiApplication::screens().at(monitor);
  ASSERT_NO_FATAL_FAILURE(menu(view, "Display-Switch"));
  ASSERT_TRUE(waitUntil([&] { return window.screen() == screen && monitorOf(window) == monitor; }, 20000))
      << placeText(window);
  EXPECT_TRUE(waitUntil([&] { return window.frameGeometry() == screen->availableGeometry(); }, 20000))
      << placeText(window);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(waitUntil([&] { return ridePanelFits(view); }, 20000))
      << placeText(window) << panelText(view) << "\n"
      << logLines({"Switch display", "SizeWindow", "InitDisplayValues", "FormResize", "MyResize"});
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  EXPECT_TRUE(window.isVisible() && window.screen() == screen) << placeText(window);
  EXPECT_TRUE(waitUntil([&] { return riderValuesShown(view); })) << riderValuesText(view);
  screenshot(window, shot);
}

// The window starts on the first monitor; the switch takes it to the
// second, whose size differs, and back.
void switchMonitors(const TWindowView& view) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "the X server offers two monitors";
  ASSERT_NE(screens[0]->geometry().size(), screens[1]->geometry().size());
  ASSERT_EQ(monitorOf(view.window), 0) << placeText(view.window);
  ASSERT_NO_FATAL_FAILURE(switchTo(view, 1, "second_monitor"));
  EXPECT_TRUE(programLog().contains("Switch display from 0 to 1")) << logLines({"Switch display"});
  // In full screen the side menu offers only its full-screen entry; once
  // the rider leaves full screen, the switch takes the window back, sized
  // for the first monitor.
  QWidget& window = view.window;
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return window.isFullScreen(); }, 20000)) << placeText(window);
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  EXPECT_FALSE(menuRowShown(view, "Display-Switch"));
  EXPECT_TRUE(menuRowShown(view, "Video-Fullscreen on"));
  screenshot(window, "fullscreen_second_monitor");
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return !window.isFullScreen(); }, 20000)) << placeText(window);
  ASSERT_NO_FATAL_FAILURE(switchTo(view, 0, "first_monitor"));
  EXPECT_TRUE(programLog().contains("Switch display from 1 to 0")) << logLines({"Switch display"});
  EXPECT_FALSE(window.isFullScreen());
}

// Full screen on the browser page keeps the window as it is: the page's
// web view cannot follow the window into the system's full screen. The side
// menu offers only its full-screen entry meanwhile, and the split view again
// once the rider leaves full screen there.
void fullScreenOnTheBrowserPage(const TWindowView& view) {
  QWidget& window = view.window;
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBrowser"));
  ASSERT_TRUE(waitUntil([&] { return standsOn(view, "pExercise", "tiBrowser"); }));
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return !menuRowShown(view, "Split-Mode"); }));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  EXPECT_FALSE(window.isFullScreen()) << logLines({"displayFullScreen", "FullScreen"});
  EXPECT_TRUE(menuRowShown(view, "Video-Fullscreen on"));
  screenshot(window, "fullscreen_browser");
  ASSERT_NO_FATAL_FAILURE(menu(view, "Video-Fullscreen on"));
  EXPECT_TRUE(waitUntil([&] { return menuRowShown(view, "Split-Mode"); }));
  EXPECT_FALSE(window.isFullScreen());
}

void chooseConnectAndView(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  {
    SCOPED_TRACE("a known belt picked in its slot's list");
    ASSERT_NO_FATAL_FAILURE(beltKnownInNoSlot(view));
    ASSERT_NO_FATAL_FAILURE(pickedBeltIsConnectedByThePreSearch(view));
  }
  {
    SCOPED_TRACE("connecting before the start");
    ASSERT_NO_FATAL_FAILURE(playConnectsFirst(view));
  }
  {
    SCOPED_TRACE("the compressed view");
    ASSERT_NO_FATAL_FAILURE(compressedAndBack(view));
  }
  {
    SCOPED_TRACE("full screen and split view");
    ASSERT_NO_FATAL_FAILURE(fullScreenAndSplit(view));
  }
  {
    SCOPED_TRACE("the next monitor");
    ASSERT_NO_FATAL_FAILURE(switchMonitors(view));
  }
  {
    SCOPED_TRACE("full screen on the browser page");
    ASSERT_NO_FATAL_FAILURE(fullScreenOnTheBrowserPage(view));
  }
  {
    SCOPED_TRACE("the trainings tab while riding");
    ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
    ASSERT_NO_FATAL_FAILURE(trainingTabFollowsTheRide(view));
  }
}

TEST(RideViews, AKnownBeltIsPickedConnectedBeforeTheStartAndTheRideShownInEachView) {
  // The rider has the compressed view offered (a preference): Play opens it.
  ASSERT_NO_FATAL_FAILURE(offerCompressedView());
  EXPECT_EQ(runRideProgram(chooseConnectAndView), 0);
}

}  // namespace

}  // namespace ride_views_window
