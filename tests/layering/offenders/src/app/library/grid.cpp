// The library reaching sideways to a folder after it in the order.
#include "app/history/training_store.h"
#include "app/display/rider_grid.h"
