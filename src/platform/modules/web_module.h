#pragma once
// The web engine's module ("spindora-web.so"), loaded the first time the
// program wants a web view. When it cannot be loaded (not installed, a
// library of the engine missing) the log says why once, webModule() gives
// nullptr, and the callers show webModuleError() where the view would be:
// the rest of the program runs without it. Main thread.

#include "platform/modules/web_views.h"

#include <QString>

#include <functional>

class TModuleLoader;

// Runs once, right before the module is first loaded: what the engine needs
// made before it starts (the program: the shared OpenGL context).
void setBeforeWebModuleLoad(std::function<void()> before);

// The module of this program, loaded on the first call.
IWebModule* webModule();
// Why webModule() gave nullptr.
QString webModuleError();

// The module from loader (tests hand in a loader of their own).
IWebModule* webModuleFrom(TModuleLoader& loader);
