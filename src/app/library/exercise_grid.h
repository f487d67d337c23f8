#pragma once
// The workout grid's content: one row per library entry, 12 columns, the
// shown variant chosen for the current content type. Fills the grid layer's
// model only, so the rows are tested without a window.

#include <QColor>
#include <QString>

class TExerciseLibrary;
class TGridModel;

// The grid's columns in their fixed order.
enum TExerciseColumn : int {
  kColName = 0, kColGroup, kColMedia, kColLevel, kColType, kColDuration, kColTSS,
  kColDiagram, kColChoose, kColContent, kColCode, kColGridCode, kExerciseColumns
};

struct TExerciseGridOptions {
  QString bitmapSuffix;     // the look's picture suffix ("" or "_Dark")
  QString activeRiderType;  // sport type of the first active rider; empty: none
  int activeRiderFTP = -1;
  // The look's row fills (odd rows, even rows) and text; invalid: the view's.
  QColor standardColour;
  QColor alternateColour;
  QColor fontColour;
};

class TExerciseGrid {
public:
  // showSgExercises: refills the model from the library; returns displayTSS
  // (NP and TSS were computed for a bike rider with an FTP).
  static bool showSgExercises(TGridModel& grid, TExerciseLibrary& library,
                              const TExerciseGridOptions& options);
  // The header of the name column with the count of shown and hidden rows.
  static void updateExerciseCount(TGridModel& grid);
  // updateExerciseChooseBitmaps: the Choose or Download picture of every
  // row follows the variant shown for the current content type.
  static void updateExerciseChooseBitmaps(TGridModel& grid, const TExerciseLibrary& library);
  // The look of a filled grid from shown to now (the style changed): row
  // colours, text colour and the media pictures' suffix, every row keeping
  // its place, its parity and its content.
  static void applyLook(TGridModel& grid, const TExerciseGridOptions& shown, const TExerciseGridOptions& now);
};
