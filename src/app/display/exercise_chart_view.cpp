/*
 * Turns a workout or a route into a stored chart geometry and paints it, together with the
 * progress lines, the chosen bar's frame, the rider's place on a route and the gear overlay.
 * Setters that change what the geometry depends on go through rebuild(), as does a resize; the
 * others only store their value and ask for a repaint. Painting and clicks both read the stored
 * geometry, so a hit test matches what was last laid out. The drawing itself is static and shared
 * with render(), which needs no widget.
 */
#include "app/display/exercise_chart_view.h"

#include "app/display/exercise_progress.h"
#include "ui/simple_polygon.h"

#include <QMouseEvent>
#include <algorithm>
#include <QPainter>

namespace {

// fromRgba keeps the alpha byte, which QColor's plain constructor from a number would drop.
QColor argb(quint32 colour) { return QColor::fromRgba(colour); }

Qt::PenStyle penStyle(TChartDash dash) {
  switch (dash) {
    case TChartDash::Dot: return Qt::DotLine;
    case TChartDash::DashDotDot: return Qt::DashDotDotLine;
    case TChartDash::Solid: break;
  }
  return Qt::SolidLine;
}

// A vertical line at the left edge of its box (line type Left).
void drawVertical(QPainter& painter, const TChartLine& line) {
  QPen pen(argb(line.colour), line.thickness, penStyle(line.dash));
  painter.setPen(pen);
  painter.drawLine(QPointF(line.x, line.y), QPointF(line.x, line.y + line.height));
}

void drawShape(QPainter& painter, const TChartShape& shape) {
  painter.setPen(QPen(argb(shape.stroke), 1));
  painter.setBrush(argb(shape.fill));
  const QRectF box(shape.x, shape.y, shape.width, shape.height);
  // A negative heightEnd marks a flat bar; from 0 up the bar is a ramp from height to heightEnd.
  if (shape.heightEnd < 0) painter.drawRect(box);
  else painter.drawPolygon(TSimplePolygon::rampPoints(box, shape.height, shape.heightEnd));
}

// The chosen bar's frame, drawn over its neighbours' edges.
void drawFrame(QPainter& painter, const TChartShape& shape, bool violet) {
  painter.setPen(QPen(argb(violet ? 0xFFEE82EE : 0xFF0000FF), 2));
  // Without a brush the bar's own fill stays visible inside the frame.
  painter.setBrush(Qt::NoBrush);
  const QRectF box(shape.x, shape.y, shape.width, shape.height);
  if (shape.heightEnd < 0) painter.drawRect(box);
  else painter.drawPolygon(TSimplePolygon::rampPoints(box, shape.height, shape.heightEnd));
}

void drawLabel(QPainter& painter, const TChartLabel& label) {
  if (label.fontSize <= 0) return;
  QFont font = painter.font();
  font.setPixelSize(label.fontSize);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // A label without a height gets 1.4 times its font size: 10 pixels of text give a box 14 high.
  const double height = label.height > 0 ? label.height : label.fontSize * 1.4;
  // A narrow label's text may run over its bar's few pixels.
  const double width = label.leading ? std::max(label.width, 1.0) : std::max(label.width + 8, 20.0);
  painter.drawText(QRectF(label.x, label.y, width, height), Qt::AlignLeft | Qt::AlignTop,
                   label.text);
}

void drawProgress(QPainter& painter, const TExerciseChartGeometry& chart,
                  const TExerciseProgress& progress) {
  painter.setPen(QPen(argb(TDoneLine::kColour), TDoneLine::kThickness));
  for (const auto& line : progress.doneLines().lines) {
    // A pen is centred on its line, so half the thickness is added to keep the stroke from
    // reaching above line->y.
    const double y = line->y + TDoneLine::kThickness / 2;
    painter.drawLine(QPointF(line->x, y), QPointF(line->x + line->width, y));
  }
  painter.setPen(QPen(argb(progress.curDurationLineColor()), 3));
  const double x = progress.durationLineX();
  painter.drawLine(QPointF(x, 0), QPointF(x, chart.height));
}

void drawGear(QPainter& painter, const TGearOverlay& gear) {
  // The shift and the opacity set below must not leak into later drawing, hence the save and
  // restore pair.
  painter.save();
  painter.translate(gear.x, gear.y);
  painter.setOpacity(0.8);
  painter.setPen(QPen(argb(TGearOverlay::kStroke), 2));
  painter.setBrush(argb(TGearOverlay::kFill));
  painter.drawRect(QRectF(0, 0, gear.width, gear.height));
  painter.setOpacity(1);
  for (const auto* group : {&gear.rear, &gear.front})
    for (const TGearLine& line : *group) {
      QPen pen(argb(line.engaged ? TGearOverlay::kEngaged : TGearOverlay::kIdle), 4);
      pen.setCapStyle(Qt::RoundCap);
      painter.setPen(pen);
      painter.drawLine(QPointF(line.x, line.y), QPointF(line.x + line.length, line.y));
    }
  painter.restore();
}

}  // namespace

TExerciseChartView::TExerciseChartView(QWidget* parent) : QWidget(parent) {
  setObjectName("rExercise");
}

void TExerciseChartView::setExercise(const TExercise* value) {
  exercise = value;
  gear.reset();
  rebuild();
}

void TExerciseChartView::detach() {
  // The callbacks and source are cleared before rebuild(), which would otherwise call source and
  // fetch the workout again.
  onBarClick = nullptr;
  source = nullptr;
  onClick = nullptr;
  onResized = nullptr;
  onWattLeg = nullptr;
  exercise = nullptr;
  route = nullptr;
  progress = nullptr;
  gear.reset();
  rebuild();
}

void TExerciseChartView::setOptions(const TExerciseChartOptions& value) {
  options = value;
  rebuild();
}

void TExerciseChartView::setProgress(const TExerciseProgress* value) {
  // Only the pointer is kept and its lines are read at each paint, so whoever changes them must
  // call update() on this view.
  progress = value;
  update();
}

void TExerciseChartView::setGearOverlay(std::optional<TGearOverlay> overlay) {
  gear = std::move(overlay);
  update();
}

void TExerciseChartView::setRoute(const TGPXList* value, int seqNr) {
  // Setting the same route again keeps the rider's place; another one, or none, drops it.
  if (value != route) routeShare.reset();
  route = value;
  routeSeqNr = seqNr;
  rebuild();
}

void TExerciseChartView::setRoutePosition(std::optional<double> share) {
  if (share == routeShare) return;
  routeShare = share;
  update();
}

void TExerciseChartView::markShape(const QString& key, bool violet) {
  if (key == marked && violet == markedViolet) return;
  // The mark is a key and not a pointer into the shapes, so it survives a rebuild that replaces
  // them.
  marked = key;
  markedViolet = violet;
  update();
}

void TExerciseChartView::rebuild() {
  // A set source overrides the workout given to setExercise, at each rebuild. A route in turn
  // takes precedence over both.
  if (source) exercise = source();
  chart = route ? TExerciseChart::drawRouteProfile(*route, routeSeqNr, width(), height(), options)
                : TExerciseChart::draw(exercise, width(), height(), options);
  // Runs inside the rebuild, so a callback that calls setExercise, setOptions or setRoute here
  // would recurse.
  if (onWattLeg && !chart.wattLeg.isEmpty()) onWattLeg(chart.wattLeg);
  update();
}

void TExerciseChartView::paintChart(QPainter& painter, const TExerciseChartGeometry& chart,
                                    const TExerciseProgress* progress, quint32 fill) {
  // A background of 0 leaves the ground unpainted even when a fill is given.
  if (chart.background != 0)
    painter.fillRect(QRectF(0, 0, chart.width, chart.height), argb(fill != 0 ? fill : chart.background));
  // Later layers cover earlier ones: grid lines lie behind the bars, separators and labels on top,
  // progress last.
  for (const TChartLine& line : chart.grid) drawVertical(painter, line);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const TChartShape& shape : chart.shapes) drawShape(painter, shape);
  for (const TChartLine& line : chart.separators) drawVertical(painter, line);
  for (const TChartLabel& label : chart.labels) drawLabel(painter, label);
  if (progress) drawProgress(painter, chart, *progress);
}

void TExerciseChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A fill the look gives the chart (its panel's colour) stands for the
  // chart's own dark one, so the light look's chart is light too.
  paintChart(painter, chart, progress, autoFillBackground() ? palette().color(QPalette::Window).rgba() : 0);
  // A key the rebuilt chart no longer has frames nothing.
  if (const TChartShape* shape = marked.isEmpty() || route ? nullptr : chart.find(marked))
    drawFrame(painter, *shape, markedViolet);
  if (route && routeShare) {
    // The rider's place on the route.
    const double x = std::clamp(*routeShare, 0.0, 1.0) * (width() - 1);
    painter.setPen(QPen(QColor(0xFFF0F0F0u), 3));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
  if (gear) drawGear(painter, *gear);
}

void TExerciseChartView::resizeEvent(QResizeEvent*) {
  // The geometry is renewed first, so the callback finds it at the new size.
  rebuild();
  if (onResized) onResized();
}

void TExerciseChartView::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // The overlay lies on top and is tested first; its click is used up and reaches no bar behind
  // it.
  if (gear && QRectF(gear->x, gear->y, gear->width, gear->height).contains(at)) {
    setGearOverlay(std::nullopt);
    return;
  }
  // With a route there are no bars to hit, so a click outside the overlay goes to onClick.
  const TChartShape* shape = route ? nullptr : chart.hit(at.x(), at.y(), options.full);
  if (shape && onBarClick) onBarClick(shape->key);
  else if (!shape && onClick) onClick();
}

QImage TExerciseChartView::render(const TExercise* exercise, QSize size,
                                  const TExerciseChartOptions& options,
                                  const TExerciseProgress* progress) {
  // A new QImage holds undefined pixels, so it is cleared before painting.
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Progress lines are drawn at their stored coordinates without scaling, so progress must have
  // been computed for this same size.
  paintChart(painter, TExerciseChart::draw(exercise, size.width(), size.height(), options),
             progress);
  return image;
}
