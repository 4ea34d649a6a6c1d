// The real program on a headless weston, seen as a user sees it: the
// compositor's own screenshot of its output (weston-screenshooter, allowed by
// weston's --debug). weston draws no decoration of its own (nor does GNOME's
// compositor): the title bar that moves, restores and closes the window is
// the toolkit's, drawn in the window's own buffer above its client.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QFileInfo>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace {

// What the test needs that is not there, if anything.
std::string Missing()
{
    for (const char* tool : {"weston", "weston-screenshooter"})
        if (FindCommand(tool).empty())
            return tool;
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
        return "the toolkit's Wayland platform (qt6-wayland)";
    return "";
}

bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The weston desktop with no panel on a plain background, so that the
// maximised window is the whole output, its title bar (if any) on top; no
// fading in of the desktop or the window, so that what is seen is as drawn.
constexpr int OutputWidth = 800, OutputHeight = 600;
const QRgb Background = qRgb(0x20, 0x40, 0x60);

class TWeston {
public:
    explicit TWeston(const TTempDir& runtime) : Runtime(runtime)
    {
        const std::string ini = runtime.Write("weston.ini", "[shell]\npanel-position=none\nbackground-color=0xff204060\n"
                                                            "animation=none\nstartup-animation=none\n");
        TProcessRun run;
        run.Args = {FindCommand("weston"),
                    "--config=" + ini,
                    "--backend=headless-backend.so",
                    "--use-pixman", // the headless output is drawn (by default it is not)
                    "--debug",      // lets a client take screenshots
                    "--socket=" + Socket,
                    "--width=" + std::to_string(OutputWidth),
                    "--height=" + std::to_string(OutputHeight),
                    "--idle-time=0"};
        run.Set = {{"XDG_RUNTIME_DIR", runtime.Path()}};
        Pid = StartProcess(run);
        // weston says nothing when it is ready: its socket appears.
        Ready = Pid > 0 && WaitForFile(runtime.File(Socket), 10000, Pid);
    }
    ~TWeston() { StopProcess(Pid); }

    // The output as the compositor has drawn it (a null image when the
    // screenshot fails).
    QImage Screenshot() const
    {
        TTempDir folder; // the screenshooter writes into its working folder
        TProcessRun run;
        run.Args = {FindCommand("weston-screenshooter")};
        run.Set = {{"XDG_RUNTIME_DIR", Runtime.Path()}, {"WAYLAND_DISPLAY", Socket}};
        run.WorkingDirectory = folder.Path();
        const TProcessResult r = RunProcess(run);
        const QStringList shots = QDir(QString::fromStdString(folder.Path())).entryList({"*.png"}, QDir::Files);
        if (!r.Exited || r.Status != 0 || shots.size() != 1)
            return QImage();
        return QImage(QString::fromStdString(folder.Path()) + "/" + shots.first()).convertToFormat(QImage::Format_RGB32);
    }

    const TTempDir& Runtime;
    const std::string Socket = "q4-titlebar";
    int Pid = -1;
    bool Ready = false;
};

TEST(OnWeston, TheWindowHasTheToolkitsTitleBarAboveItsClient)
{
    if (const std::string missing = Missing(); !missing.empty()) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "not available: " << missing << "; ./setup test installs it";
        GTEST_SKIP() << "not available: " << missing << "; ./setup test installs it";
    }
    TTempDir runtime; // private to this user (0700)
    TWeston weston(runtime);
    ASSERT_TRUE(weston.Ready) << "the headless weston did not start";

    // The program as a user starts it on a Wayland desktop: nothing set but
    // the compositor to use.
    // The desktop is up once its background is seen.
    QImage shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while ((shot.isNull() || shot.pixel(OutputWidth / 2, OutputHeight / 2) != Background) &&
           std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(WaitForProcess(weston.Pid, 100, &status)) << "weston ended, wait status " << status;
        shot = weston.Screenshot();
    }
    ASSERT_FALSE(shot.isNull()) << "no screenshot could be taken";
    ASSERT_EQ(shot.pixel(OutputWidth / 2, OutputHeight / 2), Background) << "weston's desktop did not come up";

    TProcessRun program;
    program.Args = {QUORVEL4_BINARY};
    program.Set = {{"XDG_RUNTIME_DIR", runtime.Path()}, {"WAYLAND_DISPLAY", weston.Socket},
                   {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CONFIG_HOME", runtime.Path()}};
    program.Unset = {"QT_QPA_PLATFORM", "DISPLAY", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
                     "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_DECORATION", "QT_WAYLAND_SHELL_INTEGRATION",
                     "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};
    const int pid = StartProcess(program);
    ASSERT_GT(pid, 0);

    // Wait until the window covers the output: its lower corners and middle
    // are no longer the background (looking again after each screenshot).
    shot = QImage();
    const auto shown = [&] {
        return !shot.isNull() && shot.width() == OutputWidth && shot.height() == OutputHeight &&
               !Near(shot.pixel(20, OutputHeight - 10), Background, 4) &&
               !Near(shot.pixel(OutputWidth - 20, OutputHeight - 10), Background, 4) &&
               !Near(shot.pixel(OutputWidth / 2, OutputHeight / 2), Background, 4);
    };
    while (!shown() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(WaitForProcess(pid, 100, &status)) << "the program ended, wait status " << status;
        shot = weston.Screenshot();
    }
    StopProcess(pid);
    ASSERT_TRUE(shown()) << (shot.isNull() ? "no screenshot could be taken" : "the window did not cover the output");

    // The client begins where the control panel's colour (that of its lower
    // left) begins, going down the left edge.
    const int x = 20;
    const QRgb panel = shot.pixel(x, OutputHeight - 10);
    int clientTop = 0;
    while (clientTop < OutputHeight && !Near(shot.pixel(x, clientTop), panel, 4))
        ++clientTop;
    EXPECT_GE(clientTop, 20) << "no title bar above the client: the client starts at row " << clientTop;
    EXPECT_LE(clientTop, 80) << "the client starts at row " << clientTop;
    if (clientTop < 20 || clientTop > 80)
        return;

    // Above it, one bar across the whole width (where the client has the grey
    // panel on the left and the white chart on the right), unlike either...
    const int middle = clientTop / 2;
    const QRgb bar = shot.pixel(OutputWidth / 4, middle);
    EXPECT_TRUE(Near(shot.pixel(OutputWidth * 3 / 4, middle), bar)) << "not one bar across the window";
    EXPECT_FALSE(Near(bar, panel, 4)) << "the bar is the client's own panel";
    // ...with the window's title drawn in its middle third.
    int title = 0;
    for (int y = clientTop / 4; y < clientTop * 3 / 4; ++y)
        for (int tx = OutputWidth / 3; tx < OutputWidth * 2 / 3; ++tx)
            title += !Near(shot.pixel(tx, y), bar);
    EXPECT_GE(title, 20) << "no title in the bar";
}

} // namespace
