/*
 * Keeps the slope profile box and its button in step with the chart. Visibility, x and width go to
 * the geometry store under two names, while the profile object supplies bars for the view to
 * paint. A route start sizes and draws the profile, then picks box or button; layout passes and
 * progress steps do nothing until something has been drawn. drawnFrom_ carries that state: -2
 * after hiding, otherwise the step last drawn from. A redraw reads the box's width from the store,
 * so a new width must be stored before it.
 */
#include "app/display/gpx_zoom_panel.h"

#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// Both names serve as object name and as key in the geometry store, so the two uses must stay
// equal.
const QString kZoomBox = QStringLiteral("rGPXZoom");
const QString kZoomBoxButton = QStringLiteral("rGPXZoomBT");

QColor zoomArgb(quint32 argb) { return QColor::fromRgba(argb); }

}  // namespace

TGpxZoomView::TGpxZoomView(QWidget* parent) : QWidget(parent) {
  setObjectName(kZoomBox);
  setCursor(Qt::PointingHandCursor);
}

void TGpxZoomView::setDrawing(TGpxZoomDrawing value) {
  drawing_ = std::move(value);
  update();
}

void TGpxZoomView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick) onClick();
}

void TGpxZoomView::paintEvent(QPaintEvent*) {
  // front() below needs at least one bar.
  if (drawing_.bars.empty()) return;
  QPainter painter(this);
  // The bars are laid out in the box's logical size; the widget may be scaled.
  const double logicalWidth = drawing_.barWidth * double(drawing_.bars.size());
  // Forty bars of width 5 make 200 logical units; a widget 300 pixels wide then paints at a scale
  // of 1.5.
  const double sx = logicalWidth > 0 ? width() / logicalWidth : 1;
  // The first bar's label row is taken as the lower edge of the whole drawing.
  const double logicalHeight = drawing_.bars.front().labelTop + TGpxZoomProfile::kLabelHeight;
  const double sy = logicalHeight > 0 ? height() / logicalHeight : 1;
  painter.scale(sx, sy);
  for (const TGpxZoomBar& bar : drawing_.bars) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(zoomArgb(bar.fill));
    painter.drawRect(QRectF(bar.left, bar.top, bar.width, bar.height));
    if (bar.label.isEmpty()) continue;
    QFont font = painter.font();
    font.setPixelSize(bar.fontSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(bar.labelLeft, bar.labelTop, bar.labelWidth, TGpxZoomProfile::kLabelHeight),
                     Qt::AlignCenter, bar.label);
  }
}

TGpxZoomPanel::TGpxZoomPanel(TGeometryStore& store, TGeometryAdapter& widgets, QWidget* panel,
                             TSource source)
    : store(store), widgets(widgets), source(std::move(source)) {
  view_ = new TGpxZoomView(panel);
  view_->onClick = [this] { rGPXZoomClick(); };
  widgets.bind(kZoomBox, view_);
  button_ = new QPushButton(QStringLiteral("%"), panel);
  button_->setObjectName(kZoomBoxButton);
  button_->setToolTip(QStringLiteral("Slope profile"));
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { btGPXZoomClick(); });
  widgets.bind(kZoomBoxButton, button_);
  hideAll();
}

TGpxZoomPanel::~TGpxZoomPanel() {
  // The widgets call back into this panel: they go with it.
  delete view_.data();
  // If the parent went first, it deleted its children and cleared these guarded pointers; deleting
  // null does nothing.
  delete button_.data();
}

void TGpxZoomPanel::hideAll() {
  store.setVisible(kZoomBox, false);
  store.setVisible(kZoomBoxButton, false);
  view_->hide();
  button_->hide();
  // -2 stops layOut and positionGPXZoomRect until the next drawing, and -1 matches no real chart
  // width.
  drawnFrom_ = -2;
  laidOutChartWidth_ = -1;
}

void TGpxZoomPanel::resizeRGPXZoom(bool force) {
  const int maxStep = source.maxStepDur ? source.maxStepDur() : -1;
  const double chartWidth = store.width("rExercise");
  const auto width = profile_.resize(force, maxStep, chartWidth,
                                     source.windowWidth ? source.windowWidth() : 0);
  // No value from the profile means that width, drawing and place stay as they are.
  if (!width) return;
  store.setWidth(kZoomBox, float(*width));
  mlog::info("RecreateRGPXZoom " + QString::number(*width) + " " +
             QString::number(profile_.curGPXZoomCount));
  // A box drawn before keeps its start step; after hideAll the drawing starts at step 0.
  recreateRGPXZoom(drawnFrom_ >= -1 ? drawnFrom_ : 0, true);
  if (source.boxX) store.setX(kZoomBox, float(source.boxX(store.x("rExercise"), chartWidth)));
}

void TGpxZoomPanel::layOut() {
  // Nothing drawn yet: no route is ridden, the box stays where it is.
  if (drawnFrom_ < -1) return;
  // A new chart width sizes and draws the profile again (that places it too).
  const double chartWidth = store.width("rExercise");
  if (chartWidth != laidOutChartWidth_) {
    // Remembered first, so later passes at the same chart width skip the redraw and just move the
    // box.
    laidOutChartWidth_ = chartWidth;
    resizeRGPXZoom(true);
    return;
  }
  if (source.boxX)
    store.setX(kZoomBox, float(source.boxX(store.x("rExercise"), store.width("rExercise"))));
}

void TGpxZoomPanel::positionGPXZoomRect() {
  if (drawnFrom_ < -1 || !source.boxX) return;
  const float x = float(source.boxX(store.x("rExercise"), store.width("rExercise")));
  // setX gets the narrowed float, so the comparison uses it too; an unchanged place ends the step
  // here.
  if (x == store.x(kZoomBox)) return;
  store.setX(kZoomBox, x);
  // Between two layout passes: the box moves now, not at the next resize.
  widgets.placeAhead(kZoomBox, widgets.zoom());
}

void TGpxZoomPanel::recreateRGPXZoom(int first, bool /*layout*/) {
  mlog::info("recreateRGPXZoom: start " + QString::number(first));
  const TGPXList* steps = source.steps ? source.steps() : nullptr;
  view_->setDrawing(profile_.draw(steps, first, store.width(kZoomBox), store.height(kZoomBox),
                                  TAppFormats::myFormatSettings()));
  drawnFrom_ = first;
  mlog::info("recreateRGPXZoom: finished");
}

void TGpxZoomPanel::routeSequenceStarted(int first, bool running) {
  laidOutChartWidth_ = store.width("rExercise");
  // This draws from the old start step or 0; the call after it replaces that with the new
  // sequence's first step.
  resizeRGPXZoom(true);
  recreateRGPXZoom(first, true);
  if (store.visible(kZoomBox) || store.visible(kZoomBoxButton)) return;
  if (running) {
    btGPXZoomClick();
    store.bringToFront(kZoomBox);
  } else {
    rGPXZoomClick();
  }
}

void TGpxZoomPanel::rGPXZoomClick() {
  // The store's flags are what routeSequenceStarted reads later; hide and show change the widgets
  // at once. Both must be set together.
  store.setVisible(kZoomBox, false);
  store.setVisible(kZoomBoxButton, true);
  view_->hide();
  button_->show();
  button_->raise();
}

void TGpxZoomPanel::btGPXZoomClick() {
  store.setVisible(kZoomBoxButton, false);
  store.setVisible(kZoomBox, true);
  button_->hide();
  view_->show();
  view_->raise();
}
