#include "app/shell/spindora_f.h"

#include "app/shell/question_panel_widget.h"
#include "app/shell/shell_services.h"
#include "app/shell/tab_pages.h"
#include "ui/tab_control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <QTabWidget>
#include <QTimer>

TSpindoraF::TSpindoraF(TQuestionPanel& questions, TShellStart& start, QWidget* parent)
    : QMainWindow(parent), questions(questions), start(start) {
  setObjectName("SpindoraF");
  setWindowTitle("Spindora");
  resize(1280, 800);
  createPages();
  createQuestionPanel();
}

TSpindoraF::~TSpindoraF() {
  questions.setView(nullptr);
  questions.setWindow(nullptr);
}

void TSpindoraF::createQuestionPanel() {
  // Over the root, not in it: disabling the pages leaves the answers usable.
  pQuestion = new TQuestionPanelWidget(this);
  pQuestion->connectTo(questions);
  questions.setView(pQuestion);
  questions.setWindow(&questionWindow);
}

void TSpindoraF::TQuestionWindowPort::enablePanels(bool enabled) {
  if (QWidget* central = window.centralWidget()) central->setEnabled(enabled);
}

void TSpindoraF::enablePanels(bool enabled) {
  for (const char* name : {"pMenu", "pWizard", "pExercise", "pWorkouts", "tiDownload", "pDebug",
                           "TabControl", "pInvite", "pMediaSelector", "pHelp"}) {
    if (QWidget* panel = findChild<QWidget*>(QString::fromLatin1(name))) panel->setEnabled(enabled);
  }
}

void TSpindoraF::TQuestionWindowPort::hideRouteMap() {
  if (window.hideRouteMapForQuestion) window.hideRouteMapForQuestion();
}

void TSpindoraF::TQuestionWindowPort::hideStartPage() {
  if (window.hideStartPageForQuestion) window.hideStartPageForQuestion();
}

// The start page the question hid comes back; the route map, which does not
// come back with its page, is shown again itself.
void TSpindoraF::TQuestionWindowPort::restoreActivePage() {
  if (window.showStartPageAfterQuestion) window.showStartPageAfterQuestion();
  if (window.showRouteMapAfterQuestion) window.showRouteMapAfterQuestion();
}

void TSpindoraF::TQuestionWindowPort::clearBusyCursor() {
  if (window.shellServices) window.shellServices->hideHourglass();
}

TQuestionFacts TSpindoraF::TQuestionWindowPort::facts() {
  return window.questionFacts ? window.questionFacts() : TQuestionFacts{};
}

void TSpindoraF::setResizeHandler(std::function<void()> handler) {
  resizeHandler = std::move(handler);
  if (resizeHandler && resizedWithoutHandler) {
    resizedWithoutHandler = false;
    resizeHandler();
  }
}

void TSpindoraF::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (resizeHandler) {
    resizeHandler();
    return;
  }
  resizedWithoutHandler = true;
  TabControl->setGeometry(centralWidget()->rect());
  pQuestion->placeInParent();
}

void TSpindoraF::keyReleaseEvent(QKeyEvent* event) {
  if (keyUpHandler && !event->isAutoRepeat()) keyUpHandler(event->key(), event->modifiers());
  QMainWindow::keyReleaseEvent(event);
}

void TSpindoraF::wheelEvent(QWheelEvent* event) {
  if (wheelHandler) wheelHandler(event->angleDelta().y());
  QMainWindow::wheelEvent(event);
}

void TSpindoraF::closeEvent(QCloseEvent* event) {
  if (closeQuery && !closeQuery()) {
    event->ignore();
    return;
  }
  if (closeHandler) closeHandler();
  QMainWindow::closeEvent(event);
}

void TSpindoraF::createPages() {
  // No Qt layout: the form layout places every control from the logical
  // size of the window.
  auto* central = new QWidget(this);
  central->setObjectName("layout");
  TabControl = new TTabControl(central);
  TabControl->setObjectName("TabControl");
  for (const auto& tab : kTabPages) {
    auto* page = new QWidget(TabControl);
    page->setObjectName(QString::fromUtf8(tab.name.data(), tab.name.size()));
    TabControl->addTab(page, QString::fromUtf8(tab.caption.data(), tab.caption.size()));
  }
  setCentralWidget(central);
}

void TSpindoraF::placeTabRow(TTabPosition position) {
  if (position == TTabPosition::top) TabControl->setTabPosition(QTabWidget::North);
  if (position == TTabPosition::bottom) TabControl->setTabPosition(QTabWidget::South);
}

QWidget* TSpindoraF::page(const QString& name) const {
  for (int i = 0; i < TabControl->count(); ++i) {
    if (TabControl->widget(i)->objectName() == name) return TabControl->widget(i);
  }
  return nullptr;
}

void TSpindoraF::setFirstActivation(std::function<void()> handler) {
  firstActivation = std::move(handler);
  if (shownBeforeActivation) queueFirstActivation();
}

void TSpindoraF::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!start.firstActivation) return;
  shownBeforeActivation = true;
  queueFirstActivation();
}

void TSpindoraF::queueFirstActivation() {
  if (!firstActivation || !start.firstActivation) return;
  shownBeforeActivation = false;
  start.firstActivation = false;
  start.formActivated = true;
  // The show event comes before the window is on the screen: the first
  // activation runs once it is, so its status window can be seen over it.
  QMetaObject::invokeMethod(
      this, [this] { if (firstActivation) firstActivation(); }, Qt::QueuedConnection);
}

namespace {

// Ends its loop once the watched window has been painted and the paint
// handed to the screen (the loop's next round, after the flush).
class TPaintWait : public QObject {
public:
  TPaintWait(QWidget& window, QEventLoop& loop) : window(window), loop(loop) {
    qApp->installEventFilter(this);
  }
  ~TPaintWait() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &window) {
      qApp->removeEventFilter(this);
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    return false;
  }

private:
  QWidget& window;
  QEventLoop& loop;
};

}  // namespace

void TSpindoraF::showBehind(QWidget* cover) {
  // A hidden root: what is made in it meanwhile shows with it, as it would
  // with a window not yet shown.
  centralWidget()->hide();
  show();
  this->cover = cover;
  if (cover) cover->raise();
  QEventLoop loop;
  TPaintWait wait(*this, loop);
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  // Only the window's own events: the rider's input waits for the pages.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TSpindoraF::showPages() {
  // What show() brings: the root and each child made since that nobody hid
  // (a child of a shown window stays hidden until it is shown itself).
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == centralWidget() || child->isWindow()) continue;
    if (child->testAttribute(Qt::WA_WState_Hidden) && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
      child->show();
  }
  centralWidget()->show();
  if (cover) cover->raise();
}
