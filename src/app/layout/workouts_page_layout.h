#pragma once
// The workouts page (pWorkouts: category buttons, search box, tool buttons,
// filter combos, duration and media buttons, the grid sgExercises with its
// scroll arrows), the downloads page (tiDownload with its stacked panels
// pDownload1..4 and the content grid sgDownloads) and the two download
// progress bars, which stand on the workouts page while content is fetched.
// Each page is laid out only while it shows; otherwise its flag notes that
// its opening must lay it out. Works on the geometry store only; main thread.

#include <QString>

#include <functional>

class TGeometryStore;
struct TLogicalRect;

// The design values the rules read and never set (the rows' Y, the sizes of
// the buttons), one table per page for the window and the tests.
struct TWorkoutsPageDesign {
  static constexpr float gridX = 10;
  // The three-line header: tool row, category row, the filter labels over
  // their combos beside the search box (Y 80), the grid at 130. The duration
  // and media row shares the combos' line: it shows with the two-line one.
  static constexpr float toolRowY = 8, categoryRowY = 45, filterRowY = 98, durationRowY = 98;
  static constexpr float buttonHeight = 27, clearWidth = 32, rowHeight = 25;
  static constexpr float filterX = 10, filterLabelWidth = 80;
  static constexpr float raceHeight = 20;
  // The plan button in the page's top right corner.
  static constexpr float planWidth = 200, planHeight = 32, planMargin = 5;
  static void seed(TGeometryStore& store);
};

// The bars pDownload1, pDownload4 and pDownload3 are aligned to the page's
// top in this order (the page's mode shows one of them), pDownload2 fills
// the rest below the shown ones.
struct TDownloadsPageDesign {
  static constexpr float panel1Height = 50, panel3Height = 80, panel4Height = 80;
  static constexpr float margin = 10, buttonHeight = 32, barHeight = 27;
  static constexpr float stepBarY = 42, allBarY = 72, gridY = 105;
  // Wide enough for "Check for Cloud-Content" in the window's font.
  static constexpr float cloudButtonWidth = 190;
  static void seed(TGeometryStore& store);
  // The top bars stacked from Y 0, hidden ones taking no room, and
  // pDownload2 below them.
  static void alignTop(TGeometryStore& store);
  // The bars' places on pDownload2 (they come back from the workouts page).
  static void returnBars(TGeometryStore& store);
  // A bar's info label lies on it with the bar's size.
  static QString labelOf(const QString& bar);
};

struct TWorkoutsPageLayoutPorts {
  std::function<float()> xheight;
  std::function<bool()> showVideos;            // cbConfigShowVideos
  std::function<float()> gridRowHeight;        // getGridRowHeight
  std::function<void()> moveExercisePanelToLayout;
  std::function<void()> applyExerciseColumns;  // sgExercisesApplyStyleLookup
  // The downloads grid: its columns, one column's width, the height of its
  // row 0, its column filter's drop-down height, its look and its format.
  std::function<int()> downloadsColumns;
  std::function<void(float width)> setSingleColumnWidth;
  std::function<float()> downloadsRow0Height;
  std::function<void(int height)> setFilterDropDownHeight;
  std::function<void()> applyDownloadsLook;
  std::function<void()> formatDownloadsGrid;
  // The progress handlers of the bars ("pbDownloadStep", "pbDownloadAll"):
  // empty ones leave the store's rectangle as the routine set it.
  std::function<void(const QString& bar, float x, float y)> setBarPosition;
  std::function<void(const QString& bar, float width, float height)> setBarSize;
  // The height a button of the tool row needs for a line of its caption in
  // the font it shows at the zoom, with its style's frame (logical pixels;
  // 0 or empty: the design's height).
  std::function<float(const QString& button)> captionHeight;
  // The height a word-wrapped label needs for its text at a width, both in
  // logical pixels (0 or empty: the design's height).
  std::function<float(const QString& label, float width)> wrappedTextHeight;
};

class TWorkoutsPageLayout {
public:
  TWorkoutsPageLayout(TGeometryStore& store, TWorkoutsPageLayoutPorts ports);

  void myResizeExercises();
  void resizeExerciseFilter();
  void myResizeDownload();
  // rearrangeDownloadProgress: both bars shown and placed on pWorkouts.
  void rearrangeDownloadProgress();

  bool needResizeExercises = false;
  bool needResizeDownload = false;

private:
  void placeCategoryRow(float gx, float G);
  void placeToolButtons(float gx);
  void placeDurationRow(float gx, float G);
  void placeHeader(float gx, float G);
  void placeScrollArrows(float G);
  void placePlanButton();
  void fitInformationLines(float pageWidth);
  void setBar(const QString& bar, const TLogicalRect& rect);
  void sizeBar(const QString& bar, float width, float height);

  TGeometryStore& store;
  TWorkoutsPageLayoutPorts ports;
};
