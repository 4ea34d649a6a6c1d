// quorvel4-replay --png against the real window: the picture it renders from
// a script, with no display, equals the screenshot of the program's client
// after the same session, on a bare X server and under a window manager,
// pixel for pixel; on the bare server at QT_SCALE_FACTOR=1.25 as well.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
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

// The session of docs/frequency.script in the real window, with no resize
// or other repaint forced before the screenshot: the controls as they were
// last painted in the session (some before the window first became active,
// some as the pointer crossed them) must look as the picture, drawn afresh
// in one go, shows them.
// The screenshot is in device pixels; the positions below are the program's
// pixels, at `scale` device pixels each.
void ExpectTheScreenshotOfTheSameSession(TXServer::TManager manager, double scale = 1)
{
    if (const std::string missing = TXServer::Missing(manager); !missing.empty()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "not installed: " << missing << "; ./setup test installs it";
        GTEST_SKIP() << "not installed: " << missing << "; ./setup test installs it";
    }
    TXServer x(1280, 800, 24, manager);
    ASSERT_TRUE(x.Started());
    const std::string factor = QString::number(scale).toStdString();
    TProgramProcess program(x, QUORVEL4_BINARY, {"QT_SCALE_FACTOR=" + factor});
    const std::string win = program.WindowId();
    ASSERT_FALSE(win.empty()) << "no Quorvel4 window";
    // The maximised window's client: the whole screen on a bare server,
    // less the title bar under a window manager.
    QRect client;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        client = ClientRect(x, win);
        if (manager == TXServer::TManager::None ? client.size() == QSize(1280, 800)
                                                : client.width() == 1280 && client.height() < 800)
            break;
        Sleep(50);
    } while (std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(client.width() == 1280 && client.height() > 600) << "not maximised";
    const auto d = [scale](int v) { return static_cast<int>(v * scale); }; // a device pixel within the program's
    const auto inClient = [client](std::function<bool(const QImage&)> ok) {
        return [client, ok](const QImage& i) { return ok(i.copy(client)); };
    };
    const auto at = [&](int cx, int cy) {
        return TArgs{std::to_string(client.x() + d(cx)), std::to_string(client.y() + d(cy))};
    };
    QImage shot;
    // The white plot area and the reference's black step at column 30.
    const auto timePlot = [d](const QImage& i) {
        bool step = false;
        for (int px = d(276); px < d(284); ++px)
            step = step || Px(i, px, d(180)) == 0;
        return Px(i, d(700), d(400)) == 0xFFFFFF && step;
    };
    ASSERT_TRUE(Wait(x, inClient(timePlot), shot)) << "no time plot";

    // The first runs, a click on Target --> Position; then the pointer goes
    // where it hovers no control.
    TArgs session = {"xdotool", "mousemove"};
    for (const TArgs& part : {at(128, 356), TArgs{"click", "1", "mousemove"}, at(900, 700)})
        session.insert(session.end(), part.begin(), part.end());
    x.Run(session);
    ASSERT_TRUE(Wait(x,
                     inClient([d](const QImage& i) {
                         return Px(i, d(350), d(50)) == 0xFF9696 && Px(i, d(350), d(440)) == 0xFF9696;
                     }),
                     shot))
        << "no charts";
    Sleep(500);
    shot = x.Screenshot().copy(client);

    const TTempDir dir;
    const std::string png = dir.File("frequency.png");
    // The client in the program's pixels: the replay draws it at the same
    // factor.
    const std::string command = std::string("env -u DISPLAY QT_SCALE_FACTOR=") + factor + " " + QUORVEL4_REPLAY +
                                " --client " + std::to_string(qRound(client.width() / scale)) + "x" +
                                std::to_string(qRound(client.height() / scale)) + " --png " +
                                png + " " + QUORVEL4_SOURCE_DIR + "/docs/frequency.script >/dev/null";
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

TEST(PictureFromScript, EqualsTheScreenshotOfTheSameSession)
{
    ExpectTheScreenshotOfTheSameSession(TXServer::TManager::None);
}

TEST(PictureFromScript, EqualsTheScreenshotOfTheSameSessionAtAScaleFactorOf125Percent)
{
    // The edges of the program's pixels fall between device pixels.
    ExpectTheScreenshotOfTheSameSession(TXServer::TManager::None, 1.25);
}

TEST(PictureFromScript, EqualsTheScreenshotOfTheSameSessionUnderOpenbox)
{
    ExpectTheScreenshotOfTheSameSession(TXServer::TManager::Openbox);
}

} // namespace
