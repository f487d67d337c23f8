#pragma once
// The slope profile box rGPXZoom on the exercise panel and its button
// rGPXZoomBT: sized for the current route sequence and window
// (resizeRGPXZoom), redrawn from the route step being ridden
// (recreateRGPXZoom), hidden by a click on it and shown again by the
// button. Main thread.

#include "media/gpx_zoom_profile.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;
class TGeometryStore;
class TGeometryAdapter;
class TGPXList;

// Paints the bars and labels of the profile.
class TGpxZoomView : public QWidget {
public:
  explicit TGpxZoomView(QWidget* parent);
  void setDrawing(TGpxZoomDrawing value);
  const TGpxZoomDrawing& drawing() const { return drawing_; }
  std::function<void()> onClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TGpxZoomDrawing drawing_;
};

class TGpxZoomPanel {
public:
  struct TSource {
    std::function<const TGPXList*()> steps;     // the current sequence's route steps
    std::function<int()> maxStepDur;             // its longest step, s; -1 without
    std::function<double()> windowWidth;         // xwidth
    std::function<double(double, double)> boxX;  // the box's left edge over the chart
  };
  TGpxZoomPanel(TGeometryStore& store, TGeometryAdapter& widgets, QWidget* panel, TSource source);
  ~TGpxZoomPanel();
  TGpxZoomPanel(const TGpxZoomPanel&) = delete;
  TGpxZoomPanel& operator=(const TGpxZoomPanel&) = delete;

  void resizeRGPXZoom(bool force);
  // After a re-layout of the ride panel: the box follows the chart's new
  // place and width (it was placed only when the route began).
  void layOut();
  // Each progress step: the box stands at the chart's middle while the
  // position line is in the chart's first third, at its left edge after.
  void positionGPXZoomRect();
  void recreateRGPXZoom(int first, bool layout);
  // A route sequence starts: sized and drawn from its start. With neither
  // the profile nor its button showing, a running ride shows the profile;
  // before the ride (the description badge may stand over the chart's
  // left) only the button shows. Otherwise the rider's choice stays.
  void routeSequenceStarted(int first, bool running);
  // No route is ridden: box and button go.
  void hideAll();
  void rGPXZoomClick();
  void btGPXZoomClick();

  TGpxZoomProfile& profile() { return profile_; }
  TGpxZoomView* view() const { return view_; }
  int drawnFrom() const { return drawnFrom_; }

private:
  TGeometryStore& store;
  TGeometryAdapter& widgets;
  TGpxZoomProfile profile_;
  TSource source;
  QPointer<TGpxZoomView> view_;
  QPointer<QPushButton> button_;
  int drawnFrom_ = -2;
  double laidOutChartWidth_ = -1;  // the chart width the box was last sized for
};
