// The window as assistive technology and the keyboard see it, in process on
// Qt's offscreen platform: the accessible tree, the sliders' values and what
// setting them does, the plot's words and their events, Enter on buttons, the
// menu keys, the help, the focus outline and the palette. (The same read over
// the real AT-SPI bus: tests/a11y.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <functional>

#include "app/Commands.h"
#include "app/ControlTable.h"
#include "app/qt/Accessibility.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/DataExport.h"
#include "app/qt/Picture.h"
#include "app/TraceCursor.h"
#include "frequency/SweepRecord.h"
#include "app/qt/WindowCommands.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/TestPlants.h"
#include "model/SimState.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "timeplot/Palettes.h"
#include "timeplot/RunRecord.h"

namespace {

// Runs the whole program with its window for each test. The palette index is set back before and
// after, because it is process-wide and outlives the program object. The helpers lead from a
// control of the form to its Qt widget, and from there to the accessible interface that a screen
// reader would ask.
class Accessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Before Start, so that the first picture is already drawn in palette 0.
        TracePaletteIndex = 0;
        Program = std::make_unique<TProgram>();
        Program->Start();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on a
        // window that is not shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
    }
    void TearDown() override
    {
        Program.reset();
        TracePaletteIndex = 0;
    }

    TQuorvel4& Form() { return Program->Form; }
    QWidget* Widget(const TControl& c) { return Program->Window.ControlWidget(c); }
    QAccessibleInterface* Of(const TControl& c) { return QAccessible::queryAccessibleInterface(Widget(c)); }
    QAccessibleInterface* Window() { return QAccessible::queryAccessibleInterface(&Program->Window); }
    QString Caption(const TButton& b) { return qobject_cast<QPushButton*>(Widget(b))->text(); }

    // Counts the calls of a track bar's change handler from now on.
    int* CountChanges(TTrackBar& bar)
    {
        auto count = std::make_shared<int>(0);
        // Counters shares ownership, so the plain pointer returned stays valid as long as the
        // fixture, whatever becomes of the handler.
        Counters.push_back(count);
        auto handler = bar.OnChange;
        // The old handler is wrapped and still runs, so the model and the read-outs follow as
        // usual. It is captured as a copy: calling bar.OnChange from in here would call itself
        // without end.
        bar.OnChange = [count, handler] {
            ++*count;
            handler();
        };
        return count.get();
    }

    std::unique_ptr<TProgram> Program;
    std::vector<std::shared_ptr<int>> Counters;
};

// Every node under the window by name, depth first, as "role name".
void Walk(QAccessibleInterface* iface, QStringList& out, int depth = 0)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* c = iface->child(i);
        // Ends only this call of Walk; the callers go on, and the tree comparison then shows what
        // is lacking.
        ASSERT_NE(c, nullptr);
        // The links must agree in both directions, child to parent and parent to index, since a
        // screen reader moves both ways.
        EXPECT_EQ(c->parent(), iface) << c->text(QAccessible::Name).toStdString() << ": its parent";
        EXPECT_EQ(iface->indexOfChild(c), i);
        // Two spaces per level, then the role in hexadecimal: a slider inside a group, at depth 1,
        // is indented by two.
        out << QString(depth * 2, ' ') + QString::number(c->role(), 16) + " " + c->text(QAccessible::Name);
        Walk(c, out, depth + 1);
    }
}

TEST_F(Accessible, TheTreeNamesEveryControlInItsGroup)
{
    QAccessibleInterface* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->role(), QAccessible::Window) << "a frame, not a filler";
    EXPECT_EQ(w->text(QAccessible::Name), "Quorvel4");
    QStringList tree;
    Walk(w, tree);
    auto hex = [](QAccessible::Role r) { return QString::number(r, 16); };
    const QString group = hex(QAccessible::Grouping), slider = hex(QAccessible::Slider),
                  text = hex(QAccessible::StaticText), toggle = hex(QAccessible::CheckBox);
    const QStringList expected = {
        group + " Adjust gains",
        "  " + text + " Position Gain",
        "  " + slider + " Position Gain",
        "    " + text + " 1.5",
        "  " + text + " Velocity gain",
        "  " + slider + " Velocity gain",
        "    " + text + " 75.0",
        group + " Adjust load parameters",
        "  " + text + " Mass", // its slider's name, the caption MASS on screen
        "  " + slider + " Mass",
        "    " + text + " 0.0",
        "  " + text + " Spring", // its slider's name, the caption SPRING on screen
        "  " + slider + " Spring",
        "    " + text + " 0.0", // the read-out still shows "Button5"
        "  " + text + " Damping", // its slider's name, the caption DAMPING on screen
        "  " + slider + " Damping",
        "    " + text + " 0.00",
        group + " Adjust reference",
        "  " + slider + " Reference step height",
        toggle + " Controlling",
        group + " Find frequency responses",
        "  " + toggle + " Error to force response",
        "  " + toggle + " Error to position response",
        "  " + toggle + " Target to position response",
        hex(QAccessible::Graphic) + " Legend",
        hex(QAccessible::Chart) + " Step response",
    };
    EXPECT_EQ(tree.join('\n').toStdString(), expected.join('\n').toStdString());

    // The captions on screen keep what the draw log knows.
    EXPECT_EQ(Caption(Form().Button5), "Button5");
    EXPECT_EQ(qobject_cast<QLabel*>(Widget(Form().Label1))->text(), "Position Gain ");
    EXPECT_EQ(qobject_cast<QLabel*>(Widget(Form().Label4))->text(), "MASS");
    EXPECT_EQ(Caption(Form().ErrPos), "Err ---> Position ");

    // Described: the range of a slider, what a button does; read-outs have
    // no action and no focus.
    EXPECT_TRUE(Of(Form().Gain3)->text(QAccessible::Description).contains("0 to 10 in steps of 0.1"));
    EXPECT_TRUE(Of(Form().Gain2)->text(QAccessible::Description).contains("0 to 500 in steps of 5"));
    EXPECT_EQ(Of(Form().Button1)->text(QAccessible::Description), "Position Gain value");
    EXPECT_FALSE(Of(Form().Button3)->text(QAccessible::Description).isEmpty());
    QAccessibleInterface* readout = Of(Form().Button1);
    EXPECT_FALSE(readout->state().focusable);
    EXPECT_TRUE(readout->actionInterface() == nullptr || readout->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(Widget(Form().Button1)->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Of(Form().Button3)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // A switch keeps its name when its caption says its state.
    qobject_cast<QPushButton*>(Widget(Form().Button3))->click();
    EXPECT_EQ(Caption(Form().Button3), "Not Controlling");
    EXPECT_EQ(Of(Form().Button3)->text(QAccessible::Name), "Controlling");

    // The label and the slider know each other.
    const auto labelled = Of(Form().Gain3)->relations(QAccessible::Label);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled[0].first, Of(Form().Label1));
}

// What a slider should report, in the parameter's own units. A QSlider counts in whole numbers, so
// a step of 0.1 needs a scaling in between, and that scaling is what is checked.
struct TValueCase {
    const char* Bar;
    double Value, Minimum, Maximum, Step;
};

TEST_F(Accessible, SlidersReportTheParameterTheySet)
{
    // The first number of each case is the program's start value, so these checks must come before
    // anything moves a slider.
    const TValueCase cases[] = {
        {"Gain3", 1.5, 0, 10, 0.1},  {"Gain2", 75, 0, 500, 5},   {"Mass", 0, 0, 20, 0.1},
        {"Spring", 0, 0, 250, 0.5},  {"Damp", 0, 0, 100, 0.1},   {"Stepreference", 50, 0, 100, 1},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.Bar);
        QAccessibleValueInterface* v = Of(*Form().FindTrackBar(c.Bar))->valueInterface();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->currentValue().toDouble(), c.Value);
        EXPECT_EQ(v->minimumValue().toDouble(), c.Minimum);
        EXPECT_EQ(v->maximumValue().toDouble(), c.Maximum);
        EXPECT_EQ(v->minimumStepSize().toDouble(), c.Step);
    }
    // The step height grows upwards: Up raises the step.
    QWidget* step = Widget(Form().Stepreference);
    // The key goes to the widget with the focus in real use, so the slider gets it first.
    step->setFocus();
    QTest::keyClick(step, Qt::Key_Up);
    EXPECT_EQ(Of(Form().Stepreference)->valueInterface()->currentValue().toDouble(), 51);
    // RefLevel counts from the top: a height of 51 leaves 49 above it, and 49 * 240 / 100 is 117
    // in whole numbers, against 120 at the start.
    EXPECT_EQ(SimState.RefLevel, 49 * 240 / 100);
}

// Each operation, by key, mouse or the accessibility interface, calls the
// change handler exactly once, also when the thumb stays where it is.
TEST_F(Accessible, EveryOperationCallsTheHandlerOnce)
{
    TTrackBar& bar = Form().Gain3;
    QSlider* slider = qobject_cast<QSlider*>(Widget(bar));
    QAccessibleValueInterface* value = Of(bar)->valueInterface();
    // Counting begins here, so the calls made during start-up are left out.
    int* calls = CountChanges(bar);
    slider->setFocus();
    struct TOperation {
        const char* What;
        std::function<void()> Do;
        double After;
    };
    // Order matters, as each result builds on the one before: 1.5 + 0.1 = 1.6, a page of 2 gives
    // 3.6, and the click on the track another page, 5.6. The repeated End and the repeated 5 leave
    // the thumb in place and must still call the handler. 2.34 goes to the nearest step, 2.3, and
    // 99 is held at the maximum of 10.
    const TOperation operations[] = {
        {"Right", [&] { QTest::keyClick(slider, Qt::Key_Right); }, 1.6},
        {"PageUp", [&] { QTest::keyClick(slider, Qt::Key_PageUp); }, 3.6},
        {"click on the track", [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(140, 4)); }, 5.6},
        {"End", [&] { QTest::keyClick(slider, Qt::Key_End); }, 10},
        {"End again", [&] { QTest::keyClick(slider, Qt::Key_End); }, 10},
        {"Home", [&] { QTest::keyClick(slider, Qt::Key_Home); }, 0},
        {"set 5", [&] { value->setCurrentValue(5.0); }, 5},
        {"set 5 again", [&] { value->setCurrentValue(5.0); }, 5},
        {"set 2.34", [&] { value->setCurrentValue(2.34); }, 2.3},
        {"set above the range", [&] { value->setCurrentValue(99.0); }, 10},
    };
    for (const TOperation& op : operations) {
        SCOPED_TRACE(op.What);
        const int before = *calls;
        op.Do();
        // The difference is checked and not the total, so one operation that calls twice does not
        // fail those after it.
        EXPECT_EQ(*calls, before + 1);
        // Compared exactly: 3.6 has to be the very double of the literal, which adding up steps of
        // 0.1 need not give.
        EXPECT_EQ(SimState.PosGain, op.After);
        EXPECT_EQ(value->currentValue().toDouble(), op.After);
        EXPECT_EQ(Caption(Form().Button1).toStdString(), FloatToStrF(op.After, 4, 1)) << "the read-out follows";
        // The Qt slider and the form's track bar each have a position, and the two must not drift
        // apart.
        EXPECT_EQ(slider->value(), bar.Position()) << "the thumb follows";
    }
    // Not a number: nothing.
    const int before = *calls;
    value->setCurrentValue(QStringLiteral("many"));
    EXPECT_EQ(*calls, before);
}

TEST_F(Accessible, ThePlotIsDescribedByTheMeasurementsAndToldOncePerChange)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    QAccessibleInterface* plot = a.PlotInterface();
    ASSERT_TRUE(WaitFor([&] { return plot->text(QAccessible::Description).contains("final value"); }));
    const QString first = plot->text(QAccessible::Description);
    EXPECT_TRUE(first.startsWith("Position after a step of 120 px (step slider 50): ")) << first.toStdString();
    EXPECT_TRUE(first.contains("settling time")) << first.toStdString();

    // Ten changes within a moment: the words are told at most once a second.
    const int events = a.DescriptionEvents();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 10; ++i) {
        Of(Form().Gain3)->valueInterface()->setCurrentValue(2.0 + i * 0.5);
        QTest::qWait(100);
    }
    ASSERT_TRUE(WaitFor([&] { return a.DescriptionEvents() > events; }, 3000)) << "a change is told";
    EXPECT_LE(a.DescriptionEvents() - events, 1 + t.elapsed() / TWindowAccessibility::AnnounceIntervalMs);
    // Still words: nothing more.
    QTest::qWait(TWindowAccessibility::AnnounceIntervalMs + 600);
    const int settled = a.DescriptionEvents();
    QTest::qWait(TWindowAccessibility::AnnounceIntervalMs + 400);
    EXPECT_EQ(a.DescriptionEvents(), settled);
    EXPECT_NE(plot->text(QAccessible::Description), first);

    // A sweep: named by its path, the gain and lag per plant.
    qobject_cast<QPushButton*>(Widget(Form().TargetPos))->click();
    ASSERT_TRUE(WaitFor([&] { return DisplayMode == DisplaySweepFinished; }));
    EXPECT_EQ(plot->text(QAccessible::Name), "Frequency response, target to position");
    const QString sweep = plot->text(QAccessible::Description);
    EXPECT_TRUE(sweep.startsWith("Spring (PROPORTIONAL): at 0.100 rad/s gain")) << sweep.toStdString();
    EXPECT_TRUE(sweep.contains("Damper (INTEGRAL): ") && sweep.contains("Free mass (DBL INTEGRAL): ")) << sweep.toStdString();
}

// The control switch and the response buttons are switches: checkable, and
// checked while what they switch is on, each change told by one
// state-changed event; a click that changes nothing (another response while
// one is shown) tells nothing.
TEST_F(Accessible, SwitchesAreCheckBoxesCheckedWhileOn)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    struct TStep {
        const char* Click;
        bool Controlling, ErrForce, TargetPos; // checked after it
        int Events;                            // state-changed events it tells
    } steps[] = {
        {nullptr, true, false, false, 0},     {"Button3", false, false, false, 1}, {"Button3", true, false, false, 1},
        {"TargetPos", true, false, true, 1}, {"ErrForce", true, false, true, 0},  {"TargetPos", true, false, false, 1},
        {"ErrForce", true, true, false, 1},  {"Button3", false, true, false, 1},  {"ErrForce", false, false, false, 1},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Click ? step.Click : "at start");
        const int before = a.ToggleEvents();
        if (step.Click) {
            qobject_cast<QPushButton*>(Widget(*Form().FindButton(step.Click)))->click();
            if (DisplayMode == DisplaySweepPending) {
                ASSERT_TRUE(WaitFor([&] { return DisplayMode == DisplaySweepFinished; }));
            }
        }
        EXPECT_EQ(a.ToggleEvents() - before, step.Events);
        const std::pair<TButton*, bool> expected[] = {
            {&Form().Button3, step.Controlling}, {&Form().ErrForce, step.ErrForce}, {&Form().TargetPos, step.TargetPos}};
        for (const auto& [button, on] : expected) {
            SCOPED_TRACE(button->Name);
            QAccessibleInterface* i = Of(*button);
            EXPECT_EQ(i->role(), QAccessible::CheckBox);
            EXPECT_TRUE(i->state().checkable);
            EXPECT_EQ(i->state().checked, on);
            EXPECT_EQ(i->text(QAccessible::Name).toStdString(), FindButtonRow(button->Name)->AccessibleName);
        }
    }
    EXPECT_FALSE(Of(Form().Button1)->state().checkable) << "a read-out switches nothing";
}

// Each result is told once its words have settled, as a notification that
// keeps its words (a screen reader speaks it wherever the focus is): the
// run's measurements after the sliders stop, the controller switched off, a
// sweep with its name, the time plot again; the last few stay, older ones go.
TEST_F(Accessible, ResultsAreToldOnceTheyHaveSettled)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    ASSERT_TRUE(WaitFor([&] { return a.LastNotice().contains("final value"); })) << "the first run's words";
    EXPECT_EQ(a.LastNotice(), a.PlotDescription()) << "the plot's name is the one told at start";
    QAccessibleInterface* first = a.LastNoticeObject();
    ASSERT_NE(first, nullptr);
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    ASSERT_EQ(QAccessible::accessibleInterface(firstId), first) << "the notification is a registered object";
    EXPECT_EQ(first->role(), QAccessible::Notification);
    EXPECT_EQ(first->parent(), a.PlotInterface());

    // Ten changes, each after the run of the one before, the step height
    // last: the words change with every run, and are told once they stay
    // (or, should the changes go on, once per NoticeLatest), with the last
    // change's words.
    const int told = a.NoticesTold();
    const QString before = a.PlotDescription();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 9; ++i) {
        const double gain = 2.0 + i * 0.5;
        Of(Form().Gain3)->valueInterface()->setCurrentValue(gain);
        ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete && TimePlotRecord.Parameters.PosGain == gain; }));
    }
    Of(Form().Stepreference)->valueInterface()->setCurrentValue(40.0);
    ASSERT_TRUE(WaitFor([&] { return a.LastNotice().startsWith("Position after a step of 96.0 px"); }))
        << a.LastNotice().toStdString();
    EXPECT_LE(a.NoticesTold() - told, 1 + t.elapsed() / TWindowAccessibility::NoticeLatestMs);

    struct TCase {
        const char* Click;
        const char* Begins; // what the notification begins with
        const char* Holds;
    } cases[] = {
        {"Button3", "Position after a step of 96.0 px (step slider 40), controller off: ", "final value"},
        {"Button3", "Position after a step of 96.0 px (step slider 40): ", "overshoot"},
        {"TargetPos", "Frequency response, target to position. Spring (PROPORTIONAL): at 0.100 rad/s gain", "Free mass (DBL INTEGRAL): "},
        {"TargetPos", "Step response. Position after a step of 96.0 px (step slider 40): ", "settling time"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Click);
        const int n = a.NoticesTold();
        qobject_cast<QPushButton*>(Widget(*Form().FindButton(c.Click)))->click();
        ASSERT_TRUE(WaitFor([&] { return a.LastNotice().startsWith(c.Begins) && a.LastNotice().contains(c.Holds); }))
            << a.LastNotice().toStdString();
        EXPECT_LE(a.NoticesTold(), n + 2) << "Measuring. at most between";
    }
    EXPECT_GT(a.NoticesTold(), TWindowAccessibility::NoticesKept);
    EXPECT_EQ(QAccessible::accessibleInterface(firstId), nullptr) << "the oldest is gone";
    EXPECT_NE(before, a.PlotDescription());
}

// The plot is the last Tab stop, a chart named by what it shows, with the
// outline on the plot area's edge; its key tells its name and words again.
TEST_F(Accessible, ThePlotIsATabStopWhoseKeyTellsItsWords)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    QWidget& plot = Program->Window.PlotArea();
    ASSERT_TRUE(WaitFor([&] { return a.NoticesTold() > 0; }));
    QWidget* step = Widget(Form().Stepreference);
    step->setFocus(Qt::TabFocusReason);
    QTest::keyClick(step, Qt::Key_Tab);
    ASSERT_TRUE(plot.hasFocus());
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&plot);
    ASSERT_EQ(i, a.PlotInterface());
    EXPECT_EQ(i->role(), QAccessible::Chart);
    EXPECT_TRUE(i->state().focusable && i->state().focused);
    EXPECT_EQ(i->text(QAccessible::Name), "Step response");
    QWidget* outline = Program->Window.KeyboardCommands().FocusOutline();
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->geometry().left(), PlotLeft) << "on the plot area's edge, not over the panel";

    const int n = a.NoticesTold();
    QTest::keyClick(&plot, Qt::Key_R);
    EXPECT_EQ(a.NoticesTold(), n + 1);
    EXPECT_EQ(a.LastNotice(), "Step response. " + a.PlotDescription());
    QTest::keyClick(&plot, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(a.NoticesTold(), n + 1) << "Ctrl+R is no such key";
    QTest::keyClick(&plot, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(step->hasFocus()) << "Shift+Tab goes back to the last control";
}

// The figure's operations as text, to see that nothing was drawn.
std::string OpsText(const TFigureCanvas& figure)
{
    std::string t;
    for (const TFigureOp& op : figure.Ops())
        t += std::to_string(static_cast<int>(op.Kind)) + " " + std::to_string(op.A) + " " + std::to_string(op.B) + " " +
             std::to_string(op.C) + " " + std::to_string(op.D) + " " + op.Text + "\n";
    return t;
}

// With the focus on the plot, the cursor's keys step through the last run's
// samples (or a sweep's frequencies) and each move tells the values there;
// its marker and read-out lie over the window (it paints them) but not in
// the program's drawing nor in the window's picture.
TEST_F(Accessible, TheCursorKeysTellTheValuesAtTheCursorOverAnUnchangedPicture)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    auto& plot = dynamic_cast<TPlotArea&>(Program->Window.PlotArea());
    Of(Form().Gain3)->valueInterface()->setCurrentValue(2.0);
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete && TimePlotRecord.Parameters.PosGain == 2.0; }));
    plot.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plot.hasFocus());
    Program->Window.FlushSurfaces();
    const QImage picture = WindowPicture(Program->Window, false);
    const std::string ops = OpsText(Program->Window.Figure());
    EXPECT_FALSE(plot.CursorShown()) << "not before the first move";
    EXPECT_EQ(Program->Window.grab().toImage().convertToFormat(QImage::Format_RGB32), picture);

    const int last = static_cast<int>(TimePlotRecord.Samples.size()) - 1;
    struct TCase {
        Qt::Key Key;
        int Index;
    } cases[] = {{Qt::Key_Right, 1},  {Qt::Key_Right, 2},    {Qt::Key_Left, 1},    {Qt::Key_Left, 0},
                 {Qt::Key_Left, 0},   {Qt::Key_PageDown, 20}, {Qt::Key_PageDown, 40}, {Qt::Key_PageUp, 20},
                 {Qt::Key_End, last}, {Qt::Key_Right, last}, {Qt::Key_Home, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        const int n = a.NoticesTold();
        QTest::keyClick(&plot, c.Key);
        EXPECT_EQ(a.NoticesTold(), n + 1) << "each move is told";
        EXPECT_EQ(a.LastNotice().toStdString(), RunCursorWords(TimePlotRecord, c.Index));
    }
    QTest::keyClick(&plot, Qt::Key_Right);
    EXPECT_TRUE(a.LastNotice().startsWith("t 0.005 s: position ")) << a.LastNotice().toStdString();
    EXPECT_TRUE(a.LastNotice().contains(" px/s, force ")) << a.LastNotice().toStdString();
    EXPECT_TRUE(plot.CursorShown());
    Program->Window.FlushSurfaces();
    EXPECT_EQ(OpsText(Program->Window.Figure()), ops) << "the cursor is drawn nowhere in the program's drawing";
    EXPECT_EQ(WindowPicture(Program->Window, false), picture) << "nor in the window's picture";
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&plot, Qt::Key_PageDown);
    ASSERT_EQ(a.LastNotice().toStdString(), RunCursorWords(TimePlotRecord, 101));
    const QImage shown = Program->Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(shown, picture) << "the window shows the marker and read-out";
    // The marker's column below the traces, in device pixels.
    const qreal ratio = shown.devicePixelRatio();
    const int x = static_cast<int>(std::lround((PlotLeft + TimePlotRecord.Samples[101].Column) * ratio)),
              y = static_cast<int>(std::lround(Program->Window.height() * 0.75 * ratio));
    EXPECT_NE(shown.pixel(x, y), picture.pixel(x, y)) << "the marker at the sample's column";

    // A sweep: the thirteen frequencies, each plant's gain and lag.
    qobject_cast<QPushButton*>(Widget(*Form().FindButton("TargetPos")))->click();
    ASSERT_TRUE(WaitFor([&] { return DisplayMode == DisplaySweepFinished && !Running && SweepRecord.Complete; }));
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_FALSE(plot.CursorShown()) << "the time plot's cursor is not the sweep's";
    QTest::keyClick(&plot, Qt::Key_Right);
    EXPECT_TRUE(a.LastNotice().startsWith("0.150 rad/s: Spring gain ")) << a.LastNotice().toStdString();
    EXPECT_TRUE(a.LastNotice().contains(" dB), lag ")) << a.LastNotice().toStdString();
    EXPECT_TRUE(a.LastNotice().contains("; Damper gain ")) << a.LastNotice().toStdString();
    QTest::keyClick(&plot, Qt::Key_End);
    EXPECT_TRUE(a.LastNotice().startsWith("13.0 rad/s: ")) << a.LastNotice().toStdString();
    QTest::keyClick(&plot, Qt::Key_PageUp);
    EXPECT_EQ(a.LastNotice().toStdString(), SweepCursorWords(SweepRecord, 6));
    EXPECT_TRUE(plot.CursorShown());
    QTest::keyClick(&plot, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(plot.CursorShown()) << "the marker goes with the focus";
}

// A new run that changes the values under a placed cursor tells them, once
// for that run (the same values again are no change); while the cursor is
// shown, the chart's value is the words there.
TEST_F(Accessible, ANewRunUnderThePlacedCursorTellsItsValuesOnce)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    auto& plot = dynamic_cast<TPlotArea&>(Program->Window.PlotArea());
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete; }));
    plot.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_EQ(a.PlotInterface()->text(QAccessible::Value), QString()) << "no value before the cursor is placed";
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&plot, Qt::Key_PageDown);
    const std::string before = RunCursorWords(TimePlotRecord, 100);
    ASSERT_EQ(a.LastNotice().toStdString(), before);
    EXPECT_EQ(a.PlotInterface()->text(QAccessible::Value).toStdString(), before);

    const int told = a.NoticesTold();
    Of(Form().Gain3)->valueInterface()->setCurrentValue(4.0);
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete && TimePlotRecord.Parameters.PosGain == 4.0 &&
                                     a.LastNotice().toStdString() == RunCursorWords(TimePlotRecord, 100); }))
        << a.LastNotice().toStdString();
    const std::string after = RunCursorWords(TimePlotRecord, 100);
    EXPECT_NE(after, before) << "the run changed the values at the cursor";
    EXPECT_EQ(a.PlotInterface()->text(QAccessible::Value).toStdString(), after);
    const int once = a.NoticesTold();
    EXPECT_GE(once, told + 1);
    for (int i = 0; i < 3; ++i)
        a.Update();
    EXPECT_EQ(a.NoticesTold(), once) << "the same values are not told again";
    QTest::keyClick(&plot, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(a.PlotInterface()->text(QAccessible::Value), QString()) << "no value once the cursor has gone";
}

TEST_F(Accessible, KeysPressButtonsOpenTheMenuAndTheHelp)
{
    QPushButton* control = qobject_cast<QPushButton*>(Widget(Form().Button3));
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_EQ(control->text(), "Not Controlling");
    QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(control->text(), "Controlling");
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(control->text(), "Not Controlling");

    QMenu* menu = Program->Window.PlotMenu();
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        SCOPED_TRACE(key.toString().toStdString());
        QTest::keySequence(control, key);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
        EXPECT_GE(menu->pos().x(), Program->Window.mapToGlobal(QPoint(PlotLeft, 0)).x()) << "over the plot area";
        menu->hide();
    }
    // Every entry of the menu has a key of its own.
    QStringList keys;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(keys.contains(action->shortcut().toString())) << action->text().toStdString();
            keys << action->shortcut().toString();
        }
    }

    QTest::keyClick(control, Qt::Key_F1);
    auto* help = Program->Window.findChild<QMessageBox*>("KeyboardHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->informativeText().contains("F1: Keyboard Help"));
    EXPECT_TRUE(help->informativeText().contains("Shift+F10"));
    // How to hear the results: the plot's key, the measurements' window.
    EXPECT_TRUE(help->informativeText().contains(QString::fromUtf8(PlotWordsKey) + ": on the plot"));
    EXPECT_TRUE(help->informativeText().contains("Ctrl+M shows them")) << help->informativeText().toStdString();
    help->close();
}

// Every command of the table carried out on the desktop has its action with
// the table's text and key, in the window (the key works with the focus on
// any control), in the plot area's menu when it has a group, and its line in
// F1's help; the help is the table's desktop lines, in order.
TEST_F(Accessible, EveryCommandOfTheTableHasItsActionKeyMenuEntryAndHelpLine)
{
    QTest::keyClick(Widget(Form().Gain3), Qt::Key_F1);
    auto* help = Program->Window.findChild<QMessageBox*>("KeyboardHelp");
    ASSERT_NE(help, nullptr);
    const QString text = help->informativeText();
    const QStringList lines = text.split('\n');
    help->close();
    QStringList expected;
    for (const auto& [keys, what] : KeyboardHelp(OnDesktop))
        expected << QString::fromStdString(keys + ": " + what);
    EXPECT_EQ(lines, expected);
    const QList<QAction*> menu = Program->Window.PlotMenu()->actions();
    for (const TCommand& c : Commands) {
        SCOPED_TRACE(c.Id);
        QAction* action = Program->Window.CommandAction(c.Id);
        if (!(c.Platforms & OnDesktop)) {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.MenuText));
        const QKeySequence key(QString::fromUtf8(c.Shortcut), QKeySequence::PortableText);
        EXPECT_TRUE(action->shortcuts().contains(key)) << action->shortcut().toString().toStdString();
        EXPECT_TRUE(Program->Window.actions().contains(action)) << "the key works in the whole window";
        EXPECT_EQ(menu.contains(action), c.Group != 0);
        QString what = QString::fromUtf8(c.MenuText);
        what.remove(QChar(0x2026));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.Shortcut) + ": " + what)) << text.toStdString();
    }
}

TEST_F(Accessible, TheFocusOutlineFollowsTheKeyboardOnly)
{
    QWidget* outline = Program->Window.KeyboardCommands().FocusOutline();
    QWidget* gain3 = Widget(Form().Gain3);
    // The reason is given explicitly, because the outline depends on how the focus came and not
    // only on where it is.
    gain3->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(outline->isVisible()) << "the picture is as before until the keyboard moves the focus";
    QTest::keyClick(gain3, Qt::Key_Tab);
    QWidget* gain2 = Widget(Form().Gain2);
    // Fatal, because the geometry checks below mean something only if Tab led to this slider.
    ASSERT_TRUE(gain2->hasFocus());
    ASSERT_TRUE(outline->isVisible());
    EXPECT_TRUE(outline->geometry().contains(gain2->geometry()));
    // Taking 4 px off each side must cut into the slider, so on at least one side the outline lies
    // less than 4 px away. A margin of 3 passes, one of 5 all round fails.
    EXPECT_FALSE(outline->geometry().adjusted(4, 4, -4, -4).contains(gain2->geometry())) << "close around it";
    QTest::mouseClick(Widget(Form().Button3), Qt::LeftButton);
    EXPECT_FALSE(outline->isVisible());
}

// After a menu or a dialog closed with Escape, the focus comes back with its
// outline when the keyboard had moved it, and without when the mouse had.
TEST_F(Accessible, TheFocusOutlineComesBackAfterAMenuOrADialog)
{
    QWidget* outline = Program->Window.KeyboardCommands().FocusOutline();
    QWidget* gain2 = Widget(Form().Gain2);
    QMenu* menu = Program->Window.PlotMenu();
    struct TCase {
        const char* What;
        std::function<QWidget*()> Open; // what Escape closes
    } cases[] = {
        {"the menu", [&]() -> QWidget* {
             QTest::keyClick(gain2, Qt::Key_Menu);
             return WaitFor([&] { return menu->isVisible(); }, 2000) ? menu : nullptr;
         }},
        {"the keyboard help", [&]() -> QWidget* {
             QTest::keyClick(gain2, Qt::Key_F1);
             auto* help = Program->Window.findChild<QMessageBox*>("KeyboardHelp");
             if (!help)
                 return nullptr;
             // The box takes the focus as the window manager activates it.
             help->activateWindow();
             return WaitFor([&] { return QApplication::activeWindow() == help && !gain2->hasFocus(); }, 2000)
                        ? help : nullptr;
         }},
    };
    for (const bool byKeyboard : {true, false}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (byKeyboard ? " after Tab" : " after a click"));
            Widget(Form().Gain3)->setFocus(Qt::MouseFocusReason);
            if (byKeyboard)
                QTest::keyClick(Widget(Form().Gain3), Qt::Key_Tab);
            else
                gain2->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(gain2->hasFocus());
            ASSERT_EQ(outline->isVisible(), byKeyboard);
            const QPointer<QWidget> open = c.Open(); // the help box goes when it closes
            ASSERT_NE(open, nullptr);
            // Escape where a user's key goes: the menu, or the dialog's button.
            QWidget* keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                              : QApplication::focusWidget();
            QTest::keyClick(keys ? keys : open.data(), Qt::Key_Escape);
            ASSERT_TRUE(WaitFor([&] { return !open || !open->isVisible(); }, 2000));
            // The window manager gives the window back its activation.
            Program->Window.activateWindow();
            ASSERT_TRUE(WaitFor([&] { return gain2->hasFocus(); }, 2000));
            EXPECT_EQ(outline->isVisible(), byKeyboard);
            if (byKeyboard) {
                EXPECT_TRUE(outline->geometry().contains(gain2->geometry()));
            }
        }
    }
}

TEST_F(Accessible, TheDistinctPaletteChangesTracesAndLegendAndComesBack)
{
    TMainWindow& w = Program->Window;
    // Waits for the first run to end, so that the palette changes on a finished picture.
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete; }));
    w.FlushSurfaces();
    // A deep copy, independent of the surface that is painted over later.
    const QImage legendBefore = w.ImageWidget().Surface().Image().copy();
    // -1 is no palette index, so a handler that is not called can be told from a choice of 0.
    int chosen = -1;
    w.KeyboardCommands().OnPaletteChosen = [&](int i) { chosen = i; };

    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    EXPECT_EQ(chosen, 1) << "the choice goes to be remembered";
    EXPECT_EQ(TracePaletteIndex, 1);
    w.FlushSurfaces();
    EXPECT_NE(w.ImageWidget().Surface().Image(), legendBefore);
    // The second colour of the "distinct" palette, which is the position trace's.
    const QRgb vermillion = 0xD55E00;
    auto count = [&](QRgb colour) {
        w.FlushSurfaces();
        // The image is in device pixels, so the plot's left edge is scaled: at a ratio of 2 the
        // count starts at twice PlotLeft. The mask drops the alpha byte, and only exact matches
        // count, not blended edge pixels.
        const QImage& img = w.Surface().Image();
        int n = 0;
        for (int y = 0; y < img.height(); y += 1)
            for (int x = int(PlotLeft * img.devicePixelRatio()); x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == colour;
        return n;
    };
    // The traces may be redrawn after the key press returns, hence the wait. At 3 px wide, the
    // trace needs about 70 columns to pass 200 pixels.
    ASSERT_TRUE(WaitFor([&] { return count(vermillion) > 200; })) << "the position trace in vermillion";

    // This time through the action and not the key. With two palettes, the one after index 1 is 0
    // again.
    w.KeyboardCommands().PaletteAction()->trigger();
    EXPECT_EQ(chosen, 0);
    w.FlushSurfaces();
    EXPECT_EQ(w.ImageWidget().Surface().Image(), legendBefore) << "the design's legend again, pixel for pixel";
    // Not one pixel may stay behind, so the old traces must be cleared and not just drawn over.
    ASSERT_TRUE(WaitFor([&] { return count(vermillion) == 0; }));
}

// The choice goes into the settings; where they cannot be written a message
// says so, in a box that does not hold the window, and the choice stays.
TEST_F(Accessible, APaletteChoiceThatCannotBeSavedIsSaidAndKept)
{
    TMainWindow& w = Program->Window;
    TTempDir dir;
    dir.Write("plain", "a file, no folder");
    struct TCase {
        std::string Path;
        bool Saved;
    } cases[] = {{dir.File("settings.conf"), true}, {dir.File("plain/settings.conf"), false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        QSettings settings(QString::fromStdString(c.Path), QSettings::IniFormat);
        w.KeyboardCommands().RememberPaletteIn(settings);
        const int before = TracePaletteIndex;
        QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        EXPECT_EQ(TracePaletteIndex, 1 - before) << "the choice is in use";
        auto* box = w.findChild<QMessageBox*>("PaletteNotSaved");
        if (c.Saved) {
            EXPECT_EQ(box, nullptr);
            EXPECT_EQ(QSettings(QString::fromStdString(c.Path), QSettings::IniFormat).value("palette").toString(),
                      QString::fromUtf8(TracePalettes[TracePaletteIndex].Key));
        } else {
            ASSERT_NE(box, nullptr) << "no word of the choice that was not saved";
            ASSERT_TRUE(WaitFor([&] { return box->isVisible(); }));
            EXPECT_NE(box->text().indexOf("could not be remembered"), -1) << box->text().toStdString();
            EXPECT_NE(box->informativeText().indexOf(QString::fromStdString(c.Path)), -1);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(a, nullptr);
            EXPECT_NE(a->text(QAccessible::Name).size() + a->text(QAccessible::Description).size(), 0)
                << "the message is there for a screen reader";
            EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal);
            // Return closes it.
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(WaitFor([&] { return w.findChild<QMessageBox*>("PaletteNotSaved") == nullptr; }));
            EXPECT_EQ(TracePaletteIndex, 1 - before) << "kept for the session";
        }
        w.KeyboardCommands().OnPaletteChosen = nullptr;
    }
}

} // namespace

// The plot area's menu as the screen reader meets it: named, every entry
// described by the command table, the first entry active when the keyboard
// opens it, the palette's entry a checkable one that follows the palette.
TEST_F(Accessible, TheMenuIsNamedDescribedAndActiveFromTheKeyboard)
{
    QMenu* menu = Program->Window.PlotMenu();
    QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text(QAccessible::Name), "Plot area menu");
    for (int i = 0; i < m->childCount(); ++i) {
        QAccessibleInterface* item = m->child(i);
        if (item->role() == QAccessible::Separator)
            continue;
        const TCommand* c = nullptr;
        for (const TCommand& row : Commands)
            if (item->text(QAccessible::Name).startsWith(QString::fromUtf8(row.MenuText)))
                c = &row;
        ASSERT_NE(c, nullptr) << item->text(QAccessible::Name).toStdString();
        EXPECT_EQ(item->text(QAccessible::Description), QString::fromUtf8(c->Description)) << c->Id;
    }

    QWidget* gain3 = Widget(Form().Gain3);
    gain3->setFocus();
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        SCOPED_TRACE(key.toString().toStdString());
        QTest::keySequence(gain3, key);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
        EXPECT_EQ(menu->activeAction(), menu->actions().value(0)) << "the first entry";
        ASSERT_TRUE(WaitFor([&] { return m->child(0)->state().focused; }, 2000)) << "and the screen reader's";
        menu->hide();
    }

    // The palette's entry: checkable, checked while the distinct palette is on.
    QAccessibleInterface* palette = nullptr;
    for (int i = 0; i < m->childCount(); ++i)
        if (m->child(i)->text(QAccessible::Name).startsWith("Distinct Colours and Widths"))
            palette = m->child(i);
    ASSERT_NE(palette, nullptr);
    Program->Window.KeyboardCommands().OnPaletteChosen = [](int) {};
    EXPECT_TRUE(palette->state().checkable);
    EXPECT_FALSE(palette->state().checked);
    QTest::keySequence(&Program->Window, QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    EXPECT_TRUE(palette->state().checked);
    Program->Window.KeyboardCommands().UsePalette(0);
    EXPECT_FALSE(palette->state().checked);
}

// The measurements window is a dialog named by what it shows, its text a
// named text.
TEST_F(Accessible, TheMeasurementsWindowIsANamedDialog)
{
    QTest::keySequence(&Program->Window, QKeySequence(QStringLiteral("Ctrl+M")));
    QWidget* window = Program->Window.DataCommands().MeasurementsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window);
    EXPECT_EQ(w->role(), QAccessible::Dialog);
    EXPECT_EQ(w->text(QAccessible::Name), "Measurements");
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(window->findChild<QWidget*>("MeasurementsText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_TRUE(text->state().readOnly);
    EXPECT_EQ(text->text(QAccessible::Name), "Measurements");
    window->close();
}

// The plot's words: the step named as its slider reads, the values with
// their units, a reason for missing measures said once, the plants by their
// spoken names and their charts' titles.
TEST_F(Accessible, ThePlotsWordsNameTheStepUnitsAndReasonsOnce)
{
    TWindowAccessibility& a = Program->Window.Accessibility();
    const auto holds = [&](const QString& pattern) {
        return QRegularExpression(pattern).match(a.PlotDescription()).hasMatch();
    };
    // A measure, its unit, and the model's with the same unit.
    const auto measure = [](const char* name, const char* unit) {
        const QString u = QRegularExpression::escape(QString::fromUtf8(unit));
        return QStringLiteral("%1 -?[0-9.]+ %2( \\(model -?[0-9.]+ %2\\))?").arg(QString::fromUtf8(name), u);
    };
    const QString measures = measure("final value", "px") + ", " + measure("overshoot", "%") + ", " +
                             measure("rise time", "s") + ", " + measure("settling time", "s") + "\\.";
    // A run that settles within the plot.
    Of(Form().Gain3)->valueInterface()->setCurrentValue(5.0);
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete && TimePlotRecord.Parameters.PosGain == 5.0; }));
    EXPECT_TRUE(holds("^Position after a step of 120 px \\(step slider 50\\): " + measures))
        << a.PlotDescription().toStdString();

    // The slider at 40 of 100: 96 of the plot's 240 px above the zero line.
    Of(Form().Stepreference)->valueInterface()->setCurrentValue(40.0);
    ASSERT_TRUE(WaitFor([&] { return a.PlotDescription().startsWith("Position after a step of 96.0 px (step slider 40): "); }))
        << a.PlotDescription().toStdString();
    EXPECT_TRUE(holds(": " + measures)) << a.PlotDescription().toStdString();

    // No velocity gain, no response: why, once, for the three measures.
    Of(Form().Gain2)->valueInterface()->setCurrentValue(0.0);
    ASSERT_TRUE(WaitFor([&] { return TimePlotRecord.Complete && TimePlotRecord.Parameters.VelGain == 0 &&
                                     a.PlotDescription().contains("no response"); }))
        << a.PlotDescription().toStdString();
    EXPECT_TRUE(holds(": " + measure("final value", "px") +
                      "; no response to the step: no overshoot( \\(model [^)]*\\))?, rise time( \\(model [^)]*\\))? or "
                      "settling time( \\(model [^)]*\\))?\\."))
        << a.PlotDescription().toStdString();
    EXPECT_EQ(a.PlotDescription().count("no response to the step"), 1) << a.PlotDescription().toStdString();

    // A sweep: each plant by its spoken name and its chart's title, the lag in
    // degrees, the model's too.
    Of(Form().Gain2)->valueInterface()->setCurrentValue(80.0);
    qobject_cast<QPushButton*>(Widget(Form().TargetPos))->click();
    ASSERT_TRUE(WaitFor([&] { return DisplayMode == DisplaySweepFinished; }));
    for (const TTestPlant& plant : TestPlants)
        EXPECT_TRUE(a.PlotDescription().contains(QString::fromUtf8(plant.Spoken) + " (" + plant.Title + "): at "))
            << a.PlotDescription().toStdString();
    EXPECT_TRUE(holds("^Spring \\(PROPORTIONAL\\): at 0.100 rad/s gain [0-9.]+ \\(model [0-9.]+\\), lag -?[0-9.]+ degrees "
                      "\\(model -?[0-9.]+ degrees\\); "))
        << a.PlotDescription().toStdString();
}
