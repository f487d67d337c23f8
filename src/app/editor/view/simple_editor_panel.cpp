/*
 * Makes the simple editor's two dark panels on the Editor tab and routes their button clicks by
 * name to TSimpleEditor, the page or a hook. An edit runs from click through the matching call on
 * simple to a refresh of the page, which is then marked as changed. Controls share one name in the
 * controls map, the geometry store and the adapter, so visibility is set in store and widget
 * together and commitLayout follows where places depend on it. Captions follow the unit, the sport
 * and the SIM switch; workoutShown brings them in line with the workout now held by ops.
 */
#include "app/editor/view/simple_editor_panel.h"

#include "app/editor/view/editor_page.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Logical units of the tab. The panel ends at 455 + 725 = 1180, ten before the sequence panel's
// left edge.
constexpr float kSimpleLeft = 455;  // beside the legs grid, over the leg editor
constexpr float kSimpleTop = 270;
constexpr float kSimpleWidth = 725;
constexpr float kSimpleHeight = 430;
constexpr float kSequenceLeft = 1190;
constexpr float kSequenceWidth = 270;
// Rows of 34 at a step of 40 leave 6 between them.
constexpr float kSimpleRowH = 34;
constexpr float kSimpleStep = 40;

// The page gives a cell's caption all but 2 pixels each side (its font
// follows the cell's width): no padding of the window's style.
constexpr const char* kSimpleCellPadding = "padding: 0px 1px;";

// A cell button's own colours while it takes clicks; disabled, the
// style's disabled face shows (greyed fill and text), as on every other
// button. The padding holds in both states: the size stays.
QString simpleCellSheet(const QString& fill, const QString& text) {
  return QString("QPushButton:enabled { background-color: %1; color: %2; } QPushButton { %3 }")
      .arg(fill, text, kSimpleCellPadding);
}

// Names, texts and colours run in parallel; the index is also what levelClick receives, so a
// change of order must be made in all three.
const char* const kSimpleLevelButtons[] = {"btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL"};
const char* const kSimpleLevelText[] = {"XS", "S", "M", "L", "XL", "XXL", "XXXL"};
const char* const kSimpleLevelColours[] = {"#9C6ADE", "#C7A8F0", "#E85AA8", "#F08080",
                                           "#F4B6B6", "#F2D024", "#F7E58A"};
// Six values, then minus and plus; the index goes to cadenceClick. The numbers in the names are
// only names: setSportEditorPresets writes the captions by sport.
const char* const kSimpleRpmButtons[] = {"btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90",
                                         "btSERPM100", "btSERPM110", "btSERPMMinus5", "btSERPMPlus5"};
// The first six stand for 50 + 10 * index, so btSEBPM80 at index 3 gives 80; the last two are
// steps of 5 down and up.
const char* const kSimpleBpmButtons[] = {"btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80",
                                         "btSEBPM90", "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5"};
const struct {
  const char* name;
  const char* text;
  int seconds;
} kSimpleDurations[] = {{"btSEMinMinus300", "-5m", -300}, {"btSEMinMinus60", "-1m", -60},
                        {"btSEMinMinus10", "-10s", -10},   {"btSEMinMinus1", "-1s", -1},
                        {"btSEMinPlus1", "+1s", 1},        {"btSEMinPlus10", "+10s", 10},
                        {"btSEMinPlus60", "+1m", 60},      {"btSEMinPlus300", "+5m", 300}};
// The order is the layout: the first three form the top row, the other six the two rows under the
// second heading. kSimpleQuickAddText and the hint numbers use the same index.
const struct {
  const char* name;
  TQuickAdd which;
} kSimpleQuickAdds[] = {{"iEditorW1", TQuickAdd::W1}, {"iEditorW2", TQuickAdd::W2}, {"iEditorW3", TQuickAdd::W3},
                        {"iEditorS1", TQuickAdd::S1}, {"iEditorS2", TQuickAdd::S2}, {"iEditorS3", TQuickAdd::S3},
                        {"iEditorS4", TQuickAdd::S4}, {"iEditorS5", TQuickAdd::S5}, {"iEditorS6", TQuickAdd::S6}};
const char* const kSimpleQuickAddText[] = {"Warm-up, loop, cool-down", "Warm-up, loop, cool-down (steps)",
                                           "Pyramid (49 min)", "Ramp up", "Ramp down", "One leg",
                                           "Intervals A", "Intervals B", "Intervals A (full)"};

// An image button shows its bitmap's "A" look, "H" under the mouse and
// "D" while disabled (when the collection has one).
class TSimpleImageLook : public QObject {
public:
  // The button is the parent, so the filter goes away with it. The first look is drawn here, so
  // stem must already give a usable name.
  TSimpleImageLook(QPushButton* button, std::function<QString()> stem) : QObject(button), b(button), stem(std::move(stem)) {
    button->installEventFilter(this);
    show(false);
  }
  void show(bool hover) {
    // The stem is asked anew each time, so a changed entry in bitmaps shows at the next call.
    const QString base = stem();
    QString name = base + (hover ? "H" : "A");
    // The disabled look beats the hover look; a picture without the wanted variant falls back to
    // the bare stem.
    if (!b->isEnabled() && TBitmapContainer::contains(base + "D")) name = base + "D";
    if (!TBitmapContainer::contains(name)) name = base;
    b->setIcon(QIcon(TBitmapContainer::getBitmap(name, QSize(64, 64))));
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // EnabledChange arrives after the state has switched, so isEnabled() in show already gives the
    // new one.
    if (event->type() == QEvent::Enter) show(true);
    else if (event->type() == QEvent::Leave || event->type() == QEvent::EnabledChange) show(false);
    return QObject::eventFilter(watched, event);
  }

private:
  QPushButton* b;
  std::function<QString()> stem;
};

// A template button's caption in as many lines as its width needs: the
// words of the caption, broken where the next one would pass the button's
// edge, again whenever the button's size or font changes.
class TWrappedCaption : public QObject {
public:
  TWrappedCaption(QPushButton* button, QString text) : QObject(button), b(button), text(std::move(text)) {
    button->installEventFilter(this);
    wrap();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // wrap's own setFont comes back here as a FontChange; the comparisons at the end of wrap stop
    // the round once text and font are as wanted.
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) wrap();
    return QObject::eventFilter(watched, event);
  }

private:
  // The words on lines as wide as the button holds in the font.
  QStringList lines(const QFont& font) const {
    // The button's frame and padding take a few pixels each side.
    const qreal room = b->width() - 8;
    const QFontMetricsF metrics(font);
    QStringList result;
    // Greedy filling: if "Pyramid (49" fits and "Pyramid (49 min)" does not, the result is
    // "Pyramid (49" and "min)". A word too wide for the room still gets a line of its own; wrap
    // then deals with it.
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
      if (!result.isEmpty() && metrics.horizontalAdvance(result.last() + ' ' + word) <= room)
        result.last() += ' ' + word;
      else
        result.append(word);
    }
    return result;
  }

  // The lines in the font the button inherits; where they do not all fit
  // its height (or a word its width), in a smaller one (down to a least size), which the button
  // gives back once they fit again.
  void wrap() {
    // Measured from the parent's font, not the button's, which may be the shrunk one of an earlier
    // call: starting from that, the text could never grow back.
    const QFont inherited = b->parentWidget() ? b->parentWidget()->font() : b->font();
    QFont font = inherited;
    QStringList shown = lines(font);
    // In whole pixels, as the lines are drawn.
    const auto high = [&](const QFont& f, qsizetype count) {
      const QFontMetrics metrics(f);
      // The last line needs only its height, the ones before it a full line spacing: 3 lines of
      // height 16 and spacing 17 take 2 * 17 + 16 = 50.
      return int(count - 1) * metrics.lineSpacing() + metrics.height();
    };
    // A single word wider than the button (a small zoom) takes a smaller font as well.
    const auto wide = [&](const QFont& f, const QStringList& words) {
      // The limit here is 4 pixels looser than the room in lines, so a line joined from several
      // words passes and only a single long word can trip it.
      const QFontMetricsF metrics(f);
      for (const QString& line : words)
        if (metrics.horizontalAdvance(line) > b->width() - 4) return true;
      return false;
    };
    // QFontInfo gives real pixels even for a font set in points, for which QFont's own pixelSize
    // would be -1.
    int pixels = QFontInfo(font).pixelSize();
    // The words are broken anew at each size, since a smaller font may need fewer lines. At the
    // least size the loop ends even if the text still does not fit.
    while (pixels > kLeastPixels && (high(font, shown.size()) > b->height() - 4 || wide(font, shown))) {
      font.setPixelSize(--pixels);
      shown = lines(font);
    }
    const QString wrapped = shown.join('\n');
    if (b->text() != wrapped) b->setText(wrapped);
    // Back at the inherited size the button's own font is taken off altogether, so that it follows
    // later changes of the parent's font again.
    if (pixels == QFontInfo(inherited).pixelSize()) {
      if (b->testAttribute(Qt::WA_SetFont)) b->setFont(QFont());
    } else if (b->font() != font) {
      b->setFont(font);
    }
  }

  static constexpr int kLeastPixels = 8;

  QPushButton* b;
  QString text;
};

// A label that acts as a switch when clicked.
class TSimpleLabelClick : public QObject {
public:
  // A QLabel has no clicked signal, so the mouse release is watched instead.
  TSimpleLabelClick(QWidget* label, std::function<void()> clicked) : QObject(label), clicked(std::move(clicked)) {
    label->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) clicked();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> clicked;
};

// Enter runs the edit's exit; the distance edit takes digits only.
class TSimpleEditKeys : public QObject {
public:
  TSimpleEditKeys(QLineEdit* edit, bool digitsOnly, std::function<void()> enter)
      : QObject(edit), digitsOnly(digitsOnly), enter(std::move(enter)) {
    edit->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is eaten, so the edit does not also emit editingFinished for it and the exit runs
    // once.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      enter();
      return true;
    }
    // Arrow keys give no text and Backspace an unprintable one, so editing keys pass; a printable
    // non-digit such as "-" is swallowed.
    const QString text = key->text();
    if (digitsOnly && !text.isEmpty() && text[0].isPrint() && !text[0].isDigit()) return true;
    return QObject::eventFilter(watched, event);
  }

private:
  bool digitsOnly;
  std::function<void()> enter;
};

}  // namespace

TSimpleEditorPanel::TSimpleEditorPanel(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
                                       TEditorPage& editorPage, TLegOperations& ops, TSimpleEditorHooks hooks)
    : QObject(page), store(store), adapter(adapter), page(editorPage), ops(ops), hooks(std::move(hooks)),
      simple(ops) {
  // Here page is the QWidget parameter, not the member of that name, which is the TEditorPage. The
  // controls come first because the three calls after it look them up by name. Those calls already
  // use hooks such as context, lowHeight and commitLayout, so the owner must be ready for them
  // while this constructor runs.
  createControls(page);
  connectControls();
  setSEButtonsForUnit();
  btEditorProModeClick(false);
}

TSimpleEditorPanel::~TSimpleEditorPanel() = default;

// The widget's Qt parent and the store's parentName must mean the same control, as the rectangle
// is kept under the parent named there. The name is the key for later lookups in the controls map
// and the store.
template <class T>
T* TSimpleEditorPanel::add(QWidget* parent, const QString& parentName, const QString& name, float x, float y,
                           float w, float h) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  controls[name] = widget;
  adapter.bind(name, widget);
  store.setParent(name, parentName);
  store.setRect(name, {x, y, w, h});
  store.setVisible(name, true);
  return widget;
}

QPushButton* TSimpleEditorPanel::button(QWidget* parent, const QString& parentName, const QString& name,
                                        const QString& text, float x, float y, float w, float h) {
  auto* b = add<QPushButton>(parent, parentName, name, x, y, w, h);
  b->setText(text);
  return b;
}

QPushButton* TSimpleEditorPanel::imageButton(QWidget* parent, const QString& parentName, const QString& name,
                                             const QString& bitmap, float x, float y, float w, float h) {
  auto* b = button(parent, parentName, name, {}, x, y, w, h);
  b->setIconSize(QSize(int(h) - 6, int(h) - 6));
  b->setFlat(true);
  // Stored before the look is made, because its constructor already asks for the stem. The look
  // reads the entry by name, so the mode and fold buttons can change their picture later.
  bitmaps[name] = bitmap;
  new TSimpleImageLook(b, [this, name] { return bitmaps[name]; });
  return b;
}

// The panel's own controls win over the page's of the same name. The result is null for a widget
// already destroyed, since the map holds QPointers.
QWidget* TSimpleEditorPanel::control(const QString& name) const {
  const auto found = controls.find(name);
  if (found != controls.end()) return found->second.data();
  return page.control(name);
}

// The store steers the layout, the widget changes at once; setting only one would let the two
// drift apart. A name known to neither is passed over, so the mode lists can be applied without
// checks.
void TSimpleEditorPanel::setVisible(const QString& name, bool visible) {
  if (store.contains(name)) store.setVisible(name, visible);
  if (QWidget* w = control(name)) w->setVisible(visible);
}

namespace {

// The button panels keep their dark ground in every style, so their texts
// are light in every style too: the light style's black would vanish on
// it. So are the check boxes' marks: a dark box, a set one the program's
// pink tick picture (the platform's white box would take the light text
// colour for its tick). The rules are the panel's, so they also hold for
// the controls the page layout moves onto the panel (the loop label, the
// skip boxes).
QString darkPanelSheet(const QString& panel) {
  // The ground colour is bound to the panel's object name and stays off its children, while the
  // label and check box rules reach all descendants.
  return QString("QWidget#%1 { background-color: #2B2B2B; } QLabel, QCheckBox { color: #FFFFFF; } "
                 "QCheckBox::indicator { width: 12px; height: 12px; border: 2px solid #C0C0C0; "
                 "border-radius: 3px; background: #343638; } "
                 "QCheckBox::indicator:checked { border-color: #E6007E; background: #E6007E; "
                 "image: url(:/pictures/Checked.svg); }")
      .arg(panel);
}

}  // namespace

void TSimpleEditorPanel::createControls(QWidget* tab) {
  auto* panel = add<QWidget>(tab, "tiEditor", "pEditorSimple", kSimpleLeft, kSimpleTop, kSimpleWidth, kSimpleHeight);
  // A plain QWidget paints the background of a style sheet only with this attribute.
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(darkPanelSheet("pEditorSimple"));
  const QString p = "pEditorSimple";
  const QString grey = simpleCellSheet("#D0D0D0", "black");
  // Row 0 starts at 5 and row 5 at 205; the file buttons below start at row(8) + 5 = 330 and end
  // at 374, inside the panel's 430.
  const auto row = [](int nr) { return 5 + nr * kSimpleStep; };
  add<QLabel>(panel, p, "lSELevel", 5, row(0), 80, kSimpleRowH)->setText(translation::get(1324, "Level"));
  for (int i = 0; i < 7; ++i)
    button(panel, p, kSimpleLevelButtons[i], kSimpleLevelText[i], 90 + i * 70, row(0), 65, kSimpleRowH)
        ->setStyleSheet(simpleCellSheet(kSimpleLevelColours[i], "black"));
  add<QLabel>(panel, p, "lSEFTPWatt", 5, row(1), 80, kSimpleRowH)->setText("%-FTP");
  // Eight cells of 65 at a step of 70: the last one covers 580 to 645, just before the edit at
  // 650. Target buttons 0 to 7 fill row 1 and 8 to 15 row 2, all without text until setCaptions
  // runs.
  for (int i = 0; i < 8; ++i) {
    button(panel, p, TSimpleEditor::targetButtonNames()[size_t(i)], {}, 90 + i * 70, row(1), 65, kSimpleRowH)
        ->setStyleSheet(grey);
    button(panel, p, TSimpleEditor::targetButtonNames()[size_t(8 + i)], {}, 90 + i * 70, row(2), 65, kSimpleRowH)
        ->setStyleSheet(grey);
  }
  button(panel, p, "btSEFTP2Watt", "%FTP -> Watt", 5, row(2), 80, kSimpleRowH)
      ->setStyleSheet(simpleCellSheet("black", "white"));
  add<QLineEdit>(panel, p, "eSEFTPWatt", 650, row(1), 70, kSimpleRowH);
  add<QLabel>(panel, p, "lSERPM", 5, row(3), 80, kSimpleRowH)->setText(translation::get(1325, "RPM"));
  add<QLabel>(panel, p, "lSEBPM", 5, row(4), 80, kSimpleRowH)->setText("%-BPM");
  for (int i = 0; i < 8; ++i) {
    button(panel, p, kSimpleRpmButtons[i], {}, 90 + i * 70, row(3), 65, kSimpleRowH)->setStyleSheet(grey);
    const QString bpm = i < 6 ? QString::number(50 + 10 * i) : i == 6 ? "-5" : "+5";
    button(panel, p, kSimpleBpmButtons[i], bpm, 90 + i * 70, row(4), 65, kSimpleRowH)->setStyleSheet(grey);
  }
  add<QLineEdit>(panel, p, "eSERPM", 650, row(3), 70, kSimpleRowH);
  add<QLineEdit>(panel, p, "eSEBPM", 650, row(4), 70, kSimpleRowH);
  add<QLabel>(panel, p, "lSEMin", 5, row(5), 80, kSimpleRowH)->setText(translation::get(1327, "Duration"));
  for (int i = 0; i < 8; ++i)
    button(panel, p, kSimpleDurations[i].name, kSimpleDurations[i].text, 90 + i * 70, row(5), 65, kSimpleRowH)
        ->setStyleSheet(grey);
  add<QLabel>(panel, p, "lSETargetMeter", 90, row(6), 120, kSimpleRowH)->setText("Target Meter:");
  add<QLineEdit>(panel, p, "eSETargetMeter", 215, row(6), 100, kSimpleRowH);
  // Must follow add, which marks each control visible. durationClick brings the pair up when a
  // duration button is clicked with Control held.
  store.setVisible("lSETargetMeter", false);
  store.setVisible("eSETargetMeter", false);
  // The third text is the translation number, turned back into an int below.
  const char* legButtons[][3] = {{"btSEAdd", "Add", "1328"}, {"btSEDelete", "Delete", "1329"},
                                 {"btSEUp", "Up/Le", "1330"}, {"btSEDown", "Down/Ri", "1331"}};
  for (int i = 0; i < 4; ++i)
    button(panel, p, legButtons[i][0], translation::get(QString(legButtons[i][2]).toInt(), legButtons[i][1]),
           90 + i * 105, row(7), 100, kSimpleRowH)
        ->setStyleSheet(grey);
  // Nothing is selected yet; enableMoveButtons decides from then on.
  for (const char* name : {"btSEDelete", "btSEUp", "btSEDown"}) control(name)->setEnabled(false);
  // The underscore belongs to the stem, so the pictures asked for are ERGSIM_A and ERGSIM_H.
  imageButton(panel, p, "btEditorERGSIM", "ERGSIM_", 520, row(7), 60, kSimpleRowH + 4);
  imageButton(panel, p, "btEditorGroupSession", "GroupSession", 90, row(8) + 5, 50, 44);
  imageButton(panel, p, "btEditorSaveAs", "SaveAs", 145, row(8) + 5, 50, 44);
  imageButton(panel, p, "btEditorAutoMusic2", "AutoMusic", 200, row(8) + 5, 50, 44);
  // The professional editor's Open (the page's layout puts the file buttons on the page).
  imageButton(panel, p, "btEditorOpen", "Open", 255, row(8) + 5, 50, 44)
      ->setToolTip(translation::get(7326, "Open a workout of the library to edit it."));
  // The sequence panel with the quick-add images and the second mode button.
  auto* sequence = add<QWidget>(tab, "tiEditor", "pEditorSequence", kSequenceLeft, 160, kSequenceWidth, 540);
  sequence->setAttribute(Qt::WA_StyledBackground);
  sequence->setStyleSheet(darkPanelSheet("pEditorSequence"));
  const QString s = "pEditorSequence";
  auto* heading = add<QLabel>(sequence, s, "lEditorExample", 3, 5, kSequenceWidth - 6, 24);
  heading->setText(translation::get(1570, "Create workout template:"));
  // Left of "Help" on a narrow panel the heading takes two lines.
  heading->setWordWrap(true);
  // Three columns of (270 - 20) / 3 = 83.3 with gaps of 5. The rows start at 32, 176 and 289; the
  // second heading sits between the first two, from 150 to 174.
  const float w = (kSequenceWidth - 20) / 3.0f, h = 110;
  for (int i = 0; i < 9; ++i) {
    const float y = i < 3 ? 32 : 32 + h + 34 + (i < 6 ? 0 : h + 3);
    auto* b = button(sequence, s, kSimpleQuickAdds[i].name, {}, 5 + (i % 3) * (w + 5), y, w, h);
    new TWrappedCaption(b, kSimpleQuickAddText[i]);
    b->setStyleSheet(grey);
    b->setToolTip(translation::get(7399 + i, kSimpleQuickAddText[i]));
  }
  add<QLabel>(sequence, s, "lEditorSeqExample", 3, 32 + h + 8, kSequenceWidth - 6, 24)
      ->setText(translation::get(1572, "Create sequence template:"));
  button(sequence, s, "btEditorProMode2", {}, 3, 540 - 40, 150, 34);
  // The mode button on the tab itself: btEditorProMode2 goes out of sight with the sequence panel.
  // Both do the same in click.
  button(tab, "tiEditor", "btEditorProMode", {}, kSequenceLeft, 10, 150, 30);
  // The fold handle above the panel's column: shown while the panel lies
  // over the video list, so that the list can be seen and edited.
  auto* fold = add<QWidget>(tab, "tiEditor", "rEditorFoldSimple", kSimpleLeft + kSimpleWidth - 55,
                            kSimpleTop - 60, 50, 50);
  imageButton(fold, "rEditorFoldSimple", "iEditorFoldSimple", "BrowserForward", 3, 3, 44, 44);
  // showFoldHandle decides when it appears.
  store.setVisible("rEditorFoldSimple", false);
}

void TSimpleEditorPanel::connectControls() {
  // Runs over what createControls put in the map, so a button added there needs no connection of
  // its own, only a branch in click. The name is copied into the lambda, as the loop's reference
  // does not outlive the loop.
  for (auto& [name, widget] : controls) {
    auto* b = qobject_cast<QPushButton*>(widget.data());
    if (b == nullptr) continue;
    connect(b, &QPushButton::clicked, this, [this, name = name] { click(name); });
  }
  // An exit runs on Enter through the key filter and on leaving the field through editingFinished.
  const auto exitOn = [this](const char* name, bool digits, std::function<void()> exit) {
    auto* edit = qobject_cast<QLineEdit*>(control(name));
    new TSimpleEditKeys(edit, digits, exit);
    connect(edit, &QLineEdit::editingFinished, this, [exit] { exit(); });
  };
  exitOn("eSEBPM", true, [this] { eSEBPMExit(); });
  exitOn("eSERPM", true, [this] { eSERPMExit(); });
  exitOn("eSETargetMeter", true, [this] { eSETargetMeterExit(); });
  new TSimpleLabelClick(control("lSEBPM"), [this] { bpmKindClick(true); });
  new TSimpleLabelClick(control("lSEFTPWatt"), [this] { bpmKindClick(false); });
  // The typed target goes the way of the leg editor's target box.
  auto* typed = qobject_cast<QLineEdit*>(control("eSEFTPWatt"));
  // The text is put into the page's ratio box and that box's editingFinished is emitted, so the
  // page handles it like its own input. An empty field is passed over, so merely leaving it
  // changes nothing; clearing it before the signal keeps the same text from being sent twice.
  connect(typed, &QLineEdit::editingFinished, this, [this, typed] {
    if (typed->text().isEmpty()) return;
    if (auto* ratio = qobject_cast<QComboBox*>(page.control("cbLegRatio"))) {
      ratio->setEditText(typed->text());
      typed->clear();
      if (ratio->lineEdit()) emit ratio->lineEdit()->editingFinished();
    }
  });
}

// Finds the action by the button's name. Value buttons return as soon as they match; the named
// commands at the end fall through to enableMoveButtons, since they can change the selected leg or
// its place.
void TSimpleEditorPanel::click(const QString& name) {
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  for (int i = 0; i < 7; ++i)
    if (name == kSimpleLevelButtons[i]) {
      // The simple editor answers whether anything changed; without a change there is no refresh
      // and the workout is not marked.
      if (simple.levelClick(i, c)) finishValueEdit();
      return;
    }
  const auto& targets = TSimpleEditor::targetButtonNames();
  for (int i = 0; i < TSimpleEditor::kTargetButtons; ++i)
    if (name == targets[size_t(i)]) return targetClick(i);
  for (int i = 0; i < 8; ++i) {
    if (name == kSimpleRpmButtons[i]) {
      if (simple.cadenceClick(i, c)) finishValueEdit();
      return;
    }
    if (name == kSimpleBpmButtons[i]) {
      // The flag tells a step from a fixed value: index 2 sends 70 with false, index 6 sends -5
      // with true.
      const bool changed = i < 6 ? simple.bpmClick(50 + 10 * i, false) : simple.bpmClick(i == 6 ? -5 : 5, true);
      if (changed) finishValueEdit();
      // Also after a refused click, so the field shows what the leg really holds.
      showBpmEdit();
      return;
    }
    if (name == kSimpleDurations[i].name) return durationClick(kSimpleDurations[i].seconds);
  }
  for (const auto& quick : kSimpleQuickAdds)
    if (name == quick.name) return quickAdd(quick.which);
  if (name == "btSEAdd") page.btLegNewClick(false);
  else if (name == "btSEDelete") page.btLegDeleteClick();
  else if (name == "btSEUp" || name == "btSEDown") {
    // A move changes the order of the legs, so it takes the structure refresh and not the value
    // one.
    if (simple.moveLeg(name == "btSEUp")) finishStructureEdit();
  } else if (name == "btSEFTP2Watt") btSEFTP2WattClick();
  else if (name == "btEditorERGSIM") btEditorERGSIMClick(true);
  else if (name == "btEditorProMode" || name == "btEditorProMode2") btEditorProModeClick(true);
  else if (name == "iEditorFoldSimple") iEditorFoldSimpleClick(true);
  else if (name == "btEditorGroupSession") {
    if (hooks.createGroupSession) hooks.createGroupSession();
  } else if (name == "btEditorSaveAs") page.btEditorSaveClick();
  else if (name == "btEditorOpen") {
    if (hooks.openLibrary) hooks.openLibrary();
  }
  else if (name == "btEditorAutoMusic2") {
    if (hooks.autoMusic) hooks.autoMusic();
    else mlog::info("btEditorAutoMusicClick: no playlist on the Editor tab");
  }
  // Reached by the named commands only; quickAdd makes this call itself.
  enableMoveButtons();
}

void TSimpleEditorPanel::targetClick(int index) {
  auto* b = qobject_cast<QPushButton*>(control(TSimpleEditor::targetButtonNames()[size_t(index)]));
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  // The caption goes along as input, not just as decoration, so it must match the current unit:
  // see setCaptions.
  if (simple.targetClick(index, b->text(), c)) finishValueEdit();
}

void TSimpleEditorPanel::durationClick(int seconds) {
  // With Control held the click changes no time and only shows the target meter field and its
  // label.
  if (hooks.controlPressed && hooks.controlPressed()) {
    setVisible("lSETargetMeter", true);
    setVisible("eSETargetMeter", true);
    return;
  }
  if (!simple.durationClick(seconds)) return;
  page.refreshEditor(true, true, true, true, false);
  page.setChanged(true);
}

void TSimpleEditorPanel::quickAdd(TQuickAdd which) {
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  // Unlike the other buttons, a template has no result to check: the page is refreshed and marked
  // every time.
  simple.quickAdd(which, c);
  page.refreshEditor(true, true, true, false, false);
  page.setChanged(true);
  // The refresh above leaves its fourth flag off, so the ride's legs are displayed here, after the
  // next number has been set anew.
  ops.ridePort().initNextNr();
  page.displayRideLegs();
  ops.ridePort().setPlayEnabled(true, "iEditorS1Click");
  enableMoveButtons();
}

// The ride screen's current and next leg are shown again with every edit:
// the ridden leg's target or time (or a leg replaced by a quick add) would
// otherwise stay on the screen until the next leg starts.
void TSimpleEditorPanel::finishValueEdit() {
  // Differs from finishStructureEdit in the second flag only, which is off here.
  page.refreshEditor(true, false, true, true, false);
  page.setChanged(true);
}

void TSimpleEditorPanel::finishStructureEdit() {
  page.refreshEditor(true, true, true, true, false);
  page.setChanged(true);
}

// Brings the four leg buttons in line with the selected leg. It must run after each change of
// selection, order or number of legs, since the buttons do not look at the workout by themselves.
void TSimpleEditorPanel::enableMoveButtons() {
  const TExercise* e = ops.workout();
  const int row = page.selectedRow();
  const int rows = page.gridModel().rowCount();
  // The size test also guards front() on a workout without sequences; without a workout the result
  // is false.
  const bool firstEmpty = e && e->sequenceList.size() > 1 && e->sequenceList.front()->legList.empty();
  const bool repeats = ops.edit.seq && ops.edit.seq->loops >= 2;
  // From the first row a leg can still go up if the first sequence is empty or its own sequence is
  // repeated: row 1 with loops 3 enables the button, with loops 1 and a filled first sequence it
  // does not.
  control("btSEUp")->setEnabled(ops.edit.leg && ops.canMoveLegUp() && (row >= 2 || firstEmpty || repeats));
  // The row must lie between 1 and rows - 1: of 4 rows, row 3 can go down and row 4 cannot.
  control("btSEDown")->setEnabled(ops.edit.leg && row + 1 <= rows && row >= 1 && ops.canMoveLegDown() &&
                                  (row < rows || repeats || (e && ops.edit.seqNr < int(e->sequenceList.size()))));
  control("btSEDelete")->setEnabled(ops.edit.leg && ops.canDeleteLeg());
  control("btSEAdd")->setEnabled(ops.canAddLeg());
}

// One field can show one number only, so a range such as 120 to 140, or no leg at all, gives
// false.
bool TSimpleEditorPanel::singleHeartRate() const {
  const TLeg* leg = ops.edit.leg;
  return leg && leg->bpmMin == leg->bpmMax;
}

void TSimpleEditorPanel::showBpmEdit() {
  const TLeg* leg = ops.edit.leg;
  setVisible("eSEBPM", singleHeartRate());
  // setText does not emit editingFinished, so filling the field does not run eSEBPMExit.
  if (leg) qobject_cast<QLineEdit*>(control("eSEBPM"))->setText(QString::number(leg->bpmMin));
}

void TSimpleEditorPanel::eSEBPMExit() {
  QString error;
  // False means nothing was taken over. True may still come with an error text: then the field is
  // set to 100 and the message shown, and the refresh below runs all the same.
  if (!simple.typedBpm(qobject_cast<QLineEdit*>(control("eSEBPM"))->text(), error)) return;
  if (!error.isEmpty()) {
    qobject_cast<QLineEdit*>(control("eSEBPM"))->setText("100");
    if (hooks.showError) hooks.showError(error);
  }
  page.refreshEditor(false, true, true, false, false);
  page.setChanged(true);
  if (hooks.updateTrainingTargetLevels) hooks.updateTrainingTargetLevels();
}

void TSimpleEditorPanel::eSERPMExit() {
  if (!simple.typedCadence(qobject_cast<QLineEdit*>(control("eSERPM"))->text())) return;
  page.refreshEditor(false, true, true, false, false);
  page.setChanged(true);
}

void TSimpleEditorPanel::eSETargetMeterExit() {
  if (!simple.typedTargetMeter(qobject_cast<QLineEdit*>(control("eSETargetMeter"))->text())) return;
  page.refreshEditor(false, true, true, false, false);
  page.setChanged(true);
}

void TSimpleEditorPanel::btSEFTP2WattClick() {
  auto* ratio = qobject_cast<QComboBox*>(page.control("cbLegRatio"));
  if (ratio == nullptr || ops.workout() == nullptr) return;
  // The page does the switch: it is handed the index of the ratio box's last entry, as if that had
  // been picked.
  page.cbLegRatioClosePopup(ratio->count() - 1);
  // An empty tag counts as "RATIO": the first click gives "NORATIO", the second "RATIO", and so
  // on. The captions do not read the tag; they take the unit from the context.
  unitSwitchTag = unitSwitchTag == "RATIO" ? "NORATIO" : unitSwitchTag.isEmpty() ? "NORATIO" : "RATIO";
  setSEButtonsForUnit();
}

// Texts and hints go by the order of targetButtonNames. As targetClick sends the text on, this
// also sets what the buttons do.
void TSimpleEditorPanel::setCaptions(const std::array<TSimpleCaption, TSimpleEditor::kTargetButtons>& captions) {
  const auto& names = TSimpleEditor::targetButtonNames();
  for (size_t i = 0; i < names.size(); ++i) {
    auto* b = qobject_cast<QPushButton*>(control(names[i]));
    b->setText(captions[i].text);
    b->setToolTip(captions[i].hint);
  }
}

void TSimpleEditorPanel::setSEButtonsSIM() { setCaptions(TSimpleEditor::captionsSIM()); }
void TSimpleEditorPanel::setSEButtonsRatio(bool run) { setCaptions(TSimpleEditor::captionsRatio(run)); }
void TSimpleEditorPanel::setSEButtonsAbsolute(bool run) {
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  // Without the hook the captions are worked out for an FTP of 0.
  setCaptions(TSimpleEditor::captionsAbsolute(run, hooks.ftp ? hooks.ftp() : 0, c.metric));
}

void TSimpleEditorPanel::setSEButtonsForUnit() {
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  // SIM captions win over the unit, except for running. This way out leaves the row's label alone;
  // btEditorERGSIMClick writes "%SIM" itself.
  if (editorSIMMode && !c.run) return setSEButtonsSIM();
  if (c.ratio) setSEButtonsRatio(c.run);
  else setSEButtonsAbsolute(c.run);
  qobject_cast<QLabel*>(control("lSEFTPWatt"))->setText(c.ratio ? "%FTP" : "Watt");
}

// With clicked false the present mode is applied again without switching, as setSportEditorPresets
// needs after a change of sport.
void TSimpleEditorPanel::btEditorERGSIMClick(bool clicked) {
  if (clicked) editorSIMMode = !editorSIMMode;
  simple.applySimMode(editorSIMMode);
  // Set before the looks are redrawn below, because they read the stem from here.
  bitmaps["btEditorERGSIM"] = editorSIMMode ? "SIMERG_" : "ERGSIM_";
  const bool low = hooks.lowHeight && hooks.lowHeight();
  if (editorSIMMode) {
    setSEButtonsSIM();
    qobject_cast<QLabel*>(control("lSEFTPWatt"))->setText("%SIM");
    setVisible("btSEFTP2Watt", false);
  } else {
    setSEButtonsForUnit();
    setVisible("btSEFTP2Watt", !low);
  }
  // The look is a child of its button. It has no Q_OBJECT macro, so dynamic_cast finds it where
  // qobject_cast could not.
  for (QObject* child : control("btEditorERGSIM")->children())
    if (auto* look = dynamic_cast<TSimpleImageLook*>(child)) look->show(false);
  page.refreshEditor(true, true, true, true, false);
  if (hooks.commitLayout) hooks.commitLayout();
}

void TSimpleEditorPanel::iEditorFoldSimpleClick(bool clicked) {
  // The store holds the folded state; there is no flag beside it that could disagree.
  const bool open = !store.visible("pEditorSimple");
  setVisible("pEditorSimple", open);
  if (open) store.bringToFront("pEditorSimple");
  mlog::info(QString("iEditorFoldSimpleClick: ") + (open ? "open" : "folded"));
  // The page places the video list's tools (beside or under the panel) and
  // the duration edit on the panel's duration line again.
  if (hooks.commitLayout) hooks.commitLayout();
  // The name ends in one letter for the look. It is chopped off for the stem, so the image look
  // can add its own; the full name is drawn at once and stays until the next enter, leave or
  // enable event.
  const QString bitmap = TEditorModes::foldBitmap(open, clicked);
  bitmaps["iEditorFoldSimple"] = bitmap.chopped(1);
  if (auto* image = qobject_cast<QPushButton*>(control("iEditorFoldSimple")))
    image->setIcon(QIcon(TBitmapContainer::getBitmap(bitmap, QSize(64, 64))));
}

void TSimpleEditorPanel::showFoldHandle() {
  const bool entries = hooks.playList2HasEntries && hooks.playList2HasEntries();
  setVisible("rEditorFoldSimple", TEditorModes::foldHandleShown(editorMode, entries));
  // The picture follows the panel's visibility in the store, so callers must set that first.
  bitmaps["iEditorFoldSimple"] = TEditorModes::foldBitmap(store.visible("pEditorSimple"), false).chopped(1);
  if (QWidget* image = control("iEditorFoldSimple"))
    for (QObject* child : image->children())
      if (auto* look = dynamic_cast<TSimpleImageLook*>(child)) look->show(false);
}

void TSimpleEditorPanel::setSportEditorPresets() {
  const TSimpleContext c = hooks.context ? hooks.context() : TSimpleContext{};
  const TSimpleEditor::TCadenceSet set = TSimpleEditor::cadenceSet(c);
  // The first cadence value serves as the key: sports that share it count as the same, and the
  // captions and the SIM mode then stay as they are.
  const QString key = QString::number(set.values[0]);
  if (presetSport == key) return;
  presetSport = key;
  for (int i = 0; i < 6; ++i)
    qobject_cast<QPushButton*>(control(kSimpleRpmButtons[i]))->setText(QString::number(set.values[size_t(i)]));
  qobject_cast<QPushButton*>(control("btSERPMMinus5"))->setText("-" + QString::number(set.step));
  qobject_cast<QPushButton*>(control("btSERPMPlus5"))->setText("+" + QString::number(set.step));
  // A set that starts at 60 is taken as the bike's; other sports have no SIM mode.
  const bool bike = set.values[0] == 60;
  if (!bike) {
    // Switched off before the captions are chosen, since setSEButtonsForUnit looks at it.
    editorSIMMode = false;
    setSEButtonsForUnit();
    setVisible("btEditorERGSIM", false);
  } else {
    setVisible("btEditorERGSIM", !(hooks.lowHeight && hooks.lowHeight()));
    btEditorERGSIMClick(false);
  }
}

void TSimpleEditorPanel::styleSimpleEditorLabels() {
  const TExercise* e = ops.workout();
  // Without a workout the target counts as the leading kind, so exactly one of the two labels is
  // bold at any time.
  const bool heartRate = e && e->bpmErg;
  const auto style = [](QLabel* label, bool active) {
    QFont font = label->font();
    font.setBold(active);
    label->setFont(font);
    // The other label takes the panel's light text colour: a black of its
    // own, or the light style's, would vanish on the panel's dark ground.
    label->setStyleSheet(active ? "color: #FFFFFF;" : QString());
  };
  style(qobject_cast<QLabel*>(control("lSEBPM")), heartRate);
  style(qobject_cast<QLabel*>(control("lSEFTPWatt")), !heartRate);
}

void TSimpleEditorPanel::bpmKindClick(bool heartRate) {
  TExercise* e = ops.workout();
  // Clicking the label that is already active returns here, so it does not mark the workout as
  // changed.
  if (e == nullptr || !e->isBike() || e->bpmErg == heartRate) return;
  e->bpmErg = heartRate;
  styleSimpleEditorLabels();
  page.setChanged(true);
}

void TSimpleEditorPanel::setImageEnabled(const QString& name, bool enabled) {
  // The resulting EnabledChange event lets the button's image look switch to or from its "D"
  // picture.
  if (QWidget* w = control(name)) w->setEnabled(enabled);
}

void TSimpleEditorPanel::showSwitches(bool ergSim, int unitSwitch) {
  setVisible("btEditorERGSIM", ergSim);
  // A negative value leaves the button as it is, 0 hides it and a positive one shows it.
  if (unitSwitch >= 0) setVisible("btSEFTP2Watt", unitSwitch > 0);
  if (hooks.commitLayout) hooks.commitLayout();
}

void TSimpleEditorPanel::editorTabOpened() {
  // In pro mode these two buttons are left to btEditorProModeClick.
  if (editorMode == TEditorModes::pro) return;
  const bool low = hooks.lowHeight && hooks.lowHeight();
  // Without a context the sport is empty and counts as no bike, which hides the ERG/SIM button.
  const QString sport = hooks.context ? hooks.context().sportType : QString();
  const bool bike = sport == "Road" || sport == "MTB" || sport == "Triathlon";
  setVisible("btEditorERGSIM", bike && !low);
  setVisible("btSEFTP2Watt", !low);
}

void TSimpleEditorPanel::workoutShown() {
  // ops must already hold the new workout and its selected leg, as all the steps here read them.
  setSportEditorPresets();
  // The target buttons in the unit of this workout (the presets above only
  // follow a change of sport).
  setSEButtonsForUnit();
  styleSimpleEditorLabels();
  showBpmEdit();
  enableMoveButtons();
}

void TSimpleEditorPanel::btEditorProModeClick(bool clicked) {
  // Comes first: the texts, the visibility lists and the fold handle below all go by the new mode.
  editorMode = TEditorModes::nextMode(editorMode, clicked);
  const bool pro = editorMode == TEditorModes::pro;
  const TModeButtonTexts texts = TEditorModes::buttonTexts(editorMode);
  for (const char* name : {"btEditorProMode", "btEditorProMode2"}) {
    auto* b = qobject_cast<QPushButton*>(control(name));
    b->setText(texts.text);
    b->setToolTip(texts.hint);
  }
  // A re-apply keeps the panel as the last click left it.
  if (clicked) {
    setVisible("pEditorSimple", !pro);
    setVisible("pEditorSequence", !pro);
  }
  if (!pro) store.bringToFront("pEditorSimple");
  // The lists are applied one after another, so for a name on more than one of them the last has
  // the final say.
  for (const QString& name : TEditorModes::proOnlyControls()) setVisible(name, pro);
  for (const QString& name : TEditorModes::simpleOnlyControls()) setVisible(name, !pro);
  // The sequence controls show in both modes: on the page in pro mode, on
  // the sequence panel (the page layout moves them) in simple mode.
  for (const QString& name : TEditorModes::pageSequenceControls()) setVisible(name, true);
  const bool low = hooks.lowHeight && hooks.lowHeight();
  // Hidden only in simple mode on a low window; pro mode shows them at any height.
  for (const QString& name : TEditorModes::compactHiddenControls()) setVisible(name, pro || !low);
  // Must follow the panel's visibility above, from which the handle takes its picture.
  showFoldHandle();
  mlog::info(QString("btEditorProModeClick: ") + (pro ? "Pro" : "Simple"));
  // One commit at the end covers all the changes above.
  if (hooks.commitLayout) hooks.commitLayout();
}
