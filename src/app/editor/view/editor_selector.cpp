/*
 * Asks over the editor page which kind of workout to create and hands the answer to the hooks.
 * prepare takes the sport and decides which of the four choices are offered; translate and
 * myResizeTab build on that sport, and the layout also measures the captions, so the calls belong
 * in this order before show. Each way out hides the panel first and then calls its hook.
 * Visibility and rectangles are kept in the geometry store under the controls' names.
 */
#include "app/editor/view/editor_selector.h"

#include "foundation/mlog.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The index is the TChoice value, so both arrays must follow that enum's order; translate's texts
// and the layout's rectangles are matched by the same index.
const char* const kSelectorChoices[] = {"btEditorERG", "btEditorSIM", "btEditorMixed", "btEditorBPM"};
const char* const kSelectorInfos[] = {"lEditorERG", "lEditorSIM", "lEditorMixed", "lEditorBPM"};

}  // namespace

TFEditorSelector::TFEditorSelector(QWidget* background, TGeometryStore& store, TGeometryAdapter& adapter,
                                   TEditorSelectorHooks hooks)
    : QObject(background), store(store), adapter(adapter), hooks(std::move(hooks)) {
  auto* panel = add<QWidget>(background, "rBackground", "pEditorSelector");
  // Its colours and its texts' are the style's (`QWidget#pEditorSelector`
  // in each style file), as the other questions over a page.
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet("QWidget#pEditorSelector { border-radius: 8px; }"
                       "QTextEdit { background: transparent; border: 0; }");
  const QString p = "pEditorSelector";
  auto* question = add<QTextEdit>(panel, p, "mEditorQuestion");
  question->setReadOnly(true);
  question->setAlignment(Qt::AlignCenter);
  for (int i = 0; i < 4; ++i) {
    auto* b = add<QPushButton>(panel, p, kSelectorChoices[i]);
    // Captured by value, so each button keeps its own choice after the loop.
    const auto which = TNewWorkout::TChoice(i);
    connect(b, &QPushButton::clicked, this, [this, which] { choiceClick(which); });
    add<QLabel>(panel, p, kSelectorInfos[i])->setWordWrap(true);
  }
  auto* ratio = add<QPushButton>(panel, p, "rbERG_Ratio");
  auto* watt = add<QPushButton>(panel, p, "rbERG_Watt");
  // The click handlers swap the two icons only when ratioExercise changes, so its start value must
  // agree with the icons set here.
  ratio->setIcon(QIcon(TBitmapContainer::getBitmap("CheckedL", QSize(32, 32))));
  watt->setIcon(QIcon(TBitmapContainer::getBitmap("UncheckedL", QSize(32, 32))));
  connect(ratio, &QPushButton::clicked, this, [this] { rbERG_RatioClick(); });
  connect(watt, &QPushButton::clicked, this, [this] { rbERG_WattClick(); });
  connect(add<QPushButton>(panel, p, "btEditorSelectorToChange"), &QPushButton::clicked, this,
          [this] { btEditorSelectorToChangeClick(); });
  connect(add<QPushButton>(panel, p, "btEditorSelectorCancel"), &QPushButton::clicked, this,
          [this] { btEditorSelectorCancelClick(); });
  // add marks every control visible, so the panel is hidden again, in the store as well as the
  // widget.
  store.setVisible(p, false);
  panel->hide();
}

// The parent is given twice, as the Qt parent and by name for the store. The object name is also
// what the style sheet's #pEditorSelector selector matches.
template <class T> T* TFEditorSelector::add(QWidget* parent, const QString& parentName, const QString& name) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  controls[name] = widget;
  adapter.bind(name, widget);
  store.setParent(name, parentName);
  store.setVisible(name, true);
  return widget;
}

QWidget* TFEditorSelector::control(const QString& name) const {
  const auto found = controls.find(name);
  return found == controls.end() ? nullptr : found->second.data();
}

// Store and widget are switched together. A name this class did not create has no widget here, and
// only its mark in the store changes.
void TFEditorSelector::setVisible(const QString& name, bool visible) {
  store.setVisible(name, visible);
  if (QWidget* w = control(name)) w->setVisible(visible);
}

// Goes to the store only; the widget itself is not moved here.
void TFEditorSelector::setRect(const QString& name, const TSelectorRect& r) {
  store.setRect(name, {r.x, r.y, r.width, r.height});
}

// Must run before translate and myResizeTab, which read sportType and isBike. The choice between
// ratio and watt is not reset.
void TFEditorSelector::prepare(const QString& sport) {
  sportType = sport;
  const TSportClass kind = TNewWorkout::sportClass(sport);
  isBike = kind == TSportClass::bike;
  // The toggle has no visible effect: bike workouts start as ratio workouts.
  setVisible("rbERG_Ratio", false);
  setVisible("rbERG_Watt", false);
  for (int i = 0; i < 4; ++i) {
    // A choice and its explanation appear or vanish together.
    const bool offered = TNewWorkout::offered(kind, TNewWorkout::TChoice(i));
    setVisible(kSelectorChoices[i], offered);
    setVisible(kSelectorInfos[i], offered);
  }
}

void TFEditorSelector::translate() {
  const TEditorSelectorTexts t = TNewWorkout::texts(TNewWorkout::sportClass(sportType));
  qobject_cast<QTextEdit*>(control("mEditorQuestion"))->setPlainText(t.question);
  // Set again because the alignment belongs to the current paragraph, not to the widget, and the
  // text has just been replaced.
  qobject_cast<QTextEdit*>(control("mEditorQuestion"))->setAlignment(Qt::AlignCenter);
  const QString buttons[] = {t.erg, t.sim, t.mixed, t.bpm};
  const QString infos[] = {t.ergInfo, t.simInfo, t.mixedInfo, t.bpmInfo};
  for (int i = 0; i < 4; ++i) {
    qobject_cast<QPushButton*>(control(kSelectorChoices[i]))->setText(buttons[i]);
    qobject_cast<QLabel*>(control(kSelectorInfos[i]))->setText(infos[i]);
  }
  qobject_cast<QPushButton*>(control("rbERG_Ratio"))->setText(t.ratio);
  control("rbERG_Ratio")->setToolTip(t.ratioHint);
  qobject_cast<QPushButton*>(control("rbERG_Watt"))->setText(t.watt);
  control("rbERG_Watt")->setToolTip(t.wattHint);
  qobject_cast<QPushButton*>(control("btEditorSelectorToChange"))->setText(t.toChange);
  qobject_cast<QPushButton*>(control("btEditorSelectorCancel"))->setText(t.cancel);
}

void TFEditorSelector::myResizeTab(float tabWidth, float tabHeight) {
  mlog::info("EditorSelector.myResizeTab " + QString::number(tabWidth) + "x" + QString::number(tabHeight));
  const TEditorSelectorLayout l = TNewWorkout::selectorLayout(isBike, tabWidth, tabHeight);
  setRect("pEditorSelector", l.panel);
  setRect("mEditorQuestion", l.question);
  setRect("rbERG_Ratio", l.toggleRatio);
  setRect("rbERG_Watt", l.toggleWatt);
  for (int i = 0; i < 4; ++i) {
    setRect(kSelectorChoices[i], l.choice[i]);
    setRect(kSelectorInfos[i], l.info[i]);
    // The radius is cut to whole pixels, and the fixed colours keep the choices the same in every
    // style.
    control(kSelectorChoices[i])
        ->setStyleSheet(QString("QPushButton { border-radius: %1px; background-color: #D0D0D0; color: black; }")
                            .arg(int(l.radius)));
  }
  // The two exit buttons keep their design widths where their captions fit;
  // a caption wider at the zoom (its font is not the layout's) widens its
  // button to the left, Cancel keeping its right edge.
  TSelectorRect cancel = l.cancel, toChange = l.toChange;
  // With Cancel at 400, 80 wide and a need of 100, it moves to 380 and still ends at 480.
  const float cancelNeed = captionWidth("btEditorSelectorCancel");
  if (cancelNeed > cancel.width) {
    cancel.x -= cancelNeed - cancel.width;
    cancel.width = cancelNeed;
  }
  // Placed from Cancel's final position, so it must come after the step above: with Cancel at 380
  // and a width of 120 this button starts at 380 - 15 - 120 = 245.
  toChange.width = std::max(toChange.width, captionWidth("btEditorSelectorToChange"));
  toChange.x = cancel.x - 15 - toChange.width;
  setRect("btEditorSelectorToChange", toChange);
  setRect("btEditorSelectorCancel", cancel);
}

float TFEditorSelector::captionWidth(const QString& name) const {
  auto* button = qobject_cast<QPushButton*>(control(name));
  // 0 lets the design width stand.
  if (!button || button->text().isEmpty()) return 0;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  // What the style takes around the caption, found as the button's width less its contents: 100 -
  // 88 = 12 pixels. A caption of 90 then needs 90 + 12 + 4 = 106 pixels, at zoom 2 a logical width
  // of 53.
  const int around = std::max(0, button->width() - contents.width());
  // The outer letters' side bearings and the edges' rounding take a pixel or two more.
  const double pixels = std::ceil(button->fontMetrics().horizontalAdvance(button->text())) + around + 4;
  // The lower bound keeps a zoom of 0 from dividing by zero.
  return float(pixels / std::max(0.01, adapter.zoom()));
}

void TFEditorSelector::show() {
  // Marked visible before the layout is committed, and raised afterwards to stand above its
  // sibling widgets.
  setVisible("pEditorSelector", true);
  if (hooks.commitLayout) hooks.commitLayout();
  if (QWidget* panel = control("pEditorSelector")) panel->raise();
  mlog::info("showEditorSelector: done");
}

void TFEditorSelector::hide() {
  setVisible("pEditorSelector", false);
  // The background is not among this class's controls, so this reaches the store alone; show does
  // not turn it on again.
  setVisible("rBackground", false);
  if (hooks.commitLayout) hooks.commitLayout();
}

// Answers from the store, so it does not depend on whether the page around the panel is on screen.
bool TFEditorSelector::visible() const { return store.visible("pEditorSelector"); }

// The two buttons act as a radio pair: a click on the chosen one does nothing. The result is used
// in choiceClick.
void TFEditorSelector::rbERG_RatioClick() {
  if (ratioExercise) return;
  ratioExercise = true;
  qobject_cast<QPushButton*>(control("rbERG_Watt"))->setIcon(QIcon(TBitmapContainer::getBitmap("UncheckedL", QSize(32, 32))));
  qobject_cast<QPushButton*>(control("rbERG_Ratio"))->setIcon(QIcon(TBitmapContainer::getBitmap("CheckedL", QSize(32, 32))));
}

void TFEditorSelector::rbERG_WattClick() {
  if (!ratioExercise) return;
  ratioExercise = false;
  qobject_cast<QPushButton*>(control("rbERG_Ratio"))->setIcon(QIcon(TBitmapContainer::getBitmap("UncheckedL", QSize(32, 32))));
  qobject_cast<QPushButton*>(control("rbERG_Watt"))->setIcon(QIcon(TBitmapContainer::getBitmap("CheckedL", QSize(32, 32))));
}

void TFEditorSelector::choiceClick(TNewWorkout::TChoice which) {
  const TSportClass kind = TNewWorkout::sportClass(sportType);
  // Checked again at the click: a choice the sport does not offer leaves the panel open and calls
  // nothing.
  if (!TNewWorkout::offered(kind, which)) return;
  // Hidden before the hook runs, so that whatever the hook opens, even this panel again, is not
  // hidden afterwards.
  hide();
  if (hooks.choose) hooks.choose(TNewWorkout::choice(kind, which, ratioExercise));
}

void TFEditorSelector::btEditorSelectorToChangeClick() {
  hide();
  if (hooks.toChange) hooks.toChange();
}

void TFEditorSelector::btEditorSelectorCancelClick() {
  hide();
  if (hooks.cancel) hooks.cancel();
}
