#pragma once
// The workout info panel sgExercisesPanel over the library grid: a width
// pass with every frame layout (widths, X places, the group button's text,
// the font sizes) and a height pass each time the library fills the panel
// for a workout (which download buttons show, one or two button columns,
// the panel's height in whole grid rows, the stacking of the buttons).
// Works on the geometry store's logical rectangles only. Main thread only.

#include <QString>
#include <QStringList>

#include <functional>

class TGeometryStore;

// The panel's design values the rules read and never set.
struct TExerciseInfoDesign {
  static constexpr float imageX = 5;         // sgExercisesImage X and Y
  static constexpr float margin = 5;         // sgExercisesMemo Y: the inner margin t
  static constexpr float buttonHeight = 42;  // every button of the panel
  static constexpr float pictureSize = 40;   // the download buttons' picture
  static constexpr float closeWidth = 30;    // the close strip
  static const QStringList& downloadButtons();  // top to bottom
  static const QStringList& lowerButtons();     // the five others, stacking order
  static QString titleOf(const QString& button) { return button + "Title"; }
  static QString infoOf(const QString& button) { return button + "Info"; }
  // Gives the controls the store does not know yet their design places.
  static void seed(TGeometryStore& store);
};

struct TExerciseInfoLayoutPorts {
  std::function<float()> xwidth;
  std::function<bool()> phoneMode;
  std::function<bool()> showVideos;        // cbConfigShowVideos
  std::function<float()> gridRowHeight;    // the grid's default row height
  // The group button's text (the shell's translation table fills it).
  std::function<void(const QString& text)> setGroupText;
};

class TExerciseInfoLayout {
public:
  TExerciseInfoLayout(TGeometryStore& store, TExerciseInfoLayoutPorts ports);

  // The frame layout's step for the panel: widths, X places, texts, fonts.
  void widthPass();
  // rearrangeExerciseInfoButtons: the height pass for the workout shown.
  void rearrangeExerciseInfoButtons(bool showMusic, bool showMusicAndVideo, bool showVideo,
                                    bool showExerciseOnly, int textLength);
  // What the last passes chose (the tests and the log read it).
  bool twoColumns() const { return twoColumns_; }
  float gap() const { return gap_; }
  QString groupText() const { return groupText_; }

private:
  // The gap between n stacked buttons in height a; one or no button takes
  // the upper limit.
  float gapFor(float a, float n, float limit) const;
  void stack(float gap);

  TGeometryStore& store;
  TExerciseInfoLayoutPorts ports;
  bool twoColumns_ = false;
  float gap_ = 0;
  QString groupText_;
};
