// The built (or installed) program in a real X window on a bare Xvfb,
// operated with real X input events from xdotool and checked on screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <QMargins>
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

// A command line of fixed words, split at spaces (no shell).
TArgs Words(const std::string& line)
{
    TArgs words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// xdotool with a fixed command line.
int Xdo(const TXServer& x, const std::string& line)
{
    TArgs args = Words(line);
    args.insert(args.begin(), "xdotool");
    return x.Run(args);
}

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


// Polls until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& ok, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ok()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(50);
    }
    return true;
}

// The frame the window manager has put around a window (_NET_FRAME_EXTENTS).
QMargins FrameExtents(const TXServer& x, const std::string& id)
{
    const std::string out = x.Output({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
    int l = 0, r = 0, t = 0, b = 0;
    const auto eq = out.find('=');
    if (eq != std::string::npos)
        std::sscanf(out.c_str() + eq + 1, " %d , %d , %d , %d", &l, &r, &t, &b);
    return QMargins(l, t, r, b);
}

bool Maximised(const TXServer& x, const std::string& id)
{
    const std::string out = x.Output({"xprop", "-id", id, "_NET_WM_STATE"});
    return out.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           out.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// A screenshot's part that a window's client shows.
std::function<bool(const QImage&)> InClient(const QRect& client, std::function<bool(const QImage&)> ok)
{
    return [client, ok](const QImage& img) { return ok(img.copy(client)); };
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
    std::istringstream in(x.Output({"xdotool", "getwindowgeometry", "--shell", id}));
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) != "WINDOW" && line.substr(0, eq) != "SCREEN")
            g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return g;
}

// A missing tool skips the test on a developer's machine; in CI (CI=true)
// it fails it.
#define REQUIRE_TOOLS(missing)                                                                            \
    do {                                                                                                 \
        const std::string m = (missing);                                                                 \
        if (!m.empty()) {                                                                                \
            const char* ci = std::getenv("CI");                                                          \
            if (ci && std::string(ci) == "true")                                                         \
                FAIL() << "not installed: " << m << "; ./setup test installs it";                        \
            GTEST_SKIP() << "not installed: " << m << "; ./setup test installs it";                      \
        }                                                                                                \
    } while (false)

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_TOOLS(TXServer::Missing()); }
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
    Xdo(x, "mousemove 24 28 mousedown 1 mousemove 40 28 mousemove 70 28 mousemove 90 28 mouseup 1");
    QImage dragged = WaitForScreen(x, [&](const QImage& img) { return !SameRegion(img, start, readout); }, held, 5000);
    EXPECT_TRUE(held) << "Button1 still shows 1.5";

    // Button3: open loop. From column 31 on the traces leave the zero line,
    // so the black axis shows along it; the position rises away from it.
    // The open-loop run is drawn in parts: the frame waited for is the one
    // that has the position's rise drawn (a frame before it may show the
    // black line with the rise still to come).
    const QRect button3(0, 280, 75, 25);
    Xdo(x, "mousemove 37 292 click 1");
    QImage open = WaitForScreen(
        x,
        [&](const QImage& img) {
            if (SameRegion(img, dragged, button3))
                return false;
            for (int px = 290; px < 1280; ++px)
                if (Px(img, px, 240) != Black)
                    return false;
            return Count(img, Red, 282, 100, 400, 238) > 20;
        },
        held);
    EXPECT_TRUE(held) << "no caption change on Button3, no black zero line from x = 290, or no rise after column 31";
    EXPECT_EQ(Count(open, Red, 250, 200, 281, 238), 0) << "the position leaves the zero line only after column 31";
    EXPECT_GT(Count(open, Red, 282, 100, 400, 238), 20) << "the position rising after column 31";
    SaveScreenshot(open, "timeplot-open-loop.png");
    Xdo(x, "mousemove 37 292 click 1"); // closed loop again

    // TargetPos: three charts with their light red grid and the red gain and
    // blue phase polylines between x = 350 and 509.
    Xdo(x, "mousemove 128 356 click 1");
    // The charts, with the sweep's polylines drawn in full: the frame that
    // has the last point at 509 in row 0.
    QImage charts = WaitForScreen(
        x,
        [](const QImage& img) {
            return ChartsShown(img) && Count(img, Red, 351, 10, 510, 600) > 100 &&
                   Count(img, Blue, 351, 10, 510, 600) > 100;
        },
        held);
    ASSERT_TRUE(held) << "no charts";
    EXPECT_GT(Count(charts, Red, 351, 10, 510, 600), 100);
    EXPECT_GT(Count(charts, Blue, 351, 10, 510, 600), 100);
    EXPECT_EQ(Count(charts, Red, 520, 10, 575, 170) + Count(charts, Blue, 520, 10, 575, 170), 0)
        << "nothing right of the last point at 509 in row 0";
    SaveScreenshot(charts, "frequency.png");

    // Another window over the program and away again: the charts, which are
    // not redrawn, are still there.
    {
        TOtherWindow other(x, QRect(300, 50, 500, 400));
        QImage covered =
            WaitForScreen(x, [](const QImage& img) { return Px(img, 350, 245) != LightRed; }, held, 5000);
        EXPECT_TRUE(held) << "the other window did not cover the charts";
    }
    QImage uncovered = WaitForScreen(x, ChartsShown, held, 5000);
    EXPECT_TRUE(held) << "the charts were lost when the other window went away";
    EXPECT_TRUE(SameRegion(uncovered, charts, QRect(250, 0, 700, 600)));

    // Back to the time plot.
    Xdo(x, "mousemove 128 356 click 1");
    QImage back = WaitForScreen(x, [](const QImage& img) { return TimePlotShown(img) && !ChartsShown(img); }, held);
    EXPECT_TRUE(held) << "the time plot did not come back";
    SaveScreenshot(back, "timeplot.png");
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
        x.Run({"xdotool", "windowsize", win, "800", "600"});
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
    TProgramProcess program(x, ProgramPath(), {"QT_SCALE_FACTOR=2"});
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


TEST_F(EndToEnd, AWindowDestroyedFromOutsideEndsTheProgram)
{
    TXServer x(1024, 768);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, ProgramPath());
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty());
    bool held = false;
    WaitForScreen(x, TimePlotShown, held);
    ASSERT_TRUE(held);
    // Destroys the window without a close request.
    Xdo(x, "windowclose " + win);
    EXPECT_EQ(program.WaitForExit(5000), 0) << "still running, or ended with a failure status";
}

// The same program under a real window manager (openbox), which decorates,
// maximises and restores the window.
class UnderOpenbox : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_TOOLS(TXServer::Missing(TXServer::TManager::Openbox)); }
};

struct DesktopCase {
    QSize Screen;
    int BottomMargin; // a panel's rows: the available area is smaller
    QRect Restored;   // the restored window's outer rectangle
    int Scale = 1;    // QT_SCALE_FACTOR: the frame is in the display's pixels
};

TEST_F(UnderOpenbox, OpensMaximisedCapturesItsRealClientAndRestoresToTheDesignsOuterSize)
{
    // The design's 588 x 480 at (154, 191); on the small screen moved up onto
    // the available area.
    // At scale 2 all of it in the display's pixels, twice the program's.
    for (const DesktopCase& c : {DesktopCase{QSize(1280, 800), 100, QRect(154, 191, 588, 480)},
                                 DesktopCase{QSize(800, 600), 0, QRect(154, 120, 588, 480)},
                                 DesktopCase{QSize(2560, 1600), 200, QRect(308, 382, 1176, 960), 2}}) {
        SCOPED_TRACE(std::to_string(c.Screen.width()) + "x" + std::to_string(c.Screen.height()) + " at scale " +
                     std::to_string(c.Scale));
        TXServer x(c.Screen.width(), c.Screen.height(), 24, TXServer::TManager::Openbox, c.BottomMargin);
        ASSERT_TRUE(x.Started());
        TProgramProcess program(x, ProgramPath(), {"QT_SCALE_FACTOR=" + std::to_string(c.Scale)});
        const std::string win = program.WindowId();
        ASSERT_FALSE(win.empty());
        ASSERT_TRUE(WaitUntil([&] { return Maximised(x, win); })) << "not maximised";
        const QRect available(0, 0, c.Screen.width(), c.Screen.height() - c.BottomMargin);
        QRect maximised;
        ASSERT_TRUE(WaitUntil([&] {
            maximised = ClientRect(x, win);
            return maximised == available.marginsRemoved(FrameExtents(x, win));
        })) << "the maximised client is not the available area less the frame";
        ASSERT_LT(maximised.height(), available.height()) << "a title bar";

        // The picture's checks are in the program's pixels: at scale 1.
        bool held = false;
        QImage img;
        if (c.Scale == 1) {
            img = WaitForScreen(x, InClient(maximised, TimePlotShown), held);
            ASSERT_TRUE(held) << "no time plot";
            for (int px = 250; px < maximised.width(); ++px)
                ASSERT_NE(Px(img, maximised.x() + px, maximised.y() + 240), White) << "zero line at x = " << px;
        }

        // Restored: the design's outer rectangle, frame included.
        x.Run({"wmctrl", "-i", "-r", win, "-b", "remove,maximized_vert,maximized_horz"});
        QRect outer;
        // At scale 2 a frame of an odd number of the display's pixels
        // cannot be halved: each edge within one of them (before: the frame
        // taken as the program's pixels, 12 to 24 off).
        const int slack = c.Scale == 1 ? 0 : 1;
        const auto near = [&](const QRect& a, const QRect& b) {
            return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
                   std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
        };
        EXPECT_TRUE(WaitUntil([&] {
            outer = ClientRect(x, win).marginsAdded(FrameExtents(x, win));
            return near(outer, c.Restored);
        })) << "restored to " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();

        // The captured size is the maximised client's: made taller than
        // that, the window shows the plot area's white down to the captured
        // height and the window colour below it.
        const int taller = maximised.height() + 30;
        if (c.Scale == 1 && taller + 40 < c.Screen.height()) {
            x.Run({"xdotool", "windowsize", win, "1000", std::to_string(taller)});
            x.Run({"xdotool", "windowmove", win, "0", "0"});
            QRect client;
            ASSERT_TRUE(WaitUntil([&] {
                client = ClientRect(x, win);
                return client.height() == taller && client.bottom() < c.Screen.height();
            })) << "the window manager did not make the window taller";
            img = WaitForScreen(
                x,
                InClient(client,
                         [&](const QImage& i) {
                             return TimePlotShown(i) && Px(i, 700, maximised.height() - 1) == White;
                         }),
                held, 5000);
            EXPECT_TRUE(held) << "the plot area does not reach the maximised client's bottom";
            const QImage shown = img.copy(client);
            for (int y = maximised.height(); y < taller; ++y)
                ASSERT_NE(Px(shown, 700, y), White) << "the plot area is drawn below the captured height, at y = " << y;
        }

        // Maximised again: the same client, the picture intact.
        x.Run({"wmctrl", "-i", "-r", win, "-b", "add,maximized_vert,maximized_horz"});
        EXPECT_TRUE(WaitUntil([&] { return ClientRect(x, win) == maximised; })) << "a different maximised client";
        if (c.Scale == 1) {
            img = WaitForScreen(x, InClient(maximised, TimePlotShown), held, 5000);
            EXPECT_TRUE(held) << "no time plot after maximising again";
            for (int px = 250; px < maximised.width(); ++px)
                ASSERT_NE(Px(img, maximised.x() + px, maximised.y() + 240), White) << "zero line at x = " << px;
        }

        // Destroyed from outside: the program ends as on a normal close.
        Xdo(x, "windowclose " + win);
        EXPECT_EQ(program.WaitForExit(5000), 0);
    }
}

// Under a window manager that does not answer the request for the frame
// before the window is mapped (fluxbox): the restored window still gets the
// design's outer rectangle, corrected once the frame is known.
TEST(UnderFluxbox, RestoresToTheDesignsOuterSize)
{
    REQUIRE_TOOLS(TXServer::Missing(TXServer::TManager::Fluxbox));
    TXServer x(1280, 800, 24, TXServer::TManager::Fluxbox);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, ProgramPath());
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(WaitUntil([&] { return Maximised(x, win); })) << "not maximised";
    x.Run({"wmctrl", "-i", "-r", win, "-b", "remove,maximized_vert,maximized_horz"});
    QRect outer;
    EXPECT_TRUE(WaitUntil([&] {
        outer = ClientRect(x, win).marginsAdded(FrameExtents(x, win));
        return outer == QRect(154, 191, 588, 480);
    })) << "restored to " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    Xdo(x, "windowclose " + win);
    EXPECT_EQ(program.WaitForExit(5000), 0);
}

// Under a window manager that maximises the window as it maps it and tells
// the frame only after that, never in answer to the request before mapping,
// and after a restore tells the restored window's frame only once the window
// has been configured (tests/e2e/maximising-wm.py): the first restore gets
// the design's outer rectangle whichever comes first, the state or the
// configure, and whatever frame the maximised window has (before: the
// restored client stayed 588 x 480, the outer rectangle 598 x 508).
TEST(UnderLateFrame, FirstRestoreGetsTheDesignsOuterSize)
{
    REQUIRE_TOOLS(TXServer::Missing(TXServer::TManager::Maximising));
    // The frame as the manager's argument: left, right, top, bottom.
    const auto extents = [](const QMargins& m) {
        return std::to_string(m.left()) + "," + std::to_string(m.right()) + "," + std::to_string(m.top()) + "," +
               std::to_string(m.bottom());
    };
    const QMargins frame(5, 23, 5, 5);
    const struct {
        const char* Order;
        QMargins MaximisedFrame;
    } cases[] = {
        {"state-first", QMargins()},          {"configure-first", QMargins()},
        {"state-first", QMargins(0, 23, 0, 0)}, {"configure-first", QMargins(0, 23, 0, 0)},
        {"state-first", frame},               {"configure-first", frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Order) + ", maximised frame " + extents(c.MaximisedFrame));
        TXServer x(1280, 800, 24, TXServer::TManager::Maximising, 0,
                   {extents(frame), extents(c.MaximisedFrame), c.Order, "300"});
        ASSERT_TRUE(x.Started());
        TProgramProcess program(x, ProgramPath());
        const std::string win = program.WindowId();
        ASSERT_FALSE(win.empty());
        ASSERT_TRUE(WaitUntil([&] { return Maximised(x, win); })) << "not maximised";
        const QRect maximised = QRect(0, 0, 1280, 800).marginsRemoved(c.MaximisedFrame);
        ASSERT_TRUE(WaitUntil([&] { return ClientRect(x, win) == maximised; })) << "not the maximised client";
        x.Run({"wmctrl", "-i", "-r", win, "-b", "remove,maximized_vert,maximized_horz"});
        QRect outer;
        EXPECT_TRUE(WaitUntil([&] {
            outer = ClientRect(x, win).marginsAdded(FrameExtents(x, win));
            return outer == QRect(154, 191, 588, 480) && FrameExtents(x, win) == frame;
        })) << "restored to " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        // Maximised again: the maximised client as before.
        x.Run({"wmctrl", "-i", "-r", win, "-b", "add,maximized_vert,maximized_horz"});
        EXPECT_TRUE(WaitUntil([&] { return ClientRect(x, win) == maximised; })) << "a different maximised client";
        Xdo(x, "windowclose " + win);
        EXPECT_EQ(program.WaitForExit(5000), 0);
    }
}

TEST_F(UnderOpenbox, OnePagePerTrackClickAndThePictureSurvivesBeingCovered)
{
    TXServer x(1280, 800, 24, TXServer::TManager::Openbox);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, ProgramPath());
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(WaitUntil([&] { return Maximised(x, win) && ClientRect(x, win).height() < 800; }));
    const QRect client = ClientRect(x, win);
    auto at = [&](int cx, int cy) { return std::to_string(client.x() + cx) + " " + std::to_string(client.y() + cy); };
    bool held = false;
    const QImage start = WaitForScreen(x, InClient(client, TimePlotShown), held).copy(client);
    ASSERT_TRUE(held);

    // One click on Mass's track right of the thumb, then the mouse away.
    // The read-out and the bar's groove, tick marks and thumb.
    const QRect mass(0, 110, 145, 34);
    Xdo(x, "mousemove " + at(135, 136) + " click 1 mousemove " + at(600, 700));
    ASSERT_TRUE(WaitUntil([&] { return !SameRegion(x.Screenshot().copy(client), start, mass); }))
        << "the click did nothing";
    Sleep(300);
    const QImage clicked = x.Screenshot().copy(client);
    // The same bar moved by one page from its start with the keyboard: the
    // picture of the bar and its read-out must be the same.
    Xdo(x, "key Home");
    ASSERT_TRUE(WaitUntil([&] { return !SameRegion(x.Screenshot().copy(client), clicked, mass); }))
        << "Home did not move the bar back";
    Xdo(x, "key Prior");
    EXPECT_TRUE(WaitUntil([&] { return SameRegion(x.Screenshot().copy(client), clicked, mass); }))
        << "one track click is not one page (Page Up) from the start";

    // The charts, covered by another window and uncovered again.
    Xdo(x, "mousemove " + at(128, 356) + " click 1");
    QImage charts = WaitForScreen(x, InClient(client, ChartsShown), held);
    ASSERT_TRUE(held) << "no charts";
    Sleep(300);
    charts = x.Screenshot().copy(client);
    {
        TOtherWindow other(x, QRect(client.x() + 300, client.y() + 50, 500, 400));
        WaitForScreen(x, InClient(client, [](const QImage& i) { return Px(i, 350, 245) != LightRed; }), held, 5000);
        EXPECT_TRUE(held) << "the other window did not cover the charts";
    }
    const QImage uncovered = WaitForScreen(x, InClient(client, ChartsShown), held, 5000).copy(client);
    EXPECT_TRUE(held) << "the charts were lost when the other window went away";
    EXPECT_TRUE(SameRegion(uncovered, charts, QRect(250, 0, 700, 600)));
    EXPECT_TRUE(program.Running());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
