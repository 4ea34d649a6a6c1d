// The Theory window on the real window: off until its command opens it, its
// views described to a screen reader, and the root locus moved along with
// the keyboard and the mouse setting the slider through its own handler.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/Commands.h"
#include "app/Theory.h"
#include "app/OutputFormats.h"
#include "app/qt/FigureExport.h"
#include "app/qt/MainWindow.h"
#include "app/qt/TheoryWindow.h"
#include "common/Application.h"
#include "common/RunLoop.h"
#include "support/QtWait.h"
#include "support/RunCounter.h"
#include "support/TempDir.h"

namespace {

class TheoryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
        Application->OnIdle = CountingIdle;
        Runs = 0;
        ASSERT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot runs";
    }
    void TearDown() override { Program.reset(); }
    TTheoryWindow& Theory() { return Program->Window.Theory(); }
    void Open()
    {
        const QKeySequence keys(QString::fromUtf8(FindCommand("theory")->Shortcut), QKeySequence::PortableText);
        QTest::keyClick(&Program->Window, keys[0].key(), keys[0].keyboardModifiers());
        ASSERT_TRUE(Theory().Window() && Theory().Window()->isVisible()) << "the command's key opens the window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Theory().Window()));
    }
    // Moves a main window slider as its keys would, and waits for the run
    // after it and the Theory window's redraw.
    void SetSlider(TTrackBar& bar, int position)
    {
        bar.UserChange(position);
        Program->App.ArmIdle();
        const int runs = Runs;
        ASSERT_TRUE(WaitFor([&] { return Runs > runs; }));
    }
    std::unique_ptr<TProgram> Program;
};

TEST_F(TheoryWindow, IsOffUntilOpenedAndDescribesThePolesForAScreenReader)
{
    // Runs go on; nothing of the Theory window exists or draws.
    const int runs = Runs;
    ASSERT_TRUE(WaitFor([&] { return Runs >= runs + 2; }));
    EXPECT_EQ(Theory().Window(), nullptr);
    EXPECT_EQ(Theory().Redraws(), 0);

    // 1.2 x'' + 5 x' + 50 x: complex poles, about 32 % overshoot.
    SetSlider(Program->Form.Gain3, 100);
    SetSlider(Program->Form.Gain2, 1);
    SetSlider(Program->Form.Mass, 10);
    Open();
    QWidget* view = Theory().ViewWidget();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Pole map"));
    const QString words = a->text(QAccessible::Description);
    EXPECT_TRUE(words.contains(QStringLiteral("two complex poles at \u22122.08 \u00B1 6.11 j, \u03B6 0.323: about 34 % "
                                              "overshoot expected")))
        << words.toStdString();
    EXPECT_TRUE(Theory().TextWidget()->toPlainText().contains(QStringLiteral("phase margin"))) << "the numbers";
    // The keyboard on the map: the focused pole's value, zeta, wn and the
    // predictions, the arrows going to the other pole.
    view->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(a->text(QAccessible::Description)
                    .contains(QStringLiteral("pole 1 (ringed): \u22122.08 + 6.11j 1/s: \u03B6 0.323, \u03C9n 6.45 rad/s; "
                                             "overshoot 34.3 %, settling 1.73 s")))
        << a->text(QAccessible::Description).toStdString();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("pole 2 (ringed): \u22122.08 \u2212 6.11j")))
        << a->text(QAccessible::Description).toStdString();

    // The words follow a slider (after its run): a double pole at critical
    // damping is told as such. 1.2 s^2 + 5 s + 5 Kp: Kp = 25 / 24 ~ 1.04.
    const int redraws = Theory().Redraws();
    SetSlider(Program->Form.Gain3, 5);
    ASSERT_TRUE(WaitFor([&] { return Theory().Redraws() > redraws; }));
    EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("two real poles"))) <<
        a->text(QAccessible::Description).toStdString();

    // The root locus's view is described by where it stands and what changes.
    Theory().ChooseView(TheoryRootLocus);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Root locus"));
    EXPECT_TRUE(a->text(QAccessible::Description).contains(QStringLiteral("critical damping at 1.1")))
        << a->text(QAccessible::Description).toStdString();
}

// A run leaves the Theory window's update to the event loop, after the main
// window's picture: nothing is drawn in the run's own path, runs before the
// update comes give one update, and the view then says what the model of the
// last slider position says.
TEST_F(TheoryWindow, IsUpdatedFromTheEventLoopWithTheLastPosition)
{
    Open();
    Theory().ChooseView(TheoryRootLocus);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Theory().ViewWidget());
    ASSERT_NE(a, nullptr);
    const int redraws = Theory().Redraws();
    for (const int position : {30, 41, 57}) {
        Program->Form.Gain3.UserChange(position);
        Program->App.AfterRun(); // what the end of a run does
    }
    EXPECT_EQ(Theory().Redraws(), redraws) << "nothing drawn in the run's path";
    ASSERT_TRUE(Theory().UpdatePending());
    ASSERT_TRUE(WaitFor([&] { return Theory().Redraws() > redraws; }));
    EXPECT_EQ(Theory().Redraws(), redraws + 1);
    EXPECT_FALSE(Theory().UpdatePending());
    const TTheoryFrame frame = CurrentTheoryFrame(TheoryRootLocus, TheoryTextBox);
    EXPECT_EQ(CurrentLocus().Current, 57);
    EXPECT_EQ(a->text(QAccessible::Description), QString::fromStdString(frame.View.Description));
    EXPECT_EQ(Theory().TextWidget()->toPlainText(), QString::fromStdString(frame.Text));

    // A drag's positions through the run loop: once the run after the last
    // has ended and the window's update has come, it shows that position.
    for (const int position : {58, 63, 71, 24}) {
        Program->Form.Gain3.UserChange(position);
        Program->App.ArmIdle();
    }
    const int runs = Runs;
    ASSERT_TRUE(WaitFor([&] { return Runs > runs; }));
    ASSERT_TRUE(WaitFor([&] { return !Theory().UpdatePending(); }));
    const TTheoryFrame settled = CurrentTheoryFrame(TheoryRootLocus, TheoryTextBox);
    EXPECT_EQ(CurrentLocus().Current, 24);
    EXPECT_EQ(a->text(QAccessible::Description), QString::fromStdString(settled.View.Description));
    EXPECT_EQ(Theory().TextWidget()->toPlainText(), QString::fromStdString(settled.Text));
    EXPECT_NE(settled.View.Description, frame.View.Description);
}

// The keys of a slider along the locus: each sets the position gain slider
// through its handler (the parameter, the slider widget and a run follow).
TEST_F(TheoryWindow, KeysAlongTheLocusSetTheSlider)
{
    Open();
    QComboBox* viewBox = Theory().Window()->findChild<QComboBox*>("TheoryViewChoice");
    ASSERT_NE(viewBox, nullptr);
    viewBox->setCurrentIndex(TheoryRootLocus);
    ASSERT_EQ(Theory().ViewShown(), TheoryRootLocus);
    QWidget* view = Theory().ViewWidget();
    view->setFocus(Qt::TabFocusReason);
    auto* slider = static_cast<QSlider*>(Program->Window.ControlWidget(Program->Form.Gain3));
    const int start = Program->Form.Gain3.Position();
    const struct {
        Qt::Key Key;
        int Expected;
    } keys[] = {{Qt::Key_Right, start + 1}, {Qt::Key_Up, start + 2}, {Qt::Key_Left, start + 1},
                {Qt::Key_PageUp, start + 21}, {Qt::Key_End, 100},     {Qt::Key_Down, 99},
                {Qt::Key_Home, 0},            {Qt::Key_PageDown, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Expected);
        const int runs = Runs;
        QTest::keyClick(view, k.Key);
        EXPECT_EQ(Program->Form.Gain3.Position(), k.Expected);
        EXPECT_EQ(SimState.PosGain, k.Expected / 10.0);
        EXPECT_EQ(slider->value(), k.Expected);
        EXPECT_EQ(CurrentLocus().Current, k.Expected);
        ASSERT_TRUE(WaitFor([&] { return Runs > runs; })) << "a run follows";
    }
}

// A press on the locus, then a drag along it, puts the slider at the point
// nearest the pointer.
TEST_F(TheoryWindow, ADragAlongTheLocusSetsTheSlider)
{
    SetSlider(Program->Form.Gain2, 1);
    SetSlider(Program->Form.Mass, 10);
    Open();
    Theory().ChooseView(TheoryRootLocus);
    TTheoryViewWidget* view = Theory().ViewWidget();
    const TRootLocus locus = CurrentLocus();
    const TReportChart& chart = view->View().Charts.at(0);
    const auto at = [&](int position) {
        const std::complex<double> s = locus.Points.at(static_cast<std::size_t>(position)).Poles[0];
        return QPoint(static_cast<int>(std::lround(ChartX(chart, s.real()))),
                      static_cast<int>(std::lround(ChartY(chart, s.imag()))) - view->View().Area.Top);
    };
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(40));
    EXPECT_NEAR(Program->Form.Gain3.Position(), 40, 1);
    EXPECT_EQ(SimState.PosGain, Program->Form.Gain3.Position() / 10.0);
    // The drag: a move with the button held, to the point of position 80.
    QMouseEvent move(QEvent::MouseMove, QPointF(at(80)), view->mapToGlobal(QPointF(at(80))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_NEAR(Program->Form.Gain3.Position(), 80, 1);
    const int runs = Runs;
    ASSERT_TRUE(WaitFor([&] { return Runs > runs; })) << "a run follows";
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(80));
    // Hovering without the button moves nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(at(20)), view->mapToGlobal(QPointF(at(20))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &hover);
    EXPECT_NEAR(Program->Form.Gain3.Position(), 80, 1);
}

// Save Figure… writes the three views as the replay's theory figure of the
// same state, in the format of the name's suffix; Save Locus Data… the
// locus's points as CSV. Offered under names of their own.
TEST_F(TheoryWindow, SavesItsFigureAndTheLocusPoints)
{
    Open();
    TTempDir dir;
    QString offered;
    const auto answer = [&](const QString& path) {
        Theory().OnModal = [&offered, path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            QTimer::singleShot(0, dialog, [dialog, path] {
                QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            });
        };
    };
    const auto read = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    for (const char* name : {"theory.svg", "theory.pdf"}) {
        answer(QString::fromStdString(dir.File(name)));
        QTest::mouseClick(Theory().Window()->findChild<QPushButton*>("TheorySaveFigure"), Qt::LeftButton);
        EXPECT_EQ(offered, QStringLiteral("quorvel4-theory.svg"));
        const std::string bytes = read(dir.File(name));
        const int format = std::string(name).ends_with(".svg") ? OutputTheorySvg : OutputTheoryPdf;
        EXPECT_EQ(bytes, CurrentTheoryBytes(format, WindowTextBox, TheoryChoice.Path)) << name;
        EXPECT_EQ(bytes.rfind(format == OutputTheorySvg ? "<?xml" : "%PDF-", 0), 0u) << name;
    }
    Theory().ChooseLocusSlider(4);
    answer(QString::fromStdString(dir.File("locus.csv")));
    QTest::mouseClick(Theory().Window()->findChild<QPushButton*>("TheorySaveLocus"), Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("quorvel4-root-locus.csv"));
    const std::string csv = read(dir.File("locus.csv"));
    EXPECT_EQ(csv, LocusCsv(CurrentLocus()));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1002) << "a header and 1,001 positions of the damping";
    Theory().OnModal = nullptr;
}

} // namespace
