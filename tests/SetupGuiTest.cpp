// Setups and challenges on the real window: a setup opened from a file or a
// link as the user's operations (a bad item noted, the window going on), the
// saved file read back, locked sliders refusing the mouse, the keyboard and
// assistive technology, hidden values said as "hidden", the challenge window
// following the judged runs and telling the success once, and the New
// Challenge dialog's check through the replay tool and its setup.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sys/stat.h>

#include "app/Challenge.h"
#include "app/Commands.h"
#include "app/ControlTable.h"
#include "app/Setup.h"
#include "app/qt/Accessibility.h"
#include "app/qt/MainWindow.h"
#include "app/qt/SetupCommands.h"
#include "app/qt/TheoryWindow.h"
#include "common/Application.h"
#include "common/RunLoop.h"
#include "model/HiddenValues.h"
#include "support/QtWait.h"
#include "support/RunCounter.h"
#include "support/TempDir.h"

namespace {

class Setups : public ::testing::Test {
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
    void TearDown() override
    {
        Commands().OnModal = nullptr;
        Program.reset();
    }
    TSetupCommands& Commands() { return Program->Window.Setups(); }
    // A setup's items carried out as an opened file's.
    void Apply(const std::string& items) { Commands().ApplyText(items, "of the test"); }
    TQuorvel4& Form() { return Program->Form; }
    QWidget* Widget(const TControl& c) { return Program->Window.ControlWidget(c); }
    void Press(const char* id)
    {
        const QKeySequence keys(QString::fromUtf8(FindCommand(id)->Shortcut), QKeySequence::PortableText);
        QTest::keyClick(&Program->Window, keys[0].key(), keys[0].keyboardModifiers());
    }
    // Waits for a run that began after now.
    bool NextRun()
    {
        const int runs = Runs;
        return WaitFor([&] { return Runs >= runs + 2; });
    }
    // The window active again after a dialog, for its keys.
    bool Reactivate()
    {
        Program->Window.activateWindow();
        return QTest::qWaitForWindowActive(&Program->Window);
    }
    // Answers the next file dialog with the path.
    void Answer(const QString& path)
    {
        Commands().OnModal = [path](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                QTimer::singleShot(0, box, [box] { box->accept(); });
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(w))
                QTimer::singleShot(0, dialog, [dialog, path] {
                    QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    name->setText(path);
                    QTest::keyClick(name, Qt::Key_Return);
                });
        };
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString PanelText() const
    {
        QDialog* panel = Program->Window.Setups().ChallengeWindow();
        return panel ? panel->findChild<QPlainTextEdit*>("ChallengeText")->toPlainText() : QString();
    }
    std::unique_ptr<TProgram> Program;
};

// The same setup as a file and as a link (as the command line gives either):
// the sliders where it puts them (the widgets too), its lock in force, its
// one bad item said in a note that holds nothing up, and its challenge's
// window open.
TEST_F(Setups, AFileOrALinkIsCarriedOutAndABadItemIsNoted)
{
    TTempDir dir;
    const std::string file =
        dir.Write("lab.q4setup", "# lab 3\nGain3=30\nMass=50\nlock=Mass\ngoal.overshoot=100\ngoal.speed=2\n");
    const std::string link = TSetupCommands::PageAddress().toStdString() +
                             "#Gain3=30&Mass=50&lock=Mass&goal.overshoot=100&goal.speed=2";
    const int spring = Form().Spring.Position();
    for (const std::string& source : {file, link}) {
        SCOPED_TRACE(source);
        Apply("Gain3=15&Mass=0&Spring=100");
        ASSERT_EQ(Form().Gain3.Position(), 15);
        ASSERT_TRUE(Commands().OpenSource(source));
        EXPECT_EQ(Form().Spring.Position(), spring) << "a slider it does not name at its start";
        EXPECT_EQ(Form().Gain3.Position(), 30);
        EXPECT_EQ(Form().Mass.Position(), 50);
        EXPECT_EQ(static_cast<QSlider*>(Widget(Form().Gain3))->value(), 30) << "the slider shows it";
        EXPECT_FALSE(Widget(Form().Mass)->isEnabled()) << "locked";
        QMessageBox* note = Commands().Note();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_FALSE(note->isModal()) << "it holds nothing up";
        EXPECT_TRUE(note->text().contains("goal.speed=2: no target is called speed")) << note->text().toStdString();
        EXPECT_EQ(Program->Window.Accessibility().LastNotice(), note->text()) << "and the screen reader hears it";
        ASSERT_NE(Commands().ChallengeWindow(), nullptr);
        EXPECT_TRUE(Commands().ChallengeWindow()->isVisible()) << "a setup with targets opens its window";
        note->close();
        EXPECT_TRUE(NextRun()) << "the window goes on";
    }
}

// A file that cannot be read: the note says why, and the window stays as it
// was and goes on.
TEST_F(Setups, AFileThatCannotBeReadLeavesTheWindowAsItWas)
{
    TTempDir dir;
    const std::string missing = dir.File("none.q4setup");
    const int gain3 = Form().Gain3.Position();
    EXPECT_FALSE(Commands().OpenSource(missing, true));
    ASSERT_NE(Commands().Note(), nullptr);
    EXPECT_TRUE(Commands().Note()->isVisible());
    EXPECT_TRUE(Commands().LastNote().startsWith(QString::fromStdString("The setup " + missing + " could not be opened: ")))
        << Commands().LastNote().toStdString();
    EXPECT_TRUE(Commands().LastNote().endsWith("The window starts with its defaults."));
    EXPECT_EQ(Form().Gain3.Position(), gain3);
    EXPECT_TRUE(NextRun());
}

// Save Setup As from its key, with the suffix put on, read back by Open Setup
// from its key after the window has moved on: the same sliders and challenge.
TEST_F(Setups, ASavedSetupOpensAsItWasSaved)
{
    Apply("title=Round%20trip&goal.settling=2.5&lock=Spring&hide=Damp");
    Form().Gain3.UserChange(42);
    Form().Mass.UserChange(77);
    Program->App.ArmIdle();
    ASSERT_TRUE(NextRun());
    TTempDir dir;
    Answer(QString::fromStdString(dir.File("trip")));
    Press("save-setup");
    const QString saved = QString::fromStdString(dir.File("trip.q4setup"));
    const QByteArray text = Read(saved);
    ASSERT_FALSE(text.isEmpty()) << "saved with the suffix: "
                                 << QDir(QString::fromStdString(dir.Path())).entryList().join(' ').toStdString();
    EXPECT_TRUE(text.startsWith("# Quorvel4 setup"));

    Apply("Gain3=15&Mass=0");
    ASSERT_TRUE(Challenge.Targets.empty());
    Answer(saved);
    ASSERT_TRUE(Reactivate());
    Press("open-setup");
    EXPECT_EQ(Form().Gain3.Position(), 42);
    EXPECT_EQ(Form().Mass.Position(), 77);
    EXPECT_EQ(Challenge.Title, "Round trip");
    ASSERT_EQ(Challenge.Targets.size(), 1u);
    EXPECT_EQ(Challenge.Targets[0].Limit, 2.5);
    EXPECT_TRUE(Form().Spring.Locked());
    EXPECT_TRUE(Challenge.IsHidden("Damp"));
    EXPECT_EQ(Commands().Note(), nullptr) << "nothing was ignored";

    // The link names the same setup.
    ASSERT_TRUE(Reactivate());
    Press("copy-link");
    const QString link = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(link.startsWith(TSetupCommands::PageAddress() + "#Gain3=42&Mass=77&Damp=x")) << link.toStdString();
    EXPECT_EQ(ReadSetup(link.toStdString(), Form()).IgnoredCount, 0);
}

// A locked slider takes nothing from the mouse, the keyboard or assistive
// technology, and says why; a hidden one says "hidden" for its value, and the
// Theory window is not offered.
TEST_F(Setups, LockedSlidersRefuseEveryInputAndHiddenOnesTellNoValue)
{
    Apply("Mass=50&lock=Mass&hide=Spring");
    auto* mass = static_cast<QSlider*>(Widget(Form().Mass));
    QTest::mouseClick(mass, Qt::LeftButton, {}, QPoint(mass->width() - 4, mass->height() / 2));
    mass->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mass, Qt::Key_Right);
    QTest::keyClick(mass, Qt::Key_End);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(mass);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().disabled);
    EXPECT_TRUE(a->text(QAccessible::Description).startsWith("locked by the challenge")) <<
        a->text(QAccessible::Description).toStdString();
    ASSERT_NE(a->valueInterface(), nullptr);
    a->valueInterface()->setCurrentValue(12.0);
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(Form().Mass.Position(), 50);
    EXPECT_EQ(mass->value(), 50);

    QAccessibleInterface* spring = QAccessible::queryAccessibleInterface(Widget(Form().Spring));
    EXPECT_EQ(spring->text(QAccessible::Value), QString::fromStdString(SliderValueWords(Form().Spring)));
    EXPECT_EQ(spring->text(QAccessible::Value), HiddenValueText);
    EXPECT_EQ(spring->valueInterface(), nullptr) << "no number to read off";
    EXPECT_EQ(static_cast<QPushButton*>(Widget(Form().Button5))->text(), HiddenValueMark) << "the core's mark";
    EXPECT_FALSE(Program->Window.Theory().Action()->isEnabled());

    // A setup without them: all back.
    Apply("Gain3=15");
    EXPECT_TRUE(mass->isEnabled());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(mass)->text(QAccessible::Description).contains("locked"));
    EXPECT_NE(static_cast<QPushButton*>(Widget(Form().Button5))->text(), HiddenValueMark);
    EXPECT_TRUE(Program->Window.Theory().Action()->isEnabled());
}

// The challenge window from its key: each target's line after the judged
// run, and the success told once, however often the targets are met again.
TEST_F(Setups, TheChallengeWindowFollowsTheJudgedRunsAndTellsTheSuccessOnce)
{
    Apply("Gain3=100&Gain2=20&Mass=50&title=Easy&goal.overshoot=100&goal.settling=0.001");
    Press("challenge");
    ASSERT_NE(Commands().ChallengeWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Commands().ChallengeWindow()));
    EXPECT_EQ(Commands().ChallengeWindow()->findChild<QLabel*>("ChallengeTitle")->text(), "Easy");
    ASSERT_TRUE(WaitFor([] { return ChallengeJudgedRuns >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return PanelText().contains("settling time"); }));
    QStringList lines = PanelText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("overshoot at most 100 %: met (")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(": not yet (")) << lines[1].toStdString();
    EXPECT_EQ(Commands().SuccessesTold(), 0);

    const int told = Program->Window.Accessibility().NoticesTold();
    Apply("Gain3=100&Gain2=20&Mass=50&title=Easy&goal.overshoot=100");
    ASSERT_TRUE(WaitFor([] { return ChallengeSucceeded; }));
    ASSERT_TRUE(WaitFor([&] { return Commands().SuccessesTold() == 1; }));
    EXPECT_TRUE(Program->Window.Accessibility().NoticesTold() > told);
    const QString words = QString::fromStdString(ChallengeSuccessWords(Challenge));
    EXPECT_TRUE(Program->Window.Accessibility().KeptNotices().contains(words));
    EXPECT_EQ(Commands().ChallengeWindow()->findChild<QLabel*>("ChallengeResult")->text(), words);
    // Met again at another setting and back: judged, not told again.
    const long judged = ChallengeJudgedRuns;
    Form().Gain3.UserChange(Form().Gain3.Position() - 5);
    Program->App.ArmIdle();
    ASSERT_TRUE(WaitFor([&] { return ChallengeJudgedRuns >= judged + 1; }));
    Form().Gain3.UserChange(Form().Gain3.Position() + 5);
    Program->App.ArmIdle();
    ASSERT_TRUE(WaitFor([&] { return ChallengeJudgedRuns >= judged + 2; }));
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(Commands().SuccessesTold(), 1);
    EXPECT_EQ(Program->Window.Accessibility().KeptNotices().count(words), 1);
}

// New Challenge: every part named and reached from the keyboard; its check
// runs the replay tool without holding the window and reports what it said;
// its link and file carry the challenge made from the sliders now.
TEST_F(Setups, NewChallengeChecksThroughTheReplayAndSavesWhatWasMade)
{
    Form().Gain3.UserChange(33);
    Program->App.ArmIdle();
    ASSERT_TRUE(NextRun());
    Press("new-challenge");
    QDialog* maker = Commands().NewChallengeDialog();
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(maker));
    for (QWidget* w : maker->findChildren<QWidget*>())
        if ((qobject_cast<QCheckBox*>(w) || qobject_cast<QDoubleSpinBox*>(w) || qobject_cast<QLineEdit*>(w)) &&
            w->objectName() != "qt_spinbox_lineedit") {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus);
        }
    maker->findChild<QLineEdit*>("ChallengeTitleEdit")->setText("Lab 4");
    auto* overshoot = maker->findChild<QCheckBox*>("Target-overshoot");
    auto* limit = maker->findChild<QDoubleSpinBox*>("Limit-overshoot");
    EXPECT_FALSE(limit->isEnabled());
    overshoot->setFocus();
    QTest::keyClick(overshoot, Qt::Key_Space);
    ASSERT_TRUE(limit->isEnabled());
    limit->setValue(5);
    maker->findChild<QCheckBox*>("Lock-Mass")->setChecked(true);
    maker->findChild<QCheckBox*>("Hide-Spring")->setChecked(true);

    // A replay tool that tells what it was given and answers as the scan does.
    TTempDir dir;
    const std::string tool = dir.Write("replay", "#!/bin/sh\n"
                                                 "echo \"scan exhaustive 10201 Gain3,Gain2\"\n"
                                                 "echo \"met $(grep -c '^goal.overshoot=5$' \"$4\")\"\n"
                                                 "echo \"nearest Gain3=35 Gain2=20\"\n"
                                                 "echo \"client $2\"\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    Commands().ReplayProgram = QString::fromStdString(tool);
    auto* check = maker->findChild<QPushButton*>("CheckSolvableButton");
    auto* report = maker->findChild<QPlainTextEdit*>("SolvableReport");
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(check->isEnabled()) << "one check at a time, the window going on meanwhile";
    ASSERT_TRUE(WaitFor([&] { return check->isEnabled(); }));
    EXPECT_EQ(report->toPlainText(),
              QString("Tried 10201 settings (exhaustive) of Gain3, Gain2.\n1 settings meet every target.\n"
                      "The nearest to the sliders now: Gain3=35 (Position Gain 3.5), Gain2=20 (Velocity gain 100.0).\n"
                      "client %1x%2")
                  .arg(Program->Window.ClientWidth())
                  .arg(Program->Window.ClientHeight()));
    // A tool that fails or is missing: its words and status, the button back.
    for (const std::string& bad : {dir.Write("failing", "#!/bin/sh\necho 'unknown option --scan' >&2\nexit 2\n"),
                                   dir.File("missing")}) {
        ::chmod(bad.c_str(), 0700);
        Commands().ReplayProgram = QString::fromStdString(bad);
        QTest::mouseClick(check, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return check->isEnabled(); }));
        EXPECT_TRUE(report->toPlainText().contains(QFileInfo::exists(QString::fromStdString(bad))
                                                       ? "status 2.\nunknown option --scan"
                                                       : "could not be started"))
            << report->toPlainText().toStdString();
    }

    QTest::mouseClick(maker->findChild<QPushButton*>("CopyChallengeLinkButton"), Qt::LeftButton);
    const std::string link = QGuiApplication::clipboard()->text().toStdString();
    const TSetup fromLink = ReadSetup(link, Form());
    EXPECT_EQ(fromLink.IgnoredCount, 0) << link;
    EXPECT_EQ(fromLink.Challenge.Title, "Lab 4");
    ASSERT_EQ(fromLink.Challenge.Targets.size(), 1u);
    EXPECT_EQ(fromLink.Challenge.Targets[0].Limit, 5);
    EXPECT_EQ(fromLink.Challenge.Locked, std::vector<std::string>{"Mass"});
    EXPECT_EQ(fromLink.Challenge.Hidden, std::vector<std::string>{"Spring"});
    EXPECT_TRUE(fromLink.Challenge.TheoryOff);
    EXPECT_TRUE(Challenge.Targets.empty()) << "made, not yet in force";

    const QString file = QString::fromStdString(dir.File("lab4.q4setup"));
    Answer(file);
    QTest::mouseClick(maker->findChild<QPushButton*>("SaveChallengeButton"), Qt::LeftButton);
    const TSetup fromFile = ReadSetup(Read(file).toStdString(), Form());
    EXPECT_EQ(fromFile.Challenge.Title, "Lab 4");
    ASSERT_EQ(fromFile.Bars.size(), fromLink.Bars.size());
    bool gain3 = false;
    for (const TScriptStep& s : fromFile.Bars)
        gain3 = gain3 || (s.Bar == &Form().Gain3 && s.Position == 33);
    EXPECT_TRUE(gain3) << "from the sliders' positions";

    QTest::mouseClick(maker->findChild<QPushButton*>("StartChallengeButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return Challenge.Title == "Lab 4"; }));
    EXPECT_TRUE(Form().Mass.Locked());
    EXPECT_FALSE(Program->Window.Theory().Action()->isEnabled());
}

} // namespace

namespace {

// The check through the replay tool itself: its scan of the one slider left
// free, in words; a challenge without a target is not sent.
TEST_F(Setups, CheckSolvableReportsTheReplaysScan)
{
    Form().Gain3.UserChange(30); // locked there: the scan starts from the sliders now
    Program->App.ArmIdle();
    ASSERT_TRUE(NextRun());
    Press("new-challenge");
    QDialog* maker = Commands().NewChallengeDialog();
    ASSERT_NE(maker, nullptr);
    auto* check = maker->findChild<QPushButton*>("CheckSolvableButton");
    auto* report = maker->findChild<QPlainTextEdit*>("SolvableReport");
    Commands().ReplayProgram = QStringLiteral(QUORVEL4_REPLAY);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(report->toPlainText().startsWith("Choose a target first")) << report->toPlainText().toStdString();

    for (const char* bar : {"Gain3", "Mass", "Spring", "Damp"})
        maker->findChild<QCheckBox*>(QStringLiteral("Lock-%1").arg(bar))->setChecked(true);
    maker->findChild<QCheckBox*>("Target-overshoot")->setChecked(true);
    maker->findChild<QDoubleSpinBox*>("Limit-overshoot")->setValue(5);
    QTest::mouseClick(check, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return check->isEnabled(); }));
    const QStringList lines = report->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4) << report->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Tried 101 settings (exhaustive) of Gain2.");
    EXPECT_TRUE(lines[1].endsWith(" settings meet every target.")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("The nearest to the sliders now: Gain2=")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("(Velocity gain ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Measured there: overshoot ")) << lines[3].toStdString();
}

} // namespace
