#pragma once
// The ride screen's exercise panel pExercise: the chart rExercise with its
// progress lines, the header over it (next leg or route totals, workout
// times), the next-information box mNextInfo and the gear overlay. Placed
// through the geometry store with design values; the chart itself is one
// painted widget (TExerciseChartView).
//
// Main thread only.

#include "app/display/editor_port.h"
#include "app/display/exercise_chart.h"
#include "app/display/exercise_progress.h"
#include "app/display/leg_info.h"
#include "app/display/leg_texts.h"
#include "app/display/ride_duty_ports.h"
#include "app/display/ride_state_port.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

class QLabel;
class QWidget;
class TExercise;
class TExerciseChartView;
class TGPXList;
class TGeometryAdapter;
class TGpxZoomPanel;
class TGeometryStore;
class TWidgetProgress;

struct TExerciseDisplayHooks {
  std::function<QString()> getCaption;
  std::function<void(const QString&)> setCaption;
  std::function<QString()> version;
  // Mails the logs to support (the caller checks "AutomatedSendLogs").
  std::function<void(const QString& addOn)> sendLogs;
  // The frame places the pages again after the panel came or went.
  std::function<void()> relayout;
  std::function<void(const QString& text, bool error)> inform;
  std::function<void(const QString& text, int yes, int no)> askQuestion;
  std::function<void()> showStartPage;
  std::function<bool()> metric;
  std::function<double()> formWidth;  // xwidth, for the label fonts
  // The next-information box's time of going (0: none); the tool timer
  // hides it once the time has passed.
  std::function<void(qint64 until)> nextInfoUntil;
  // Sizes and places the next-information box to its text (the form
  // layout's resizeNextInfo); the box is shown with it.
  std::function<void()> resizeNextInfo;
  // The workout times' place beside the description badge
  // (rearrangeExerciseTimeLabels).
  std::function<void()> rearrangeTimeLabels;
  // The riders' lap buttons (TExerciseProgress::lapButtonsEnabled).
  std::function<void(bool enabled)> enableLaps;
  // Seconds the main playlist plays (PlayList.getDuration).
  std::function<double()> playListDuration;
};

// The ride position of a workout that is loaded but not ridden: at its
// first leg, the second one next. Stands in for the ride engine's port
// until the engine is attached.
class TWorkoutStartState : public IRideStatePort {
public:
  explicit TWorkoutStartState(std::function<const TExercise*()> exercise)
      : exercise(std::move(exercise)) {}
  TRideProgress progress() const override;

private:
  std::function<const TExercise*()> exercise;
};

class TNextInfoBox;

class TExerciseDisplay : public IRideScreenPort {
public:
  // Design size of the panel (logical pixels).
  static constexpr float kPanelHeight = 200;
  static constexpr float kHeaderHeight = 28;
  static constexpr float kGaugeColumn = 200;  // the leg gauge right of the chart
  static constexpr qint64 kGearShowMs = 5000;
  static constexpr qint64 kBarInfoMs = 10000;
  static constexpr qint64 kBadgeBlinkMs = 6000;
  // A playlist this much longer than the workout can fill it up.
  static constexpr double kFillToPlaylistMargin = 60;

  TExerciseDisplay(TGeometryStore& store, TGeometryAdapter& widgets, QWidget* root,
                   IRideStatePort& ride, std::function<qint64()> clock,
                   TExerciseDisplayHooks hooks);
  ~TExerciseDisplay() override;

  // displayExercise: the chart and header of the workout (nullptr: the
  // caption only). Never lets a failure out: the step is logged and the
  // logs are mailed once per run.
  void displayExercise(const TExercise* exercise, bool full = true);
  // The workout the chart shows (nullptr: none).
  const TExercise* shownExercise() const { return exercise; }
  // Lets go of the shown workout, touching nothing else (the program's end,
  // where the ride and the editor may be gone already).
  void forgetExercise();
  // After a workout was loaded: the panel shows its chart, the ride's
  // position and the current and next leg.
  void displayInitExercise(const TExercise* exercise);
  // A clock step of the ride.
  void displayExerciseProgress();
  // displayLegInfo: the labels of the leg being ridden (isCurrent) or of
  // the next one (isNext) in exercise.
  void displayLegInfo(const TExercise& exercise, const TLegInfoCall& call);
  // A new done line from the ride's done start (start, resume, jump).
  void startDoneLine();
  // The ride's stop forgets the ridden parts.
  void clearDoneLines();
  // The ride engine's state replaces the stand-in (not owned).
  void setRideState(IRideStatePort& state);
  // Where the next-information box's time of going is kept.
  void setNextInfoUntil(std::function<void(qint64 until)> hook) { hooks.nextInfoUntil = std::move(hook); }
  void setNextInfoResize(std::function<void()> hook) { hooks.resizeNextInfo = std::move(hook); }
  // The box sized to its text once more (the tool timer's tick after a
  // re-layout asks for it).
  void resizeNextInfo() const {
    if (hooks.resizeNextInfo) hooks.resizeNextInfo();
  }
  // The panel's and its controls' design geometry for the present page.
  void place();
  // The design rectangles (also for the tests).
  static void placeControls(TGeometryStore& store, float x, float width);

  // The gear overlay; gears: front position, front count, rear position,
  // rear count.
  void displayGearRect(const std::vector<int>& gears);
  bool gearRectShown() const;
  // The next-information box describes a leg (before it starts, at the
  // ride's start, after a bar click).
  void displayLegDescription(const TExercise& exercise, int seqNr, int legNr, int loopNr);
  // A click on a bar: its leg in the next-information box and the editor's
  // leg grid on its row.
  void btRectClick(const QString& key);
  // The bar of a leg framed as the edited one (markLegRectangle); the bar
  // framed before loses its frame.
  void markLegRectangle(int seqNr, int loopNr, int legNr);
  // The workout editor (not owned; without one its controls are left out).
  void setEditor(IEditorPort* port) { editor = port; }
  // The route view gpxRect lying over the chart: the route of the sequence
  // being ridden (nullptr: none, the view empties and hides).
  void showRouteProfile(const TGPXList* route, int seqNr);
  // A click beside the bars: the route view, when it holds a route, takes
  // the chart's place; a click on the route view gives it back.
  void rExerciseClick();
  void gpxRectClick();
  TExerciseChartView* routeView() const;
  // On the ride clock's tick: the route view's position line moves to the
  // rider's share of the route.
  void applyDistanceLineGPXPos(double share);

  TExerciseChartView* chart() const;
  QWidget* panel() const { return pExercise; }
  TExerciseProgress& progress() { return progressLines; }
  QString headerText(const QString& name) const;
  const QStringList& nextInfoLines() const { return nextInfo; }
  qint64 showNextInfoTTL = 0;
  TWidgetProgress* legGauge() const { return pOut; }
  // The step-forward and ERG/SIM buttons' states the last leg asked for
  // (the ride's buttons paint them).
  std::optional<bool> stepForwardEnabled;
  std::optional<bool> ergSimShown;
  std::atomic<bool>* doHideGearRect = nullptr;  // the worker's row 21 request
  // The worker's row 32 blinks the description badge until then.
  std::function<void(qint64 until)> blinkDescription;
  bool descriptionShown() const;
  // The route's slope profile, placed on every progress step (none without
  // the route map).
  void attachZoomBox(TGpxZoomPanel* box) { zoomBox = box; }
  // The form layout places the panel's controls (its ride screen); the
  // design placement of place() is then left out.
  bool placedByLayout = false;

  // IRideScreenPort
  void hideGearRect() override;
  void removeGearRect(bool force) override;
  bool nextInfoVisible() const override;
  void showNextInfo(const QStringList& lines, quint32 border) override;
  void hideNextInfo() override;
  void setNextInfoTTL(qint64 until) override;
  void enablePanels(bool enable) override;
  void setDescriptionStroke(quint32 colour) override;
  void inform(const QString& text, bool error) override;
  void askQuestion(const QString& text, int yes, int no) override;
  void showStartPage() override;
  // The leg gauge's target text (the chart gives its first route step's
  // gradient, a preview's chart too).
  void setWattLegText(const QString& text);

private:
  void windowResized();
  bool fullPageShown() const;
  QLabel* label(const QString& name);
  void setText(const QString& name, const QString& text);
  // Places the workout's times again after one of their texts changed.
  void placeWorkoutTimes();
  void displayHeader(const TExercise& exercise);
  void setCaption(const TExercise* exercise);
  // The description badge of a workout not ridden yet (rExerciseDescription).
  void showDescriptionBadge(const TExercise* exercise, bool full);
  void hideDescriptionOnceRidden(const TRideProgress& position);
  // The slope profile's button beside a shown badge (under it when the
  // chart is too narrow for both side by side), in the badge's place
  // otherwise.
  void placeZoomButton(bool badgeShown);
  void chartResized();
  TLegTextRiders riders() const;
  void selectLegRow(int seqNr, int loopNr, int legNr);
  void enableLegFillToPlaylist(const TExercise& exercise);

  TGeometryStore& store;
  TGeometryAdapter& widgets;
  TGpxZoomPanel* zoomBox = nullptr;
  IRideStatePort* ride;
  IEditorPort* editor = nullptr;
  std::function<qint64()> clock;
  TExerciseDisplayHooks hooks;
  QWidget* root;  // the window's controls (enablePanels)
  QWidget* pExercise = nullptr;
  // Guarded: a window torn down first takes the charts with it.
  QPointer<TExerciseChartView> rExercise;
  QPointer<TExerciseChartView> gpxRect;
  // The window's resize watch calls this panel: it goes with the panel.
  QPointer<QObject> resizeWatch;
  QLabel* mNextInfo = nullptr;
  // The same box, to let go of it when the panel goes.
  QPointer<TNextInfoBox> nextInfoBox;
  QLabel* rExerciseDescription = nullptr;
  TWidgetProgress* pOut = nullptr;
  std::map<QString, QLabel*> labels;
  const TExercise* exercise = nullptr;
  // The workout whose header the labels show: a redraw of it keeps the
  // next leg's texts.
  const TExercise* headerOf = nullptr;
  TExerciseProgress progressLines;
  QStringList nextInfo;
  qint64 doHideGearRectTime = 0;
  bool logsMailed = false;
};
