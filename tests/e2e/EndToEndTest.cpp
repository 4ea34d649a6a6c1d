// The built (or installed) program in a real X window on a bare Xvfb,
// operated with real X input events from xdotool and checked on screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "XDisplay.h"

namespace {

std::string ProgramPath()
{
    const char* installed = std::getenv("QUORVEL4_PROGRAM");
    return installed && *installed ? installed : QUORVEL4_BINARY;
}

QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

constexpr QRgb Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Blue = 0x0000FF, LightRed = 0xFF9696;

int Count(const QImage& img, QRgb colour, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Px(img, x, y) == colour;
    return n;
}

bool SameRegion(const QImage& a, const QImage& b, const QRect& r) { return a.copy(r) == b.copy(r); }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Takes screenshots until the condition holds; returns the last one.
QImage WaitForScreen(const TXServer& x, const std::function<bool(const QImage&)>& ok, bool& held,
                     int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QImage img;
    do {
        img = x.Screenshot();
        if (!img.isNull() && ok(img)) {
            held = true;
            return img;
        }
        Sleep(100);
    } while (std::chrono::steady_clock::now() < end);
    held = false;
    return img;
}

// The reference's black step at column 30, from the zero line up to 120.
// (The bare root window is black as well, so the white plot area must show.)
bool TimePlotShown(const QImage& img)
{
    return Px(img, 700, 400) == White && Count(img, Black, 276, 180, 284, 181) > 0;
}
bool ChartsShown(const QImage& img)
{
    return Px(img, 350, 50) == LightRed && Px(img, 350, 245) == LightRed && Px(img, 350, 440) == LightRed;
}

void SaveScreenshot(const QImage& img, const char* name)
{
    const char* dir = std::getenv("QUORVEL4_SCREENSHOT_DIR");
    if (dir && *dir)
        img.save(QDir(dir).filePath(name));
}

std::map<std::string, int> WindowGeometry(const TXServer& x, const std::string& id)
{
    std::map<std::string, int> g;
    std::istringstream in(x.Output("xdotool getwindowgeometry --shell " + id));
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) != "WINDOW" && line.substr(0, eq) != "SCREEN")
            g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return g;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TXServer::Available())
            GTEST_SKIP() << "Xvfb, xdotool or xwd (x11-apps) is not installed; ./setup test installs them";
    }
};

TEST_F(EndToEnd, AStudentSessionInARealWindow)
{
    TXServer x(1280, 800);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, ProgramPath());
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty()) << "no Quorvel4 window";
    auto g = WindowGeometry(x, win);
    EXPECT_EQ(g["WIDTH"], 1280);
    EXPECT_EQ(g["HEIGHT"], 800);

    bool held = false;
    QImage start = WaitForScreen(x, TimePlotShown, held);
    ASSERT_TRUE(held) << "no time plot";
    // The zero line at y = 240 across the plot area (the traces resting on it
    // hide the black axis in places).
    for (int px = 250; px < 1280; ++px)
        ASSERT_NE(Px(start, px, 240), White) << "zero line broken at x = " << px;
    EXPECT_GT(Count(start, Red, 281, 100, 1280, 240), 300) << "the position trace";

    // Drag Gain3's thumb from 15 to the right: the read-out changes.
    const QRect readout(88, 8, 49, 17);
    x.Run("xdotool mousemove 24 28 mousedown 1 mousemove 40 28 mousemove 70 28 mousemove 90 28 mouseup 1");
    QImage dragged = WaitForScreen(x, [&](const QImage& img) { return !SameRegion(img, start, readout); }, held, 5000);
    EXPECT_TRUE(held) << "Button1 still shows 1.5";

    // Button3: open loop. From column 31 on the traces leave the zero line,
    // so the black axis shows along it; the position rises away from it.
    const QRect button3(0, 280, 75, 25);
    x.Run("xdotool mousemove 37 292 click 1");
    QImage open = WaitForScreen(
        x,
        [&](const QImage& img) {
            if (SameRegion(img, dragged, button3))
                return false;
            for (int px = 290; px < 1280; ++px)
                if (Px(img, px, 240) != Black)
                    return false;
            return true;
        },
        held);
    EXPECT_TRUE(held) << "no caption change on Button3, or no black zero line from x = 290";
    EXPECT_EQ(Count(open, Red, 250, 200, 281, 238), 0) << "the position leaves the zero line only after column 31";
    EXPECT_GT(Count(open, Red, 282, 100, 400, 238), 20) << "the position rising after column 31";
    SaveScreenshot(open, "timeplot-open-loop.png");
    x.Run("xdotool mousemove 37 292 click 1"); // closed loop again

    // TargetPos: three charts with their light red grid and the red gain and
    // blue phase polylines between x = 350 and 509.
    x.Run("xdotool mousemove 128 356 click 1");
    QImage charts = WaitForScreen(x, ChartsShown, held);
    ASSERT_TRUE(held) << "no charts";
    Sleep(300);
    charts = x.Screenshot();
    EXPECT_GT(Count(charts, Red, 351, 10, 510, 600), 100);
    EXPECT_GT(Count(charts, Blue, 351, 10, 510, 600), 100);
    EXPECT_EQ(Count(charts, Red, 520, 10, 575, 170) + Count(charts, Blue, 520, 10, 575, 170), 0)
        << "nothing right of the last point at 509 in row 0";
    SaveScreenshot(charts, "frequency.png");

    // Another window over the program and away again: the charts, which are
    // not redrawn, are still there.
    x.Run("sh -c 'xlogo -geometry 500x400+300+50 >/dev/null 2>&1 & echo $! > /tmp/q4-xlogo.pid'");
    QImage covered = WaitForScreen(x, [](const QImage& img) { return Px(img, 350, 245) != LightRed; }, held, 5000);
    EXPECT_TRUE(held) << "the other window did not cover the charts";
    x.Run("sh -c 'kill $(cat /tmp/q4-xlogo.pid); rm -f /tmp/q4-xlogo.pid'");
    QImage uncovered = WaitForScreen(x, ChartsShown, held, 5000);
    EXPECT_TRUE(held) << "the charts were lost when the other window went away";
    EXPECT_TRUE(SameRegion(uncovered, charts, QRect(250, 0, 700, 600)));

    // Back to the time plot.
    x.Run("xdotool mousemove 128 356 click 1");
    QImage back = WaitForScreen(x, [](const QImage& img) { return TimePlotShown(img) && !ChartsShown(img); }, held);
    EXPECT_TRUE(held) << "the time plot did not come back";
    Sleep(500);
    SaveScreenshot(x.Screenshot(), "timeplot.png");
    EXPECT_TRUE(program.Running());
}

TEST_F(EndToEnd, OpensMaximisedOnSmallAndLargeScreensAndKeepsItsPlotGeometry)
{
    for (const QSize screen : {QSize(1024, 768), QSize(2560, 1440)}) {
        TXServer x(screen.width(), screen.height());
        ASSERT_TRUE(x.Started());
        TProgramProcess program(x, ProgramPath());
        const std::string win = program.WindowId();
        ASSERT_FALSE(win.empty());
        auto g = WindowGeometry(x, win);
        EXPECT_EQ(g["WIDTH"], screen.width());
        EXPECT_EQ(g["HEIGHT"], screen.height());
        bool held = false;
        QImage img = WaitForScreen(x, TimePlotShown, held);
        ASSERT_TRUE(held) << screen.width();
        for (int px = 250; px < screen.width(); ++px)
            ASSERT_NE(Px(img, px, 240), White) << screen.width() << ": zero line at x = " << px;

        // Restored to a smaller size: the captured geometry holds, the zero
        // line stays at y = 240.
        x.Run("xdotool windowsize " + win + " 800 600");
        Sleep(300);
        g = WindowGeometry(x, win);
        EXPECT_EQ(g["WIDTH"], 800);
        img = WaitForScreen(x, [](const QImage& i) { return Px(i, 700, 240) != White && TimePlotShown(i); }, held,
                            5000);
        EXPECT_TRUE(held) << screen.width() << ": zero line lost after the resize";
        EXPECT_NE(Px(img, 260, 240), White);
        EXPECT_TRUE(program.Running());
    }
}

TEST_F(EndToEnd, HighDpiSurfaceAtDeviceResolution)
{
    TXServer x(2560, 1440);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, ProgramPath(), "QT_SCALE_FACTOR=2");
    ASSERT_FALSE(program.WindowId().empty());
    bool held = false;
    // The reference at logical y = 120, two logical pixels wide: device rows
    // 238-241, sharp edges.
    // (The bare root window is black too: wait for the white plot area.)
    QImage img = WaitForScreen(
        x, [](const QImage& i) { return Px(i, 2000, 470) == White && Px(i, 1200, 239) == Black; }, held);
    ASSERT_TRUE(held);
    for (int y = 238; y <= 241; ++y)
        EXPECT_EQ(Px(img, 1200, y), Black) << y;
    EXPECT_NE(Px(img, 1200, 236), Black);
    EXPECT_NE(Px(img, 1200, 243), Black);
    // The zero line at logical 240, device 480.
    EXPECT_NE(Px(img, 2000, 479), White);
    EXPECT_EQ(Px(img, 2000, 470), White);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
