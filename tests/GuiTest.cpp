// The real window on Qt's offscreen platform, operated with mouse, key and
// wheel events.
#include <algorithm>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <chrono>
#include <cstdlib>
#include <QLocale>
#include <QMenu>
#include <map>
#include <set>
#include <sstream>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string_view>

#include "app/Replay.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtCanvas.h"
#include "common/FontTable.h"
#include "common/Application.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "common/NumberFormat.h"
#include "model/SimState.h"
#include "timeplot/TimeResponse.h"
#include "support/QtWait.h"

namespace {

class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
    }
    void TearDown() override { Program.reset(); }

    template <class W>
    W* Widget(const TControl& c)
    {
        return qobject_cast<W*>(Program->Window.ControlWidget(c));
    }
    QString Caption(const TButton& b) { return Widget<QPushButton>(b)->text(); }

    QRgb Pixel(int x, int y)
    {
        Program->Window.FlushSurfaces();
        const QImage& img = Program->Window.Surface().Image();
        const qreal dpr = img.devicePixelRatio();
        return img.pixel(int(x * dpr), int(y * dpr)) & 0xFFFFFF;
    }
    int CountColour(QRgb colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Pixel(x, y) == colour;
        return n;
    }

    // The black reference step at 120 above the zero line.
    bool TimePlotShown() { return Pixel(600, 120) == 0x000000 || Pixel(600, 119) == 0x000000; }

    std::unique_ptr<TProgram> Program;
};

// The read-outs these tests expect are the C locale's: ctest gives the GUI
// tests LC_ALL=C whatever the developer's locale is (by hand:
// LC_ALL=C build/tests/gui_tests).
TEST(GuiEnvironment, RunsUnderTheCLocale)
{
    const char* all = std::getenv("LC_ALL");
    ASSERT_STREQ(all ? all : "(unset)", "C");
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
}

TEST_F(Gui, OpensMaximisedWithItsControls)
{
    TMainWindow& w = Program->Window;
    EXPECT_EQ(w.windowTitle(), "Quorvel4");
    const QRect screen = w.screen()->availableGeometry();
    // The captured size is the client of the window that fills the available
    // area, frame included.
    EXPECT_EQ(w.frameGeometry().size(), screen.size());
    EXPECT_EQ(PlotGeometry.SavedClientWidth, w.width());
    EXPECT_EQ(PlotGeometry.SavedClientHeight, w.height());
    EXPECT_EQ(PlotGeometry.HalfFormHeight, 240);

    TQuorvel4& f = Program->Form;
    EXPECT_EQ(Caption(f.Button1), "1.5");
    EXPECT_EQ(Caption(f.Button2), "75.0");
    EXPECT_EQ(Caption(f.Button4), "0.0");
    EXPECT_EQ(Caption(f.Button5), "Button5");
    EXPECT_EQ(Caption(f.Button6), "Button6");
    EXPECT_EQ(Caption(f.ErrPos), "Err ---> Position ");
    QSlider* step = Widget<QSlider>(f.Stepreference);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->value(), 50);
    EXPECT_EQ(step->geometry(), QRect(216, 32, 33, 233));
    EXPECT_EQ(Widget<QSlider>(f.Gain3)->geometry(), QRect(0, 24, 145, 17));
    EXPECT_EQ(Widget<QPushButton>(f.TargetPos)->geometry(), QRect(80, 344, 97, 25));

    // Tab order: the track bars and buttons in the design's order, without
    // the read-outs (they do nothing: no Tab stops), then the plot area.
    QWidget* focus = Widget<QSlider>(f.Gain3);
    std::vector<QString> order;
    for (int i = 0; i < 11; ++i) {
        order.push_back(focus->objectName());
        focus = focus->nextInFocusChain();
        while (!(focus->focusPolicy() & Qt::TabFocus))
            focus = focus->nextInFocusChain();
    }
    const std::vector<QString> expected = {"Gain3",   "Gain2",    "Mass",   "Spring",    "Damp",
                                           "Button3", "ErrForce", "ErrPos", "TargetPos", "Stepreference",
                                           "PlotArea"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(focus, Widget<QSlider>(f.Gain3)) << "round again";
}

TEST_F(Gui, TheTimePlotIsDrawnAndFollowsTheSliders)
{
    ASSERT_TRUE(WaitFor([&] { return Pixel(600, 120) == 0x000000 || Pixel(600, 119) == 0x000000; }))
        << "the reference";
    for (int x : {250, 260, 270, 400, 700})
        EXPECT_NE(Pixel(x, 240), 0xFFFFFFu) << "the zero line at x = " << x;
    EXPECT_GT(CountColour(0xFF0000, 281, 100, 700, 240), 100) << "the red position trace";

    TQuorvel4& f = Program->Form;
    QSlider* gain3 = Widget<QSlider>(f.Gain3);
    gain3->setFocus();
    QTest::keyClick(gain3, Qt::Key_Right);
    EXPECT_EQ(Caption(f.Button1), "1.6");
    EXPECT_EQ(SimState.PosGain, 1.6);

    // A click on the track moves the thumb by one page (20 of 100).
    QTest::mouseClick(gain3, Qt::LeftButton, {}, QPoint(140, 4));
    EXPECT_EQ(Caption(f.Button1), "3.6");
    EXPECT_EQ(SimState.PosGain, 3.6);

    // A drag of the Mass thumb.
    QSlider* mass = Widget<QSlider>(f.Mass);
    const QPoint thumb(4, 4);
    QTest::mousePress(mass, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(mass, QPoint(70, 4));
    QTest::mouseRelease(mass, Qt::LeftButton, {}, QPoint(70, 4));
    EXPECT_GT(SimState.LoadMass, 0);
    EXPECT_EQ(Caption(f.Button4).toStdString(), FloatToStrF(SimState.LoadMass, 4, 1));
    EXPECT_EQ(SimState.TotalMass, SimState.BaseMass + SimState.LoadMass);

    // Button3 with the mouse.
    QTest::mouseClick(Widget<QPushButton>(f.Button3), Qt::LeftButton);
    EXPECT_EQ(Caption(f.Button3), "Not Controlling");
    EXPECT_FALSE(SimState.Controlling);
    QTest::mouseClick(Widget<QPushButton>(f.Button3), Qt::LeftButton);
    EXPECT_EQ(Caption(f.Button3), "Controlling");
    EXPECT_TRUE(SimState.Controlling);
}

// One click on a track, away from the thumb: exactly one page (a fifth of
// the range) towards the click, at once on the press, with one change
// handler call (the release adds none: AccessibilityGuiTest counts them).
struct TrackClick {
    const char* Bar;
    bool TowardsMax;
    int Position;        // after the click
    const char* Readout; // the read-out beside the bar, or nullptr
};

TEST_F(Gui, OneClickOnATrackMovesOnePageTowardsTheClick)
{
    TQuorvel4& f = Program->Form;
    const TrackClick cases[] = {
        {"Mass", true, 40, "4.0"},     {"Damp", true, 200, "20.00"},          {"Gain2", true, 35, "175.0"},
        {"Spring", true, 100, "50.0"}, {"Stepreference", true, 70, nullptr}, {"Stepreference", false, 50, nullptr},
    };
    const std::map<std::string, const TButton*> readouts = {
        {"Mass", &f.Button4}, {"Damp", &f.Button6}, {"Gain2", &f.Button2}, {"Spring", &f.Button5}};
    for (const TrackClick& c : cases) {
        TTrackBar* bar = f.FindTrackBar(c.Bar);
        ASSERT_NE(bar, nullptr) << c.Bar;
        QSlider* slider = Widget<QSlider>(*bar);
        // A point on the groove 5 pixels from the end.
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        opt.upsideDown = slider->invertedAppearance();
        opt.tickPosition = slider->tickPosition();
        const QRect groove =
            slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
        const bool vertical = slider->orientation() == Qt::Vertical;
        // The vertical bar has its minimum at the top.
        const QPoint at = vertical ? QPoint(groove.center().x(), c.TowardsMax ? groove.bottom() - 5 : groove.top() + 5)
                                   : QPoint(c.TowardsMax ? groove.right() - 5 : groove.left() + 5, groove.center().y());
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        EXPECT_EQ(slider->value(), c.Position) << c.Bar << ": at once on the press";
        EXPECT_EQ(bar->Position(), c.Position) << c.Bar;
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
        EXPECT_EQ(slider->value(), c.Position) << c.Bar << " after the release";
        if (c.Readout) {
            EXPECT_EQ(Caption(*readouts.at(c.Bar)), c.Readout) << c.Bar;
        }
    }
    EXPECT_EQ(SimState.LoadMass, 4.0);
    EXPECT_EQ(SimState.DampingRate, 20.0);
    EXPECT_EQ(SimState.VelGain, 175.0);
}

TEST_F(Gui, EveryUserOperationRaisesTheChangeEventEvenAtTheEnds)
{
    TQuorvel4& f = Program->Form;
    // Spring at 0: a key towards 0 leaves the thumb where it is, and still
    // replaces the design caption.
    QSlider* spring = Widget<QSlider>(f.Spring);
    spring->setFocus();
    QTest::keyClick(spring, Qt::Key_Left);
    EXPECT_EQ(spring->value(), 0);
    EXPECT_EQ(Caption(f.Button5), "0.0");

    // The wheel, turned towards the end Damp already sits at.
    QSlider* damp = Widget<QSlider>(f.Damp);
    const QPoint at(70, 12);
    QWheelEvent wheel(at, damp->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(damp, &wheel);
    EXPECT_EQ(damp->value(), 0);
    EXPECT_EQ(Caption(f.Button6), "0.00");

    // A press and release on the thumb that does not move it.
    QSlider* gain2 = Widget<QSlider>(f.Gain2);
    SimState.VelGain = -1;
    QStyleOptionSlider opt;
    opt.initFrom(gain2);
    opt.orientation = gain2->orientation();
    opt.minimum = gain2->minimum();
    opt.maximum = gain2->maximum();
    opt.sliderPosition = gain2->sliderPosition();
    opt.sliderValue = gain2->value();
    const QPoint handle =
        gain2->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, gain2).center();
    QTest::mousePress(gain2, Qt::LeftButton, {}, handle);
    QTest::mouseRelease(gain2, Qt::LeftButton, {}, handle);
    EXPECT_EQ(gain2->value(), 15);
    EXPECT_EQ(SimState.VelGain, 75) << "the handler ran on release";

    // End twice: the second leaves the thumb at the end and still runs.
    gain2->setFocus();
    QTest::keyClick(gain2, Qt::Key_End);
    EXPECT_EQ(gain2->value(), 100);
    SimState.VelGain = -1;
    QTest::keyClick(gain2, Qt::Key_End);
    EXPECT_EQ(SimState.VelGain, 500);
    EXPECT_EQ(Caption(f.Button2), "500.0");

    // The vertical slider: the minimum at the top, Down moves the thumb down.
    QSlider* step = Widget<QSlider>(f.Stepreference);
    step->setFocus();
    QTest::keyClick(step, Qt::Key_Down);
    EXPECT_EQ(step->value(), 51);
    EXPECT_EQ(SimState.RefLevel, 51 * 240 / 100);
    QTest::keyClick(step, Qt::Key_Home);
    EXPECT_EQ(step->value(), 0);
    EXPECT_EQ(SimState.RefLevel, 0);
}

TEST_F(Gui, FrequencyResponseAndBack)
{
    TQuorvel4& f = Program->Form;
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
    QTest::mouseClick(Widget<QPushButton>(f.TargetPos), Qt::LeftButton);
    EXPECT_EQ(Caption(f.TargetPos), "TO TIME PLOT");
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    // The light red decade line at 0.1 rad/s in each chart, the red and blue
    // polylines between x = 350 and 509.
    for (int top : {10, 205, 400})
        EXPECT_EQ(Pixel(350, top + 40), 0xFF9696) << top;
    EXPECT_GT(CountColour(0xFF0000, 351, 10, 509, 560), 50);
    EXPECT_GT(CountColour(0x0000FF, 351, 10, 509, 560), 50);
    EXPECT_FALSE(TimePlotShown()) << "the time plot is gone";

    // The charts stay: the program sleeps.
    QTest::qWait(300);
    EXPECT_EQ(DisplayMode, 3);

    QTest::mouseClick(Widget<QPushButton>(f.TargetPos), Qt::LeftButton);
    EXPECT_EQ(Caption(f.TargetPos), "Target --> Position");
    EXPECT_EQ(DisplayMode, 1);
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown() && Pixel(350, 50) != 0xFF9696; }))
        << "the time plot is back";
}

TEST_F(Gui, FailingSweepShowsTheErrorBoxAndTheProgramGoesOn)
{
    TQuorvel4& f = Program->Form;
    QSlider* gain2 = Widget<QSlider>(f.Gain2);
    gain2->setFocus();
    QTest::keyClick(gain2, Qt::Key_Home);
    ASSERT_EQ(SimState.VelGain, 0);

    QString text, title;
    bool critical = false, okOnly = false;
    Program->App.OnErrorBox = [&](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        text = box->text();
        title = box->windowTitle();
        critical = box->icon() == QMessageBox::Critical;
        okOnly = box->standardButtons() == QMessageBox::Ok;
        QTimer::singleShot(50, box, [box] { box->button(QMessageBox::Ok)->click(); });
    };
    QTest::mouseClick(Widget<QPushButton>(f.ErrForce), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }));
    EXPECT_EQ(text, "Floating point division by zero.");
    EXPECT_EQ(title, QCoreApplication::applicationName());
    EXPECT_TRUE(critical);
    EXPECT_TRUE(okOnly);
    QTest::qWait(100);
    EXPECT_EQ(DisplayMode, 2);
    EXPECT_FALSE(Running);

    // Still alive: back to the time plot.
    QTest::mouseClick(Widget<QPushButton>(f.ErrForce), Qt::LeftButton);
    EXPECT_EQ(DisplayMode, 1);
    EXPECT_EQ(Caption(f.ErrForce), "Err --> Force");
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
}

TEST_F(Gui, ThePictureSurvivesRepaints)
{
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
    QTest::mouseClick(Widget<QPushButton>(Program->Form.ErrForce), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    Program->Window.showNormal();
    Program->Window.repaint();
    Program->Window.showMaximized();
    QTest::qWait(50);
    // The window shows the picture: grab what it paints.
    const QImage shown = Program->Window.grab().toImage();
    const qreal dpr = shown.devicePixelRatio();
    EXPECT_EQ(shown.pixel(qRound(350 * dpr), qRound(50 * dpr)) & 0xFFFFFF, 0xFF9696u);
}

// Counts a widget's paint events and the area they cover.
class TPaintSpy : public QObject {
public:
    int Count = 0;
    QRegion Painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Count;
            Painted |= static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The bounding rectangle, in the program's pixels, of the device pixels in
// which two images of the same size differ.
QRect ChangedArea(const QImage& a, const QImage& b)
{
    QRect device;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                device |= QRect(x, y, 1, 1);
    const qreal dpr = a.devicePixelRatio();
    return device.isEmpty() ? QRect()
                            : QRect(QPoint(int(device.left() / dpr), int(device.top() / dpr)),
                                    QPoint(int(device.right() / dpr), int(device.bottom() / dpr)));
}

TEST_F(Gui, AStillPictureIsNotSentAgainAndAChangedOneIs)
{
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
    QTest::qWait(500);
    TMainWindow& window = Program->Window;
    TPaintSpy spy;
    window.installEventFilter(&spy);
    window.FlushSurfaces();
    const QImage before = window.Surface().Image().copy();

    // Five runs with the sliders at rest draw the same picture.
    QTest::qWait(1000);
    EXPECT_EQ(spy.Count, 0) << "a picture that did not change was repainted: " << spy.Painted.boundingRect().width()
                            << " x " << spy.Painted.boundingRect().height();

    // A higher position gain changes the traces from the step on.
    QSlider* gain3 = Widget<QSlider>(Program->Form.Gain3);
    gain3->setFocus();
    QTest::keyClick(gain3, Qt::Key_End);
    QImage after;
    ASSERT_TRUE(WaitFor([&] {
        window.FlushSurfaces();
        after = window.Surface().Image().copy();
        return after != before;
    }));
    QTest::qWait(100);
    const QRect changed = ChangedArea(before, after);
    EXPECT_TRUE(spy.Painted.contains(changed))
        << "changed " << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height()
        << ", repainted " << spy.Painted.boundingRect().x() << "," << spy.Painted.boundingRect().y() << " "
        << spy.Painted.boundingRect().width() << "x" << spy.Painted.boundingRect().height();

    // The picture is the one the new gain gives: the same run drawn afresh
    // on a surface of its own.
    TQtCanvas fresh(nullptr, QSize(window.Surface().Width(), window.Surface().Height()),
                    window.Surface().DevicePixelRatio(), QColor(180, 180, 180), QColor(180, 180, 180));
    fresh.FontColor = window.Surface().FontColor;
    TCanvas* const own = FormCanvas;
    FormCanvas = &fresh;
    RunTimeResponse();
    FormCanvas = own;
    fresh.Flush();
    EXPECT_TRUE(fresh.Image() == after) << "the picture is not the new gain's";

    // What the window system holds is the new picture, right of the control
    // panel's widgets. (At a ratio above 1 the offscreen platform's grab is
    // not at device resolution: compared at a ratio of 1 only.)
    const QImage shown = window.screen()
                             ->grabWindow(window.winId(), 0, 0, window.width(), window.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() == after.size()) {
        const QRect plot(QPoint(PlotLeft, 0), QPoint(after.width() - 1, after.height() - 1));
        EXPECT_TRUE(shown.copy(plot) == after.copy(plot)) << "the screen shows another picture";
    }
    window.removeEventFilter(&spy);
}

TEST_F(Gui, TheImageStaysAtTheCapturedSizeWhenTheWindowGrows)
{
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
    TMainWindow& window = Program->Window;
    const qreal dpr = window.devicePixelRatioF();
    const int w = PlotGeometry.SavedClientWidth, h = PlotGeometry.SavedClientHeight;
    window.showNormal();
    window.resize(w + 200, h + 150);
    ASSERT_TRUE(WaitFor([&] { return window.width() == w + 200 && window.height() == h + 150; }));
    QTest::qWait(500);
    const QImage& image = window.Surface().Image();
    EXPECT_EQ(image.width(), qRound(w * dpr));
    EXPECT_EQ(image.height(), qRound(h * dpr));

    // The picture as before inside, the window colour beyond it.
    const QImage shown = window.grab().toImage();
    auto at = [&](int x, int y) { return shown.pixel(qRound(x * dpr), qRound(y * dpr)) & 0xFFFFFF; };
    EXPECT_EQ(at(w + 100, 100), 0xB4B4B4u) << "right of the picture";
    EXPECT_EQ(at(600, h + 100), 0xB4B4B4u) << "below the picture";
    EXPECT_EQ(at(w - 2, 400), 0xFFFFFFu) << "the plot area's last column";
    EXPECT_TRUE(TimePlotShown()) << "the time plot goes on";
}

// The Qt surface's text: an opaque box in the brush colour (here the window
// colour, 180 grey) over whatever was there (red), the text in it in the font
// colour with no other shade, at every ratio exactly as the toolkit's painter
// draws it on an image of its own.
TEST(QtSurfaceText, TheTextBoxIsOpaque)
{
    const QString text = "ADJUST 0.5";
    for (qreal dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        TQtCanvas canvas(nullptr, QSize(120, 40), dpr, QColor(180, 180, 180), QColor(Qt::white));
        canvas.BrushColor = clRed;
        canvas.FillRect(0, 0, 120, 40);
        canvas.SetFontSize(8);
        canvas.FontColor = clBlack;
        canvas.BrushColor = clWindowColor;
        canvas.TextOut(10, 5, text.toStdString());
        canvas.Flush();
        const QImage& image = canvas.Image();

        // 8 points at 96 pixels per inch: an 11-pixel font.
        const QFont font = WindowFont(-11);
        const QFontMetrics fm(font);
        const QRect box(10, 5, fm.horizontalAdvance(text), WindowFontCell(11).Height());
        const QRect device(QPoint(qRound(box.left() * dpr), qRound(box.top() * dpr)),
                           QPoint(qRound((box.right() + 1) * dpr) - 1, qRound((box.bottom() + 1) * dpr) - 1));
        int black = 0, grey = 0, other = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                if (device.contains(x, y)) {
                    black += c == 0x000000;
                    grey += c == 0xB4B4B4;
                    other += c != 0x000000 && c != 0xB4B4B4;
                } else {
                    other += c != 0xFF0000 && c != 0x000000;
                }
            }
        }
        EXPECT_EQ(other, 0) << "a pixel neither box, text nor background, or box outside its place";
        EXPECT_GT(black, 20 * dpr * dpr) << "the text";
        EXPECT_GT(grey, black) << "the box";

        QImage expected(QSize(120, 40) * dpr, QImage::Format_RGB32);
        expected.setDevicePixelRatio(dpr);
        expected.fill(QColor(255, 0, 0));
        QPainter p(&expected);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.fillRect(box, QColor(180, 180, 180));
        p.setFont(font);
        p.setPen(QColor(0, 0, 0));
        p.drawText(QPoint(10, 5 + fm.ascent()), text);
        p.end();
        EXPECT_TRUE(image == expected);
    }
}

int IdleCallsAfterSweep = 0;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Every idle call that finds Running on starts one run.
std::vector<std::chrono::steady_clock::time_point> IdleCalls;
void CountingIdle(bool& done)
{
    if (Running)
        IdleCalls.push_back(std::chrono::steady_clock::now());
    AppIdle(done);
}

TEST_F(Gui, RunsStartAtMostFiveTimesASecondAndNothingRunsAfterASweep)
{
    IdleCalls.clear();
    Application->OnIdle = CountingIdle;
    QTest::qWait(1500);
    ASSERT_GE(IdleCalls.size(), 3u) << "the time plot keeps running";
    for (std::size_t i = 1; i < IdleCalls.size(); ++i)
        EXPECT_GE(Milliseconds(IdleCalls[i] - IdleCalls[i - 1]).count(), 200.0)
            << "runs " << i - 1 << " and " << i << " started less than 200 ms apart";

    QTest::mouseClick(Widget<QPushButton>(Program->Form.ErrForce), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    Application->OnIdle = [](bool& done) {
        ++IdleCallsAfterSweep;
        AppIdle(done);
    };
    QTest::qWait(100); // the idle call that finds Running off
    IdleCallsAfterSweep = 0;
    QTest::qWait(500);
    EXPECT_EQ(IdleCallsAfterSweep, 0) << "the idle handler kept being called with nothing to do";
}

TEST_F(Gui, SurfaceIsKeptAtDeviceResolution)
{
    const QImage& image = Program->Window.Surface().Image();
    const qreal dpr = Program->Window.devicePixelRatioF();
    EXPECT_EQ(image.devicePixelRatio(), dpr);
    EXPECT_EQ(image.width(), qRound(PlotGeometry.SavedClientWidth * dpr));
    ASSERT_TRUE(WaitFor([&] { return TimePlotShown(); }));
    // The two-pixel reference line at y = 120 covers exactly 2 x dpr device
    // rows, with sharp edges.
    const int nib = qRound(2 * dpr);
    int rows = 0;
    for (int y = qRound(110 * dpr); y < qRound(130 * dpr); ++y)
        rows += (image.pixel(qRound(700 * dpr), y) & 0xFFFFFF) == 0;
    EXPECT_EQ(rows, nib);
}

// The height of the opaque box that TextOut fills, in the program's pixels:
// white text on its white brush over a black surface.
int TextBoxHeight(bool points, int size, qreal dpr)
{
    TQtCanvas canvas(nullptr, QSize(200, 60), dpr, QColor(0, 0, 0), QColor(0, 0, 0));
    canvas.BrushColor = clWhite;
    canvas.FontColor = clWhite;
    if (points)
        canvas.SetFontSize(size);
    else
        canvas.SetFontHeight(size);
    canvas.TextOut(10, 5, "ADJUST");
    canvas.Flush();
    const QImage& image = canvas.Image();
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += (image.pixel(qRound(12 * dpr), y) & 0xFFFFFF) == 0xFFFFFF;
    return qRound(rows / dpr);
}

// The cell of a font whose character height is the given number of pixels.
int CellHeightOfCharacterHeight(int px) { return WindowFontCell(px).Height(); }

TEST(GuiViews, LetGoOfTheirControlsWhenTheWindowGoes)
{
    TQtApplication app;
    TQuorvel4 form;
    {
        TMainWindow window(form, app);
        ASSERT_NE(form.Button1.Observer, nullptr);
        ASSERT_NE(form.Gain3.Observer, nullptr);
    }
    app.MainWindow = nullptr;
    app.FlushSurfaces = nullptr;
    for (const TControl* c : form.Controls)
        EXPECT_EQ(c->Observer, nullptr) << c->Name << " still points at its destroyed view";
    form.Button1.SetCaption("1.6"); // no view left to tell
}

// A client lower than the control panel (a 320 x 240 screen): every control
// is reached with Tab and scrolled into view, the panel's captions move with
// the controls, and the plot fills the client. On a client the panel fits,
// the window has no scroll area at all.
TEST(GuiTinyClient, EveryControlComesIntoViewWithTheKeyboardAndTheCaptionsMoveWithIt)
{
    for (const QSize client : {QSize(640, 480), QSize(320, 240)}) {
        std::ostringstream out;
        TReplaySession session(client.width(), client.height(), out);
        TQtApplication app;
        TMainWindow window(session.Form(), app);
        window.SetClientSize(client);
        session.Start(&window.Surface(), &window.ImageWidget().Surface());
        std::istringstream script("idle\n"); // the start-up and the first run
        std::ostringstream err;
        ASSERT_EQ(RunReplayScript(session, script, out, err), 0) << err.str();
        window.resize(client);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* area = window.findChild<QScrollArea*>();
        if (client.height() >= 480) {
            EXPECT_EQ(area, nullptr) << "a scroll area where the panel fits";
            continue;
        }
        ASSERT_NE(area, nullptr);
        const QRect shown(QPoint(0, 0), client);
        std::set<QWidget*> reached;
        int lowest = 0; // the scroll position at the lowest control
        for (int i = 0; i < 40; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && area->widget()->isAncestorOf(focus)) {
                reached.insert(focus);
                const QRect at(focus->mapTo(&window, QPoint(0, 0)), focus->size());
                EXPECT_TRUE(shown.contains(at)) << focus->objectName().toStdString() << " has the focus out of view";
                lowest = std::max(lowest, area->verticalScrollBar()->value());
            }
            QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
        }
        for (const TControl* c : session.Form().Controls) {
            QWidget* w = window.ControlWidget(*c);
            if (w && w->focusPolicy() != Qt::NoFocus && c->Left < PlotLeft) {
                EXPECT_TRUE(reached.count(w)) << c->Name << " is never reached with Tab";
            }
        }
        ASSERT_GT(lowest, 0) << "the panel never scrolled";
        // The focus given otherwise than by Tab (an assistive tool, a click
        // on a part still in view) brings the control into view as well.
        area->verticalScrollBar()->setValue(0);
        QWidget* damping = window.ControlWidget(session.Form().Damp);
        ASSERT_NE(damping, nullptr);
        damping->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(shown.contains(QRect(damping->mapTo(&window, QPoint(0, 0)), damping->size())))
            << "the focused Damping slider is out of view";

        // Scrolled to the lowest control: where no control covers it, the
        // panel shows the surface at the scrolled place; right of it the
        // plot, as drawn.
        area->verticalScrollBar()->setValue(lowest);
        window.FlushSurfaces();
        // In the program's pixels, as the surface is read below.
        const QImage picture =
            window.grab().toImage().scaled(client).convertToFormat(QImage::Format_RGB32);
        const QImage& surface = window.Surface().Image();
        const qreal dpr = surface.devicePixelRatio();
        const auto onSurface = [&](QPoint p) { return surface.pixel(qRound(p.x() * dpr), qRound(p.y() * dpr)) & 0xFFFFFF; };
        QWidget* panel = area->widget();
        int wrong = 0, captions = 0;
        for (int y = 0; y < client.height(); ++y)
            for (int x = 0; x < client.width(); ++x) {
                const bool inPanel = x < panel->width();
                if (inPanel) {
                    const QPoint p = panel->mapFrom(&window, QPoint(x, y));
                    if (panel->childAt(p))
                        continue;
                    const QRgb want = onSurface(p);
                    captions += want != onSurface(QPoint(0, 0));
                    wrong += (picture.pixel(x, y) & 0xFFFFFF) != want;
                } else if (x >= PlotLeft && !window.childAt(x, y)) {
                    wrong += (picture.pixel(x, y) & 0xFFFFFF) != onSurface(QPoint(x, y));
                }
            }
        EXPECT_GT(captions, 0) << "no caption in view";
        EXPECT_EQ(wrong, 0) << "pixels that do not show the surface where it belongs";
    }
}

// The window draws with the copy of its face that it carries, not with a
// system font of the same name (Debian 13 ships another version of it).
TEST(GuiFonts, TheWindowUsesTheCarriedFace)
{
    QFile carried(":/fonts/LiberationSansNarrow-Regular.ttf");
    ASSERT_TRUE(carried.open(QIODevice::ReadOnly));
    const QRawFont own(carried.readAll(), 11);
    ASSERT_TRUE(own.isValid());
    const QRawFont used = QRawFont::fromFont(WindowFont(-11));
    ASSERT_TRUE(used.isValid());
    // The header holds the font's revision and checksum.
    EXPECT_EQ(used.fontTable("head").toHex(), own.fontTable("head").toHex());
}

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Where the table's figures come from: Qt 6.4 (Debian 12) measuring the
// carried face. Later versions measure it differently and draw by the table.
TEST(GuiFonts, TheCellTableIsWhatQt64Measures)
{
    for (int px = 1; px <= WindowFontLargestPixels; ++px) {
        const QFontMetrics fm(WindowFont(-px));
        EXPECT_EQ(fm.ascent(), WindowFontCell(px).Ascent) << px;
        EXPECT_EQ(fm.descent(), WindowFontCell(px).Descent) << px;
        EXPECT_EQ(fm.height(), WindowFontCell(px).Height()) << px;
    }
}
#endif

TEST(GuiFonts, SizesAreInTheProgramsOwnPixelsAtEveryDensity)
{
    for (qreal dpr : {1.0, 2.0}) {
        // Points at 96 pixels per inch: 8, 10 and 12 points are character
        // heights of 11, 13 and 16 pixels, the box as high as that font's cell.
        EXPECT_EQ(TextBoxHeight(true, 8, dpr), CellHeightOfCharacterHeight(11)) << dpr;
        EXPECT_EQ(TextBoxHeight(true, 10, dpr), CellHeightOfCharacterHeight(13)) << dpr;
        EXPECT_EQ(TextBoxHeight(true, 12, dpr), CellHeightOfCharacterHeight(16)) << dpr;
        // A height in pixels is the whole cell: the largest font that fits.
        for (int height : {10, 20}) {
            const int box = TextBoxHeight(false, height, dpr);
            EXPECT_LE(box, height) << dpr;
            EXPECT_GE(box, height - 2) << dpr;
        }
    }
}

// The plot area's context menu has "About Quorvel4"; the box it opens shows
// the version the build was configured with, and the time plot runs on
// behind it.
TEST_F(Gui, AboutBoxFromThePlotAreasMenuShowsTheVersion)
{
    TMainWindow& w = Program->Window;
    QMenu* menu = w.PlotMenu();
    ASSERT_NE(menu, nullptr);
    // What the toolkit sends the window on a right-click.
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.mapToGlobal(at));
        QApplication::sendEvent(&w, &event);
    };
    rightClick(QPoint(100, 400));
    EXPECT_FALSE(menu->isVisible()) << "the control panel has no menu";
    rightClick(QPoint(600, 300));
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));

    QAction* about = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "About Quorvel4")
            about = a;
    ASSERT_NE(about, nullptr) << "no About Quorvel4 entry";
    menu->hide();
    about->trigger();

    auto* box = w.findChild<QMessageBox*>("AboutBox");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitFor([&] { return box->isVisible(); }));
    EXPECT_EQ(box->text().toStdString(), "Quorvel4 " QUORVEL4_PROJECT_VERSION);
    EXPECT_TRUE(box->informativeText().contains("MIT License"));
    EXPECT_TRUE(box->informativeText().contains("mass"));

    about->trigger(); // a second request shows the same box
    EXPECT_EQ(w.findChildren<QMessageBox*>("AboutBox").size(), 1);

    IdleCalls.clear();
    Application->OnIdle = CountingIdle;
    ASSERT_TRUE(WaitFor([] { return IdleCalls.size() >= 2; }, 3000)) << "the time plot stopped behind the box";

    QPointer<QMessageBox> closed = box;
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(WaitFor([&] { return closed.isNull(); }));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // --scale-factor=F: the toolkit's QT_SCALE_FACTOR for this run (the test
    // variants at 125 %, 150 %, 200 % and 300 %, whose other variables the
    // environment holds).
    for (int i = 1; i < argc; ++i)
        if (const std::string_view arg(argv[i]); arg.substr(0, 15) == "--scale-factor=")
            qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + 15));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
