#pragma once
// Button looks: the pictures of the ride screen's image buttons by mouse
// state, the hover look of styled buttons (a style name with or without
// "_Hover", matched by the style files' property selectors), and helpers
// for the combo boxes the start-up fills.

#include <QColor>
#include <QString>
#include <QVariant>

class QComboBox;
class QWidget;

enum class TMouseState { enter, leave, down, up };

// The picture an image button shows after a mouse event, or empty when the
// button has no handler for it. virtualShifting: the rider shifts
// virtually (the single up and down buttons show the shift pictures);
// riderPaused: the rider's play button reads ">>".
QString imageButtonBitmap(const QString& image, TMouseState state, bool virtualShifting = false,
                          bool riderPaused = false);

// The style name a corner button takes when the mouse enters (one "_Hover"
// appended unless present) or leaves (the first "_Hover" removed).
QString hoverStyleName(const QString& style, bool enter);

// The style name as the style files look it up ("buttonStyle"); the
// button is polished again only when the name changes.
QString buttonStyle(const QWidget* button);
void setButtonStyle(QWidget* button, const QString& style);
// The hover handlers of the corner buttons and of the colour pairs
// ("ButtonCStyle_" + colour, "_Hover" while the mouse is over it).
void btCornerMouseEnter(QWidget* button);
void btCornerMouseLeave(QWidget* button);
void colourButtonHover(QWidget* button, const QString& colour, bool enter);
// A button of one of the colour pairs: the style name "ButtonCStyle_" +
// colour, the pair's hover name while the mouse is over it. Bound once (the
// hover watch is the button's); a second call changes nothing.
void bindColourLook(QWidget* button, const QString& colour);
// A corner button whose style name its owner sets: "_Hover" appended while
// the mouse is over it (btCornerMouseEnter/Leave). Bound once.
void bindCornerHover(QWidget* button);

// A text colour of the button's own in its resting look, over the style's
// (the hover look, which fills the button, and the disabled face keep the
// style's text). An invalid colour gives the text back to the style.
void setRestTextColour(QWidget* button, const QColor& colour);
// A text colour of the button's own in its look and its hover look alike
// (a filter row's mark, which the mouse over the button must not hide);
// disabled, the style's disabled face shows. It goes over a resting text
// colour; an invalid colour gives the text back.
void setMarkTextColour(QWidget* button, const QColor& colour);

// Rounded buttons: the corner radius is half the button's height, kept
// through every later resize. The button's own look (colours, border) is
// its "roundBaseSheet" property (while it is enabled; disabled, the style's
// disabled face of its look shows); set it before the call, or call again
// after changing it.
void roundButtonApplyLookup(QWidget* button);
// The radius the button's corners have now (0: not rounded).
int roundButtonRadius(const QWidget* button);

// Combo boxes: every item's font size (the style no longer overrides it);
// choosing by exact text, by the number an item's digits make, or by the
// object an item carries (without the change event). No match: index -1.
void doSizeComboBoxItems(QComboBox* combo, int size);
void selectComboItemByText(QComboBox* combo, const QString& text);
void selectComboItemByNumber(QComboBox* combo, int number);
void selectComboItemByObject(QComboBox* combo, const QVariant& object);
// The width a combo box draws its item in at its present size and style:
// the style's edit field less the pixel the item keeps from either side.
int comboTextRoom(const QComboBox* combo);
