#pragma once
// The shell's context with the riders' live grids beside it, as the
// program's context holds them: what the ride's wiring is handed.

#include "app/display/rider_grid.h"
#include "app/shell/shell_context.h"

struct TRideTestContext : TShellContext {
  TRiderGrid riderGrid1;
  TRiderGrid riderGrid2;
};
