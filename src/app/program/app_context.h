#pragma once
// TAppContext: the composition root's state for the whole run. The shell's
// ground (TShellContext) and what the program adds of the folders above
// the shell: the riders' live values on the ride screen and the device
// connections. main() builds it once and hands each part the members it
// uses.

#include "app/connections/connections_controller.h"
#include "app/display/rider_grid.h"
#include "app/shell/shell_context.h"

#include <memory>

#include <functional>

class TAppContext : public TShellContext {
public:
  TAppContext();
  ~TAppContext();

  // The riders' live values on the ride screen.
  TRiderGrid riderGrid1;
  TRiderGrid riderGrid2;
  // The device connections over bleBackend (its service thread, manager and
  // slots); made with the backend in main(), closed with the window.
  std::unique_ptr<TConnectionsController> connectionsController;
  // btExercisesCreateGroupSessionClick of the workouts page and the editor;
  // filled by the group sessions' wiring (empty without a cloud helper).
  std::function<void()> createGroupSession;
};
