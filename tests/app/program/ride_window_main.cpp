// The main of the window tests' program (ride_window_rig.h).
#include "ride_window_rig.h"

int main(int argc, char** argv) { return rideWindowMain(argc, argv); }
