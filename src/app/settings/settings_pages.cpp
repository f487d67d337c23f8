/*
 * Builds the Qt controls of the preferences, configuration, browser and debug pages and keeps them
 * in step with the widget-free models behind them. Input travels from a widget's signal into a
 * model; sync() carries the state back into the widgets and the geometry store, commits it and
 * then sizes the scroll panels. Widgets are found by name, and the same name addresses them in the
 * store, in the models and in the text table, so a name must agree in all of them. Places are
 * logical units; the zoom enters only where text is measured or a panel gets its physical size. A
 * page without a host is not built, which is why later methods test their pointers.
 */
#include "app/settings/settings_pages.h"

#include "app/shell/form_texts.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Check boxes by column of the preferences page (design places).
const std::vector<std::pair<float, std::vector<QString>>>& boxColumns() {
  // The order of the names gives the rows: buildPreferences puts entry n of a column, counted from
  // 0, at y = 10 + 38 n, so the 14th box of the first column lies at 504. The same list drives
  // placeBoxColumns, which looks each shown name up among the built boxes; both must go on using
  // one list.
  static const std::vector<std::pair<float, std::vector<QString>>> columns = {
      {430, {"cbConfigAllowRemote", "cbConfigAskForStop", "cbConfigDisablePreBLESearch",
             "cbConfigDisplayMediaInfo", "cbConfigDownloadInThread", "cbConfigTcxByMail",
             "cbConfigActivateFullScreen", "cbConfigShowVideos", "cbConfigShowEditor",
             "cbConfigShowAllControls", "cbConfigDisableEditorHeight", "cbConfigStoreTokens",
             "cbConfigShowTime", "cbConfigAutomatedSendLogs"}},
      {690, {"cbConfigPhoneMode", "cbConfigVideoBlockMode", "cbConfigVideoFullscreenWithOverlay",
             "cbConfigOSFullscreen", "cbConfigVideoHardwareAccelerated", "cbConfigVideoH265",
             "cbConfigSmallUpdates", "cbConfigSlowHardware", "cbConfigTrainingDisplay",
             "cbConfigLessButtonOnStartPage", "cbWizardActiveAllFunctionalities",
             "cbConfigSplitToDown"}},
      {950, {"cbConfigUseFFMPEGAudioPlayer", "cbConfigShowCompressedView", "cbConfigUseVulkan",
             "cbConfigDeactivateNewAutoPause", "cbConfigDeactivateLogging"}},
  };
  return columns;
}

// From one box's top to the next: 30 for the box itself and 8 between two boxes.
constexpr float kRow = 38;
// The least width of a box. With the gap of 10 it gives the 260 between the design places 430, 690
// and 950.
constexpr float kBoxWidth = 250;
constexpr float kColumnGap = 10;
// A check box's caption starts right of its tick and the style's padding.
constexpr float kBoxTextInset = 26;

}  // namespace

// The preferences host becomes the QObject parent, so this object is destroyed with that page. The
// models, the store, the adapter and the layout are held by reference and must outlive it. Inside
// the body the name commit means the parameter, already moved from, not the member.
TSettingsPages::TSettingsPages(TSettingsPagesHosts hosts, TGeometryStore& store,
                               TGeometryAdapter& adapter, TPreferencePage& preferences,
                               TConfigPages& config, TDebugPage& debug, TSettingsLayout& layout,
                               std::function<void()> commit)
    : QObject(hosts.preferences), store(store), adapter(adapter), preferences(preferences),
      config(config), debug(debug), layout(layout), commit(std::move(commit)) {
  if (hosts.preferences) buildPreferences(hosts.preferences);
  if (hosts.config) buildConfig(hosts.config);
  if (hosts.browserConfig) buildBrowserConfig(hosts.browserConfig);
  if (hosts.debug) buildDebug(hosts.debug);
  // The scroll areas come after the page's controls; until the first layout both are children of
  // the same page.
  makeScrolled(hosts.preferences);
  makeScrolled(hosts.config);
}

template <typename T>
T* TSettingsPages::make(QWidget* host, const QString& name, float x, float y, float w, float h) {
  // The rectangle is the design place in logical units. The layout routines later overwrite parts
  // of it under the same name.
  return makePlacedControl<T>(store, adapter, host, name, {x, y, w, h});
}

// ---- preferences ---------------------------------------------------------------------------

void TSettingsPages::buildPreferences(QWidget* host) {
  for (const auto& [x, names] : boxColumns()) {
    float y = 10;
    for (const QString& name : names) {
      auto* box = make<QCheckBox>(host, name, x, y, kBoxWidth, 30);
      // The design row is kept in the model, because syncPreferences and placeBoxColumns start
      // from it on every run; the store's y may already be a shifted one.
      preferences.boxState(name).y = y;
      y += kRow;
      const auto def = std::find_if(TPreferencePage::boxes().begin(), TPreferencePage::boxes().end(),
                                    [&name](const TBoxDef& d) { return d.name == name; });
      // A name without a definition still gets its box, but with an empty caption.
      if (def != TPreferencePage::boxes().end()) box->setText(def->caption);
      // The model decides the tick: Qt's own toggle is undone first, so the
      // click handler sees the tick before the click.
      connect(box, &QCheckBox::clicked, this, [this, box, name](bool checked) {
        // Blocks the toggled signal while the tick is put back. A click on an unticked box arrives
        // with checked true, is set back to false, and userClick then sees the old state. The new
        // tick appears when syncPreferences copies it from the model.
        const QSignalBlocker blocker(box);
        box->setChecked(!checked);
        preferences.userClick(name);
      });
      boxes[name] = box;
    }
  }
  struct TChoiceRow {
    const char* label;
    const char* labelText;
    const char* name;
    float y;
    float width;
  };
  // Each row is a label 22 high with its list 24 below the label's top: Logging has its label at y
  // 170 and its list at 194. The rows are 70 apart, so a taller list would run into the next
  // label.
  for (const TChoiceRow& row :
       {TChoiceRow{"lConfigLogging", "Logging", "cbConfigLogging", 170, 260},
        TChoiceRow{"lConfigUnits", "Units", "cbConfigUnits", 240, 260},
        TChoiceRow{"lConfigVideoChecks", "Video-Mode", "cbConfigVideoChecks", 310, 260},
        TChoiceRow{"lConfigVideoPlayer", "Video-Player", "cbConfigVideoPlayer", 380, 260},
        TChoiceRow{"lConfigBLEWait", "BLE-Wait", "cbConfigBLEWait", 450, 80}}) {
    make<QLabel>(host, row.label, 10, row.y, 260, 22)->setText(row.labelText);
    auto* combo = make<QComboBox>(host, row.name, 10, row.y + 24, row.width, 30);
    combo->addItems(preferences.choice(row.name).items);
    const QString name = row.name;
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. That is why
    // byUser can be true here and why showing the model does not come back as a user's change.
    connect(combo, &QComboBox::activated, this,
            [this, name](int index) { preferences.choose(name, index, true); });
    choices[name] = combo;
    // Kept as the lower limit for placeChoices, since the width in the store is overwritten by the
    // measured one.
    choiceDesignWidths[name] = row.width;
  }
  make<QLabel>(host, "lConfigStyle", 215, 95, 80, 22)->setText("Style");
  make<QLabel>(host, "lConfigLanguage", 215, 135, 80, 22)->setText("Language");
}

// Copies the preference model into widgets and store. Signals are blocked on each control so that
// showing a state does not run the handlers again. The order matters at the end: the columns can
// be placed only when items, captions and visibility are final, because their widths are measured
// from them.
void TSettingsPages::syncPreferences() {
  for (const auto& [name, box] : boxes) {
    const TBoxState& s = preferences.box(name);
    const QSignalBlocker blocker(box);
    box->setChecked(s.tick);
    box->setEnabled(s.enabled);
    store.setVisible(name, s.visible);
    // Puts the box back to its design row; placeBoxColumns then shifts the shown boxes where the
    // page is too narrow.
    store.setY(name, s.y);
    const QString hint = preferences.boxHint(name);
    // An empty hint leaves the tool tip as it is, so one set elsewhere is not wiped out.
    if (!hint.isEmpty()) box->setToolTip(hint);
  }
  // The split box takes the phone-mode box's place.
  store.setX("cbConfigSplitToDown", store.x("cbConfigPhoneMode"));
  for (const auto& [name, combo] : choices) {
    const TChoiceState& c = preferences.choice(name);
    const QSignalBlocker blocker(combo);
    if (combo->count() != c.items.size()) {
      // clear() also drops the current index, so the index is set after the refill. An index of -1
      // shows no item as chosen.
      combo->clear();
      combo->addItems(c.items);
    }
    combo->setCurrentIndex(c.index);
    combo->setEnabled(c.enabled);
    store.setVisible(name, c.visible);
  }
  // Shown in the full mode only.
  const bool full = preferences.choice("cbConfigLogging").visible;
  for (const char* name : {"lConfigLogging", "lConfigStyle", "cbConfigStyles"})
    store.setVisible(name, full);
  // Placed once the choices hold their items and the rows their visibility.
  placeBoxColumns();
}

// The logical width a box needs to show its whole caption. The window's
// font follows the zoom: a zoom the widgets have not taken yet is measured
// with the font it will bring.
float TSettingsPages::boxWidthNeeded(const QCheckBox& box) const {
  QString text = box.text();
  // The ampersand marks the shortcut letter and is not drawn, so it must not count in the width.
  text.remove('&');
  const double zoom = std::max(0.1, layout.zoom());
  // The inset is in physical pixels and is not scaled. A caption of 200 pixels at zoom 1 needs
  // 226, giving 227 logical units; at zoom 2 with 400 pixels it is 426 / 2 = 213, giving 214.
  // Rounding up and adding 1 keeps the last letter from being cut.
  const double pixels = QFontMetricsF(zoomedFont(box)).horizontalAdvance(text) + kBoxTextInset;
  return float(std::ceil(pixels / zoom)) + 1;
}

QFont TSettingsPages::zoomedFont(const QWidget& widget) const {
  // The lower limit of 0.1 keeps the divisions by the zoom in these measuring methods away from
  // zero.
  const double zoom = std::max(0.1, layout.zoom());
  QFont font = widget.font();
  const double applied = adapter.zoom() > 0 ? adapter.zoom() : 1.0;
  // pixelSize() is -1 for a font given in points; such a font is returned unchanged. Otherwise the
  // size is scaled from the applied zoom to the coming one: 16 pixels applied at 1.0 become 24 for
  // 1.5. When both zooms agree nothing is scaled, which avoids a second rounding.
  if (font.pixelSize() > 0 && std::abs(applied - zoom) > 1e-6)
    font.setPixelSize(std::max(1, TIntegerUtils::roundEven(font.pixelSize() * zoom / applied)));
  return font;
}

// The logical width a choice needs to show its longest item whole: the
// item in the font the zoom brings, and the frame and arrow the style puts
// around its text.
float TSettingsPages::choiceWidthNeeded(const QComboBox& combo) const {
  const QFontMetricsF metrics(zoomedFont(combo));
  // Stays 0 for a list without items; the result is then just the frame, the arrow and the
  // reserve.
  double widest = 0;
  for (int i = 0; i < combo.count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  // Asked with a content width of 0, the style returns what it adds around the text. An item of
  // 180.4 pixels with 30 around it gives 181 + 30 + 3 = 214, so 215 logical units at zoom 1.
  const QSize around =
      combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, combo.height()), &combo);
  // A pixel to either side of the item where the style draws it, and one
  // for the rounding of the advance.
  const double pixels = std::ceil(widest) + around.width() + 3;
  return float(std::ceil(pixels / std::max(0.1, layout.zoom()))) + 1;
}

// Gives every choice, hidden ones included, the larger of its design width and its measured width.
// The result is the right edge of the visible ones, or 0 when none is shown, and placeBoxColumns
// starts the boxes from there.
float TSettingsPages::placeChoices() {
  float right = 0;
  for (const auto& [name, combo] : choices) {
    const auto design = choiceDesignWidths.find(name);
    const float width = std::max(design == choiceDesignWidths.end() ? 0.0F : design->second,
                                 choiceWidthNeeded(*combo));
    store.setWidth(name, width);
    if (store.visible(name)) right = std::max(right, store.x(name) + width);
  }
  return right;
}

// The box columns keep their design places while the page is wide enough;
// each takes the width of its longest shown caption. A column that does not fit
// beside the one before continues below it, and when not even the first
// fits beside the choices it starts below them: the page then scrolls.
void TSettingsPages::placeBoxColumns() {
  const float pageWidth = store.width("pConfigPreferences");
  if (pageWidth <= 0) return;  // not laid out yet
  // The boxes start right of the choices, which take their items' width.
  const float choicesEnd = placeChoices() + kColumnGap;
  // The foot of the zoom, style, language and choice rows on the left.
  float leftFoot = 0;
  // Before the first layout the controls still name the page as parent, afterwards the panel, so
  // both are accepted. The boxes are left out because they are what gets placed, and the scroll
  // area because it fills the whole page and would push the foot to the bottom.
  for (const QString& name : store.names()) {
    const QString parent = store.parent(name);
    if ((parent != "tiPreferences" && parent != "pConfigPreferences") || boxes.count(name) ||
        name == "sbConfigPreferences" || !store.visible(name))
      continue;
    leftFoot = std::max(leftFoot, store.y(name) + store.height(name));
  }
  bool first = true;
  float x = 0, width = 0, foot = 0;
  for (const auto& [designX, names] : boxColumns()) {
    std::vector<QString> shown;
    // A top of -1 means that no shown box has been met yet. It ends as the smallest design row of
    // the shown boxes, so hidden boxes at the head of a column leave no hole when the column is
    // moved down.
    float need = kBoxWidth, top = -1;
    for (const QString& name : names) {
      if (!store.visible(name)) continue;
      shown.push_back(name);
      need = std::max(need, boxWidthNeeded(*boxes.at(name)));
      const float y = preferences.box(name).y;
      top = top < 0 ? y : std::min(top, y);
    }
    // A column without shown boxes takes no place and leaves first as it is, so the next column
    // with boxes is treated as the first.
    if (shown.empty()) continue;
    float dy = 0;
    if (first) {
      // With choices ending at 270, choicesEnd is 280 and the design place 430 wins. A column 250
      // wide then needs 680: it fits a page of 700, but on a page of 600 it goes to x 10 below the
      // left rows. With leftFoot 504 and top 10 the shift is 504 and the first box lands at 514.
      if (const float besideX = std::max(designX, choicesEnd); besideX + need <= pageWidth) {
        x = besideX;
      } else {
        x = 10;
        dy = leftFoot + kColumnGap - top;
      }
    } else if (const float besideX = std::max(designX, x + width + kColumnGap); besideX + need <= pageWidth) {
      // The shift stays 0, so a column that fits beside the one before starts at its design rows
      // again, even when that one was moved down.
      x = besideX;
    } else {
      // x is kept, so the column stands under the one before. foot is the lowest edge of all
      // columns placed so far, not just of the last one: with foot 534 and top 10 the shift is 534
      // + 8 - 10 = 532 and the first box starts at 542.
      dy = foot + (kRow - 30) - top;  // under the column before, one row's gap
      need = std::max(need, width);   // the stack keeps one width
    }
    width = need;
    for (const QString& name : shown) {
      // The shift is added to the model's row and never written back, so repeated runs give the
      // same places instead of creeping downwards.
      const float y = preferences.box(name).y + dy;
      // Each box as wide as the design or its caption: a click on its
      // middle stays on its caption.
      store.setRect(name, {x, y, std::max(kBoxWidth, boxWidthNeeded(*boxes.at(name))), store.height(name)});
      foot = std::max(foot, y + store.height(name));
    }
    first = false;
  }
}

// ---- configuration -------------------------------------------------------------------------

QLineEdit* TSettingsPages::edit(QWidget* host, const QString& name, const QString& label, float y,
                                QString* field) {
  // The label's name comes from the edit's by changing the first letter: eConfigHttpProxy gets
  // lConfigHttpProxy. The text table addresses the labels by these names.
  make<QLabel>(host, "l" + name.mid(1), 10, y, 150, 30)->setText(label);
  auto* line = make<QLineEdit>(host, name, 170, y, 400, 30);
  // With a field the edit is bound both ways: typing writes the field at once, and syncConfig
  // writes the field back into the edit. The field is held by pointer and must live as long as the
  // edit. Without one, sync leaves the edit alone.
  if (field) {
    edits[name] = {line, field};
    // textEdited is emitted for the user's typing but not for setText, so showing a value does not
    // write it back to the model.
    connect(line, &QLineEdit::textEdited, this, [field](const QString& text) { *field = text; });
  }
  return line;
}

void TSettingsPages::buildConfig(QWidget* host) {
  // Bound to no field: the text comes in through showDataFolder.
  eConfigProgramDataDirectory = edit(host, "eConfigProgramDataDirectory", "ProgramData-Dir", 10, nullptr);
  eConfigProgramDataDirectory->setReadOnly(true);
  // The data folder is changed through its own dialog.
  make<QPushButton>(host, "btConfigProgramDataDirectory", 575, 10, 40, 30)->setEnabled(false);
  make<QLabel>(host, "lConfigCopyMove", 620, 10, 200, 30);
  struct TRow {
    const char* name;
    const char* label;
    float y;
    QString* field;
  };
  const TRow rows[] = {{"eConfigExerciseFile", "Exercise-File", 50, &config.exerciseFile},
                       {"eConfigMyExerciseDirectory", "my Exercise-Dir", 90, &config.myExerciseDirectory},
                       {"eConfigMyMediaDirectory", "my Media-Dir", 130, &config.myMediaDirectory},
                       {"eConfigMyTrainingsDirectory", "my Training-Dir", 170, &config.myTrainingsDirectory},
                       {"eConfigHttpProxy", "Http-Proxy", 210, &config.httpProxy}};
  for (const TRow& row : rows) {
    QLineEdit* line = edit(host, row.name, row.label, row.y, row.field);
    const QString name = row.name;
    // A folder longer than its edit shows its start (drive and first
    // folders); the whole folder is in its tool tip.
    if (name != "eConfigHttpProxy") {
      // Sends the edit's tool tip events through eventFilter, which adds the whole folder when it
      // does not fit.
      line->installEventFilter(this);
      connect(line, &QLineEdit::editingFinished, line, [line] { line->setCursorPosition(0); });
    }
    // Emitted on Enter and on loss of focus. The exercise and training folders have handlers of
    // their own; the exercise file, the media folder and the proxy share the last one.
    connect(line, &QLineEdit::editingFinished, this, [this, name] {
      if (name == "eConfigMyExerciseDirectory") config.eConfigMyExerciseDirectoryExit();
      else if (name == "eConfigMyTrainingsDirectory") config.eConfigMyTrainingsDirectoryExit();
      else config.eConfigExerciseFileExit();
    });
  }
  // The design names the media folder's label lConfigMyMediaDirDirectory.
  store.setVisible("lConfigMyMediaDirectory", false);
  make<QLabel>(host, "lConfigMyMediaDirDirectory", 10, 130, 150, 30)->setText("my Media-Dir");
  const auto button = [this, host](const char* name, const char* text, float x, float y, float w,
                                   auto handler) {
    auto* b = make<QPushButton>(host, name, x, y, w, 30);
    b->setText(text);
    // The handler is a pointer to a member function of TConfigPages, called on the model held by
    // reference.
    connect(b, &QPushButton::clicked, this, [this, handler] { (config.*handler)(); });
    return b;
  };
  button("btConfigExerciseFile", "...", 575, 50, 40, &TConfigPages::btConfigExerciseFileClick);
  button("btConfigExerciseFileCur", "Cur", 620, 50, 60, &TConfigPages::btConfigExerciseFileCurClick);
  button("btConfigMyExerciseDirectory", "...", 575, 90, 40,
         &TConfigPages::btConfigMyExerciseDirectoryClick);
  button("btConfigMyMediaDirectory", "...", 575, 130, 40,
         &TConfigPages::btConfigMyMediaDirectoryClick);
  button("btConfigMyTrainingsDirectory", "...", 575, 170, 40,
         &TConfigPages::btConfigMyTrainingsDirectoryClick);
  make<QLabel>(host, "lConfigDownloadURL", 10, 250, 150, 30)->setText("Download-Server");
  cbConfigDownloadURL = make<QComboBox>(host, "cbConfigDownloadURL", 170, 250, 400, 30);
  connect(cbConfigDownloadURL, &QComboBox::activated, this,
          [this](int index) { config.cbConfigDownloadURLChange(index, true); });
  cbConfigShowDownloadDetails = make<QComboBox>(host, "cbConfigShowDownloadDetails", 170, 290, 400, 30);
  connect(cbConfigShowDownloadDetails, &QComboBox::activated, this,
          [this](int index) { config.cbConfigShowDownloadDetailsChange(index, true); });
  btConfigClearPlayFileCache = button("btConfigClearPlayFileCache", "Clear Cache", 560, 340, 120,
                                      &TConfigPages::btConfigClearPlayFileCacheClick);
  btConfigSave = make<QPushButton>(host, "btConfigSave", 560, 380, 120, 30);
  btConfigSave->setText("Save Config");
  // Starts disabled; showSaveEnabled switches it.
  btConfigSave->setEnabled(false);
}

void TSettingsPages::buildBrowserConfig(QWidget* host) {
  cbConfigBrowser = make<QComboBox>(host, "cbConfigBrowser", 10, 10, 250, 30);
  // The order of the items is the meaning of config.browser, which syncConfig uses directly as the
  // index.
  cbConfigBrowser->addItems({"Chromium Browser", "Classic Browser"});
  connect(cbConfigBrowser, &QComboBox::activated, this,
          [this](int index) { config.cbConfigBrowserChange(index, true); });
  make<QLabel>(host, "lConfigGMapsKey", 270, 10, 90, 30)->setText("Map-Key");
  auto* key = make<QLineEdit>(host, "eConfigGMapsKey", 360, 10, 400, 30);
  // Entered by hand, since this edit is not made through edit(); without the entry syncConfig
  // would not show the stored key.
  edits["eConfigGMapsKey"] = {key, &config.gMapsKey};
  connect(key, &QLineEdit::textEdited, this, [this](const QString& text) { config.gMapsKey = text; });
  // Enter leaves the field like a change of focus.
  connect(key, &QLineEdit::editingFinished, this, [this] { config.eConfigGMapsKeyExit(true); });
  make<QLabel>(host, "lConfigBrowserFavorit1", 10, 55, 200, 22)->setText("Browser-Favorit(s)");
  // All three buttons are made at the same place; placeBrowserPanel gives each its own x when the
  // page is laid out.
  const auto button = [this, host](const char* name, const char* text, auto handler) {
    auto* b = make<QPushButton>(host, name, 400, 50, 150, 30);
    b->setText(text);
    connect(b, &QPushButton::clicked, this, [this, handler] { (config.*handler)(); });
  };
  button("btConfigBrowserBack", "Back to browser", &TConfigPages::btConfigBrowserBackClick);
  button("btConfigBrowserClearCookies", "Clear Cookies", &TConfigPages::btConfigBrowserClearCookiesClick);
  button("btConfigBrowserClearHistory", "Clear History", &TConfigPages::btConfigBrowserClearHistoryClick);
  sgBrowserFavorits = make<QTableWidget>(host, "sgBrowserFavorits", 10, 90, 600, 300);
  sgBrowserFavorits->setColumnCount(2);
  sgBrowserFavorits->setHorizontalHeaderLabels({"URL", ""});
  sgBrowserFavorits->verticalHeader()->hide();
  // The cells are only clicked, never typed into; the model gets column and row and decides what
  // the click means.
  sgBrowserFavorits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid's header is its row 0.
  connect(sgBrowserFavorits, &QTableWidget::cellClicked, this,
          [this](int row, int col) { config.sgBrowserFavoritsCellClick(col, row + 1); });
}

void TSettingsPages::buildDebug(QWidget* host) {
  const auto button = [this, host](const char* name, const char* text, float x, auto handler) {
    auto* b = make<QPushButton>(host, name, x, 10, 80, 30);
    b->setText(text);
    connect(b, &QPushButton::clicked, this, handler);
  };
  // The model fills its two texts during the check, and they are copied into the labels right
  // after. The labels are made further down, which is fine because the handler reads the pointers
  // at the click.
  button("btDebugCheck", "Check", 5, [this] {
    debug.btDebugCheckClick();
    lDebugPlayerVideo->setText(debug.lDebugPlayerVideo);
    lDebugPlayerImage->setText(debug.lDebugPlayerImage);
  });
  button("btDebugPlayVideo", "PL Video", 90, [this] { debug.btDebugPlayVideoClick(); });
  button("btDebugPlayImage", "PL Image", 175, [this] { debug.btDebugPlayImageClick(); });
  button("btRecalcElevation", "Recalc Elevation", 720, [this] {
    // Asks for the state of the keys at the moment of the click, so holding Alt reaches the
    // handler as true.
    debug.btRecalcElevationClick(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
  });
  lDebugPlayerVideo = make<QLabel>(host, "lDebugPlayerVideo", 260, 5, 300, 18);
  lDebugPlayerImage = make<QLabel>(host, "lDebugPlayerImage", 260, 25, 300, 18);
  cbDebugAutoScroll = make<QCheckBox>(host, "cbDebugAutoScroll", 600, 10, 110, 30);
  cbDebugAutoScroll->setText("AutoScroll");
  cbDebugAutoScroll->setChecked(true);
  mDebug = make<QPlainTextEdit>(host, "mDebug", 5, 48, 600, 400);
  mDebug->setReadOnly(true);
  // While this is hidden, myResizeDebug starts the memo at y 48 instead of 88.
  store.setVisible("eDebugEmail", false);
  // Hidden from the start like its neighbour "Adjust exercises", beside
  // which alone the page's layout places it.
  store.setVisible("btRecalcElevation", false);
}

void TSettingsPages::debugPageOpened() {
  // Leaves before the lines are taken, so they are not lost when the debug page was not built.
  if (!mDebug) return;
  const QStringList lines = mlog::takeMemoLines();
  if (!lines.isEmpty()) mDebug->appendPlainText(lines.join('\n'));
  // With the tick off the memo is shown from its start after the new lines were added.
  if (cbDebugAutoScroll && !cbDebugAutoScroll->isChecked()) mDebug->moveCursor(QTextCursor::Start);
}

QString TSettingsPages::folderToolTip(const QLineEdit& edit) {
  const QMargins margins = edit.textMargins();
  // The room for text is the inside of the frame less the text margins and 2 pixels on either
  // side: an inside of 396 without margins leaves 392. A text that fits gives just the edit's own
  // tip; a longer one is added on a line below it, or stands alone when there is no tip.
  const int room = edit.contentsRect().width() - margins.left() - margins.right() - 2 * 2;
  if (QFontMetricsF(edit.font()).horizontalAdvance(edit.text()) <= room) return edit.toolTip();
  return edit.toolTip().isEmpty() ? edit.text() : edit.toolTip() + "\n" + edit.text();
}

bool TSettingsPages::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip)
    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
      const QString tip = folderToolTip(*line);
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, line);
      // The event ends here; passed on, the edit would show its own tip over this one. Events of
      // other kinds go on to the base class.
      return true;
    }
  return QObject::eventFilter(watched, event);
}

// ---- showing the models ---------------------------------------------------------------------

void TSettingsPages::syncConfig() {
  // Writes only texts that differ, because setText moves the cursor to the end. While the user
  // types, the field already equals the text, so a sync in between does not disturb the typing. An
  // edit without focus is set back to its start to show the drive and first folders.
  for (auto& [name, pair] : edits)
    if (pair.first->text() != *pair.second) {
      pair.first->setText(*pair.second);
      if (!pair.first->hasFocus()) pair.first->setCursorPosition(0);
    }
  if (cbConfigDownloadURL) {
    const QSignalBlocker blocker(cbConfigDownloadURL);
    if (cbConfigDownloadURL->count() != config.downloadServers.size()) {
      cbConfigDownloadURL->clear();
      cbConfigDownloadURL->addItems(config.downloadServers);
    }
    // Set after a possible refill, since clear() resets the index.
    cbConfigDownloadURL->setCurrentIndex(config.downloadServer);
    cbConfigDownloadURL->setEnabled(config.downloadServerEnabled);
  }
  if (cbConfigShowDownloadDetails) {
    const QSignalBlocker blocker(cbConfigShowDownloadDetails);
    if (cbConfigShowDownloadDetails->count() != config.downloadDetails.size()) {
      cbConfigShowDownloadDetails->clear();
      cbConfigShowDownloadDetails->addItems(config.downloadDetails);
    }
    cbConfigShowDownloadDetails->setCurrentIndex(config.downloadDetail);
  }
  if (btConfigClearPlayFileCache) btConfigClearPlayFileCache->setEnabled(config.clearPlayFileCacheEnabled);
  if (cbConfigBrowser) {
    const QSignalBlocker blocker(cbConfigBrowser);
    cbConfigBrowser->setCurrentIndex(config.browser);
  }
  if (sgBrowserFavorits) {
    sgBrowserFavorits->setRowCount(int(config.favourites.size()));
    for (int row = 0; row < config.favourites.size(); ++row) {
      // The table takes ownership of each new item and deletes the one it replaces, so refilling
      // on every sync does not pile items up.
      sgBrowserFavorits->setItem(row, 0, new QTableWidgetItem(config.favourites[row]));
      sgBrowserFavorits->setItem(row, 1, new QTableWidgetItem(QStringLiteral("✕")));
    }
    // The layout's width is 0 until the browser page has been laid out; the limit of 60 keeps the
    // address column visible until then.
    sgBrowserFavorits->setColumnWidth(0, int(std::max(60.0F, layout.favouritesColumn0)));
    sgBrowserFavorits->setColumnWidth(1, int(layout.favouritesColumn1));
  }
  // No map key in phone mode.
  for (const char* name : {"lConfigGMapsKey", "eConfigGMapsKey"})
    store.setVisible(name, !preferences.isPhoneMode);
}

// Shows both models, commits the result and fits the scroll panels. The flag makes a call that
// comes from inside the copying return at once. The panels come last, because their size is worked
// out from the places and visibility written just before.
void TSettingsPages::sync() {
  if (syncing) return;
  syncing = true;
  syncPreferences();
  syncConfig();
  syncing = false;
  if (commit) commit();
  fitScrolledContents();
}

// The page's controls move onto the panel at the first layout of the page
// (the layout names the panel their parent).
void TSettingsPages::makeScrolled(QWidget* page) {
  if (!page) return;
  for (const TScrolledSettingsPage& scrolled : TSettingsLayout::scrolledPages()) {
    // A host is matched by its object name, so it must be called tiPreferences or tiConfig to get
    // a scroll area.
    if (page->objectName() != scrolled.page) continue;
    // Made without size; placeScrolledPages stretches it over the page.
    auto* area = make<QScrollArea>(page, scrolled.area, 0, 0, 0, 0);
    area->setFrameShape(QFrame::NoFrame);
    // The area stretches the panel to its own size but not below the panel's minimum size. That
    // minimum, set in fitScrolledContents, is what makes the scroll bars appear.
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    // The page's colour of the style shows through the area and its panel.
    area->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport, QWidget#%2 "
                                       "{ background: transparent; }")
                            .arg(scrolled.area, scrolled.content));
    auto* content = new QWidget;
    content->setObjectName(scrolled.content);
    content->setAutoFillBackground(false);
    // The area takes ownership of the panel, which is made without a parent.
    area->setWidget(content);
    // Puts the area behind the controls that are still direct children of the page, so it does not
    // cover them before they move.
    area->lower();
    adapter.bindHost(scrolled.content, content);
    scrolledContents.emplace_back(content);
  }
}

// The panel reaches as far as its shown controls, so the area scrolls to
// the last of them. Their places are the store's at the layout's zoom: in
// a general re-layout the widgets take them only at its end, after this.
void TSettingsPages::fitScrolledContents() {
  const double zoom = std::max(0.1, layout.zoom());
  for (const QPointer<QWidget>& content : scrolledContents) {
    // The pointer turns null by itself when Qt deletes the panel together with its page.
    if (!content) continue;
    QRect used;
    for (const QString& name : store.names())
      if (store.parent(name) == content->objectName() && store.visible(name))
        used |= physicalRect(store.rect(name), zoom);
    // The panel begins at 0, 0 while the used rectangle begins at the first control, so x and y
    // are added to the extent. Controls reaching to 680 and 534 at zoom 1 give a width of 680 and
    // a height of 534 plus a margin of 10 below. Without shown controls the minimum is 0 and
    // nothing scrolls.
    const QSize size = used.isEmpty() ? QSize(0, 0)
                                      : QSize(used.x() + used.width(),
                                              used.y() + used.height() + TGeometryAdapter::physicalExtent(10, zoom));
    // Set only on a change, to spare the area a needless new layout.
    if (content->minimumSize() != size) content->setMinimumSize(size);
  }
}

void TSettingsPages::showSaveEnabled(bool enabled) {
  if (btConfigSave) btConfigSave->setEnabled(enabled);
}

void TSettingsPages::showDataFolder(const QString& folder) {
  // May be called when the configuration page was not built; the folder is then not shown.
  if (eConfigProgramDataDirectory) eConfigProgramDataDirectory->setText(folder);
}

// ---- texts -------------------------------------------------------------------------------------

void TSettingsPages::addTexts(TFormTexts& texts) {
  using P = TFormTexts::TProperty;
  // The English texts of the translated captions.
  static const std::map<QString, QString> english = {
      {"cbConfigStoreTokens", "Save Token in Cloud"},
      {"cbConfigDisableEditorHeight", "Deactivate Height-Adjustment"},
      {"cbConfigSplitToDown", "Split to down"},
      {"cbConfigShowTime", "Show Time"},
      {"cbConfigVideoFullscreenWithOverlay", "Video-Fullscreen with Overlays"},
      {"cbConfigOSFullscreen", "Video-Fullscreen -> App-Fullscreen"},
      {"cbConfigTrainingDisplay", "new Training-Line-Display"},
      {"cbConfigDeactivateNewAutoPause", "Deactivate the new Auto-Pause"},
      {"cbConfigLessButtonOnStartPage", "Startpage with less buttons"},
      {"cbConfigUseVulkan", "Use Vulkan Graphic Engine"},
      {"cbConfigShowCompressedView", "\"Compressed\"-Display"},
      {"cbConfigShowAllControls", "Show all control elements"},
      {"cbConfigShowVideos", "Show Videos"},
      {"cbConfigShowEditor", "Show Editor"},
      {"cbConfigTcxByMail", "TCX by mail"},
      {"cbConfigDisplayMediaInfo", "Display Media Info"},
      {"cbConfigAutomatedSendLogs", "automated send logs in error case"},
      {"cbConfigDownloadInThread", "download in thread"},
      {"cbConfigAllowRemote", "Allow remote control"},
      {"cbConfigDisablePreBLESearch", "Deactivate Pre-BLE-Search"},
      {"cbConfigDeactivateLogging", "Deactivate Logging"},
      {"cbConfigAskForStop", "Ask after Stop"},
      {"cbConfigVideoBlockMode", "Video-Block-Mode"},
      {"cbConfigVideoHardwareAccelerated", "Video HW-Accelerated"},
      {"cbConfigActivateFullScreen", "Fullscreen-Display"},
      {"cbConfigVideoH265", "Videos in H.265 (HEVC)-Quality"},
      {"cbConfigSmallUpdates", "Download quality improvements as update of the workout"},
      {"cbConfigPhoneMode", "Phone Mode"}};
  // Joins the page's box definitions with the English texts above by name. A number of 0 or less
  // registers no text or no hint. Where the table has no entry, the trimmed caption stands in; the
  // blank before a caption is passed separately, so it does not become part of the text. Hints use
  // the caption as their English text.
  for (const TBoxDef& def : TPreferencePage::boxes()) {
    const auto text = english.find(def.name);
    if (def.textId > 0)
      texts.add({def.name, P::text, def.textId,
                 text != english.end() ? text->second : def.caption.trimmed(), def.blank ? " " : ""});
    if (def.hint > 0) texts.add({def.name, P::hint, def.hint, def.caption.trimmed(), ""});
  }
  // Each row holds the control's name, the property, the text number, the English text and what
  // goes before it. The names must be those the controls were made with, including the labels that
  // edit() derives.
  const std::vector<TFormTexts::TRow> rows = {
      {"lConfigStyle", P::text, 1563, "Style", ""},
      {"lConfigVideoChecks", P::text, 1564, "Video-Mode", ""},
      {"lConfigLanguage", P::text, 1152, "Language", ""},
      {"lConfigUnits", P::text, 1702, "Units", ""},
      {"lConfigDataDirectory", P::text, 1143, "ProgramData-Dir", ""},
      {"lConfigMyExerciseDirectory", P::text, 1144, "my Workouts-Dir", ""},
      {"lConfigMyMediaDirDirectory", P::text, 1145, "my Media-Dir", ""},
      {"lConfigMyTrainingsDirectory", P::text, 1146, "my Training-Dir", ""},
      {"lConfigExerciseFile", P::text, 1147, "Workout-File", ""},
      {"btConfigExerciseFileCur", P::text, 1148, "cur", ""},
      {"lConfigHttpProxy", P::text, 1151, "HTTP-Proxy", ""},
      {"lConfigBrowserFavorit1", P::text, 1150, "Browser-Favorit(s)", ""},
      {"btConfigBrowserBack", P::text, 1647, "Back to Browser", ""},
      {"btConfigBrowserClearCookies", P::text, 1826, "Clear all Cookies", ""},
      {"btConfigBrowserClearHistory", P::text, 1882, "Clear History", ""},
      {"cbConfigLanguage", P::hint, 7209, "The language of the program.", ""},
      {"cbConfigLogging", P::hint, 7216, "How much the program writes to its log.", ""},
      {"cbConfigVideoChecks", P::hint, 7387, "How often the video speed is checked.", ""},
      {"btConfigScaleMinus", P::hint, 7180, "Makes everything smaller.", ""},
      {"btConfigScalePlus", P::hint, 7181, "Makes everything larger.", ""},
      {"tbConfigScale", P::hint, 7182, "The zoom of the window.", ""},
      {"eConfigProgramDataDirectory", P::hint, 7192, "The folder of the program's data.", ""},
      {"eConfigMyExerciseDirectory", P::hint, 7194, "The folder of your own workouts.", ""},
      {"eConfigMyTrainingsDirectory", P::hint, 7196, "The folder of your trainings.", ""},
      {"eConfigMyMediaDirectory", P::hint, 7198, "The folder of your media files.", ""},
      {"eConfigExerciseFile", P::hint, 7200, "The workout loaded at start.", ""},
      {"btConfigExerciseFileCur", P::hint, 7202, "Takes the loaded workout.", ""},
      {"eConfigHttpProxy", P::hint, 7206, "Host and port of an HTTP proxy.", ""},
      {"btConfigSave", P::hint, 7214, "Saves the configuration.", ""},
      {"btConfigClearPlayFileCache", P::hint, 7215, "Forgets the measured media files.", ""},
      {"cbConfigDownloadURL", P::hint, 7217, "The server of the downloads.", ""},
      {"cbConfigShowDownloadDetails", P::hint, 7368, "How long download details are shown.", ""},
      {"cbConfigBrowser", P::hint, 7210, "The kind of the embedded browser.", ""},
      {"eConfigGMapsKey", P::hint, 7212, "The key of the map service.", ""},
  };
  texts.add(rows);
}
