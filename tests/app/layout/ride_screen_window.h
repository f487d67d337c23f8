#pragma once
// The ride screen in a real window for the window tests: the layout, the
// exercise display with a loaded workout, both riders' displays and a play
// bar made as the ride makes it (Play, Pause, Stop in pPlay), attached to
// the layout as the program attaches them.

#include "app/display/exercise_display.h"
#include "app/display/rider_display.h"
#include "app/layout/main_layout.h"
#include "app/shell/app_context.h"
#include "app/shell/spindora_f.h"
#include "model/workout/exercise_list.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <array>
#include <memory>

class TRideScreenWindow {
public:
  TRideScreenWindow() {
    context.shell.finishedFormActivated = true;
    workouts.read(QStringLiteral(SPINDORA_SHARE_DIR "/exercises/noMedia/Ramp-And-Climb.sptx"), "en",
                  QDir::tempPath() + "/", QDir::tempPath() + "/", "", "", "");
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
    layout.attachRideScreen(std::move(links));
  }

  // The window at size and zoom, the workout loaded, the panel above the
  // library; a re-layout as the chain runs it.
  void open(QSize size, int zoom) {
    window.resize(size);
    window.show();
    QApplication::processEvents();
    layout.scale().loadTrackBarValue(zoom);
    layout.scale().SetScaleValue();
    layout.chain().checkFormResize(nullptr, true);
    layout.store().setVisible("pWorkouts", true);
    layout.moveExercisePanelToLayout(pExerciseParent);
    facts.workoutLoaded = true;
    display->displayInitExercise(workouts[0]);
    relayout();
  }
  // One general re-layout, 2 s after the last.
  void relayout() {
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
    QApplication::processEvents();
  }

  TAppContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TRiderDisplay riders{window, context.riderGrid1, context.riderGrid2};
  TWorkoutStartState ride{[this] { return workouts.count() > 0 ? workouts[0] : nullptr; }};
  TExerciseList workouts;
  std::unique_ptr<TExerciseDisplay> display;
  TRideFacts facts;
  std::array<bool, 2> takingPart{true, false};
  QString pExerciseParent;
};
