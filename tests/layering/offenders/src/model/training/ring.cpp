// A model file that reaches up into the application.
#include "app/display/rider_panel.h"
#include "model/speed/my_speed_calculator.h"
