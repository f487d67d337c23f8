/*
 * Keeps the rules of the editor's two modes as functions without state: the caller holds the mode
 * and passes it in. nextMode() picks the mode, buttonTexts() labels the button for it, and the
 * control lists name the widgets that depend on the mode or the layout. The last functions cover
 * the fold handle and the widths of the top row.
 */
#include "app/editor/editor_modes.h"

#include "foundation/translation.h"

int TEditorModes::nextMode(int editorMode, bool clicked) {
  // A click turns every value but pro into pro, while a re-apply keeps the mode and only brings
  // stray values into range: -1 becomes simple, 2 becomes pro.
  if (clicked) return editorMode == pro ? simple : pro;
  return editorMode <= 0 ? simple : pro;
}

TModeButtonTexts TEditorModes::buttonTexts(int mode) {
  // The texts name the mode a click leads to, not the current one.
  if (mode == pro)
    return {translation::get(1333, "Simple-Mode"),
            translation::get(7265, QString::fromUtf8("Switch to the Simple-Edit-Mode, you have less possibilties but "
                                                     "it\u00b4s much easier, you can switch back if necessary"))};
  return {translation::get(1332, "Pro-Mode"),
          translation::get(7264, QString::fromUtf8(
                                     "Switch to the Pro-Edit-Mode, you have more possibilties to edit the exercise but "
                                     "it\u00b4s also more complex; it\u00b4s easier to prepare the exercise in "
                                     "Simple-Mode as long as possible and switch in the Pro-Mode to do some detail "
                                     "stuff"))};
}

const QStringList& TEditorModes::proOnlyControls() {
  static const QStringList names = {
      "lEditorAuthor", "eEditorAuthor", "cbEditorMaxRatio", "eEditorSeqComment", "btEditorSeqNew",
      "btEditorSeqUnloop", "btEditorSeqGPX", "btEditorOpen", "btLegClear", "cbEditorSeqLoops", "cbLegSequence",
      "teEditorPlaylist1Start", "teEditorPlaylist1Duration", "btEditorPlaylist1AddPause", "btEditorPlaylist2AddPause",
      "btEditorPlaylist2Clear", "btEditorPlaylist2Delete", "btEditorPlaylist2AdjustStart", "btEditorAutoMusic",
      "lEditorStartImange", "eEditorStartImage", "btEditorStartImage"};
  return names;
}

const QStringList& TEditorModes::simpleOnlyControls() {
  static const QStringList names = {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2",
                                    "btEditorSequenceMode"};
  return names;
}

const QStringList& TEditorModes::pageSequenceControls() {
  // The two skip boxes are also listed in compactHiddenControls(), so a renamed box must be
  // changed in both lists.
  static const QStringList names = {"btEditorPrevSeq",      "btEditorNextSeq",     "eEditorSeqName",
                                    "btEditorSeqDelete",    "btEditorLoopMinus",   "btEditorLoopPlus",
                                    "lEditorLoop",          "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg",
                                    "lEditorSeqLeg"};
  return names;
}

const QStringList& TEditorModes::compactHiddenControls() {
  static const QStringList names = {"btEditorMusicMode", "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"};
  return names;
}

bool TEditorModes::foldHandleShown(int editorMode, bool playList2HasEntries) {
  // The test is <= so that a negative mode counts as simple, as it does for a re-apply in
  // nextMode().
  return editorMode <= simple && playList2HasEntries;
}

QString TEditorModes::foldBitmap(bool panelShown, bool hover) {
  return QString(panelShown ? "BrowserForward" : "BrowserBackward") + (hover ? "H" : "A");
}

TSimpleTopRow TEditorModes::simpleTopRow(float commentWidth) {
  TSimpleTopRow row;
  row.commentWidth = commentWidth;
  if (commentWidth > 250) {
    // The name gains exactly what the comment loses, so the sum stays the same: a comment width of
    // 300 gives a shift of 90, a name of 310 and a comment of 210. At 250 or less nothing moves.
    row.shift = commentWidth * 0.3f;
    row.nameWidth += row.shift;
    row.commentWidth -= row.shift;
  }
  return row;
}
