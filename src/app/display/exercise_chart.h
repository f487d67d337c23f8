#pragma once
// The exercise chart as geometry: the workout profile laid out in a W × H
// rectangle (grid lines, one bar or ramp per leg, route profile polygons with
// leg separators, leg number labels) and the gear overlay. No widget is made
// here: the chart view paints this model and hit-tests the bars by key, so a
// long workout costs one widget, not thousands, and the layout is testable
// as plain numbers.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class TExercise;
class TGPXList;

enum class TChartDash { Solid, Dot, DashDotDot };

// A line of the chart: vertical lines have their x and a height, horizontal
// ones their y and a width.
struct TChartLine {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double thickness = 1;
  quint32 colour = 0xFF000000;
  TChartDash dash = TChartDash::Solid;
};

// A bar (heightEnd < 0) or a ramp/route polygon (left edge height high,
// right edge heightEnd high, both standing on the bottom of the shape's box;
// y is the top of the left edge).
struct TChartShape {
  QString key;  // "RECT_seq_loop_leg" for the ride chart's bars, else empty
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double heightEnd = -1;
  quint32 fill = 0;
  quint32 stroke = 0xFF000000;
  int sequence = -1;
  int loop = -1;
  int leg = -1;
};

struct TChartLabel {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;  // 0: as the font needs
  int fontSize = 0;
  bool leading = false;  // left-aligned, else centred
  QString text;
};

struct TExerciseChartOptions {
  bool full = true;           // the ride chart (grid, keys and labels)
  bool gpxUsePace = false;    // route profile by pace instead of height
  bool compressed = false;    // inCompressedView
  double xwidth = 1366;       // the form's width, for the label fonts
  int skipCurSeqNr = -1;      // route drawn as ridden up to this sequence...
  int skipCurGPXZoom = -1;    // ... and route step
};

struct TExerciseChartGeometry {
  double width = 0;
  double height = 0;
  quint32 background = 0;  // 0xFF272727 for the ride chart, else transparent
  std::vector<TChartLine> grid;
  std::vector<TChartShape> shapes;
  std::vector<TChartLine> separators;
  std::vector<TChartLabel> labels;
  QString wattLeg;        // lWattLeg of a workout that starts with a route
  bool routeMode = false;  // the header shows route totals

  // The bar whose box (edges included) holds the point; nullptr when none.
  // keyedOnly: only the ride chart's bars (a preview's bars have no key).
  const TChartShape* hit(double px, double py, bool keyedOnly = true) const;
  const TChartShape* find(const QString& key) const;
};

// The vertical scale of a route: the value drawn at full height and the
// margin the route list remembers in addDiff.
struct TRouteScale {
  double scale = 0;
  double addDiff = 0;
};

class TExerciseChart {
public:
  // drawExerciseChart: exercise may be null (an empty chart). The route
  // lists' addDiff is written, as the route views read it afterwards.
  static TExerciseChartGeometry draw(const TExercise* exercise, double width, double height,
                                     const TExerciseChartOptions& options);

  // The route view (gpxRect) of sequence seqNr's route: kilometre lines,
  // the profile by height (or pace) with sub-pixel points merged, and the
  // "Distance" label. The list's addDiff is the margin the chart chose.
  static TExerciseChartGeometry drawRouteProfile(const TGPXList& route, int seqNr, double width,
                                                 double height, const TExerciseChartOptions& options);

  // "RECT_i_l_k" back into its numbers; false for any other text.
  static bool parseKey(const QString& key, int& sequence, int& loop, int& leg);

  // The leg's place in ride order (rounds and skipped legs counted as the
  // ride counts them); -1 when the leg is not ridden.
  static int overallLegIndex(const TExercise& exercise, int sequence, int loop, int leg);
  // The grid's top row after a row was selected: a row above the top or
  // below the last visible row becomes the top row.
  static int topRowFor(int row, int topRow, int visibleRows);

  // The leg label's font size and offset from the bottom for its width.
  struct TLabelFont {
    int size = 0;
    int offset = 0;
  };
  static TLabelFont labelFont(double labelWidth, double xwidth, bool compressed);
  // "2.3", ".3" for narrow labels, with "¹"/"²" for the repeated rounds.
  static QString labelText(int sequence, int leg, int loop, bool narrow);
};

// The drivetrain overlay after a shifter's gear change.
struct TGearLine {
  double x = 0;
  double y = 0;
  double length = 0;
  bool engaged = false;
};

struct TGearOverlay {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::vector<TGearLine> rear;   // the cassette, on the left
  std::vector<TGearLine> front;  // the chainrings, on the right
  static constexpr quint32 kStroke = 0xFFDF2D8E;
  static constexpr quint32 kFill = 0xFF272727;
  static constexpr quint32 kEngaged = 0xFFDF2D8E;
  static constexpr quint32 kIdle = 0xFF474747;

  // gears: front position, front count, rear position, rear count (positions
  // 1-based). A list under four values or a count under 1 gives none.
  // zoomBoxInMiddle: the route zoom box sits in the chart's middle, so the
  // overlay moves to the first quarter.
  static std::optional<TGearOverlay> layout(const std::vector<int>& gears, double chartWidth,
                                            double chartHeight, bool zoomBoxInMiddle);
};
