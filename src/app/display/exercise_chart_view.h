#pragma once
// rExercise: one widget that paints the exercise chart's geometry, the
// progress lines on it and the gear overlay, and turns a click on a bar into
// that bar's key. The geometry is rebuilt only when the workout or the size
// changes; a clock step repaints the stored lines.

#include "app/display/exercise_chart.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class TExercise;
class TExerciseProgress;
class TGPXList;

class TExerciseChartView : public QWidget {
public:
  explicit TExerciseChartView(QWidget* parent = nullptr);

  // displayExercise's drawing: the chart of the workout (nullptr: empty).
  void setExercise(const TExercise* exercise);
  void setOptions(const TExerciseChartOptions& options);
  // The progress whose lines lie on the chart (not owned).
  void setProgress(const TExerciseProgress* progress);
  // The route view: this view draws the route of sequence seqNr instead of
  // a workout (nullptr: nothing).
  void setRoute(const TGPXList* route, int seqNr);
  bool hasRoute() const { return route != nullptr; }
  // The rider's place on the route as a share of it (0..1); none: no line.
  void setRoutePosition(std::optional<double> share);
  std::optional<double> routePosition() const { return routeShare; }
  // The bar framed as the chosen one (its key "RECT_i_l_k"; empty: none);
  // the bar framed before loses its frame. violet: the second kind of frame.
  void markShape(const QString& key, bool violet = false);
  QString markedShape() const { return marked; }
  // The gear overlay (displayGearRect) and its removal.
  void setGearOverlay(std::optional<TGearOverlay> overlay);
  bool hasGearOverlay() const { return gear.has_value(); }
  // The owner of what this view draws goes before the widget (the widget
  // lives with its parent): the view forgets the workout, route, progress
  // and callbacks, so a later resize or paint draws an empty chart.
  void detach();

  const TExerciseChartGeometry& geometry() const { return chart; }
  // A click on a bar ("RECT_i_l_k"); the overlay's click hides it.
  std::function<void(const QString& key)> onBarClick;
  // Where the workout is read at every redraw instead of the one set (a
  // preview whose workout another owner may free meanwhile).
  std::function<const TExercise*()> source;
  // A click beside the bars (rExerciseClick, gpxRectClick).
  std::function<void()> onClick;
  // After a new size (the lines on the chart keep their share of it).
  std::function<void()> onResized;
  // A workout that starts with a route: the target label's text of its
  // first step, given at each drawing (also of a preview).
  std::function<void(const QString& text)> onWattLeg;

  // The chart as a picture of the given size (the editor's workout picture
  // and the tests).
  static QImage render(const TExercise* exercise, QSize size, const TExerciseChartOptions& options,
                       const TExerciseProgress* progress = nullptr);
  // fill: drawn instead of the chart's own background (0: the chart's).
  static void paintChart(QPainter& painter, const TExerciseChartGeometry& chart,
                         const TExerciseProgress* progress, quint32 fill = 0);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void rebuild();

  const TExercise* exercise = nullptr;
  const TGPXList* route = nullptr;
  int routeSeqNr = -1;
  std::optional<double> routeShare;
  const TExerciseProgress* progress = nullptr;
  TExerciseChartOptions options;
  TExerciseChartGeometry chart;
  std::optional<TGearOverlay> gear;
  QString marked;
  bool markedViolet = false;
};
