#include "app/program/app_context.h"

// Out of line: the connections' types are complete only here.
TAppContext::TAppContext() = default;
TAppContext::~TAppContext() = default;
