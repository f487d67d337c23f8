// A driver that reaches into the platform (allowed) and the widgets (not).
#include "platform/ble/ble_backend.h"
#include "ui/draw_utils.h"
