/*
 * Finds out whether a window can be shown and drawn with the present environment, and words the
 * reason if not. MissingDisplay lists the candidate platforms and probes them in turn through
 * XProblem and WaylandProblem, stopping at the first without a known obstacle. The scale functions
 * check the factor set in the environment and then the resulting ratio, font resolution and
 * picture size against fixed limits. In the functions that return a problem as a string, an empty
 * one means that none was found, which includes cases that could not be checked.
 */
#include "app/qt/DisplayCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "app/Replay.h"

namespace {

// An unset variable and an empty one both come back as "", so callers test for emptiness alone.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of a toolkit option given as "-name value" or "--name value".
std::string Option(int argc, char** argv, const char* name)
{
    // Stopping one short of argc keeps argv[i + 1] a real argument; a name given last, without a
    // value, counts as not given. The first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        // Skipping one dash of "--platform" leaves "-platform", so one comparison serves both
        // spellings.
        if (a[0] == '-' && a[1] == '-')
            ++a;
        if (a[0] == '-' && std::strcmp(a + 1, name) == 0)
            return argv[i + 1];
    }
    return "";
}

// The platform names of a list such as "wayland;xcb", each without its
// ":options".
std::vector<std::string> PlatformNames(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    // For "wayland;xcb", 11 characters long, from goes 0, 8, 12 and the loop ends. An empty list
    // gets one pass, whose empty name is dropped.
    while (from <= list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(from, end - from);
        name = name.substr(0, name.find(':'));
        if (!name.empty())
            names.push_back(name);
        from = end + 1;
    }
    return names;
}

// An X display: a connection is opened and closed again with the X library
// the toolkit's own plugin uses, loaded here only for this. Empty when the
// display can be used or the library is not there to ask.
std::string XProblem(const std::string& display)
{
    if (display.empty())
        return "DISPLAY is not set";
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return "";
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<THasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
    std::string problem;
    // If a function cannot be found, the display counts as usable, just as when the library is
    // absent.
    if (connect && hasError && disconnect) {
        // xcb_connect returns a connection object even on failure, so the error query, not a null
        // test, tells the outcome, and the object has to be disconnected in both cases.
        void* c = connect(display.c_str(), nullptr);
        if (hasError(c))
            problem = "cannot connect to the X display \"" + display + "\"";
        disconnect(c);
    }
    dlclose(xcb);
    return problem;
}

// A Wayland compositor: its socket accepts a connection.
std::string WaylandProblem()
{
    if (!Env("WAYLAND_SOCKET").empty())
        return ""; // a connection handed over by the compositor
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path = name;
    // An absolute name is the socket's path itself; a relative one is looked up in the runtime
    // directory. name cannot be empty here because of the default above.
    if (name[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return "XDG_RUNTIME_DIR is not set for the Wayland display \"" + name + "\"";
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero needs room too, hence >=: with a 108-byte sun_path, 107 characters fit
    // and 108 do not. A longer path is left unjudged, as is a failure to create the socket.
    if (path.size() >= sizeof address.sun_path)
        return "";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached ? "" : "no Wayland compositor at \"" + path + "\"";
}

} // namespace

std::string MissingDisplay(int argc, char** argv)
{
    // The command line goes before the environment variable.
    std::string requested = Option(argc, argv, "platform");
    if (requested.empty())
        requested = Env("QT_QPA_PLATFORM");
    std::vector<std::string> names = PlatformNames(requested);
    if (names.empty()) {
        // The toolkit's choice: X, and Wayland first in a Wayland session.
        names = {"xcb"};
        if (!Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland")
            names.insert(names.begin(), "wayland");
    }
    std::string problems;
    for (const std::string& name : names) {
        std::string problem;
        if (name == "xcb") {
            std::string display = Option(argc, argv, "display");
            problem = XProblem(display.empty() ? Env("DISPLAY") : display);
        } else if (name.rfind("wayland", 0) == 0) {
            // The prefix test also takes in names such as wayland-egl, which need the same
            // compositor.
            problem = WaylandProblem();
        } else {
            return ""; // a platform without a display to check
        }
        // One usable platform is enough: for "wayland;xcb" without a compositor but with a working
        // X display, the Wayland problem collected so far is discarded.
        if (problem.empty())
            return "";
        // Two Wayland names in the list yield the same sentence, which is reported once.
        if (problems.find(problem) == std::string::npos)
            problems += (problems.empty() ? "" : ", and ") + problem;
    }
    return "no display to show the window on (" + problems +
           "); the program needs a desktop session, or QT_QPA_PLATFORM=offscreen to run without one";
}

std::string ScaleFactorProblem(double& scale)
{
    // Set first, so the caller has a factor of 1 whether the variable is unset or refused.
    scale = 1;
    const std::string text = Env("QT_SCALE_FACTOR");
    if (text.empty())
        return "";
    // Read as the toolkit reads it (the C locale's number, spaces around it
    // allowed), but nothing it would ignore or take as a size of nothing.
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Refuses "abc" (nothing read), "1.5x" (text left over), "1e999" (infinite), "nan", "0" and
    // "-2". For blanks alone the loop above moves end off begin, and the value 0 is what refuses
    // them.
    if (end == begin || !end || *end != '\0' || !std::isfinite(value) || value <= 0)
        return "QT_SCALE_FACTOR must be a number above zero, not \"" + ShownName(text) + "\"";
    scale = value;
    return "";
}

std::string ScaleSettings()
{
    std::string settings;
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"}) {
        // Variables set to nothing are left out, and those that remain are joined with " and ".
        if (const char* value = std::getenv(name); value && *value)
            settings += (settings.empty() ? "" : " and ") + std::string(name) + "=" + ShownName(value);
    }
    return settings.empty() ? "the display's scale settings" : settings;
}

std::string PixelCount(double n)
{
    char text[32];
    // 1920 is written in full, while 2.5e15 becomes "2.5e+15", which keeps huge counts short and
    // within the buffer.
    std::snprintf(text, sizeof text, n < 1e12 ? "%.0f" : "%.3g", n);
    return text;
}

namespace {

std::string Number(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

} // namespace

// The checks run from the ratio to the device size and the first that fails sets Kind and Text.
// DeviceWidth and DeviceHeight are filled in once the first three have passed, so they are also
// there with a DeviceSize problem.
TScaleProblem DrawingScaleProblem(double ratio, double fontDpi, double width, double height, const std::string& what)
{
    TScaleProblem p;
    const std::string atRatio = "a device pixel ratio of " + Number(ratio);
    // Written as a negated >= so that a NaN, which fails every comparison, is refused too; the
    // font resolution below is tested the same way.
    if (!(ratio >= LeastDevicePixelRatio)) {
        p.Kind = TScaleProblem::TKind::Ratio;
        p.Text = atRatio + " is below the least " + what + " is drawn at (" + Number(LeastDevicePixelRatio) + ")";
        return p;
    }
    if (!(fontDpi >= LeastFontDpi && fontDpi <= MostFontDpi)) {
        p.Kind = TScaleProblem::TKind::FontDpi;
        p.Text = "a font resolution of " + Number(fontDpi) + " dots per inch is outside the " + Number(LeastFontDpi) +
                 " to " + Number(MostFontDpi) + " that " + what + " draws text at";
        return p;
    }
    const std::string cap = std::to_string(MaxSurfaceSide) + "x" + std::to_string(MaxSurfaceSide);
    if (width > MaxSurfaceSide || height > MaxSurfaceSide) {
        p.Kind = TScaleProblem::TKind::Size;
        p.Text = atRatio + " makes " + what + " " + PixelCount(width) + "x" + PixelCount(height) +
                 " pixels, more than " + cap;
        return p;
    }
    // Rounded to whole pixels before the limit is applied: 801 at a ratio of 1.5 is 1201.5 and
    // becomes 1202.
    p.DeviceWidth = std::round(width * ratio);
    p.DeviceHeight = std::round(height * ratio);
    if (p.DeviceWidth > MaxSurfaceSide || p.DeviceHeight > MaxSurfaceSide) {
        p.Kind = TScaleProblem::TKind::DeviceSize;
        // An infinite ratio passes the first check and ends up here with an infinite size, which
        // is worded as "countless".
        p.Text = atRatio + " makes " + what + " " +
                 (std::isfinite(p.DeviceWidth) && std::isfinite(p.DeviceHeight)
                      ? PixelCount(p.DeviceWidth) + "x" + PixelCount(p.DeviceHeight)
                      : std::string("countless")) +
                 " device pixels, more than " + cap;
    }
    return p;
}

bool VersionAtLeast(const char* version, int major, int minor)
{
    int haveMajor = 0, haveMinor = 0;
    // Both numbers must be read: "6.5.3" gives 6 and 5, while "6" alone or a null pointer counts
    // as too old.
    if (!version || std::sscanf(version, "%d.%d", &haveMajor, &haveMinor) != 2)
        return false;
    // Compared as numbers, so 6.10 is at least 6.9, and a higher major such as 7.0 against 6.5
    // settles it without the minor.
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}
