// The README's figures (docs/*.png) drawn again from their scripts with
// quorvel4-replay --png: the program draws them the same on every Debian
// release, with the typeface it carries and the font table's cells. Only the
// toolkit's own widgets may differ from the figures made with Qt 6.4
// (Debian 12): Qt 6.8's Fusion style draws the sliders' grooves and handles
// differently and centres a push button's caption by its own font metrics.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QtGlobal>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Quorvel4.h"
#include "support/ReplayRun.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The toolkit's widgets among the controls: push buttons and sliders.
std::vector<QRect> ToolkitWidgets()
{
    TQuorvel4 form;
    std::vector<QRect> rects;
    for (const TControl* c : form.Controls)
        if (dynamic_cast<const TButton*>(c) || dynamic_cast<const TTrackBar*>(c))
            rects.emplace_back(c->Left, c->Top, c->Width, c->Height);
    return rects;
}

class Figures : public ::testing::TestWithParam<const char*> {};

TEST_P(Figures, AreDrawnAsTracked)
{
    const std::string docs = std::string(QUORVEL4_SOURCE_DIR) + "/docs/";
    const std::string name = GetParam();
    TTempDir dir;
    const std::string png = dir.File(name + ".png");
    // At a device pixel ratio of 1, as the figures are, whatever screen this
    // test runs on.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const TReplayResult r = ReplayProgram(ReadFile(docs + name + ".script"), {"--client", "1280x800", "--png", png});
    qputenv("QT_QPA_PLATFORM", platform);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QImage drawn = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage tracked = QImage(QString::fromStdString(docs + name + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(tracked.isNull());
    ASSERT_EQ(drawn.size(), tracked.size());

    const std::vector<QRect> widgets = ToolkitWidgets();
    long inWidgets = 0, elsewhere = 0;
    QRect first;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) == tracked.pixel(x, y))
                continue;
            bool inWidget = false;
            for (const QRect& w : widgets)
                inWidget = inWidget || w.contains(x, y);
            if (inWidget) {
                ++inWidgets;
            } else if (elsewhere++ == 0) {
                first = QRect(x, y, 1, 1);
            }
        }
    EXPECT_EQ(elsewhere, 0) << "pixels outside the toolkit's widgets differ, the first at " << first.x() << ","
                            << first.y();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    EXPECT_EQ(inWidgets, 0) << "the toolkit the figures were made with draws its widgets differently";
#else
    RecordProperty("ToolkitWidgetPixels", static_cast<int>(inWidgets));
#endif
}

INSTANTIATE_TEST_SUITE_P(Readme, Figures, ::testing::Values("timeplot", "frequency"));

} // namespace
