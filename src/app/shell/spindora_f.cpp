#include "app/shell/spindora_f.h"

#include "app/shell/question_panel_widget.h"
#include "app/shell/shell_services.h"
#include "app/shell/tab_pages.h"
#include "ui/tab_control.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <QTabWidget>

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

void TSpindoraF::TQuestionWindowPort::clearBusyCursor() {
  if (window.shellServices) window.shellServices->hideHourglass();
}

TQuestionFacts TSpindoraF::TQuestionWindowPort::facts() {
  return window.questionFacts ? window.questionFacts() : TQuestionFacts{};
}

void TSpindoraF::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (resizeHandler) {
    resizeHandler();
    return;
  }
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

void TSpindoraF::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!start.firstActivation) return;
  start.firstActivation = false;
  start.formActivated = true;
  // The show event comes before the window is on the screen: the first
  // activation runs once it is, so its status window can be seen over it.
  QMetaObject::invokeMethod(
      this, [this] { if (firstActivation) firstActivation(); }, Qt::QueuedConnection);
}
