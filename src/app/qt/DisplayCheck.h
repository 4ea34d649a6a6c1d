#pragma once
#include <string>

// Whether the window system the toolkit is about to use can be reached,
// checked before the toolkit starts (which aborts when it cannot open one).
// Looks at the platform asked for with -platform or QT_QPA_PLATFORM, else at
// the toolkit's own choice on this desktop: an X display, or a Wayland
// compositor where the session is a Wayland one. Other platforms (offscreen,
// vnc, ...) are left to the toolkit. Returns what is missing, or an empty
// string when a platform can be used (or cannot be checked).
std::string MissingDisplay(int argc, char** argv);

// What is wrong with the scale factor the toolkit is told to use
// (QT_SCALE_FACTOR): it must be a finite number above zero. Empty when it is
// unset or sound; sets scale to it (1 when unset).
std::string ScaleFactorProblem(double& scale);
