#pragma once
// The legs grid sgExercise as data: one row per leg as it will be ridden
// (each round of a repeated sequence has rows of its own), the texts of its
// eight columns, the row key "s_r_l" in the hidden last column, the level
// colour and the row height; the column widths for a grid width, and the
// filler rows that line the grid up with the playlist grids. Nothing here
// touches a widget: TEditorPage renders these rows.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

class TExercise;
class TLeg;

struct TEditorGridOptions {
  bool ratioExercise = false;  // targets in % of FTP (FTPa for runs)
  bool run = false;            // a run workout (isRunWorkout)
  bool metric = true;          // paces per km, else per mile
  bool lowHeight = false;      // the compact editor layout
  // Rows follow durations when a playlist holds entries, unless the
  // configuration's "DisableEditorHeight" is checked.
  bool disableHeight = false;
  bool playlistsHaveEntries = false;
  double heightPerSecond = 0;  // playlistHeightSize
  int standardHeight = 25;     // getGridRowHeight
};

struct TEditorRow {
  static constexpr int kColumns = 8;
  static constexpr int kKeyColumn = 7;
  std::array<QString, kColumns> cells;
  quint32 colour = 0;  // ARGB fill of columns 0 to 6
  int height = 25;
  int seqNr = -1, loopNr = -1, legNr = -1;
  // A filler row: empty cells, the filler colour.
  bool filler() const { return cells[0].isEmpty(); }
};

class TEditorGrid {
public:
  static constexpr quint32 kFillerColour = 0x0F272727;
  // Miles per kilometre as the paces use it (not 1.609344).
  static constexpr double kMileFactor = 1.60973;

  // A run workout: its sport, lower-cased, is "run"; without a workout or
  // sport the window's running mode decides.
  static bool isRunWorkout(const TExercise* exercise, bool runDisplay);

  static std::array<QString, TEditorRow::kColumns> headers(const TEditorGridOptions& options);
  // The leg rows in ride order, with running totals (exerciseToGrid).
  static std::vector<TEditorRow> rows(const TExercise* exercise, const TEditorGridOptions& options);
  // One leg's row (legToGridRow); total < 0 leaves the duration columns empty.
  static TEditorRow legRow(const TLeg& leg, int seqNr, int loopNr, int legNr, int total,
                           const TEditorGridOptions& options);

  // "1-2", "1-2¹", "1-2²": sequence and leg from 1, a mark for later rounds.
  static QString numberText(int seqNr, int loopNr, int legNr);
  static QString targetText(const TLeg& leg, const TEditorGridOptions& options);
  static QString bpmText(const TLeg& leg);
  static QString durationText(const TLeg& leg);
  // A pace in seconds per km as the grid shows it: per mile without metric.
  static QString paceText(int secondsPerKm, bool metric);

  static QString key(int seqNr, int loopNr, int legNr);
  // False for an empty or malformed key (a filler row).
  static bool parseKey(const QString& key, int& seqNr, int& loopNr, int& legNr);
  // The 1-based grid row of a leg in a round; -1 when the ride leaves it out.
  static int rowOf(const TExercise& exercise, int seqNr, int loopNr, int legNr);
  // Whether a leg is ridden in a round (the skip flags of a repeated sequence).
  static bool ridden(int loops, int legCount, bool skipFirst, bool skipLast, int loopNr, int legNr);

  // The seven visible column widths for the grid's width: the base widths
  // by kind, grown by the spare width or shrunk in stages.
  static std::array<double, 7> columnWidths(double gridWidth, double defaultWidth, bool run,
                                            bool distanceTarget, double scrollBar = 25);

  // The heights each grid is padded to so the three line up: legs L and
  // playlists p1, p2 (row height sums); 0 = no padding.
  struct TPadding {
    int legs = 0, playList = 0, playList2 = 0;
  };
  static TPadding equaliseHeights(int legs, int playList, int playList2);
  // The filler row that pads a grid of total height to target; 0: none
  // (an empty grid is never padded).
  static int fillerHeight(int total, int target);
};
