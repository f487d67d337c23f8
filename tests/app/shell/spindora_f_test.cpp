/*
 * Drives a real TSpindoraF through showing, closing, resizing and clicking, and checks the window
 * together with the start state in TShellContext. The context is declared before the window,
 * because the window works on its questions and start members and has to be destroyed first.
 * processEvents delivers what show, hide or close has queued before results are read, while
 * sendEvent and QTest clicks act at once.
 */
#include "app/shell/shell_context.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_pages.h"
#include "foundation/keep_awake_backend.h"
#include "foundation/system_critical.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QWindow>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Threads of the process except Qt's global pool, which starts helpers for
// painting when the machine is busy and lets them expire on their own.
int threadCount() {
  int count = 0;
  // Linux lists one folder per thread here, and comm holds the thread's name followed by a line
  // break, hence the trimming. A thread whose name cannot be read is still counted.
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)") continue;
    ++count;
  }
  return count;
}
}  // namespace

TEST(SpindoraFTest, OpensWithItsTabPagesInOrder) {
  TShellContext context;
  TSpindoraF window(context.questions, context.start);
  window.show();
  QApplication::processEvents();

  auto* tabs = window.tabControl();
  // This has to stop the test on a mismatch, because the loop below indexes kTabPages by the tab's
  // number.
  ASSERT_EQ(tabs->count(), static_cast<int>(kTabPages.size()));
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->widget(i)->objectName().toStdString(), kTabPages[i].name);
    EXPECT_EQ(tabs->tabText(i).toStdString(), kTabPages[i].caption);
  }
  EXPECT_EQ(window.page("tiEditor"), tabs->widget(9));
  EXPECT_EQ(window.page("tiNoSuchPage"), nullptr);
}

TEST(SpindoraFTest, ClosingLeavesNoStrayThreads) {
  // Qt starts its own helper threads on first use; measure after a warm-up.
  {
    TShellContext context;
    TSpindoraF window(context.questions, context.start);
    window.show();
    QApplication::processEvents();
  }
  const int before = threadCount();
  {
    TShellContext context;
    TSpindoraF window(context.questions, context.start);
    window.show();
    QApplication::processEvents();
    window.close();
    QApplication::processEvents();
  }
  // At most, not equal: a thread counted in before may have ended on its own since then.
  EXPECT_LE(threadCount(), before);
}

TEST(SpindoraFTest, FirstShowRunsTheFirstActivationOnce) {
  TShellContext context;
  context.start.firstActivation = true;
  TSpindoraF window(context.questions, context.start);
  int activations = 0;
  // The checks inside the handler see the state at the moment of activation. A failing ASSERT
  // there leaves only the handler, not the test.
  window.setFirstActivation([&] {
    ++activations;
    EXPECT_TRUE(context.start.formActivated);
    // On the screen already, so the start-up status window over it is seen.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->isVisible());
  });
  window.show();
  QApplication::processEvents();
  // Hiding and showing again must not run the handler a second time; the first run has cleared
  // firstActivation.
  window.hide();
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(context.start.firstActivation);
}

TEST(SpindoraFTest, AQuestionOnDisplayTakesTheBusyCursorAway) {
  TShellContext context;
  TSpindoraF window(context.questions, context.start);
  TCountingKeepAwake* backend = new TCountingKeepAwake;
  // keepAwake takes ownership of the backend, so nothing here may delete it.
  TSystemCritical keepAwake{std::unique_ptr<TKeepAwakeBackend>(backend)};
  TQtFileDialogs dialogs;
  TShellServices services(context.shell, context.start, keepAwake, dialogs, &window);
  window.setShellServices(&services);
  window.show();
  services.showHourglass();
  // Without the busy cursor in place first, the check after the question would pass without
  // showing anything.
  ASSERT_EQ(window.cursor().shape(), Qt::WaitCursor);
  context.questions.showQuestion("Stop the training?", 53, 53);
  context.questions.processPending();
  EXPECT_NE(window.cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(context.shell.doShowHourGlass);
  // services is declared after the window and so is destroyed before it; the window has to let go
  // of the pointer first.
  window.setShellServices(nullptr);
}

TEST(SpindoraFTest, TabRowAtTheTopOrTheBottom) {
  TShellContext context;
  TSpindoraF window(context.questions, context.start);
  // Read before any placement, because asDesigned has to give back this position.
  const QTabWidget::TabPosition designed = window.tabControl()->tabPosition();
  window.placeTabRow(TTabPosition::asDesigned);
  EXPECT_EQ(window.tabControl()->tabPosition(), designed);
  window.placeTabRow(TTabPosition::bottom);
  EXPECT_EQ(window.tabControl()->tabPosition(), QTabWidget::South);
  window.placeTabRow(TTabPosition::top);
  EXPECT_EQ(window.tabControl()->tabPosition(), QTabWidget::North);
}

namespace {
// Counts the paints of one widget.
class TPaintCount : public QObject {
public:
  explicit TPaintCount(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the watched widget still paints itself.
    return false;
  }
  int paints = 0;
};
}  // namespace

TEST(SpindoraFTest, ShownBehindACoverThePagesBuiltMeanwhileComeWithShowPages) {
  TShellContext context;
  context.start.firstActivation = true;
  TSpindoraF window(context.questions, context.start);
  auto* cover = new QLabel("0% Initialize Spindora", &window);
  cover->setGeometry(0, 0, window.width(), window.height());
  TPaintCount coverPaints(*cover);
  window.showBehind(cover);
  // On the screen and painted before anything is built in it.
  EXPECT_TRUE(window.isVisible());
  // No processEvents runs between showBehind and this check, so showBehind itself has to get the
  // cover painted.
  EXPECT_GE(coverPaints.paints, 1);
  EXPECT_FALSE(window.rootLayout()->isVisible());

  // Built meanwhile: controls in the root, an overlay on the window itself,
  // and one its owner hid.
  auto* control = new QWidget(window.tabControl()->currentWidget());
  auto* overlay = new QWidget(&window);
  auto* hidden = new QWidget(&window);
  // A child added to a visible window stays unseen until it is shown. An explicit hide() marks
  // this one as hidden on purpose, and showPages has to tell it apart from overlay, which merely
  // has not been shown yet.
  hidden->hide();
  int activations = 0;
  window.setFirstActivation([&] {
    ++activations;
    EXPECT_TRUE(window.rootLayout()->isVisible());
  });
  // showBehind has already switched both flags, although the handler was given only afterwards.
  // The handler itself has to wait for showPages, since it expects a visible root layout.
  EXPECT_TRUE(context.start.formActivated);
  EXPECT_FALSE(context.start.firstActivation);
  window.showPages();
  QApplication::processEvents();

  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(window.rootLayout()->isVisible());
  EXPECT_TRUE(control->isVisible()) << "shown with its page";
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_FALSE(hidden->isVisible());
  // Qt keeps child widgets in stacking order with the front one last. The two overlays were
  // created after the cover, so it has to be raised again to be last.
  EXPECT_EQ(window.children().last(), cover) << "the cover stays in front";
  window.hide();
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(activations, 1);
}

TEST(SpindoraFTest, AResizeBeforeTheHandlerReachesItOnceItIsGiven) {
  TShellContext context;
  TSpindoraF window(context.questions, context.start);
  int resizes = 0;
  window.setResizeHandler([&] { ++resizes; });
  EXPECT_EQ(resizes, 0) << "no resize yet";
  // With the handler taken away, the next resize has to be remembered. Giving a handler again then
  // runs it at once, which makes the count 1, and the second event reaches it directly and makes
  // it 2.
  window.setResizeHandler({});
  QResizeEvent event(QSize(900, 600), window.size());
  QApplication::sendEvent(&window, &event);
  window.setResizeHandler([&] { ++resizes; });
  EXPECT_EQ(resizes, 1);
  QApplication::sendEvent(&window, &event);
  EXPECT_EQ(resizes, 2);
}

// A panel that waits for its answer over the pages (the save/open panel)
// disables the menu and the pages: their buttons take no clicks, its own
// still do, and all answer again once it closes.
TEST(SpindoraFTest, DisabledPanelsTakeNoClicksAndThePanelOverThemStaysUsable) {
  TShellContext context;
  TSpindoraF window(context.questions, context.start);
  QWidget* root = window.rootLayout();
  const auto panelWithButton = [](QWidget* parent, const char* name, int& clicks) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* button = new QPushButton("b", panel);
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    return button;
  };
  int menuClicks = 0, rideClicks = 0, pageClicks = 0, saveOpenClicks = 0;
  QPushButton* menu = panelWithButton(root, "pMenu", menuClicks);
  QPushButton* ride = panelWithButton(window.page("tiTrainings"), "pExercise", rideClicks);
  // pWizard and pSaveOpen are both direct children of the root, so only their object names can
  // tell enablePanels which one stays usable. The pExercise button lies in a tab page and is
  // covered by the tab control.
  QPushButton* page = panelWithButton(root, "pWizard", pageClicks);
  QPushButton* ok = panelWithButton(root, "pSaveOpen", saveOpenClicks);
  window.show();
  QApplication::processEvents();

  const auto clickAll = [&] {
    for (QPushButton* button : {menu, ride, page, ok})
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  };
  window.enablePanels(false);
  EXPECT_FALSE(window.tabControl()->isEnabled());
  clickAll();
  EXPECT_EQ(menuClicks, 0);
  EXPECT_EQ(rideClicks, 0);
  EXPECT_EQ(pageClicks, 0);
  EXPECT_EQ(saveOpenClicks, 1);
  window.enablePanels(true);
  EXPECT_TRUE(window.tabControl()->isEnabled());
  clickAll();
  EXPECT_EQ(menuClicks, 1);
  EXPECT_EQ(rideClicks, 1);
  EXPECT_EQ(pageClicks, 1);
  // The counters run on from the first round, so this button has 2 clicks while the others have 1.
  EXPECT_EQ(saveOpenClicks, 2);
}
