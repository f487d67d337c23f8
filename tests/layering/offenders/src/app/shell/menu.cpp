// The ground of the pages reaching up into the ride.
#include "app/shell/answer_router.h"
#include "app/ride/ride_state.h"
