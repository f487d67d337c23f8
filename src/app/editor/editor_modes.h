#pragma once
// The editor's two modes without widgets: which controls each mode shows,
// the mode a click or a re-apply leads to, the mode buttons' texts, and the
// top row's widths in simple mode (where the comment takes the author's
// place). The mode lives in memory: every start begins in simple mode.

#include <QString>
#include <QStringList>

struct TModeButtonTexts {
  QString text, hint;
};

// The simple-mode top row: the name's width and the shift of what follows it.
struct TSimpleTopRow {
  float nameWidth = 220;
  float shift = 0;          // cbEditorLevel, cbEditorType and the comment move right
  float commentWidth = 0;
};

class TEditorModes {
public:
  static constexpr int simple = 0;
  static constexpr int pro = 1;
  // The play-files grid below this height makes the page compact.
  static constexpr float kLowHeightLimit = 400;

  // clicked: a mode button (not a re-apply without sender).
  static int nextMode(int editorMode, bool clicked);
  static TModeButtonTexts buttonTexts(int mode);
  static const QStringList& proOnlyControls();
  static const QStringList& simpleOnlyControls();
  // The sequence stepper, loop row, skip boxes and help: on the page in pro
  // mode, on the simple editor's sequence panel in simple mode.
  static const QStringList& pageSequenceControls();
  // Hidden in the compact simple page (its pro-mode button stays: without
  // it the sequence panel offers no way to the pro editor).
  static const QStringList& compactHiddenControls();
  // The simple panel's fold handle: only in simple mode while playlist 2 has
  // entries (there the panel lies over the video list).
  static bool foldHandleShown(int editorMode, bool playList2HasEntries);
  // The fold handle's bitmap: "forward" while the panel is open (a click
  // folds it away), "backward" while folded; "H" under the mouse, else "A".
  static QString foldBitmap(bool panelShown, bool hover);
  // commentWidth: from the comment's place to 19 before the point two
  // button widths left of btEditorOpen; above 250 the name gets 30 % of it.
  static TSimpleTopRow simpleTopRow(float commentWidth);
};
