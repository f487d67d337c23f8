#pragma once
// The Editor tab's page rEditor below the ride panel: the left column
// (music or sequence panel with the play-files list), the legs grid, the two
// playlists on the right with their tool rows, the header chain (author, max
// ratio, sequence controls) and the leg chain from the left, the file buttons
// from the right, and the simple editor's button panel pEditorSimple over the
// playlist column. Works on the geometry store only; a control the page has
// not made (the playlist grids and their tools come with the media) is
// skipped, never made up. While the player keeps its playlist grids the
// editor's own take the playlist column. Main thread.

#include <QString>

#include <functional>
#include <map>
#include <vector>

class TGeometryStore;
struct TLogicalRect;

// The page's design: the rows the rules read and never set, and the widths
// a control has before the page made it.
struct TEditorPageDesign {
  static constexpr float rowHeight = 30;
  // Rows above the legs grid; the left column starts at musicY.
  static constexpr float nameRowY = 3, headerRowY = 37, legRowY = 71, commentRowY = 105;
  static constexpr float musicY = 71;
  static constexpr float playlistOffset = 67;  // sgPlayList below pEditorMusic's top
  static constexpr float playFilesWidth = 300, playListWidth = 250;
  static constexpr float playFilesY = 53;  // under the player's 50 px fold buttons
  static constexpr float lowHeightLimit = 400;
  static constexpr float legPositionWidth = 113, legCommentWidth = 129, authorWidth = 177;
  static constexpr float compactButtonWidth = 22;
  // The leg's duration edit on the page (the simple panel sizes its own).
  static constexpr float legDurationWidth = 80;
  static constexpr float shortTimeEditWidth = 75;
  static constexpr float gridColumnSlack = 5;
  static constexpr float simpleLabelHeight = 24;
  // The professional editor on a page too narrow for its design rows: the
  // left column keeps at least this width, the legs grid a third of the
  // room beside it, and the rows above the grids follow each other at this
  // pitch.
  static constexpr float narrowColumnWidth = 200, narrowListWidth = 120, rowPitch = 34;
  // The legs grid's seven columns at the least widths their narrow stages
  // give them (55 each less 40, and the scroll bar's 25): where the room
  // allows, the professional editor's lists and the simple panel beside
  // empty lists leave the grid this much.
  static constexpr float legsGridLeastWidth = 7 * 55 - 40 + 25;
  // The simple panel whose eight cells hold their widest caption ("+10s",
  // 2.65 per unit of font size) at the least font, 8.
  static constexpr float simplePanelLeastWidth = 8 * (4 + 2.65f * 8) + 30;
  // Lower than this (a header and four legs), the grids beside the left
  // column leave it: the rows above take the page's whole width.
  static constexpr float leastGridHeight = 130;
  // A long edit on a stacked row keeps room for a line of text.
  static constexpr float leastTextWidth = 200;
  // The simple panel's button rows keep a line of their captions.
  static constexpr float leastButtonRow = 20;
  // The tab's scroll area and the panel it scrolls, which holds rEditor: a
  // page too low for its rows and the grids' least height grows past the
  // tab and scrolls (without the area the page stays as high as the tab).
  static constexpr const char* scrollArea = "sbEditor";
  static constexpr const char* scrollPanel = "sbEditorPanel";
  // The vertical rows of the header and leg controls (the editor's part of
  // the page); x stays the routine's.
  static void layoutRows(TGeometryStore& store);
};

struct TEditorPageLayoutPorts {
  std::function<bool()> editorTabOffered;  // tiEditor is one of the tabs
  std::function<float()> tabControlWidth;
  std::function<float()> tabHeight;  // usable page height
  std::function<float()> xwidth;
  std::function<bool()> fullscreen;
  std::function<bool()> needResizePlayer;
  std::function<void()> myResizePlayer;
  // Moves the ride panel onto tiEditor at (0, 0) and records "EDITOR".
  std::function<void()> takeExercisePanel;
  // The ride panel stands on this page (above rEditor).
  std::function<bool()> exerciseOnPage;
  std::function<void()> setPlayFilesPosY;
  // The width the player page gives the play-files list (unset: the width
  // the list has); the professional editor's left column takes it.
  std::function<float()> playFilesWidth;
  // The play-files and playlist grids stand on this page (the editor owns
  // the playlists); otherwise they are the player's and left alone. The
  // play-files list counts also once the music panel holds it.
  std::function<bool()> playListsOnPage;
  // Rows of playlist grid 1 or 2 on this page (the player's or the editor's own).
  std::function<int(int list)> gridRows;
  // Whether a control takes input (the second list's times show in the
  // simple editor while they do); unset: while it shows.
  std::function<bool(const QString& name)> enabled;
  std::function<bool()> playList2HasEntries;
  std::function<int()> editorMode;  // 0 simple, 1 professional
  // The leg's lower and upper heart rate are the same choice.
  std::function<bool()> singleHeartRate;
  std::function<void()> layoutEditorControls;
  std::function<void()> setEditorGridColumnWidths;
  // The window's zoom: the grid's logical columns show at it, so a new
  // zoom computes them again whatever the width (empty: never).
  std::function<double()> zoom;
  std::function<void(bool shown)> showLegEditDetails;
  // The compact captions "+P" and "*S" on the add-pause and adjust buttons.
  std::function<void()> compactCaptions;
  std::function<void(const QString& bitmap)> setFoldImage;
  // The logical breadth of the scroll area's bar (empty: none).
  std::function<float()> scrollBarExtent;
  // The logical width a button's or label's caption needs in the font it
  // shows, with what its style puts around the text (0: no caption; unset:
  // every control keeps the width it has).
  std::function<float(const QString& control)> captionWidth;
  // Whether a control's caption shows whole in a logical box of width ×
  // height in the font the store gives it: on one line, or on the lines a
  // word-wrapping label breaks it into (unset: it does).
  std::function<bool(const QString& control, float width, float height)> captionFits;
  // The logical font size a control shows its caption in (0: not known).
  std::function<float(const QString& control)> fontSize;
  // The logical width a choice or an edit needs to show its current text
  // whole in the font it shows, its frame and arrow included (0: not known).
  std::function<float(const QString& control)> textWidth;
};

class TEditorPageLayout {
public:
  static constexpr int simpleMode = 0, proMode = 1;
  // The editor's own playlist grids, which take the playlist column while
  // the player keeps sgPlayList and sgPlayList2 on its page.
  static inline const QString ownList1 = QStringLiteral("sgEditorPlayList");
  static inline const QString ownList2 = QStringLiteral("sgEditorPlayList2");

  TEditorPageLayout(TGeometryStore& store, TEditorPageLayoutPorts ports);

  void myResizeEditor();
  // The grid of playlist 1 or 2 on this page: the player's while the editor
  // holds them, else the editor's own.
  QString list(int number) const;
  void rearrangeEditorButtons();
  void updateEditorPlaylistButtons();
  void rearrangeEditorPlaylist2();
  void rearrangeSimpleEditorPanel();

  bool editorLowHeight = false;
  // The legs grid's width when its columns were last computed: many small
  // drifts add up and still recompute them.
  float gridColumnsWidth = -1;
  double gridColumnsZoom = 0;
  bool compact = false;  // the compact captions are shown
  // The rows of the leg's details (and in the professional editor all its
  // rows) did not fit their design places and follow each other in rows
  // above the grids.
  bool rowsWrapped = false;

  // The simple panel lies over both lists (the video list alone is too
  // narrow for its cells).
  bool simpleOverBothLists = false;
  // How far rEditor reaches below the tab's visible height (0: it fits).
  float pageExtra = 0;

private:
  void layOut();
  // Some steps read places that later steps of the same pass set (the leg
  // comment under the workout comment the editor's rows place): a pass that
  // moved anything runs again until the store settles (a few passes at
  // most), so one layout leaves the page as a second would.
  void layOutSettled();
  // Every control's place and visibility in the store, to compare passes.
  std::vector<std::pair<TLogicalRect, bool>> placesNow() const;
  // How much higher the page must be for the grids' least height and the
  // simple panel's button rows (0: high enough).
  float shortfall() const;
  bool pro() const;
  bool has(const QString& name) const;
  bool placed(const QString& name) const;
  void putX(const QString& name, float v);
  void putY(const QString& name, float v);
  void putWidth(const QString& name, float v);
  void putHeight(const QString& name, float v);
  void putRect(const QString& name, const TLogicalRect& r);
  void putFont(const QString& name, float size);
  bool grid(const QString& name) const;
  void placePlaylistColumn(float listY, float listHeight);
  void placeSequencePanel();
  // The simple editor's sequence controls (stepper, loops, skip boxes,
  // "Help") stand on its sequence panel.
  bool sequenceControlsInPanel() const;
  float modeButtonHeight() const;
  void placeSequencePanelControls();
  void fitStepperButtons(float panelWidth);
  bool playlistsHaveEntries() const;
  // The leg's detail controls and the first list show: always in the
  // professional editor, in the simple one once a playlist has entries.
  bool legDetailsShown() const;
  float right(const QString& name) const;
  float bottom(const QString& name) const;
  void setVisible(const QString& name, bool shown);
  void placePage();
  void placeColumn();
  void placeHeaderChain();
  void placeLegChain();
  void placeLegComment();
  void fitLegComment();
  void fitGridWidth();
  void keepGridBelowFileButtons();
  void narrowHeader();
  void placeLegToPlaylist(float gap);
  void placePlaylist1Tools();
  void placeAddPause1();
  void narrowLegRow();
  void placeOtherControls();
  // The simple editor's top row: name, level and type, the comment in the
  // author's place, all left of the simple editor's file buttons.
  void placeSimpleTopRow();
  void placeSimpleRowsUnderFileButtons(float typesWidth);
  // The comment's label at labelX on row y, its edit to end; both show only
  // where the edit keeps its least width. Tells whether they show.
  bool placeSimpleComment(float labelX, float y, float end);
  // The open button's place, where the simple editor's file buttons begin.
  TLogicalRect openPlace() const;
  void placeSimplePanel();
  // Where the simple panel's column begins for the rows beside it: the
  // panel's x, or the video list's (with its tools) where the panel lies
  // over both lists.
  float simpleColumnX() const;
  void placeSimpleRows(float w7, float w8, float a);
  void placeSimpleEdits(float w8);
  void setSimpleFonts(float w8);
  void fitSimpleLabels(float w8);
  float columnWidth(float designWidth) const;
  float listWidth(const QString& grid);
  void restoreNaturalWidths();
  bool designRowsFit() const;
  void wrapProRows();
  // The professional rows one after the other from x0; gives the top left
  // below them.
  float stackProRows(float x0);
  void placeColumnFrom(float top);
  void wrapSimpleLegRows();
  void placeRowGroup(const std::vector<const char*>& names, float x0, float& x, float& y);
  float rowLimit(float y) const;
  // The width a control's caption needs (0: none or not known).
  float captionWidth(const QString& name) const;
  float textWidth(const QString& name) const;
  // A control narrower than its caption grows to it; the width it had comes
  // back with the next layout.
  void widenToCaption(const QString& name);
  // A caption that does not show whole in its control takes a smaller font
  // than size, down to a least size; with room it gets size.
  void fitCaptionFont(const QString& name, float size);
  // The font size a control was made with, before this page fitted it.
  float naturalFont(const QString& name);
  void placeGridsFrom(float top);

  TGeometryStore& store;
  TEditorPageLayoutPorts ports;
  // The widths the editor made its controls with, before this page
  // narrowed any of them: every layout starts again from them.
  std::map<QString, float> naturalWidths;
  std::map<QString, float> naturalFonts;
};
