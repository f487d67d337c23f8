#include "app/layout/main_layout.h"

#include "app/layout/media_pages_layout.h"
#include "app/layout/preference_controls.h"
#include "app/display/rider_grid_view.h"
#include "app/display/widget_progress.h"
#include "app/shell/control_font_size.h"
#include "app/shell/menu_widget.h"
#include "app/shell/question_panel.h"
#include "app/shell/question_panel_widget.h"
#include "devices/my_bluetooth_le.h"
#include "app/shell/spindora_f.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/default_font.h"
#include "ui/button_looks.h"
#include "ui/grid_look.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <QApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

namespace {

// The font size the controls take from the root unless they have their own:
// the program's default font (every control without a font of its own
// shows it) at the zoom.
const float kRootFontSize = TDefaultFont::GetDefaultFontSize();
// An answer caption keeps this much room (physical pixels) to its button's
// edges, and its font shrinks no further than this (logical pixels).
constexpr double kCaptionMargin = 10;
constexpr float kMinCaptionFontSize = 7;
// Passes one commit runs at most while the widgets it moves lay their pages
// out again.
constexpr int kMaxCommitPasses = 3;

// The adapter leaves the controls on a page that does not show as they are:
// when the page shows, the store goes onto them before it is painted.
class TPageShownWatch : public QObject {
public:
  TPageShownWatch(QWidget* page, std::function<void()> shown) : QObject(page), shown(std::move(shown)) {
    setObjectName(QStringLiteral("layoutPageShownWatch"));
    page->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) shown();
    return false;
  }

private:
  std::function<void()> shown;
};

}  // namespace

TMainLayout::TMainLayout(TSpindoraF& window, TShellFlags& shell, TQuestionPanel& questions,
                         std::function<qint64()> clock)
    : window(window),
      shellFlags(shell),
      scaleWindow(&window),
      windowScale(scaleWindow, screens),
      resizeChain(windowScale, shell, view, std::move(clock)),
      formCaption([&window] { return window.windowTitle(); },
                  [&window](const QString& text) { window.setWindowTitle(text); }),
      tabFrame(geometry, windowScale, shell, view, sideMenu),
      questions(questions),
      questionGeometry(geometry, windowScale, view, sideMenu),
      ride(geometry, windowScale, view, sideMenu, tabFrame) {
  // Panels whose owners have not placed them yet stay out of the frame.
  for (const char* absent :
       {"pExercise", "pWizard", "pWorkouts", "tiDownload", "pDebug", "btHideExercise"})
    geometry.setVisible(absent, false);
  TRideScreen::loadDesign(geometry);
  widgets.bindHost("layout", window.rootLayout());
  createMenuStandIn();
  bindQuestionPanel();
  zoom = std::make_unique<TPreferenceControls>(window.page("tiPreferences"), windowScale, looks,
                                               geometry);
  widgets.bind("TabControl", window.tabControl());
  for (int i = 0; i < window.tabControl()->count(); ++i) {
    QWidget* page = window.tabControl()->widget(i);
    widgets.bindChildren(page);
    // A page can take the ride panel's controls (the compressed view): it
    // is their parent by name, while the tab control places the page.
    widgets.bindHost(page->objectName(), page);
    new TPageShownWatch(page, [this] { commit(); });
  }
  TWindowScaleHooks hooks;
  hooks.setTabControlHeight = [this] { tabFrame.setTabControlHeight(true); };
  hooks.zoomApplied = [this](double value) {
    zoom->showLabel(value);
    commit();
  };
  hooks.showTrackBarValue = [this](int value) { zoom->showValue(value); };
  // The zoom's control travels with the re-layout: the page opened again
  // tells a zoom from a resize of the window.
  hooks.myResize = [this](TZoomSender sender) { resizeChain.MyResize(zoom->control(sender)); };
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
  // The re-layout commits once, at its end; the pages' routines before it
  // read their size from the tab control, placed at once.
  chainHooks.setTabControlHeight = [this](bool setY) {
    tabFrame.setTabControlHeight(setY);
    widgets.placeAhead(QStringLiteral("TabControl"), windowScale.zoom());
  };
  chainHooks.myResizeTabs = [this] {
    tabsAtLastResize = this->window.tabControl()->visibleTabCount();
    tabFrame.myResizeTabs();
    widgets.placeAhead(QStringLiteral("TabControl"), windowScale.zoom());
  };
  chainHooks.commit = [this] {
    // Panels and grids a page made since the last re-layout take the
    // style's fills and looks too.
    applyPendingFills();
    bindGridLooks();
    bindButtonLooks();
    commit();
    // What waited for the widgets may itself change the store: taken out
    // first, so a step asking for another runs it at once.
    std::vector<std::function<void()>> steps;
    steps.swap(afterCommitSteps);
    for (const std::function<void()>& step : steps) step();
  };
  chainHooks.resizeQuestion = [this] { resizeQuestion(); };
  chainHooks.rearrangeSaveOpenPanel = [this] {
    if (saveOpenRoutine) saveOpenRoutine();
  };
  chainHooks.setQuestionMemoHeight = [this] {
    questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), false);
  };
  wireRideScreen(chainHooks);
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
  // The frame the style draws around the pages, the same for every page
  // and every size of the tab control: the pages' stack, which the tab
  // control sizes with itself, is that much narrower.
  frameHooks.pageFrame = [this, tabs] {
    const auto* stack = tabs->findChild<QStackedWidget*>("qt_tabwidget_stackedwidget", Qt::FindDirectChildrenOnly);
    // Hidden, the tab control has not laid its pages out for its size.
    if (!stack || !tabs->isVisible()) return 2.0f;
    return static_cast<float>(std::max(0, tabs->width() - stack->width()) / windowScale.zoom());
  };
  frameHooks.resizeWorkoutInfo = [this] {
    if (workoutInfoRoutine) workoutInfoRoutine();
  };
  frameHooks.setTabWidth = [this, tabs](float width) {
    tabs->equalTabBar()->setTabWidth(TIntegerUtils::roundEven(width * windowScale.zoom()));
  };
  tabFrame.setHooks(frameHooks);

  TStylesHooks styleHooks;
  styleHooks.setStyleSheet = [this](const QString& sheet) {
    // The new style sets its own fills.
    pendingFills.clear();
    qApp->setStyleSheet(sheet);
  };
  styleHooks.setColour = [this](const QString& control, bool fill, const QColor& colour) {
    setColour(control, fill, colour);
  };
  styleHooks.relayout = [this] { resizeChain.checkFormResize(nullptr, true); };
  styleHooks.markConfigChanged = [&shell] { shell.configSaveBits |= 1; };
  styleHooks.modeChanged = [this](bool dark) {
    this->window.questionPanel()->setDarkMode(dark);
    bindGridLooks();
    bindButtonLooks();
    if (styleModeChanged) styleModeChanged(dark);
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
  // A control whose page is not built yet is skipped; a fill waits for the
  // re-layout that finds its panel.
  auto* widget = window.findChild<QWidget*>(control);
  if (fill) pendingFills.erase(control);
  if (!widget) {
    if (fill) pendingFills[control] = colour;
    return;
  }
  // A ring gauge's fill is its ring's colour: a filled background would
  // make the see-through gauge opaque and leave its corners unpainted.
  if (auto* ring = qobject_cast<TWidgetProgress*>(widget)) {
    if (fill) ring->setCircleFillColor(colour);
    return;
  }
  QPalette palette = widget->palette();
  if (fill) {
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setAutoFillBackground(true);
  } else {
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    // A button's look in the style sheets names its text colour, which a
    // palette does not override: the colour set here goes over the look.
    if (qobject_cast<QPushButton*>(widget)) setRestTextColour(widget, colour);
  }
  widget->setPalette(palette);
}

void TMainLayout::applyPendingFills() {
  if (pendingFills.empty()) return;
  std::vector<std::pair<QString, QColor>> found;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    const auto it = pendingFills.find(widget->objectName());
    if (it != pendingFills.end()) found.emplace_back(*it);
  }
  // Once: a colour the panel's owner gives it later stays.
  for (const auto& [control, colour] : found) setColour(control, true, colour);
}

void TMainLayout::bindGridLooks() {
  static const QStringList cellLayout{"sgTrainingLaps", "sgDevices",   "sgProfiles", "sgBrowserFavorits",
                                      "sgStorageFiles", "sgSaveOpen",  "sgExercises", "sgDownloads",
                                      "sgStorage"};
  // Every grid's background and header follow the style, also where the
  // cells look after themselves (an application style sheet hides the
  // colours a palette gives them).
  static const QStringList framed{"sgExercises", "sgExercise",     "sgDownloads",    "sgProfiles",
                                  "sgDevices",   "sgBrowserFavorits", "sgSaveOpen",  "sgStorage",
                                  "sgStorageFiles", "sgTrainingLaps", "sgPlayFiles", "sgPlayList",
                                  "sgPlayList2", "sgGroupSession", "sgEditorPlayList", "sgEditorPlayList2"};
  // Their headers' gradient runs the other way.
  static const QStringList headerFromHeaderColor{"sgExercise",       "sgPlayFiles",       "sgPlayList",
                                                 "sgPlayList2",      "sgEditorPlayList",  "sgEditorPlayList2",
                                                 "sgGroupSession",   "sgDownloads"};
  // The selected row in the style's selection colour, not the platform's.
  static const QStringList styleSelection{"sgExercises", "sgPlayFiles",      "sgPlayList",       "sgPlayList2",
                                          "sgExercise",  "sgEditorPlayList", "sgEditorPlayList2"};
  static const QStringList cellPictures{"sgExercises", "sgDevices",  "sgProfiles", "sgBrowserFavorits",
                                        "sgStorage",   "sgDownloads", "sgSaveOpen"};
  // Grids of pages not built yet are bound when a later re-layout finds them.
  for (QTableView* grid : window.findChildren<QTableView*>()) {
    const bool selection = styleSelection.contains(grid->objectName());
    const bool fromHeaderColor = headerFromHeaderColor.contains(grid->objectName());
    if (framed.contains(grid->objectName())) applyGridFrame(grid, looks.colours(), fromHeaderColor, selection);
    if (cellLayout.contains(grid->objectName()))
      sgStandardGetCellLayout(grid, looks.colours(), fromHeaderColor, selection);
    if (cellPictures.contains(grid->objectName())) sgStandardGetCellProperties(grid);
  }
}

void TMainLayout::bindButtonLooks() {
  // The colour pairs' buttons of the two pages: the outline-pink ones, and
  // the workout plan's yellow one.
  static const std::map<QString, QString> colourOf{
      {"btWizardOpenFreeTraining", "OutlinePink"}, {"btWizardOpenFTPTest", "OutlinePink"},
      {"btWizardStructuredExercises", "OutlinePink"}, {"btWizardGPXExercises", "OutlinePink"},
      {"btWizardDownloadCloud", "OutlinePink"},   {"btWizardOpenNew", "OutlinePink"},
      {"btWizardImportERG", "OutlinePink"},       {"btWizardGPXRead", "OutlinePink"},
      {"btWizardOpenMy", "OutlinePink"},          {"btWizardLoadTraining", "OutlinePink"},
      {"btWizardEvent", "OutlinePink"},           {"btWizardEventLeave", "OutlinePink"},
      {"btExerciseNew", "OutlinePink"},           {"btExerciseReadGPX", "OutlinePink"},
      {"btExerciseImport", "OutlinePink"},        {"sgExercisesGroup", "OutlinePink"},
      {"sgExercisesDelete", "OutlinePink"},       {"sgExercisesZWO", "OutlinePink"},
      {"sgExercisesDone", "OutlinePink"},         {"sgExercisesFavorits", "OutlinePink"},
      {"btExercisesActivatePlan", "Yellow"}};
  // Buttons of pages not built yet are bound when a later re-layout finds them.
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (const auto found = colourOf.find(button->objectName());
        found != colourOf.end() && !button->property("buttonStyle").isValid()) {
      bindColourLook(button, found->second);
      // A text colour the style set before the page was built.
      if (const QColor text = looks.fontColour(button->objectName()); text.isValid())
        setRestTextColour(button, text);
      // The look's corners, rounded by half the button's height whatever
      // height the page gives it (a radius larger than that is not drawn).
      roundButtonApplyLookup(button);
    }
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
    // The window's size, set with their places: the answer captions'
    // fitting shrinks it where a caption needs.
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
  questionGeometry.setPageLimits(pageLimit("CheckBrowserHeight: ", "tiBrowser", "browser"),
                                 pageLimit("CheckVideoChatHeight: ", "tiVideoChat", "videoChat"));
  panel->setPlaceHandler([this](const TQuestionLayout& layout) { placeQuestion(layout); });
  questions.setAfterAnswerLayout([this] {
    if (!questionGeometry.resizeQuestionDlgSize()) return;
    questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), false);
    commit();
  });
}

TQuestionPageLimit TMainLayout::pageLimit(const char* log, const char* tab, const char* view) {
  // The browser and the video chat are native views drawn over anything
  // that reaches into them; they exist once their pages made them.
  auto shown = [this, tab, view]() -> QWidget* {
    QWidget* page = window.page(tab);
    if (!page || !geometry.visible("TabControl") || window.tabControl()->currentWidget() != page)
      return nullptr;
    return page->findChild<QWidget*>(view);
  };
  return {log, [shown] { return shown() != nullptr; },
          [this, shown] {
            const QWidget* widget = shown();
            const float viewTop =
                widget ? static_cast<float>(widget->y() / windowScale.zoom()) : 0;
            return tabFrame.getTabHeaderHeight() + geometry.y("TabControl") + viewTop;
          }};
}

void TMainLayout::placeQuestion(const TQuestionLayout& layout) {
  for (const char* button : {"btQuestionYes", "btQuestionNo", "btQuestionOK"})
    geometry.setHeight(button, static_cast<float>(layout.buttonHeight));
  geometry.setVisible("pQuestion", true);
  questionGeometry.resizeQuestion();
  fitAnswerCaptions();
  questionGeometry.setQuestionMemoHeight(questionGeometry.questionDlgHasFullSize(), true);
  commit();
}

void TMainLayout::resizeQuestion() {
  geometry.setVisible("pQuestion", questions.display() != TQuestionPanel::TDisplay::hidden);
  questionGeometry.resizeQuestion();
  fitAnswerCaptions();
}

void TMainLayout::fitAnswerCaptions() {
  // Long captions ("Stop training, finished without saving") are wider than
  // a third of a small window at a large zoom: their font shrinks until the
  // whole caption shows instead of being cut at both ends.
  const double zoom = windowScale.zoom();
  TQuestionPanelWidget* panel = window.questionPanel();
  for (QPushButton* button : {panel->btQuestionYes, panel->btQuestionOK, panel->btQuestionNo}) {
    const QString name = button->objectName();
    const double room = std::floor(geometry.width(name) * zoom) - kCaptionMargin;
    const QStringList lines = button->text().split('\n');
    QFont font = button->font();
    auto fits = [&](float size) {
      font.setPixelSize(std::max(1, TIntegerUtils::roundEven(size * zoom)));
      const QFontMetricsF metrics(font);
      return std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
        return metrics.horizontalAdvance(line) <= room;
      });
    };
    float size = kRootFontSize;
    while (size > kMinCaptionFontSize && !fits(size)) size -= 0.5f;
    geometry.setFontSize(name, size);
  }
}

float TMainLayout::questionTextHeight() const {
  const QPlainTextEdit* memo = window.questionPanel()->lQuestion;
  const double zoomFactor = windowScale.zoom();
  // The lines are laid out as the memo lays them out, inside its frame and
  // its document's margin; the memo scrolls once its lines reach one pixel
  // above the bottom margin. Measuring with the font's line spacing alone
  // made a text with room scroll by its last line.
  const QMargins frame = memo->contentsMargins();
  const qreal margin = memo->document()->documentMargin();
  const qreal width = TIntegerUtils::roundEven(geometry.width("lQuestion") * zoomFactor) -
                      frame.left() - frame.right() - 2 * margin;
  QTextOption option = memo->document()->defaultTextOption();
  option.setWrapMode(memo->wordWrapMode());
  qreal lines = 0;
  for (const QString& paragraph : memo->toPlainText().split('\n')) {
    QTextLayout layout(paragraph, memo->font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max<qreal>(1, width));
      lines += line.height();
    }
    layout.endLayout();
  }
  const qreal height = std::ceil(lines + 2 * margin + 1) + frame.top() + frame.bottom();
  return static_cast<float>(height / zoomFactor);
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
    bindFullPage(name, page);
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
    const int pixels = std::max(1, static_cast<int>(std::lround(size)));
    font.setPixelSize(pixels);
    return menuTextWidths.width(font, text);
  });
  list.paintMenu(tabFrame.getTopOffset());
  sideMenuWidget = new TMenuWidget(list, widgets, menuPanel);
  sideMenuWidget->build();
  list.setChanged([this] {
    sideMenuWidget->sync();
    // The menu is laid out several times in a general re-layout (its own
    // step, the tab frame's height); the re-layout's last step carries it.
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
  // The start page's information line is the start page's own: placed
  // here too, it would jump between two places on every re-layout.
  geometry.setX("pDebug", folded);
  geometry.setWidth("pDebug", xwidth - folded);
}

QString TMainLayout::displayInfo() const {
  const QScreen* screen = window.screen();
  if (!screen) return {};
  const QSize area = screen->availableGeometry().size() * screen->devicePixelRatio();
  return QString::number(area.width()) + "*" + QString::number(area.height());
}

// The question panel and the window's pages outlive the layout.
TMainLayout::~TMainLayout() {
  questions.setAfterAnswerLayout({});
  for (QObject* watch : window.tabControl()->findChildren<QObject*>(QStringLiteral("layoutPageShownWatch")))
    delete watch;
}

void TMainLayout::initScale(int currentDisplay, int displayScale) {
  windowScale.setCurrentDisplay(currentDisplay);
  // The next monitor counts from the one the start puts the window on.
  views.currentDisplay = currentDisplay;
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

void TMainLayout::bindFullPage(const QString& name, QWidget* page) {
  widgets.bindPage(name, page);
  new TPageShownWatch(page, [this] { commit(); });
}

void TMainLayout::commit() {
  // A general re-layout runs every part and each page's routine, most of
  // which commit for themselves when run alone; its last step carries them
  // all in one pass over the controls.
  if (resizeChain.relayingOut()) return;
  // A widget the pass resizes may lay its page out again and commit: that
  // change follows in a pass of its own, once this one is through.
  if (committing) {
    commitAgain = true;
    return;
  }
  committing = true;
  // A page that never settles must not hold the window: a few passes.
  int passes = 0;
  do {
    commitAgain = false;
    commitPass();
  } while (commitAgain && ++passes < kMaxCommitPasses);
  if (commitAgain)
    mlog::info("commit: the widgets did not settle after " + QString::number(passes) + " passes");
  committing = false;
}

void TMainLayout::commitPass() {
  const double zoomFactor = windowScale.zoom();
  // Every control without a size of its own, the question panel included.
  followRootFont();
  // A page that shows other tabs commits its change: the equal headers
  // share the tab control among the tabs shown now, not those of the last
  // re-layout (21 narrow headers cut their captions).
  const int shownTabs = window.tabControl()->visibleTabCount();
  if (shownTabs != tabsAtLastResize) {
    tabsAtLastResize = shownTabs;
    tabFrame.myResizeTabs();
  }
  widgets.apply(zoomFactor);
  // The fonts first: the value columns hold their texts in them.
  TGroupGridLayout::applyCellFonts(widgets, windowScale.getXWidth());
  TGroupGridLayout::applyColumnWidths(geometry, widgets);
  if (rideWidgets) rideWidgets->afterApply();
}

namespace {

// The control takes its parent's size, and keeps its other traits. A size
// that already equals the parent's is marked as taken all the same: an
// owner changing only the control's style later must not make it its own.
void takeParentSize(QWidget* control, const QFont& parentFont) {
  const QFont current = control->font();
  if (current.pixelSize() != parentFont.pixelSize() ||
      current.pointSizeF() != parentFont.pointSizeF()) {
    QFont font = current;
    if (parentFont.pixelSize() > 0) font.setPixelSize(parentFont.pixelSize());
    else font.setPointSizeF(parentFont.pointSizeF());
    control->setFont(font);
  }
  TControlFontSize::markTakenFromParent(control);
}

// Parents first: a control takes the size its parent has after this step.
// A page that does not show (a tab's, or one beside the tab control): its
// controls wait for it, as their places do (the page's showing commits).
// The check boxes' and radio buttons' marks follow the zoom on the way,
// before their fonts (a sheet of their own gives them the application's).
void followParents(QWidget* parent, const TGeometryAdapter& adapter, const TIndicatorLook& marks,
                   double zoom) {
  for (QObject* object : parent->children()) {
    auto* control = qobject_cast<QWidget*>(object);
    // A window of its own (a drop-down's list) has no parent's size to take.
    if (!control || control->isWindow() || (control->isHidden() && adapter.isPage(control))) continue;
    if (auto* box = qobject_cast<QAbstractButton*>(control)) marks.apply(box, zoom);
    if (!TControlFontSize::isOwn(control)) takeParentSize(control, parent->font());
    followParents(control, adapter, marks, zoom);
  }
}

}  // namespace

TMainLayout::TApplicationFont::~TApplicationFont() {
  if (before) QApplication::setFont(*before);
}

void TMainLayout::followRootFont() {
  const int pixels = TIntegerUtils::roundEven(kRootFontSize * windowScale.zoom());
  // Under the application's style sheet Qt gives a control the
  // application's font rather than its parent's once the parent is shown,
  // and a style sheet of its own always: the application's font is the
  // root's, so that a control made at any time shows it.
  if (QApplication::font().pixelSize() != pixels) {
    if (!applicationFont.before) applicationFont.before = QApplication::font();
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    QApplication::setFont(font);
  }
  TGeometryAdapter::applyPixelSize(&window, pixels);
  // Nor does Qt hand a parent's new font on to a child under a style sheet:
  // the controls made before the size changed (a zoom changed later, the
  // controls made before the start's zoom) would keep the old one. Each
  // control without a size of its own takes its parent's, parents first; a
  // size of its own (set by the layout, by its owner, or a font rule of its
  // style sheet) stays, and the controls on it take that one. A start and a
  // zoom changed later give every control the same size that way.
  if (qApp->styleSheet() != markSheet) {
    markSheet = qApp->styleSheet();
    markSizes = TIndicatorLook::fromSheet(markSheet);
  }
  followParents(&window, widgets, markSizes, windowScale.zoom());
}

void TMainLayout::afterCommit(std::function<void()> step) {
  if (resizeChain.relayingOut()) afterCommitSteps.push_back(std::move(step));
  else step();
}

void TMainLayout::wireRideScreen(TResizeHooks& hooks) {
  // Every step waits for the ride screen (tests of the frame alone and the
  // start before the ride panel exists leave it out).
  hooks.frameStep = [this](int step) { rideFrame(step); };
  hooks.bringRiderControlsToFront = [this] {
    if (!rideWidgets) return;
    ride.bringRiderControlsToFront(1);
    ride.bringRiderControlsToFront(2);
  };
  hooks.sideMenuExists = [this] { return sideMenuList != nullptr; };
  hooks.layoutSideMenu = [this] {
    sideMenuList->resizeMenu();
    placeFullPages();
  };
  hooks.rearrangeExercisePanel = [this] {
    if (rideWidgets) ride.rearrangeExercisePanel(rideLinks.pExerciseParent());
  };
  hooks.fontResize = [this] { rideFonts(); };
  hooks.rearrangeRideLabels = [this] {
    if (rideWidgets) ride.rearrangeRideLabels();
  };
  hooks.rearrangeQuickButtons = [this] {
    if (rideWidgets) ride.rearrangeQuickButtons();
  };
  hooks.rearrangeQuickPanel = [this] {
    if (rideWidgets) ride.rearrangeQuickPanel();
  };
  hooks.redrawExercise = [this] {
    if (rideWidgets && rideLinks.redrawExercise) rideLinks.redrawExercise();
  };
  hooks.refitRidePanel = [this] { refitRideScreen(); };
}

void TMainLayout::rideFrame(int step) {
  if (!rideWidgets) return;
  if (step == 1 && rideLinks.ridersTakingPart) {
    const std::array<bool, 2> riders = rideLinks.ridersTakingPart();
    rideWidgets->showRiders(riders[0], riders[1], view.inCompressedView);
  }
  ride.frameStep(step);
}

void TMainLayout::rideFonts() {
  if (!rideWidgets) return;
  ride.setAutoFontSizes();
  ride.setRiderGridRowHeight(1, true);
  ride.setRiderGridRowHeight(2, true);
  ride.resizeIconButtons();
  ride.rearrangeExercisePanel(rideLinks.pExerciseParent());
}

void TMainLayout::relayoutRideScreen() {
  if (!rideWidgets) {
    tabFrame.setTabControlHeight(true);
    commit();
    return;
  }
  rideFrame(1);
  frameRideScreenFromStep2();
  tabFrame.setTabControlHeight(true);
  commit();
}

void TMainLayout::refitRideScreen() {
  if (!rideWidgets) return;
  const float before = geometry.width("pExercise");
  rideFrame(1);
  const float after = geometry.width("pExercise");
  if (after == before) return;
  mlog::info("Refit pExercise " + QString::number(double(before)) + " -> " + QString::number(double(after)));
  frameRideScreenFromStep2();
}

void TMainLayout::frameRideScreenFromStep2() {
  for (int step = 2; step <= 8; ++step) rideFrame(step);
  ride.bringRiderControlsToFront(1);
  ride.bringRiderControlsToFront(2);
  rideFrame(9);
  ride.rearrangeExercisePanel(rideLinks.pExerciseParent());
  rideFonts();
  rideFrame(11);
  ride.rearrangeRideLabels();
  for (int step = 12; step <= 14; ++step) rideFrame(step);
  ride.rearrangeQuickButtons();
  ride.rearrangeQuickPanel();
  rideFrame(15);
  ride.rearrangeQuickButtons();
}

void TMainLayout::moveExercisePanelToLayout(QString& pExerciseParent) {
  const float x = sideMenu.foldedWidth();
  geometry.setParent("pExercise", "layout");
  geometry.setX("pExercise", x);
  geometry.setY("pExercise", tabFrame.getTopOffset());
  pExerciseParent = "LAYOUT";
  mlog::info("pExercise.parent=layout (" + QString::number(x) + ")");
}

void TMainLayout::attachRideScreen(TRideScreenLinks links) {
  rideLinks = std::move(links);
  TRideScreen::loadDesignParents(geometry);
  rideWidgets = std::make_unique<TRideScreenWidgets>(rideLinks.panel, geometry, widgets,
                                                      rideLinks.riders,
                                                      [this] { return windowScale.zoom(); });
  ride.setResizeInfoMemoField(rideLinks.resizeInfoMemo);
  TRideScreenHooks hooks;
  rideWidgets->fillHooks(hooks);
  hooks.facts = [this] { return rideLinks.facts ? rideLinks.facts() : TRideFacts{}; };
  hooks.clientHeight = [this] { return window.height(); };
  hooks.heightBeforeSplit = [this] { return views.heightBeforeSplit(); };
  hooks.setupRiderGrid = [this](int rider) {
    return rideWidgets->setupRiderGrid(rider, view.inCompressedView, windowScale.getXWidth());
  };
  hooks.nextInfoLines = [this] {
    return rideLinks.nextInfoLines ? rideLinks.nextInfoLines() : QStringList();
  };
  hooks.clearNextInfoTTL = [this] {
    if (rideLinks.clearNextInfoTTL) rideLinks.clearNextInfoTTL();
  };
  hooks.rescaleDoneLines = [this] {
    if (rideLinks.rescaleDoneLines) rideLinks.rescaleDoneLines();
  };
  hooks.layoutGpxZoom = [this] {
    if (rideLinks.layoutGpxZoom) rideLinks.layoutGpxZoom();
  };
  hooks.showSwitch = [this](bool shown) {
    if (!sideMenuList) return;
    if (shown) sideMenuList->showSwitch();
    else sideMenuList->hideSwitch();
  };
  hooks.setMenuFontSize = [this](float size) {
    if (sideMenuList) sideMenuList->fontSize = size;
  };
  hooks.setMenuHeightSmall = [this](float height) {
    if (sideMenuList) sideMenuList->panelHeightSmall = height;
  };
  hooks.resetCurrentDisplay = [this] { windowScale.setCurrentDisplay(0); };
  hooks.setPerformanceFontSize = [this](float size) {
    performanceFont = size;
    if (performanceFontChanged) performanceFontChanged(size);
  };
  hooks.setBPMTabTitles = [this] {
    if (bpmTabTitles) bpmTabTitles();
  };
  hooks.rearrangeRiderGridLabels = [this](int rider) {
    if (TRiderGridView* view = rideLinks.riders[size_t(rider - 1)]) view->rearrangeRiderGridLabels();
  };
  hooks.configurePie = [this](int rider, bool) {
    // The heart-rate gauges arrive with the heart-rate controlled ride.
    if (TRiderGridView* view = rideLinks.riders[size_t(rider - 1)]) view->configurePie();
  };
  hooks.positionExerciseChart = [this] {
    const TRideFacts facts = rideLinks.facts ? rideLinks.facts() : TRideFacts{};
    // The chart takes the panel's width less the riders and the progress
    // area: beside the side menu that is xwidth less the folded menu, on a
    // tab page the page's narrower width (the panel's, F1).
    positions.positionExerciseChart(facts.chartRiders, geometry.width("pExercise") + sideMenu.foldedWidth(),
                                    sideMenu.foldedWidth(), view.inCompressedView,
                                    facts.raceBackground);
  };
  hooks.positionRider2Panel = [this] { positions.positionRider2Panel(view.inCompressedView); };
  hooks.rearrangeRiderSetupPanels = rideLinks.rearrangeRiderSetupPanels;
  hooks.rearrangeNextLegLabels = [this](bool oneCharacter) {
    const TRideFacts facts = rideLinks.facts ? rideLinks.facts() : TRideFacts{};
    positions.rearrangeNextLegLabels(oneCharacter, facts.runDisplay);
  };
  hooks.myResizeTabControl = [this] { resizeChain.myResizeTabControl(); };
  ride.setHooks(std::move(hooks));
}
