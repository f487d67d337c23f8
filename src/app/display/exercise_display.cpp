#include "app/display/exercise_display.h"

#include "app/display/chart_header.h"
#include "app/display/exercise_chart_view.h"
#include "app/display/gpx_zoom_panel.h"
#include "app/display/widget_progress.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"
#include "ui/geometry_adapter.h"
#include "ui/event_watch.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <iterator>

namespace {

const QString kPanel = QStringLiteral("pExercise");
const QString kChart = QStringLiteral("rExercise");
const QString kNextInfo = QStringLiteral("mNextInfo");
const QString kRouteView = QStringLiteral("gpxRect");
const QString kBadge = QStringLiteral("rExerciseDescription");
const QString kZoomButton = QStringLiteral("rGPXZoomBT");
constexpr float kBadgeSize = 30;

// The badge's frame: the blink colour, or none.
QString badgeStyle(quint32 stroke) {
  const QString border = stroke == 0 ? QStringLiteral("transparent")
                                     : QString("#%1").arg(stroke & 0xFFFFFF, 6, 16, QChar('0'));
  return QString("QLabel { background: #272727; color: white; font-weight: bold; "
                 "border: 2px solid %1; border-radius: 4px }")
      .arg(border);
}

// The header's labels, left to right, with their design widths.
struct THeaderLabel {
  const char* name;
  float width;
};
constexpr THeaderLabel kHeader[] = {
    {"lNextInfo", 150},  {"lNextWattType", 48}, {"lNextWattLeg", 110}, {"lNextTimeType", 44},
    {"lNextTimeLeg", 80}, {"lNextLegType", 36},  {"lNextLegInfo", 60}};
constexpr THeaderLabel kTimes[] = {{"lGoneTimeExercise", 90}, {"lResTimeExercise", 90}};
// The leg gauge's labels: the target in the ring's middle, the leg's time
// above it, the cadence below; the leg's times under the ring.
const QString kGauge = QStringLiteral("pOut");
constexpr float kGaugeSize = 150;
struct TGaugeLabel {
  const char* name;
  float x, y, width, height;
  int fontSize;
};
constexpr TGaugeLabel kGaugeLabels[] = {{"lTimeLeg", 25, 38, 100, 22, 14},
                                        {"lWattLeg", 10, 62, 130, 28, 20},
                                        {"lLegInfo", 25, 92, 100, 22, 14}};
constexpr TGaugeLabel kLegTimes[] = {{"lGoneTimeLeg", 0, 0, 95, 20, 13},
                                     {"lResTimeLeg", 105, 0, 95, 20, 13}};

QString durationText(double seconds) {
  return TStringUtils::getDurationStr(seconds, true, false, false);
}

}  // namespace

// mNextInfo: a click hides it. The box is the window's and outlives the
// panel; the panel lets go of it when it goes.
class TNextInfoBox : public QLabel {
public:
  TNextInfoBox(QWidget* parent, std::function<void()> clicked)
      : QLabel(parent), clicked(std::move(clicked)) {}
  void forgetPanel() { clicked = nullptr; }

protected:
  void mousePressEvent(QMouseEvent*) override {
    if (clicked) clicked();
  }

private:
  std::function<void()> clicked;
};

TRideProgress TWorkoutStartState::progress() const {
  TRideProgress ride;
  const TExercise* workout = exercise ? exercise() : nullptr;
  if (workout == nullptr) return ride;
  ride.exerciseDurationPlanned = workout->getDuration();
  ride.exerciseDurationRest = ride.exerciseDurationPlanned;
  // The first sequence with legs, its first leg; the next one in ride order.
  const int count = static_cast<int>(workout->sequenceList.size());
  int first = 0;
  while (first < count && workout->sequenceList[size_t(first)]->legList.empty()) ++first;
  if (first == count) return ride;
  const TSequence& seq = *workout->sequenceList[size_t(first)];
  const TLeg& leg = *seq.legList.front();
  ride.curSeqNr = first;
  ride.legDuration = ride.legDurationRest = leg.duration;
  ride.isTargetDistance = leg.targetMeter > 0;
  ride.legDistanceTarget = ride.legDistanceRest = std::max(0, leg.targetMeter);
  if (seq.legCount() > 1) {
    ride.nextSeqNr = first;
    ride.nextLoopNr = 0;
    ride.nextLegNr = 1;
  } else if (seq.loops > 1) {
    ride.nextSeqNr = first;
    ride.nextLoopNr = 1;
    ride.nextLegNr = 0;
  } else {
    int next = first + 1;
    while (next < count && workout->sequenceList[size_t(next)]->legList.empty()) ++next;
    if (next < count) {
      ride.nextSeqNr = next;
      ride.nextLoopNr = 0;
      ride.nextLegNr = 0;
    }
  }
  return ride;
}

TExerciseDisplay::TExerciseDisplay(TGeometryStore& store, TGeometryAdapter& widgets,
                                   QWidget* root, IRideStatePort& ride,
                                   std::function<qint64()> clock, TExerciseDisplayHooks hooks)
    : store(store), widgets(widgets), ride(&ride), clock(std::move(clock)),
      hooks(std::move(hooks)), root(root) {
  pExercise = new QWidget(root);
  pExercise->setObjectName(kPanel);
  pExercise->setAutoFillBackground(true);
  QPalette palette = pExercise->palette();
  palette.setColor(QPalette::Window, QColor(0xFF313131u));
  pExercise->setPalette(palette);
  widgets.bind(kPanel, pExercise);
  rExercise = new TExerciseChartView(pExercise);
  rExercise->setProgress(&progressLines);
  rExercise->onBarClick = [this](const QString& key) { btRectClick(key); };
  rExercise->onResized = [this] { chartResized(); };
  rExercise->onWattLeg = [this](const QString& text) { setWattLegText(text); };
  rExercise->onClick = [this] { rExerciseClick(); };
  widgets.bind(kChart, rExercise);
  store.setParent(kChart, kPanel);
  gpxRect = new TExerciseChartView(pExercise);
  gpxRect->setObjectName(kRouteView);
  gpxRect->onClick = [this] { gpxRectClick(); };
  widgets.bind(kRouteView, gpxRect);
  store.setParent(kRouteView, kPanel);
  store.setVisible(kRouteView, false);
  for (const THeaderLabel& h : kHeader) label(h.name);
  for (const THeaderLabel& h : kTimes) label(h.name);
  pOut = new TWidgetProgress(pExercise);
  pOut->setObjectName(kGauge);
  pOut->setValueIndicator(false);
  pOut->setUnfinishedColor(QColor(0xFF474747u));
  pOut->setThickness(12);
  pOut->setUnfinishedThickness(12);
  widgets.bind(kGauge, pOut);
  store.setParent(kGauge, kPanel);
  for (const TGaugeLabel& g : kGaugeLabels) {
    QLabel* gaugeLabel = label(g.name);
    gaugeLabel->setParent(pOut);
    gaugeLabel->setAlignment(Qt::AlignCenter);
    store.setParent(g.name, kGauge);
    store.setFontSize(g.name, g.fontSize);
  }
  for (const TGaugeLabel& g : kLegTimes) {
    label(g.name)->setAlignment(Qt::AlignCenter);
    store.setFontSize(g.name, g.fontSize);
  }
  nextInfoBox = new TNextInfoBox(pExercise, [this] { hideNextInfo(); });
  mNextInfo = nextInfoBox;
  mNextInfo->setObjectName(kNextInfo);
  mNextInfo->setWordWrap(true);
  mNextInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widgets.bind(kNextInfo, mNextInfo);
  store.setParent(kNextInfo, kPanel);
  store.setVisible(kNextInfo, false);
  rExerciseDescription = new QLabel(QStringLiteral("i"), pExercise);
  rExerciseDescription->setObjectName(kBadge);
  rExerciseDescription->setAlignment(Qt::AlignCenter);
  rExerciseDescription->setStyleSheet(badgeStyle(0));
  rExerciseDescription->setVisible(false);
  widgets.bind(kBadge, rExerciseDescription);
  store.setParent(kBadge, kPanel);
  store.setVisible(kBadge, false);
  store.setVisible(kPanel, false);
  // A new window width places the panel again once the pages have theirs.
  if (root) {
    resizeWatch = new TEventWatch(pExercise, QEvent::Resize, [this] { windowResized(); });
    root->installEventFilter(resizeWatch);
  }
}

void TExerciseDisplay::windowResized() {
  if (!store.visible(kPanel) || !hooks.relayout) return;
  hooks.relayout();
  place();
  hooks.relayout();
}

TExerciseDisplay::~TExerciseDisplay() {
  // The chart widgets live on with the window; what they point to (this
  // panel's progress, the shown workout) does not.
  delete resizeWatch.data();
  if (nextInfoBox) nextInfoBox->forgetPanel();
  exercise = nullptr;
  for (const QPointer<TExerciseChartView>& view : {rExercise, gpxRect})
    if (view) view->detach();
}

QLabel* TExerciseDisplay::label(const QString& name) {
  auto found = labels.find(name);
  if (found != labels.end()) return found->second;
  auto* widget = new QLabel(pExercise);
  widget->setObjectName(name);
  // White on the panel's own dark grey; a style's label colour (and the
  // light panel of a light style) goes over it, which a sheet of the
  // label's own would not let through. The workout's times stand on the
  // chart, which takes the panel's colour too.
  QPalette text = widget->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  widget->setPalette(text);
  widgets.bind(name, widget);
  store.setParent(name, kPanel);
  labels[name] = widget;
  return widget;
}

void TExerciseDisplay::setText(const QString& name, const QString& text) {
  QLabel* widget = label(name);
  if (widget->text() == text) return;
  widget->setText(text);
  // The workout's times are as wide as their texts: a new text ("-33:00"
  // becoming "00:00") places both again now, not at the next re-layout.
  if (std::any_of(std::begin(kTimes), std::end(kTimes), [&name](const THeaderLabel& t) { return name == t.name; }))
    placeWorkoutTimes();
}

void TExerciseDisplay::placeWorkoutTimes() {
  if (!hooks.rearrangeTimeLabels || !store.visible(kPanel)) return;
  hooks.rearrangeTimeLabels();
  for (const THeaderLabel& t : kTimes) widgets.placeAhead(t.name, widgets.zoom());
}

void TExerciseDisplay::setWattLegText(const QString& text) { setText("lWattLeg", text); }

QString TExerciseDisplay::headerText(const QString& name) const {
  auto found = labels.find(name);
  return found == labels.end() ? QString() : found->second->text();
}

void TExerciseDisplay::placeControls(TGeometryStore& store, float x, float width) {
  store.setRect(kPanel, {x, 0, width, kPanelHeight});
  float left = 10;
  for (const THeaderLabel& h : kHeader) {
    store.setRect(h.name, {left, 2, h.width, kHeaderHeight - 4});
    left += h.width + 6;
  }
  float right = width - 10;
  for (auto it = std::rbegin(kTimes); it != std::rend(kTimes); ++it) {
    right -= it->width;
    store.setRect(it->name, {right, 2, it->width, kHeaderHeight - 4});
    right -= 6;
  }
  const float chartHeight = kPanelHeight - kHeaderHeight - 10;
  const float chartWidth = std::max(40.0f, width - 20 - kGaugeColumn);
  store.setRect(kChart, {10, kHeaderHeight + 2, chartWidth, chartHeight});
  store.setRect(kRouteView, store.rect(kChart));
  // The leg gauge and the leg's times in the column right of the chart.
  const float column = 10 + chartWidth;
  store.setRect(kGauge, {column + (kGaugeColumn - kGaugeSize) / 2, kHeaderHeight, kGaugeSize, kGaugeSize});
  for (const TGaugeLabel& g : kGaugeLabels) store.setRect(g.name, {g.x, g.y, g.width, g.height});
  for (const TGaugeLabel& g : kLegTimes)
    store.setRect(g.name, {column + g.x, kPanelHeight - g.height - 4, g.width, g.height});
  store.setRect(kNextInfo, {chartWidth * 0.5f, kHeaderHeight + 12, chartWidth * 0.5f - 10, 110});
  store.setRect(kBadge, {14, kHeaderHeight + 6, kBadgeSize, kBadgeSize});
}

void TExerciseDisplay::place() {
  if (placedByLayout) return;
  // On the library page the panel stands above the grid, beside the menu;
  // on a ride tab the tab's page holds it at x 0.
  const bool onPage = store.parent(kPanel).isEmpty();
  const float x = onPage ? store.x("pWorkouts") : store.x(kPanel);
  const float width = onPage ? store.width("pWorkouts") : store.width("TabControl");
  if (width <= 40) return;
  placeControls(store, x, width);
}

void TExerciseDisplay::setCaption(const TExercise* workout) {
  if (!hooks.setCaption) return;
  if (workout == nullptr) {
    hooks.setCaption(" Spindora v" + (hooks.version ? hooks.version() : QString()));
    return;
  }
  const QString current = hooks.getCaption ? hooks.getCaption() : QString();
  const int colon = current.indexOf(':');
  const QString prefix = colon < 0 ? current : current.left(colon);
  const QString caption = prefix + ": " + workout->name + " " + workout->comment + " " +
                          workout->getExerciseLevelStr() + " " +
                          workout->getExerciseTypeStrTrans() + ": " +
                          durationText(workout->getDuration());
  if (caption != current) hooks.setCaption(caption);
}

void TExerciseDisplay::displayHeader(const TExercise& workout) {
  // A redraw of the same workout (a new size, a zoom, full screen) keeps
  // the texts the leg display wrote (the next leg's target and time, or
  // nothing at all at the last leg); a new workout starts from empty labels.
  const bool redraw = headerOf == &workout;
  if (!redraw)
    for (const THeaderLabel& h : kHeader) setText(h.name, {});
  headerOf = &workout;
  const TChartExerciseHeader header =
      TChartExerciseHeader::of(workout, hooks.metric ? hooks.metric() : true);
  // The captions of the legs' mode are the leg display's from its first
  // call on; a route's totals are the header's own.
  if (redraw && !header.routeMode) return;
  for (const auto& [name, text] : header.texts) setText(name, text);
}

void TExerciseDisplay::displayExercise(const TExercise* workout, bool full) {
  mlog::info(QString("displayExercise ") + (full ? "true" : "false"));
  int step = 0;
  try {
    exercise = workout;
    removeGearRect(true);
    step = 1;
    rExercise->setExercise(nullptr);
    if (workout == nullptr) {
      headerOf = nullptr;
      showDescriptionBadge(nullptr, full);
      setCaption(nullptr);
      return;
    }
    step = 2;
    setCaption(workout);
    step = 3;
    TExerciseChartOptions options;
    options.full = full;
    options.xwidth = hooks.formWidth ? hooks.formWidth() : 1366;
    rExercise->setOptions(options);
    rExercise->setExercise(workout);
    enableLegFillToPlaylist(*workout);
    step = 4;
    if (full) displayHeader(*workout);
    for (const THeaderLabel& h : kTimes) store.setVisible(h.name, full);
    step = 5;
    showDescriptionBadge(workout, full);
  } catch (const std::exception& e) {
    mlog::info("Error while displayExercise " + QString::number(step) + ": " + e.what());
    // One mail per run is enough to find the cause.
    if (!logsMailed && hooks.sendLogs) {
      logsMailed = true;
      hooks.sendLogs("(displayExercise)");
    }
  }
}

TExerciseChartView* TExerciseDisplay::routeView() const { return gpxRect; }

TExerciseChartView* TExerciseDisplay::chart() const { return rExercise; }

void TExerciseDisplay::forgetExercise() {
  exercise = nullptr;
  headerOf = nullptr;
  if (rExercise) rExercise->setExercise(nullptr);
}

void TExerciseDisplay::enableLegFillToPlaylist(const TExercise& workout) {
  if (editor == nullptr) return;
  const double playList = hooks.playListDuration ? hooks.playListDuration() : 0;
  editor->setLegFillToPlaylistEnabled(playList - workout.getDuration() > kFillToPlaylistMargin);
}

void TExerciseDisplay::showDescriptionBadge(const TExercise* workout, bool full) {
  // Once riding has begun the description is no news any more.
  const bool shown = full && workout != nullptr && !workout->description.isEmpty() &&
                     ride->progress().exerciseDurationGoneReal == 0;
  store.setVisible(kBadge, shown);
  rExerciseDescription->setVisible(shown);
  if (!full) return;
  if (hooks.rearrangeTimeLabels) hooks.rearrangeTimeLabels();
  placeZoomButton(shown);
  if (!shown) return;
  store.bringToFront(kBadge);
  rExerciseDescription->raise();
  if (blinkDescription) blinkDescription(clock() + kBadgeBlinkMs);
}

bool TExerciseDisplay::descriptionShown() const { return store.visible(kBadge); }

void TExerciseDisplay::displayInitExercise(const TExercise* workout) {
  hideNextInfo();
  showRouteProfile(nullptr, -1);
  progressLines.clearDoneLines();
  place();
  store.setVisible(kPanel, workout != nullptr && !fullPageShown());
  if (hooks.relayout) hooks.relayout();
  headerOf = nullptr;  // a loaded workout's header starts afresh
  displayExercise(workout, true);
  displayExerciseProgress();
  if (hooks.enableLaps)
    hooks.enableLaps(workout == nullptr || TExerciseProgress::lapButtonsEnabled(workout->name));
  if (workout == nullptr) return;
  const TRideProgress position = ride->progress();
  displayLegInfo(*workout,
                 {position.curSeqNr, position.curLoopNr, position.curLegNr, false, true, true});
  displayLegInfo(*workout, {position.nextSeqNr, position.nextLoopNr, position.nextLegNr, true, false});
}

// The start page, downloads, debug and help pages fill the window alone; a
// workout loaded meanwhile (the last one at start) waits there until a page
// with room for the ride panel is opened.
bool TExerciseDisplay::fullPageShown() const {
  for (const char* page : {"pWizard", "tiDownload", "pDebug", "pHelp"})
    if (store.visible(page)) return true;
  return false;
}

void TExerciseDisplay::setRideState(IRideStatePort& state) { ride = &state; }

TLegTextRiders TExerciseDisplay::riders() const {
  TLegTextRiders texts = ride->riders();
  if (hooks.metric) texts.metric = hooks.metric();
  return texts;
}

void TExerciseDisplay::displayExerciseProgress() {
  const TRideProgress position = ride->progress();
  progressLines.noTextForExerciseTimer = position.noTextForExerciseTimer;
  progressLines.displayExerciseProgress(position, rExercise->width());
  const TProgressTexts& texts = progressLines.texts();
  if (!position.noTextForExerciseTimer) {
    setText("lGoneTimeExercise", texts.lGoneTimeExercise);
    setText("lResTimeExercise", texts.lResTimeExercise);
  }
  setText("lGoneTimeLeg", texts.lGoneTimeLeg);
  setText("lResTimeLeg", texts.lResTimeLeg);
  if (!texts.lLegInfo.isEmpty()) setText("lLegInfo", texts.lLegInfo);
  pOut->beginUpdate();
  pOut->setValue(progressLines.gauge());
  pOut->endUpdate();
  hideDescriptionOnceRidden(position);
  if (zoomBox) zoomBox->positionGPXZoomRect();
  rExercise->update();
}

void TExerciseDisplay::hideDescriptionOnceRidden(const TRideProgress& position) {
  if (!store.visible(kBadge)) return;
  // The badge is shown only before anything is ridden; the chart is not
  // redrawn when riding begins, so the step takes it off. A ride resumed
  // past the chart's first third puts the slope profile in its place.
  const double third = rExercise->width() / 3.0;
  const bool profileAtBadge = third > 0 && progressLines.durationLineX() >= third;
  if (position.exerciseDurationGoneReal <= 0 && !profileAtBadge) return;
  store.setVisible(kBadge, false);
  rExerciseDescription->setVisible(false);
  placeZoomButton(false);
  widgets.placeAhead(kZoomButton, widgets.zoom());
}

void TExerciseDisplay::placeZoomButton(bool badgeShown) {
  const TLogicalRect badge = store.rect(kBadge);
  float x = badge.x;
  float y = badge.y;
  if (badgeShown) {
    // Two riders on a small window leave the chart hardly wider than the
    // badge: beside it the button would stand on the second rider's gauge.
    const float besideX = badge.x + badge.width + 1;
    if (besideX + store.width(kZoomButton) <= store.x(kChart) + store.width(kChart))
      x = besideX;
    else
      y = badge.y + badge.height + 1;
  }
  store.setX(kZoomButton, x);
  store.setY(kZoomButton, y);
}

void TExerciseDisplay::displayLegInfo(const TExercise& workout, const TLegInfoCall& call) {
  const TRideProgress position = ride->progress();
  const TLegInfo info = TLegInfo::of(workout, call, position, riders());
  if (!info.nextInfoIfEmpty.isEmpty() && headerText("lNextInfo").isEmpty())
    setText("lNextInfo", info.nextInfoIfEmpty);
  for (const auto& [name, text] : info.texts) setText(name, text);
  if (info.gaugeColour) {
    pOut->beginUpdate();
    pOut->setCircleFillColor(QColor::fromRgba(*info.gaugeColour));
    pOut->valueFontColor = QColor::fromRgba(*info.gaugeColour);
    pOut->endUpdate();
  }
  if (info.legLevel && progressLines.updateDurationLineColor(static_cast<TLegLevel>(*info.legLevel)))
    rExercise->update();
  if (info.stepForwardEnabled) stepForwardEnabled = info.stepForwardEnabled;
  if (info.ergSimShown) ergSimShown = info.ergSimShown;
  // The editor follows a leg asked for, or the ride's own current leg.
  const bool ridden = call.seqNr == position.curSeqNr && call.loopNr == position.curLoopNr &&
                      call.legNr == position.curLegNr;
  if (call.editor && editor && (!call.isCurrent || ridden) &&
      TLegTexts::legAt(workout, call.seqNr, call.legNr))
    editor->displayLegEditor(call.seqNr, call.loopNr, call.legNr);
}

void TExerciseDisplay::startDoneLine() {
  const TRideProgress position = ride->progress();
  // A fresh start has nothing ridden yet: the lines of an earlier ride go.
  if (position.exerciseDurationGonePlanned <= 0 && position.exerciseDoneStart <= 0)
    progressLines.clearDoneLines();
  progressLines.startDoneLine(position, rExercise->width(), rExercise->height());
  displayExerciseProgress();
}

void TExerciseDisplay::clearDoneLines() {
  progressLines.clearDoneLines();
  rExercise->update();
}

void TExerciseDisplay::chartResized() {
  progressLines.rescaleDoneLines(rExercise->width(), rExercise->height());
  displayExerciseProgress();
}

void TExerciseDisplay::displayGearRect(const std::vector<int>& gears) {
  hideNextInfo();
  mlog::info("displayGearRect");
  removeGearRect(true);
  const double third = rExercise->width() / 3.0;
  auto overlay = TGearOverlay::layout(gears, rExercise->width(), rExercise->height(),
                                      progressLines.durationLineX() < third);
  if (!overlay) return;  // a short or empty gear list keeps the chart as it is
  rExercise->setGearOverlay(std::move(overlay));
  if (doHideGearRect) *doHideGearRect = true;
  doHideGearRectTime = clock() + kGearShowMs;
}

bool TExerciseDisplay::gearRectShown() const { return rExercise->hasGearOverlay(); }

void TExerciseDisplay::hideGearRect() {
  if (rExercise->hasGearOverlay()) rExercise->setGearOverlay(std::nullopt);
}

void TExerciseDisplay::removeGearRect(bool force) {
  if (doHideGearRect == nullptr || !*doHideGearRect) return;
  if (!force && clock() <= doHideGearRectTime) return;
  *doHideGearRect = false;
  rExercise->setGearOverlay(std::nullopt);
}

void TExerciseDisplay::btRectClick(const QString& key) {
  // A comment being typed belongs to the leg edited so far.
  if (editor && editor->legCommentPending()) editor->commitLegComment();
  int seqNr = 0, loopNr = 0, legNr = 0;
  if (exercise == nullptr || !TExerciseChart::parseKey(key, seqNr, loopNr, legNr)) return;
  rExercise->markShape(key);
  setNextInfoTTL(clock() + kBarInfoMs);
  displayLegDescription(*exercise, seqNr, legNr, loopNr);
  selectLegRow(seqNr, loopNr, legNr);
}

void TExerciseDisplay::markLegRectangle(int seqNr, int loopNr, int legNr) {
  rExercise->markShape(QStringLiteral("RECT_%1_%2_%3").arg(seqNr).arg(loopNr).arg(legNr));
}

void TExerciseDisplay::selectLegRow(int seqNr, int loopNr, int legNr) {
  if (editor == nullptr) return;
  const int row = TExerciseChart::overallLegIndex(*exercise, seqNr, loopNr, legNr);
  // A leg the ride skips has no row of its own.
  if (row < 0) return;
  mlog::info("Select row " + QString::number(row));
  editor->selectRow(row);
  editor->cellClick(1, row);
  const int top = TExerciseChart::topRowFor(row, editor->topRow(), editor->visibleRowCount());
  if (top != editor->topRow()) editor->setTopRow(top);
}

void TExerciseDisplay::displayLegDescription(const TExercise& workout, int seqNr, int legNr,
                                             int loopNr) {
  const TLeg* leg = TLegTexts::legAt(workout, seqNr, legNr);
  if (leg == nullptr) return;
  hideGearRect();
  showNextInfo(TLegTexts::description(workout, seqNr, legNr, loopNr, riders()),
               leg->getLegLevelColor());
}

void TExerciseDisplay::showRouteProfile(const TGPXList* route, int seqNr) {
  gpxRect->setRoute(route, seqNr);
  if (!route) gpxRectClick();
}

void TExerciseDisplay::applyDistanceLineGPXPos(double share) {
  if (gpxRect->hasRoute()) gpxRect->setRoutePosition(share);
}

void TExerciseDisplay::rExerciseClick() {
  if (!gpxRect->hasRoute()) return;
  store.setVisible(kRouteView, true);
  store.setVisible(kChart, false);
  gpxRect->setVisible(true);
  rExercise->setVisible(false);
}

void TExerciseDisplay::gpxRectClick() {
  store.setVisible(kRouteView, false);
  store.setVisible(kChart, true);
  gpxRect->setVisible(false);
  rExercise->setVisible(true);
}

bool TExerciseDisplay::nextInfoVisible() const { return store.visible(kNextInfo); }

void TExerciseDisplay::showNextInfo(const QStringList& lines, quint32 border) {
  nextInfo = lines;
  mNextInfo->setText(lines.join('\n'));
  mNextInfo->setStyleSheet(QString("QLabel { background: #272727; color: white; border: 2px solid "
                                   "#%1; padding: 4px }")
                               .arg(border & 0xFFFFFF, 6, 16, QChar('0')));
  store.setVisible(kNextInfo, true);
  store.bringToFront(kNextInfo);
  // Sized and placed to its text before it shows, not at the next re-layout.
  resizeNextInfo();
  mNextInfo->setVisible(store.visible(kNextInfo));
  mNextInfo->raise();
}

void TExerciseDisplay::hideNextInfo() {
  store.setVisible(kNextInfo, false);
  mNextInfo->setVisible(false);
  setNextInfoTTL(0);
}

void TExerciseDisplay::setNextInfoTTL(qint64 until) {
  showNextInfoTTL = until;
  if (hooks.nextInfoUntil) hooks.nextInfoUntil(until);
}

// The window's pages, as a question disables them.
void TExerciseDisplay::enablePanels(bool enable) {
  (root ? root : pExercise)->setEnabled(enable);
}

void TExerciseDisplay::setDescriptionStroke(quint32 colour) {
  rExerciseDescription->setStyleSheet(badgeStyle(colour));
}

void TExerciseDisplay::inform(const QString& text, bool error) {
  if (hooks.inform) hooks.inform(text, error);
}

void TExerciseDisplay::askQuestion(const QString& text, int yes, int no) {
  if (hooks.askQuestion) hooks.askQuestion(text, yes, no);
}

void TExerciseDisplay::showStartPage() {
  if (hooks.showStartPage) hooks.showStartPage();
}
