// The real window in process on Wayland: a headless weston compositor with
// its desktop shell, started for this test with a private runtime folder.
// X tools do not work there, so the checks look at the window itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "XDisplay.h"
#include "app/qt/MainWindow.h"
#include "common/Application.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"

// Sizes in failure messages as width x height.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {

std::string Missing; // the tools that are not there, if any

int Runs = 0;
void CountingIdle(bool& done)
{
    if (Running)
        ++Runs;
    AppIdle(done);
}

TEST(OnWayland, TheWindowStartsCapturesItsRealClientSizeAndKeepsRunning)
{
    if (!Missing.empty()) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "not available: " << Missing << "; ./setup test installs it";
        GTEST_SKIP() << "not available: " << Missing << "; ./setup test installs it";
    }
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");

    TProgram program;
    program.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Window));
    QWindow* window = program.Window.windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);

    // The captured size is the maximised client as the compositor made it:
    // smaller than the output (the shell's panel, the window's frame).
    const QSize captured(PlotGeometry.SavedClientWidth, PlotGeometry.SavedClientHeight);
    const QSize output = program.Window.screen()->size();
    EXPECT_EQ(captured, program.Window.size());
    EXPECT_LE(captured.width(), output.width());
    EXPECT_LT(captured.height(), output.height());

    // It keeps running: the time plot is drawn again and again, and the
    // window keeps the size the compositor gave it.
    Runs = 0;
    Application->OnIdle = CountingIdle;
    QTest::qWait(1200);
    EXPECT_GE(Runs, 3) << "the time plot stopped";
    EXPECT_TRUE(window->isExposed());
    EXPECT_EQ(program.Window.size(), captured) << "the compositor configured another size after the capture";
    EXPECT_EQ(QSize(PlotGeometry.SavedClientWidth, PlotGeometry.SavedClientHeight), captured);
    Application->OnIdle = AppIdle;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // The compositor and the toolkit's Wayland platform.
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    if (!HaveCommand("weston"))
        Missing = "weston";
    else if (!QFileInfo::exists(plugin))
        Missing = "the toolkit's Wayland platform (qt6-wayland)";

    TTempDir runtime; // private to this user (0700)
    int weston = -1;
    if (Missing.empty()) {
        const std::string socket = "quorvel4-test";
        weston = Spawn({"weston", "--backend=headless-backend.so", "--socket=" + socket, "--width=1280",
                        "--height=800", "--idle-time=0"},
                       {"XDG_RUNTIME_DIR=" + runtime.Path()});
        if (weston > 0 && WaitForFile(runtime.File(socket), 5000, weston)) {
            setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            unsetenv("DISPLAY");
            // The desktop shell's panel comes up after the socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            Missing = "a headless weston (it did not start)";
        }
    }
    if (!Missing.empty())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    Stop(weston);
    return result;
}
