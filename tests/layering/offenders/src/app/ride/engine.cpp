// Includes that run downward only: none is an offence.
#include "app/connections/connections_controller.h"
#include "app/shell/tool_timer.h"
#include "model/ride/ride_journal.h"
