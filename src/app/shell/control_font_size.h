#pragma once
// Whose font size a control shows. The layout hands the window's size down
// to every control whose size is not its own, parents first; a control's
// own size (the program's, its owner's, a font rule of its style sheet)
// stays. Qt cannot tell the two apart once a control's font was set, so the
// layout marks the font it gave; an owner that changes only the style of a
// control (bold, italic) keeps that mark, and the size stays its parent's.

class QWidget;

namespace TControlFontSize {

// Whether the control's size is its own rather than its parent's.
bool isOwn(const QWidget* control);

// Marks the control's present font as taken from its parent.
void markTakenFromParent(QWidget* control);

}  // namespace TControlFontSize
