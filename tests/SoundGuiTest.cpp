// The window's sound commands, Play Response and Play Response with Ticks,
// where there is no sound output (the offscreen platform of a test machine,
// with no sound server to reach): a message saying so, no crash, no wait,
// and the time plot runs on; a sweep shown is refused.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>

#include "app/Commands.h"
#include "app/qt/MainWindow.h"
#include "app/qt/SoundCommands.h"
#include "common/Application.h"
#include "common/RunLoop.h"
#include "support/QtWait.h"

namespace {

int Runs = 0;
void CountingIdle(bool& done)
{
    Runs += Running;
    AppIdle(done);
}

class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No sound server, whatever the developer's machine runs: the sound
        // output's client finds none there.
        qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel4-test/native");
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
        Application->OnIdle = CountingIdle;
        Runs = 0;
        ASSERT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot runs";
    }
    void TearDown() override { Program.reset(); }
    void Press(const char* id)
    {
        const QKeySequence keys(QString::fromUtf8(FindCommand(id)->Shortcut), QKeySequence::PortableText);
        ASSERT_FALSE(keys.isEmpty()) << id;
        QTest::keyClick(&Program->Window, keys[0].key(), keys[0].keyboardModifiers());
    }
    // The window takes the keys again once a box has closed.
    bool Reactivate()
    {
        Program->Window.activateWindow();
        return QTest::qWaitForWindowActive(&Program->Window);
    }
    QMessageBox* Box() const
    {
        auto* box = Program->Window.findChild<QMessageBox*>("SoundNotPlayed", Qt::FindDirectChildrenOnly);
        return box && box->isVisible() ? box : nullptr;
    }
    std::unique_ptr<TProgram> Program;
};

TEST_F(SoundCommands, WithoutASoundOutputEachPlayCommandSaysSoAndTheProgramGoesOn)
{
    for (const char* id : {"play-response", "play-response-ticks"}) {
        SCOPED_TRACE(id);
        Press(id);
        ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; })) << "a message";
        QMessageBox* box = Box();
        EXPECT_TRUE(box->text().startsWith("The response cannot be played: ")) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains("quorvel4-replay --wav FILE")) << "where the sound can be had instead";
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal) << "the window is not held";
        EXPECT_EQ(Program->Window.SoundCommands().Started(), 0);
        EXPECT_FALSE(Program->Window.SoundCommands().Playing());
        // The time plot goes on while the message is shown.
        const int before = Runs;
        ASSERT_TRUE(WaitFor([&] { return Runs >= before + 2; }));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return Box() == nullptr; })) << "closed with Return";
        ASSERT_TRUE(Reactivate());
    }
}

TEST_F(SoundCommands, ASweepShownIsNotPlayedAndTheMessageSaysWhy)
{
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    Press("play-response");
    ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
    EXPECT_TRUE(Box()->text().contains("sweep's charts are shown")) << Box()->text().toStdString();
    EXPECT_EQ(Box()->icon(), QMessageBox::Information);
    Box()->close();
    ASSERT_TRUE(Reactivate());
    // Back at the time plot it is the sound output that is missing.
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    const int before = Runs;
    ASSERT_TRUE(WaitFor([&] { return Runs >= before + 1 && DisplayMode != 3; }));
    Press("play-response");
    ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
    EXPECT_TRUE(Box()->text().startsWith("The response cannot be played: ")) << Box()->text().toStdString();
}

} // namespace
