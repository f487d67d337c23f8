#pragma once
// A display header that takes the program's context.
#include "app/program/app_context.h"
