#include "app/layout/main_layout.h"

#include "app/layout/preference_controls.h"
#include "app/shell/menu_widget.h"
#include "app/shell/question_panel.h"
#include "app/shell/question_panel_widget.h"
#include "devices/my_bluetooth_le.h"
#include "app/shell/spindora_f.h"
#include "foundation/integer_utils.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <array>
#include <climits>
#include <cmath>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>

namespace {

// The font size the controls take from the root unless they have their own.
constexpr float kRootFontSize = 14;

}  // namespace

TMainLayout::TMainLayout(TSpindoraF& window, TShellFlags& shell, TQuestionPanel& questions,
                         std::function<qint64()> clock)
    : window(window),
      scaleWindow(&window),
      windowScale(scaleWindow, screens),
      resizeChain(windowScale, shell, view, std::move(clock)),
      formCaption([&window] { return window.windowTitle(); },
                  [&window](const QString& text) { window.setWindowTitle(text); }),
      tabFrame(geometry, windowScale, shell, view, sideMenu),
      questions(questions),
      questionGeometry(geometry, windowScale, view, sideMenu) {
  // Panels whose owners have not placed them yet stay out of the frame.
  for (const char* absent :
       {"pExercise", "pWizard", "pWorkouts", "tiDownload", "pDebug", "btHideExercise"})
    geometry.setVisible(absent, false);
  createMenuStandIn();
  bindQuestionPanel();
  zoom = std::make_unique<TPreferenceControls>(window.page("tiPreferences"), windowScale, looks,
                                               geometry);
  widgets.bind("TabControl", window.tabControl());
  for (int i = 0; i < window.tabControl()->count(); ++i) {
    QWidget* page = window.tabControl()->widget(i);
    widgets.bindChildren(page);
  }
  TWindowScaleHooks hooks;
  hooks.setTabControlHeight = [this] { tabFrame.setTabControlHeight(true); };
  hooks.zoomApplied = [this](double value) {
    zoom->showLabel(value);
    commit();
  };
  hooks.showTrackBarValue = [this](int value) { zoom->showValue(value); };
  hooks.myResize = [this](TZoomSender) { resizeChain.MyResize(nullptr); };
  hooks.checkFormResize = [this](bool force) { resizeChain.checkFormResize(nullptr, force); };
  hooks.markConfigChanged = [&shell] { shell.configSaveBits |= 1; };
  windowScale.setHooks(hooks);

  TResizeHooks chainHooks;
  chainHooks.displayInfo = [this] { return displayInfo(); };
  chainHooks.leaveFullScreen = [this] { this->window.showNormal(); };
  chainHooks.setWindowHeight = [this](int height) {
    this->window.resize(this->window.width(), height);
  };
  chainHooks.getFormCaption = [this] { return formCaption.getFormCaption(); };
  chainHooks.setFormCaption = [this](const QString& text) { formCaption.setFormCaption(text); };
  chainHooks.clientSize = [this] { return this->window.size(); };
  chainHooks.windowPosition = [this] { return this->window.pos(); };
  chainHooks.setTabControlHeight = [this](bool setY) { tabFrame.setTabControlHeight(setY); };
  chainHooks.myResizeTabs = [this] { tabFrame.myResizeTabs(); };
  chainHooks.commit = [this] { commit(); };
  chainHooks.resizeQuestion = [this] { resizeQuestion(); };
  chainHooks.setQuestionMemoHeight = [this] {
    questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), false);
  };
  resizeChain.setHooks(chainHooks);

  TTabFrameHooks frameHooks;
  frameHooks.fitMenu = [this](float height, float width) {
    if (!sideMenuList) return;
    sideMenuList->panelHeight = height;
    sideMenuList->panelWidth = width;
    sideMenuList->resizeMenu();
    placeFullPages();
  };
  TTabControl* tabs = window.tabControl();
  frameHooks.tabHeaderHeight = [this, tabs] {
    return static_cast<float>(tabs->tabBar()->sizeHint().height() / windowScale.zoom());
  };
  frameHooks.visibleTabCount = [tabs] { return tabs->visibleTabCount(); };
  frameHooks.setTabWidth = [this, tabs](float width) {
    tabs->equalTabBar()->setTabWidth(TIntegerUtils::roundEven(width * windowScale.zoom()));
  };
  tabFrame.setHooks(frameHooks);

  TStylesHooks styleHooks;
  styleHooks.setStyleSheet = [](const QString& sheet) { qApp->setStyleSheet(sheet); };
  styleHooks.setColour = [this](const QString& control, bool fill, const QColor& colour) {
    setColour(control, fill, colour);
  };
  styleHooks.relayout = [this] { resizeChain.checkFormResize(nullptr, true); };
  styleHooks.markConfigChanged = [&shell] { shell.configSaveBits |= 1; };
  styleHooks.modeChanged = [this](bool dark) {
    this->window.questionPanel()->setDarkMode(dark);
    if (!sideMenuList) return;
    sideMenuList->state().colour = looks.pageBackgroundColor().rgba();
    sideMenuList->setDarkMode(dark);
  };
  styleHooks.setText = [this](const QString& control, const QString& text) {
    if (auto* label = this->window.findChild<QLabel*>(control)) label->setText(text);
  };
  styleHooks.textsReady = [&shell] { return shell.translationInitialised; };
  styleHooks.setDeviceColours = [](QRgb connecting, QRgb connected, QRgb error) {
    TMyBluetoothLE::connectColor = connecting;
    TMyBluetoothLE::connectedColor = connected;
    TMyBluetoothLE::errorColor = error;
  };
  looks.setHooks(styleHooks);
}

void TMainLayout::initStyle(const QString& appPath, const QString& appPathRef,
                            const TConfigList& config) {
  looks.initStyle(appPath, appPathRef, config);
  zoom->showStyles();
}

void TMainLayout::setColour(const QString& control, bool fill, const QColor& colour) {
  // Controls whose pages are not built yet are skipped.
  auto* widget = window.findChild<QWidget*>(control);
  if (!widget) return;
  QPalette palette = widget->palette();
  if (fill) {
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setAutoFillBackground(true);
  } else {
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
  }
  widget->setPalette(palette);
}

void TMainLayout::bindQuestionPanel() {
  TQuestionPanelWidget* panel = window.questionPanel();
  widgets.bind("pQuestion", panel);
  const std::array<QWidget*, 6> controls{panel->lQuestion,    panel->btQuestionYes,
                                         panel->btQuestionNo,  panel->btQuestionOK,
                                         panel->btQuestionTip, panel->eQuestion};
  for (QWidget* control : controls) {
    widgets.bind(control->objectName(), control);
    geometry.setPlacedOnly(control->objectName());
    // Their own style sheets keep them from taking the window's font.
    geometry.setFontSize(control->objectName(), kRootFontSize);
  }
  geometry.setPlacedOnly("pQuestion");
  geometry.setVisible("pQuestion", false);
  geometry.setVisible("rBackground", false);
  // The text's top is where its own rule settles: (top + 10) / 5.
  geometry.setRect("lQuestion", {6, 2.5f, 0, 0});
  geometry.setHeight("btQuestionTip", 30);
  geometry.setHeight("eQuestion", 30);
  TQuestionGeometryHooks hooks;
  hooks.modalFollowUpYes = [this] { return this->questions.modalFollowUpYes(); };
  hooks.threeAnswers = threeAnswerQuestion;
  hooks.memoTextHeight = [this] { return questionTextHeight(); };
  hooks.logicalClientHeight = [this] { return windowScale.getLogicalHeight(); };
  questionGeometry.setHooks(hooks);
  panel->setPlaceHandler([this](const TQuestionLayout& layout) { placeQuestion(layout); });
  questions.setAfterAnswerLayout([this] {
    if (!questionGeometry.resizeQuestionDlgSize()) return;
    questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), false);
    commit();
  });
}

void TMainLayout::placeQuestion(const TQuestionLayout& layout) {
  for (const char* button : {"btQuestionYes", "btQuestionNo", "btQuestionOK"})
    geometry.setHeight(button, static_cast<float>(layout.buttonHeight));
  geometry.setVisible("pQuestion", true);
  questionGeometry.resizeQuestion();
  questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), true);
  commit();
}

void TMainLayout::resizeQuestion() {
  geometry.setVisible("pQuestion", questions.display() != TQuestionPanel::TDisplay::hidden);
  questionGeometry.resizeQuestion();
}

float TMainLayout::questionTextHeight() const {
  const QPlainTextEdit* memo = window.questionPanel()->lQuestion;
  const double zoomFactor = windowScale.zoom();
  const int width = TIntegerUtils::roundEven(geometry.width("lQuestion") * zoomFactor);
  const QRect needed = memo->fontMetrics().boundingRect(
      QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, memo->toPlainText());
  return static_cast<float>(needed.height() / zoomFactor);
}

void TMainLayout::createMenuStandIn() {
  // The side menu's background until the menu itself arrives.
  auto* menu = new QWidget(window.rootLayout());
  menu->setObjectName("pMenu");
  menu->setAutoFillBackground(true);
  widgets.bind("pMenu", menu);
  menuPanel = menu;
  // The full pages beside the tab control; their owners fill them.
  for (const char* name : {"pWizard", "pWorkouts", "pDebug"}) {
    auto* page = new QWidget(window.rootLayout());
    page->setObjectName(name);
    widgets.bind(name, page);
  }
  // The start page's information line; its text follows the style's mode.
  auto* info = new QLabel(window.rootLayout()->findChild<QWidget*>("pWizard"));
  info->setObjectName("lWizardInfo");
  info->setTextFormat(Qt::RichText);
  widgets.bind("lWizardInfo", info);
  geometry.setParent("lWizardInfo", "pWizard");
}

void TMainLayout::createSideMenu(IMenuHost& host, const TMyMenuItemList::TCreation& creation,
                                 bool phoneMode, bool darkMode) {
  if (sideMenuList) return;
  sideMenuList = std::make_unique<TMyMenuItemList>(geometry, host, "pMenu", 0, false, false,
                                                   phoneMode);
  TMyMenuItemList& list = *sideMenuList;
  list.state().darkMode = darkMode;
  // The rows and logos take the menu panel's own background.
  list.state().colour = menuPanel->palette().color(QPalette::Window).rgba();
  list.state().zoomPercent = static_cast<int>(std::lround(windowScale.zoom() * 100));
  list.addEntries(creation);
  list.panelHeight = windowScale.getXHeight();
  list.panelWidth = std::max(windowScale.getXWidth() / 8, 100.0f);
  list.panelHeightSmall = list.panelHeight;
  // The start page's buttons are not built yet; their size is the root's.
  list.fontSize = kRootFontSize;
  list.setTextWidth([this](const QString& text, float size) {
    QFont font = window.font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
  });
  list.paintMenu(tabFrame.getTopOffset());
  sideMenuWidget = new TMenuWidget(list, widgets, menuPanel);
  sideMenuWidget->build();
  list.setChanged([this] {
    sideMenuWidget->sync();
    commit();
  });
  sideMenu.attach(&list);
  list.setDarkMode(darkMode);
  list.resizeMenu();
  placeFullPages();
}

void TMainLayout::placeFullPages() {
  // The start page fills the window right of the unfolded menu, the debug
  // page lies right of the folded one; its top and height are the tab
  // frame's (under the tab row, above it in full screen).
  const float xwidth = windowScale.getXWidth();
  const float xheight = windowScale.getXHeight();
  const float unfolded = sideMenuList->getUnfoldWidth();
  const float folded = sideMenuList->getFoldWidth();
  geometry.setRect("pWizard", {unfolded, 0, xwidth - unfolded, xheight});
  geometry.setRect("lWizardInfo", {20, xheight - 50, std::max(0.f, xwidth - unfolded - 40), 30});
  geometry.setX("pDebug", folded);
  geometry.setWidth("pDebug", xwidth - folded);
}

QString TMainLayout::displayInfo() const {
  const QScreen* screen = window.screen();
  if (!screen) return {};
  const QSize area = screen->availableGeometry().size() * screen->devicePixelRatio();
  return QString::number(area.width()) + "*" + QString::number(area.height());
}

// The question panel outlives the layout.
TMainLayout::~TMainLayout() { questions.setAfterAnswerLayout({}); }

void TMainLayout::initScale(int currentDisplay, int displayScale) {
  windowScale.setCurrentDisplay(currentDisplay);
  windowScale.initScale();
  windowScale.loadTrackBarValue(displayScale);
  zoom->showValue(windowScale.trackBarValue());
}

void TMainLayout::sizeWindow(int widthFixIndex) {
  windowScale.SizeWindow(true);
  windowScale.loadWidthFixIndex(widthFixIndex);
  zoom->showWidthFix(windowScale.widthFixIndex());
  windowScale.SetScaleValue();
}

void TMainLayout::storeSettings(TConfigList& config) const {
  windowScale.storeSettings(config);
  looks.storeSettings(config);
}

void TMainLayout::commit() {
  const double zoomFactor = windowScale.zoom();
  // Every control without a size of its own, the question panel included.
  TGeometryAdapter::applyPixelSize(&window, TIntegerUtils::roundEven(kRootFontSize * zoomFactor));
  widgets.apply(zoomFactor);
}
