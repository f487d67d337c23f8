#pragma once
// Resuming a ride after a crash: the start page's last-workout button, the
// journals of the riders ticked, the library's loading and the ride's rebuild.

#include <memory>

class TAppContext;
class TCrashResume;
class TExerciseLoader;
class TMainLayout;
class TRideProgram;
class TShellServices;
class TWizardOpenLastButton;

std::unique_ptr<TCrashResume> wireCrashResume(TAppContext& context, TRideProgram& ride,
                                              TExerciseLoader& loader, TMainLayout& layout,
                                              TShellServices& services,
                                              TWizardOpenLastButton& button);
