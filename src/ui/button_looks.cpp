/*
 * Chooses button pictures and style names by mouse state, and writes the style sheets that give
 * single buttons their own colours and round corners. State lives on the widgets as dynamic
 * properties, which selectors match and later calls read back. Event filters owned by a button
 * follow its hover and height. The text colour setters and the rounding share one builder, which
 * rewrites the whole sheet from the stored properties, so one call does not erase another's work.
 */
#include "ui/button_looks.h"

#include "foundation/string_utils.h"

#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>


namespace {

const char* kStyleProperty = "buttonStyle";
const QString kHover = QStringLiteral("_Hover");

// The picture family of each image button; the handlers it has.
struct TImageFamily {
  QString base;
  bool up = false;     // a mouse-up handler
  bool down = true;    // a mouse-down handler
  QString downSuffix = QStringLiteral("F");
};

// Both riders share one set of pictures: "btRider2Up" is looked up as "btRider1Up".
QString riderFree(const QString& image) {
  QString name = image;
  return name.replace("Rider2", "Rider1");
}

// Initialisers follow the field order base, up, down, downSuffix, with omitted ones at their
// defaults. For an unknown image the result is false and family stays untouched.
bool familyOf(const QString& image, bool virtualShifting, bool riderPaused, TImageFamily& family) {
  const QString name = riderFree(image);
  if (name == "btPlay") family = {"PlayRound"};
  else if (name == "btPause") family = {"PauseRound"};
  else if (name == "btRider1Up") family = {virtualShifting ? "ShiftPlus" : "WattP", true};
  else if (name == "btRider1Down") family = {virtualShifting ? "ShiftMinus" : "WattM", true};
  else if (name == "btRider1DoubleUp") family = {"WattPP", true};
  else if (name == "btRider1DoubleDown") family = {"WattMM", true};
  else if (name == "btRider1SetupBt") family = {"RiderModeSetup", false, true, "A"};
  else if (name == "btRider1Pause") family = {riderPaused ? "PlayRound" : "PauseRound", false, false};
  else return false;
  return true;
}

}  // namespace

// With virtual shifting, "btRider2Up" gives "ShiftPlusF" on down and "ShiftPlus" on up. "btPlay"
// has no up handler, so up gives an empty name.
QString imageButtonBitmap(const QString& image, TMouseState state, bool virtualShifting,
                          bool riderPaused) {
  TImageFamily family;
  if (!familyOf(image, virtualShifting, riderPaused, family)) return {};
  switch (state) {
    case TMouseState::enter: return family.base + "H";
    case TMouseState::leave: return family.base;
    case TMouseState::down: return family.down ? family.base + family.downSuffix : QString();
    case TMouseState::up: return family.up ? family.base : QString();
  }
  return {};
}

QString hoverStyleName(const QString& style, bool enter) {
  if (enter) return style.contains(kHover) ? style : style + kHover;
  QString result = style;
  const int at = result.indexOf(kHover);
  if (at >= 0) result.remove(at, kHover.size());
  return result;
}

QString buttonStyle(const QWidget* button) {
  return button ? button->property(kStyleProperty).toString() : QString();
}

void setButtonStyle(QWidget* button, const QString& style) {
  if (!button || buttonStyle(button) == style) return;
  button->setProperty(kStyleProperty, style);
  // Property selectors are matched when a widget is polished.
  button->style()->unpolish(button);
  // Unpolish comes first so that what was matched under the old name is dropped before the new
  // rules apply.
  button->style()->polish(button);
  button->update();
}

void btCornerMouseEnter(QWidget* button) {
  if (button) setButtonStyle(button, hoverStyleName(buttonStyle(button), true));
}

void btCornerMouseLeave(QWidget* button) {
  if (button) setButtonStyle(button, hoverStyleName(buttonStyle(button), false));
}

// Builds the full name from colour, so whatever style name the button had is replaced, unlike the
// corner handlers, which edit the current one.
void colourButtonHover(QWidget* button, const QString& colour, bool enter) {
  setButtonStyle(button, "ButtonCStyle_" + colour + (enter ? kHover : QString()));
}

namespace {

// Switches its button between the colour's style name and its hover name
// as the mouse enters and leaves; owned by the button.
// Empty colour: the corner handlers, which keep the button's own name.
class TColourHover : public QObject {
public:
  // Marks a bound button: the bind functions look for a direct child of this name.
  static inline const QString kName = QStringLiteral("colourLook");
  TColourHover(QWidget* button, const QString& colour) : QObject(button), colour(colour) {
    setObjectName(kName);
    button->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return false;
    auto* button = static_cast<QWidget*>(watched);
    const bool enter = event->type() == QEvent::Enter;
    if (!colour.isEmpty()) colourButtonHover(button, colour, enter);
    else if (enter) btCornerMouseEnter(button);
    else btCornerMouseLeave(button);
    // The event goes on to the button, whose own enter and leave handling still runs.
    return false;
  }

private:
  QString colour;
};

}  // namespace

void bindCornerHover(QWidget* button) {
  // Both bind functions use the same marker, so the first binding wins, whichever kind it was.
  if (!button || button->findChild<QObject*>(TColourHover::kName, Qt::FindDirectChildrenOnly)) return;
  new TColourHover(button, QString());
}

void bindColourLook(QWidget* button, const QString& colour) {
  if (!button || button->findChild<QObject*>(TColourHover::kName, Qt::FindDirectChildrenOnly)) return;
  new TColourHover(button, colour);
  // Sets the look at once: a mouse already over the button sends no new Enter event.
  colourButtonHover(button, colour, button->underMouse());
}

void doSizeComboBoxItems(QComboBox* combo, int size) {
  for (int i = 0; i < combo->count(); ++i) {
    QFont font = combo->font();
    font.setPixelSize(size);
    combo->setItemData(i, font, Qt::FontRole);
  }
}

void selectComboItemByText(QComboBox* combo, const QString& text) {
  combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void selectComboItemByNumber(QComboBox* combo, int number) {
  for (int i = 0; i < combo->count(); ++i) {
    if (TStringUtils::getIntNumber(combo->itemText(i)) == number) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->setCurrentIndex(-1);
}

void selectComboItemByObject(QComboBox* combo, const QVariant& object) {
  // Holds back the combo's signals until the function returns, so connected slots do not see this
  // change.
  const QSignalBlocker blocker(combo);
  combo->setCurrentIndex(combo->findData(object));
}

int comboTextRoom(const QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  const QRect field =
      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  return field.width() - 2;
}

namespace {

const char* kRestTextColour = "restTextColour";
const char* kMarkTextColour = "markTextColour";

// The button's own sheet: its colours (roundBaseSheet), its rounded corners
// and its resting or mark text colour, whichever it has.
void applyOwnSheet(QWidget* button, bool round) {
  // Properties never set read as an empty string and invalid colours, which the tests below take
  // as absent.
  const QString base = button->property("roundBaseSheet").toString();
  const QColor text = button->property(kRestTextColour).value<QColor>();
  const QColor mark = button->property(kMarkTextColour).value<QColor>();
  QString corners;
  if (round) {
    // Whole pixels, rounded down: height 33 gives radius 16. The stored value lets the resize
    // filter see whether the radius changed.
    const int radius = button->height() / 2;
    button->setProperty("roundRadius", radius);
    corners = QString("border-radius:%1px;").arg(radius);
  }
  if (base.isEmpty() && !text.isValid() && !mark.isValid()) {
    // With no colours the bare declaration will do, and an empty one clears any earlier sheet.
    button->setStyleSheet(corners);
    return;
  }
  const QString type = QString::fromLatin1(button->metaObject()->className());
  QString sheet;
  // The button's own colours only while it takes clicks: disabled, the
  // style's disabled face of its look shows, as on every other button.
  if (!base.isEmpty()) sheet += type + ":enabled{" + base + "} ";
  if (round) sheet += type + "{" + corners + "} ";
  if (text.isValid() && !mark.isValid()) {
    // The hover suffix is stripped so that the rule matches the resting name and drops out under
    // the mouse. The name is fixed as of now, so set the button style first.
    const QString rest = hoverStyleName(buttonStyle(button), false);
    const QString selector = rest.isEmpty() ? QString() : "[buttonStyle=\"" + rest + "\"]";
    sheet += type + selector + ":enabled{color:" + text.name() + ";}";
  }
  // Under the mouse too: no style name in the selector.
  if (mark.isValid()) sheet += type + ":enabled{color:" + mark.name() + ";}";
  button->setStyleSheet(sheet);
}

void applyRoundSheet(QWidget* button) { applyOwnSheet(button, true); }

// Follows the button's height; owned by the button.
class TRoundLook : public QObject {
public:
  static inline const QString kName = QStringLiteral("roundLook");
  explicit TRoundLook(QWidget* button) : QObject(button) {
    setObjectName(kName);
    button->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* button = static_cast<QWidget*>(watched);
      // A resize from height 32 to 33 keeps radius 16, so the sheet is not rebuilt.
      if (button->property("roundRadius").toInt() != button->height() / 2) applyRoundSheet(button);
    }
    return false;
  }
};

// The TRoundLook child itself is the flag; through it the colour setters keep the corners when
// they rewrite the sheet.
bool isRound(const QWidget* button) {
  return button->findChild<QObject*>(TRoundLook::kName, Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace

void setRestTextColour(QWidget* button, const QColor& colour) {
  if (!button || button->property(kRestTextColour).value<QColor>() == colour) return;
  // An empty QVariant removes the dynamic property, so the next sheet leaves the resting colour
  // out.
  button->setProperty(kRestTextColour, colour.isValid() ? QVariant(colour) : QVariant());
  applyOwnSheet(button, isRound(button));
}

void setMarkTextColour(QWidget* button, const QColor& colour) {
  if (!button || button->property(kMarkTextColour).value<QColor>() == colour) return;
  button->setProperty(kMarkTextColour, colour.isValid() ? QVariant(colour) : QVariant());
  applyOwnSheet(button, isRound(button));
}

void roundButtonApplyLookup(QWidget* button) {
  if (!button) return;
  if (!button->findChild<QObject*>(TRoundLook::kName, Qt::FindDirectChildrenOnly))
    new TRoundLook(button);
  // Runs on repeated calls too, so a changed "roundBaseSheet" takes effect though the filter
  // exists already.
  applyRoundSheet(button);
}

int roundButtonRadius(const QWidget* button) { return button->property("roundRadius").toInt(); }
