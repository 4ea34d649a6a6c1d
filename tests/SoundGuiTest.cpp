// The window's sound commands, Play Response and Play Response with Ticks,
// where there is no sound output (the offscreen platform of a test machine,
// with no sound server to reach): a message saying so, no crash, no wait,
// and the time plot runs on; a sweep shown is refused. The sound output
// module is loaded from the build tree on the first command, and not before;
// a module missing or broken is told of in the same way.
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/Commands.h"
#include "app/qt/MainWindow.h"
#include "app/qt/SoundCommands.h"
#include "common/Application.h"
#include "common/RunLoop.h"
#include "support/QtWait.h"
#include "support/RunCounter.h"

namespace {

// Whether a shared object whose file name contains name is mapped into this
// process now.
bool Mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No sound server, whatever the developer's machine runs: the sound
        // output's client finds none there.
        qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel4-test/native");
#ifdef QUORVEL4_SOUND_MODULE_BUILD_DIR
        qputenv("QUORVEL4_SOUND_MODULE_DIR", QUORVEL4_SOUND_MODULE_BUILD_DIR);
#endif
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
        Application->OnIdle = CountingIdle;
        Runs = 0;
        ASSERT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot runs";
    }
    void TearDown() override
    {
        Program.reset();
        qunsetenv("QUORVEL4_SOUND_MODULE_DIR");
    }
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
#ifdef QUORVEL4_SOUND_MODULE_BUILD_DIR
    // (Each test runs in a process of its own under ctest.)
    EXPECT_FALSE(Mapped("libQt6Multimedia")) << "Qt Multimedia loaded before the first command";
    EXPECT_FALSE(Mapped(QUORVEL4_SOUND_MODULE_NAME));
#endif
    for (const char* id : {"play-response", "play-response-ticks"}) {
        SCOPED_TRACE(id);
        Press(id);
        ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; })) << "a message";
        QMessageBox* box = Box();
        EXPECT_TRUE(box->text().startsWith("The response cannot be played: ")) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains("quorvel4-replay --wav FILE")) << "where the sound can be had instead";
#ifdef QUORVEL4_SOUND_MODULE_BUILD_DIR
        // The module found and asked: it is the sound output that is missing.
        EXPECT_FALSE(box->text().contains("module")) << box->text().toStdString();
        EXPECT_TRUE(Mapped(QUORVEL4_SOUND_MODULE_NAME));
        EXPECT_TRUE(Mapped("libQt6Multimedia"));
#endif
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

#ifdef QUORVEL4_SOUND_MODULE_BUILD_DIR
// A folder without the module, then one whose module is no shared object:
// the message names the module and what is wrong with it, each command again,
// and the program goes on without Qt Multimedia.
TEST_F(SoundCommands, AMissingOrBrokenSoundModuleIsToldOfAndTheProgramGoesOn)
{
    QTemporaryDir empty, broken;
    ASSERT_TRUE(empty.isValid() && broken.isValid());
    QFile junk(broken.filePath(QStringLiteral(QUORVEL4_SOUND_MODULE_NAME)));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a shared object\n");
    junk.close();
    const struct {
        QString Folder;
        QString Says;
    } cases[] = {
        {empty.path() + QStringLiteral("/missing"),
         QStringLiteral("its sound output module " QUORVEL4_SOUND_MODULE_NAME " was not found (looked in %1/missing).")
                 .arg(empty.path())},
        {broken.path(), QStringLiteral("its sound output module %1 could not be loaded (").arg(junk.fileName())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        qputenv("QUORVEL4_SOUND_MODULE_DIR", c.Folder.toUtf8());
        for (const char* id : {"play-response", "play-response-ticks"}) {
            SCOPED_TRACE(id);
            Press(id);
            ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; })) << "a message";
            QMessageBox* box = Box();
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("The response cannot be played: ") + c.Says))
                    << box->text().toStdString();
            EXPECT_TRUE(box->text().contains("quorvel4-replay --wav FILE"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(Program->Window.SoundCommands().Started(), 0);
            EXPECT_FALSE(Program->Window.SoundCommands().Playing());
            const int before = Runs;
            ASSERT_TRUE(WaitFor([&] { return Runs >= before + 2; })) << "the time plot goes on";
            QTest::keyClick(box, Qt::Key_Return);
            ASSERT_TRUE(WaitFor([&] { return Box() == nullptr; }));
            ASSERT_TRUE(Reactivate());
        }
    }
    EXPECT_FALSE(Mapped("libQt6Multimedia"));
}
#endif

} // namespace
