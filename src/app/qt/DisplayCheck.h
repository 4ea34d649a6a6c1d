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
// unset or sound; sets scale to it (1 when unset). The value is shown with
// its control bytes escaped.
std::string ScaleFactorProblem(double& scale);

// The scales the program draws at, whatever set them (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI, the display's own settings): a
// device pixel ratio of a quarter or more, a font resolution of 36 to 576
// dots per inch (half of 72 to twice 288), and no surface wider or taller
// than 8192 pixels, in device pixels or in the program's own: each surface
// is held whole in memory, and 8192 x 8192 device pixels are a quarter of a
// gigabyte.
constexpr double LeastDevicePixelRatio = 0.25;
constexpr double LeastFontDpi = 36;
constexpr double MostFontDpi = 576;
constexpr int MaxSurfaceSide = 8192;

// The scale variables that are set, as NAME=value (control bytes escaped),
// joined by " and "; "the display's scale settings" when none is.
std::string ScaleSettings();

// What is wrong with drawing a client of width x height of the program's
// pixels at the device pixel ratio and font resolution the toolkit has
// settled on; Kind None when nothing is. Text says what, of what (the
// window, the picture), e.g. "a device pixel ratio of 0.001 is below ...".
struct TScaleProblem {
    enum class TKind { None, Ratio, FontDpi, Size, DeviceSize };
    TKind Kind = TKind::None;
    std::string Text;
    double DeviceWidth = 0, DeviceHeight = 0; // the client in device pixels
};
TScaleProblem DrawingScaleProblem(double ratio, double fontDpi, double width, double height, const std::string& what);

// A count of pixels as a whole number, or in powers of ten when it is past
// any real size (1e+308).
std::string PixelCount(double n);

// Whether a version such as "6.10.1" (the running toolkit's, from qVersion())
// is major.minor or later; false when it cannot be read.
bool VersionAtLeast(const char* version, int major, int minor);
