// quorvel4-replay --png against the real window: the picture it renders from
// a script, with no display, equals the screenshot of the program after the
// same session on a bare X server, pixel for pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "XDisplay.h"

namespace {

QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Wait(const TXServer& x, const std::function<bool(const QImage&)>& ok, QImage& shot, int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        shot = x.Screenshot();
        if (!shot.isNull() && ok(shot))
            return true;
        Sleep(100);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    int n = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Px(a, x, y) != Px(b, x, y)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    return std::to_string(n) + " pixels differ, within " + std::to_string(box.width()) + "x" +
           std::to_string(box.height()) + " at (" + std::to_string(box.x()) + ", " + std::to_string(box.y()) + ")";
}

TEST(PictureFromScript, EqualsTheScreenshotOfTheSameSession)
{
    if (const std::string missing = TXServer::Missing(); !missing.empty()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "not installed: " << missing << "; ./setup test installs it";
        GTEST_SKIP() << "not installed: " << missing << "; ./setup test installs it";
    }
    TXServer x(1280, 800);
    ASSERT_TRUE(x.Started());
    TProgramProcess program(x, QUORVEL4_BINARY);
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty()) << "no Quorvel4 window";
    QImage shot;
    // The white plot area and the reference's black step at column 30.
    const auto timePlot = [](const QImage& i) {
        bool step = false;
        for (int px = 276; px < 284; ++px)
            step = step || Px(i, px, 180) == 0;
        return Px(i, 700, 400) == 0xFFFFFF && step;
    };
    ASSERT_TRUE(Wait(x, timePlot, shot)) << "no time plot";

    // The session of docs/frequency.script: the first runs, a click on
    // Target --> Position; then the pointer goes where it hovers no control.
    x.Run({"xdotool", "mousemove", "128", "356", "click", "1", "mousemove", "900", "700"});
    ASSERT_TRUE(Wait(x, [](const QImage& i) { return Px(i, 350, 50) == 0xFF9696 && Px(i, 350, 440) == 0xFF9696; },
                     shot))
        << "no charts";
    // The controls were first painted before the window became active and
    // keep that look until they repaint; a resize repaints them all as the
    // active window draws them, which is what the picture shows.
    x.Run({"xdotool", "windowsize", win, "1279", "800"});
    Sleep(300);
    x.Run({"xdotool", "windowsize", win, "1280", "800"});
    Sleep(500);
    shot = x.Screenshot();

    const TTempDir dir;
    const std::string png = dir.File("frequency.png");
    const std::string command = std::string("env -u DISPLAY ") + QUORVEL4_REPLAY + " --client 1280x800 --png " + png +
                                " " + QUORVEL4_SOURCE_DIR + "/docs/frequency.script >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const QImage rendered(QString::fromStdString(png));
    ASSERT_FALSE(rendered.isNull());

    EXPECT_EQ(rendered.size(), shot.size());
    const bool same = rendered.convertToFormat(QImage::Format_RGB32) == shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(same) << Differences(rendered, shot);
    if (const char* keep = std::getenv("QUORVEL4_SCREENSHOT_DIR"); !same && keep && *keep) {
        rendered.save(QDir(keep).filePath("picture-rendered.png"));
        shot.save(QDir(keep).filePath("picture-screenshot.png"));
    }
}

} // namespace
