#pragma once
// The ride screen in a real window for the window tests: the layout, the
// exercise display with a loaded workout, both riders' displays and a play
// bar made as the ride makes it (Play, Pause, Stop in pPlay), attached to
// the layout as the program attaches them. Three workouts to load: a free
// training (one leg of 900 s), a structured one (a ramp and a climb) and
// one whose legs end at a distance.

#include "app/display/exercise_display.h"
#include "app/display/rider_display.h"
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "model/workout/exercise_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>

enum class TRideWorkout { free, structured, distance };

class TRideScreenWindow {
public:
  TRideScreenWindow() {
    context.shell.finishedFormActivated = true;
    readWorkout(writeWorkout("Free Training", leg("S", 50, "15:00", -1)));
    readWorkout(QStringLiteral(SPINDORA_SHARE_DIR "/exercises/noMedia/Ramp-And-Climb.sptx"));
    readWorkout(writeWorkout("Distance", leg("S", 60, "10:00", 3000) + leg("M", 80, "05:00", 2000)));
    riders.place(layout.store(), layout.adapter());
    // The ride's play bar, as the ride builds it on the Exercises page.
    auto* bar = new QWidget(window.page("tiExercises"));
    bar->setObjectName("pPlay");
    for (const char* name : {"btPlay", "btPause", "btStop"}) {
      auto* button = new QPushButton(name, bar);
      button->setObjectName(name);
      layout.adapter().bind(name, button);
    }
    bar->findChild<QPushButton*>("btPause")->setEnabled(false);
    layout.adapter().bind("pPlay", bar);
    TExerciseDisplayHooks hooks;
    hooks.relayout = [this] { layout.relayoutRideScreen(); };
    display = std::make_unique<TExerciseDisplay>(layout.store(), layout.adapter(),
                                                 window.rootLayout(), ride, [] { return 0; }, hooks);
    display->placedByLayout = true;
    TRideScreenLinks links;
    links.panel = display->panel();
    links.riders = {&riders.view(1), &riders.view(2)};
    links.facts = [this] {
      TRideFacts current = facts;
      current.chartRiders = int(takingPart[0]) + int(takingPart[1]);
      return current;
    };
    links.pExerciseParent = [this] { return pExerciseParent; };
    links.ridersTakingPart = [this] { return takingPart; };
    links.nextInfoLines = [this] { return display->nextInfoLines(); };
    links.layoutGpxZoom = [this] {
      if (layoutGpxZoom) layoutGpxZoom();
    };
    layout.attachRideScreen(std::move(links));
    // Full screen as the side menu's entry switches it (without the
    // system's full screen: the window keeps the size of the case).
    TScreenViews& views = layout.screenViews();
    views.pExerciseParent = &pExerciseParent;
    views.ports.moveExercisePanelToLayout = [this] { layout.moveExercisePanelToLayout(pExerciseParent); };
    views.ports.relayout = [this] { relayout(); };
    views.ports.relayoutAtOnce = [this] { relayout(); };
  }

  // The window at size and zoom, the workout loaded, the panel above the
  // library; a re-layout as the chain runs it.
  void open(QSize size, int zoom, TRideWorkout kind = TRideWorkout::structured) {
    window.resize(size);
    window.show();
    QApplication::processEvents();
    layout.scale().loadTrackBarValue(zoom);
    layout.scale().SetScaleValue();
    layout.chain().checkFormResize(nullptr, true);
    layout.store().setVisible("pWorkouts", true);
    layout.moveExercisePanelToLayout(pExerciseParent);
    current = workouts[int(kind)];
    facts.workoutLoaded = true;
    facts.freeTraining = kind == TRideWorkout::free;
    facts.targetDistance = current->containsTargetDistance();
    display->displayInitExercise(current);
    relayout();
  }
  // One general re-layout, 2 s after the last.
  void relayout() {
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
    QApplication::processEvents();
  }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TRiderGrid riderGrid1;
  TRiderGrid riderGrid2;
  TRiderDisplay riders{window, riderGrid1, riderGrid2};
  TExerciseList workouts;
  TExercise* current = nullptr;
  TWorkoutStartState ride{[this] { return current; }};
  std::unique_ptr<TExerciseDisplay> display;
  TRideFacts facts;
  std::array<bool, 2> takingPart{true, false};
  QString pExerciseParent;
  // What the route profile box does after a re-layout (the program moves it).
  std::function<void()> layoutGpxZoom;

private:
  static QString leg(const char* level, int ratio, const char* duration, int meters) {
    return QString("<leg><level>%1</level><levelRatio>%2</levelRatio><duration>%3</duration>"
                   "<targetMeter>%4</targetMeter><rpm>0</rpm><bpm>0</bpm>"
                   "<bpmDefault>false</bpmDefault><comment></comment></leg>")
        .arg(level)
        .arg(ratio)
        .arg(duration)
        .arg(meters);
  }
  QString writeWorkout(const QString& name, const QString& legs) {
    const QString file = folder.path() + "/" + name + ".sptx";
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
      out.write(("<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>" + name +
                 "</name><version>6</version><sportType>Road</sportType>"
                 "<maxLevelRatioDisplay>150</maxLevelRatioDisplay><ratioExercise>true</ratioExercise>"
                 "<sequence><name>" + name + "</name><loops>1</loops>" + legs +
                 "</sequence></SpindoraExercise></Spindora>\n")
                    .toUtf8());
    return file;
  }
  void readWorkout(const QString& file) {
    workouts.read(file, "en", QDir::tempPath() + "/", QDir::tempPath() + "/", "", "", "");
  }
  QTemporaryDir folder;
};
