#include "ride_slots_rig.h"
