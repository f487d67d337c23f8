#include "app/shell/app_context.h"

#include "platform/ble/ble_backend.h"

// Out of line: the backend's type is complete only here.
TAppContext::TAppContext() = default;
TAppContext::~TAppContext() = default;
