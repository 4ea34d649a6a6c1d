// The window's picture commands on Qt's offscreen platform: saving and
// copying what the window shows, after a time plot and after a sweep, without
// letting the model run on behind a dialog. And the window's picture
// (quorvel4-replay --png) at every scale factor against the surface it shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/Commands.h"
#include "app/Replay.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "common/Application.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "support/ProcessRun.h"
#include "support/ReplayRun.h"
#include "support/QtWait.h"
#include "support/RunCounter.h"

namespace {

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Where two pictures differ within an area of device pixels: empty when
// they agree, else how many pixels and the rectangle that holds them.
std::string Differences(const QImage& shown, const QImage& surface, QRect area)
{
    int n = 0;
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (surface.pixel(x, y) & 0xFFFFFF)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    if (n == 0)
        return "";
    return std::to_string(n) + " device pixels differ, within " + std::to_string(box.width()) + "x" +
           std::to_string(box.height()) + " at (" + std::to_string(box.x()) + ", " + std::to_string(box.y()) + ")";
}

// The same over the plot area, from the device column that holds its left
// edge, which takes in the last column and the last row; then over the last
// row whole.
std::string PlotAreaDifferences(const QImage& shown, const QImage& surface, double ratio)
{
    if (shown.size() != surface.size())
        return "sizes differ";
    const int plotLeft = static_cast<int>(std::floor(PlotLeft * ratio));
    const std::string plot = Differences(shown, surface, QRect(plotLeft, 0, surface.width() - plotLeft, surface.height()));
    const std::string row = Differences(shown, surface, QRect(0, surface.height() - 1, surface.width(), 1));
    return (plot.empty() ? "" : "in the plot area " + plot) + (row.empty() || !plot.empty() ? "" : "in the last row " + row);
}

class Pictures : public ::testing::Test {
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

    TPictureCommands& Commands() { return Program->Window.PictureCommands(); }
    // What the window shows, drawn afresh.
    QImage Shown() { return Rgb(Program->Window.grab().toImage()); }
    // The surface's plot area (right of x = 250) at device resolution.
    QImage SurfacePlotArea()
    {
        Program->Window.FlushSurfaces();
        const QImage& s = Program->Window.Surface().Image();
        const qreal dpr = s.devicePixelRatio();
        const QSize client = Program->Window.size();
        return Rgb(s.copy(qRound(PlotLeft * dpr), 0, qRound((client.width() - PlotLeft) * dpr),
                          qRound(client.height() * dpr)));
    }
    // The offscreen platform leaves the window inactive when a dialog closes;
    // a user clicks it again.
    bool Reactivate()
    {
        Program->Window.activateWindow();
        return QTest::qWaitForWindowActive(&Program->Window);
    }
    QSize DeviceSize(QSize logical) const { return logical * Program->Window.devicePixelRatioF(); }
    void PressKey(QKeySequence::StandardKey key)
    {
        const QKeyCombination k = QKeySequence(key)[0];
        QTest::keyClick(&Program->Window, k.key(), k.keyboardModifiers());
    }
    // Answers the next file dialog with the path, as a user types it, after
    // waiting `ms`; notes the offered name and the runs while it was open.
    void AnswerFileDialog(const QString& path, int ms = 0)
    {
        Commands().OnModal = [this, path, ms](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            Offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            RunsWhileOpen = -Runs;
            QTimer::singleShot(ms, dialog, [this, dialog, path] {
                RunsWhileOpen += Runs;
                QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            });
        };
    }
    // Opens the plot area's context menu at `at` with a right-click and picks
    // the entry; returns the entries' texts.
    QStringList PickFromMenu(QPoint at, QAction* entry)
    {
        QMenu* menu = Program->Window.PlotMenu();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Program->Window.mapToGlobal(at));
        QApplication::sendEvent(&Program->Window, &event);
        QStringList texts;
        if (!WaitFor([&] { return menu->isVisible(); }, 3000))
            return texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        // Down to the entry and Return, as from the keyboard: Qt 6.8's menu
        // (Debian 13) does not take every synthetic click, a real one it does.
        for (int i = 0; i < menu->actions().size() && menu->activeAction() != entry; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() == entry)
            QTest::keyClick(menu, Qt::Key_Return);
        WaitFor([&] { return !menu->isVisible(); }, 3000);
        return texts;
    }

    std::unique_ptr<TProgram> Program;
    QString Offered;
    int RunsWhileOpen = 0;
};

TEST_F(Pictures, TheTimePlotIsSavedAndCopiedAsShownAndDoesNotRunOnMeanwhile)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir.File("step.png"));
    AnswerFileDialog(path, 600);
    const QImage shown = Shown();
    PressKey(QKeySequence::Save); // returns once the dialog has closed
    EXPECT_EQ(Offered, "quorvel4-time-plot.png");
    EXPECT_EQ(RunsWhileOpen, 0) << "the time plot ran on while the dialog was open";
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), DeviceSize(Program->Window.size())) << "at the surface's device resolution";
    EXPECT_TRUE(Rgb(saved) == shown) << "the picture as the window shows it, control panel included";
    EXPECT_TRUE(Rgb(saved).copy(QRect(QPoint(qRound(PlotLeft * Program->Window.devicePixelRatioF()), 0),
                                      SurfacePlotArea().size())) == SurfacePlotArea());
    const int runs = Runs;
    ASSERT_TRUE(WaitFor([&] { return Runs >= runs + 2; })) << "the time plot goes on afterwards";
    ASSERT_TRUE(Reactivate()) << "back from the dialog";

    // From the plot area's menu: the picture as the menu opened over it.
    const QImage before = Shown();
    const QStringList entries = PickFromMenu(QPoint(700, 300), Commands().Action(TPictureCommands::CopyPicture));
    QStringList expected; // the command table's entries of the menu, in its order
    for (const ::TCommand& c : ::Commands)
        if (c.Group != 0)
            expected << QString::fromUtf8(c.MenuText);
    EXPECT_EQ(entries, expected);
    for (const char* text : {"Save Picture As\u2026", "Save Plot Area As\u2026", "Copy Picture", "Copy Plot Area",
                             "Distinct Colours and Widths", "Keyboard Help", "About Quorvel4"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(Rgb(QGuiApplication::clipboard()->image()) == before);
}

TEST_F(Pictures, ACommandGivenAsASweepStartsTakesTheFinishedCharts)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir.File("bode.png"));
    AnswerFileDialog(path);
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    PressKey(QKeySequence::Save); // in the same message pass as the click
    EXPECT_TRUE(Offered.isEmpty()) << "no dialog before the sweep has run";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(path); }));
    ASSERT_TRUE(Reactivate()) << "back from the dialog";
    EXPECT_EQ(DisplayMode, 3);
    EXPECT_EQ(Offered, "quorvel4-target-to-position.png");
    const QImage saved = Rgb(QImage(path));
    EXPECT_TRUE(saved == Shown());
    const qreal dpr = Program->Window.devicePixelRatioF();
    EXPECT_EQ(saved.pixel(qRound(350 * dpr), qRound(50 * dpr)) & 0xFFFFFF, 0xFF9696u) << "the charts' grid";

    PressKey(QKeySequence::Copy);
    EXPECT_TRUE(Rgb(QGuiApplication::clipboard()->image()) == saved);
    PickFromMenu(QPoint(700, 300), Commands().Action(TPictureCommands::CopyPlotArea));
    EXPECT_TRUE(Rgb(QGuiApplication::clipboard()->image()) == SurfacePlotArea()) << "the plot area alone";
}

TEST_F(Pictures, TheScreenShowsTheSurfaceAsTheRunsRedrawItInParts)
{
    // The runs' partial updates as the window painted them, not a picture
    // drawn afresh: the platform's copy of the window's pixels once the
    // updates the surface asked for are painted, the run loop held. At every
    // QT_SCALE_FACTOR (the .Scale variants); not on the .HighDpi variant's
    // screen, whose own ratio the offscreen platform's backing store does
    // not take.
    const qreal ratio = Program->Window.devicePixelRatioF();
    const auto onScreen = [this] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The raster backing store paints into an image at the window's
        // device resolution, which the platform shows.
        const auto* pixels = dynamic_cast<const QImage*>(Program->Window.backingStore()->paintDevice());
        return pixels ? Rgb(*pixels) : QImage();
    };
    const auto surface = [this] { return Rgb(Program->Window.Surface().Image()); };
    {
        // A slider's change redraws the traces and the read-outs.
        QTest::keyClick(Program->Window.ControlWidget(Program->Form.Mass), Qt::Key_Up);
        const int runs = Runs;
        ASSERT_TRUE(WaitFor([&] { return Runs >= runs + 2; }));
        TRunLoopHold hold(Program->App);
        EXPECT_EQ(PlotAreaDifferences(onScreen(), surface(), ratio), "") << "time plot";
    }
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3 && !Running; })) << "the sweep ends";
    EXPECT_EQ(PlotAreaDifferences(onScreen(), surface(), ratio), "") << "sweep";
}

TEST_F(Pictures, ASaveThatFailsShowsTheReasonAndTheProgramGoesOn)
{
    TTempDir dir;
    dir.Write("plain", "a regular file");
    const QString path = QString::fromStdString(dir.File("plain/step.png"));
    AnswerFileDialog(path);
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const auto answerDialog = Commands().OnModal;
    Commands().OnModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            text = box->text();
            icon = box->icon();
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        } else {
            answerDialog(w);
        }
    };
    PressKey(QKeySequence::Save);
    EXPECT_NE(text.indexOf(path), -1) << text.toStdString();
    EXPECT_NE(text.indexOf("Not a directory"), -1) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_FALSE(QFileInfo::exists(path));
    Runs = 0;
    EXPECT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot goes on";
}

TEST_F(Pictures, SavingOverAFifoIsRefusedWithoutHoldingTheWindow)
{
    TTempDir dir;
    const std::string fifo = dir.File("g.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    AnswerFileDialog(QString::fromStdString(fifo));
    QString text;
    const auto answerDialog = Commands().OnModal;
    Commands().OnModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            text = box->text();
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            return;
        }
        answerDialog(w);
        // The file dialog asks whether to replace the existing name: Yes.
        auto* timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, w, [w] {
            for (auto* ask : w->findChildren<QMessageBox*>())
                if (ask->isVisible())
                    ask->button(QMessageBox::Yes)->click();
        });
        timer->start(20);
    };
    // A save that opened the FIFO would wait for a reader for ever: after
    // 10 s the watch opens one, and the test fails.
    std::mutex m;
    std::condition_variable done;
    bool saved = false;
    std::atomic<bool> hung = false;
    std::thread watch([&] {
        std::unique_lock lock(m);
        if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return saved; })) {
            hung = true;
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            done.wait(lock, [&] { return saved; });
            ::close(reader);
        }
    });
    PressKey(QKeySequence::Save);
    {
        std::lock_guard lock(m);
        saved = true;
    }
    done.notify_all();
    watch.join();
    EXPECT_FALSE(hung) << "the window waited for a reader of the FIFO";
    EXPECT_NE(text.indexOf("FIFO"), -1) << text.toStdString();
    struct stat info;
    EXPECT_TRUE(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO stays";
    Runs = 0;
    EXPECT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot goes on";
}

// The window's surfaces after a script, drawn here on the window's own
// surface class at the given ratio, whatever this process's screen.
struct TSurfaces {
    QImage Client, Legend;
    QPoint LegendAt; // the legend's place in the window, in the program's pixels
};
TSurfaces SurfacesAfter(const std::string& script, QSize client, double ratio)
{
    std::ostringstream log;
    TReplaySession session(client.width(), client.height(), log);
    const TImage& image = session.Form().Image1;
    const QColor window = SystemColor(session.Form().Color);
    TQtCanvas surface(nullptr, client, ratio, window, window);
    TQtCanvas legend(nullptr, QSize(image.Width, image.Height), ratio, Qt::white, Qt::white);
    session.Start(&surface, &legend);
    EXPECT_EQ(RunLines(session, script), "");
    surface.Flush();
    legend.Flush();
    // Copies: the images share the surfaces' pixels, which end here.
    return {Rgb(surface.Image().copy()), Rgb(legend.Image().copy()), QPoint(image.Left, image.Top)};
}

// At 125 % and 150 % an edge of a window pixel falls between two device
// pixels: the window must still show each device pixel of its surface where
// the surface has it, not a picture shifted or stretched by one, nor an
// unpainted last row or column. The picture is the replay's: the real window
// under QT_SCALE_FACTOR, grabbed as it paints itself.
TEST(ReplayPicture, TheWindowShowsItsSurfacesDevicePixelsAtEveryScaleFactor)
{
    TTempDir dir;
    const QSize client(1280, 800);
    const struct {
        const char* Name;
        std::string Script;
    } sessions[] = {
        {"time plot", "idle\nslider Mass 3\nidle\n"},
        {"sweep", "idle\nclick TargetPos\nidle\n"},
    };
    for (const char* factor : {"1", "1.25", "1.5", "2", "3"}) {
        const double ratio = std::stod(factor);
        for (const auto& session : sessions) {
            SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + factor + ", " + session.Name);
            const std::string png = dir.File("window.png");
            TProcessRun run;
            run.Args = {QUORVEL4_REPLAY, "--client", "1280x800", "--png", png};
            run.InputText = session.Script;
            run.Set = {{"QT_SCALE_FACTOR", factor}};
            run.Unset = {"DISPLAY", "WAYLAND_DISPLAY"};
            const TProcessResult r = RunProcess(run);
            ASSERT_TRUE(r.Exited && r.Status == 0) << r.Err;
            const QImage shown = Rgb(QImage(QString::fromStdString(png)));
            const TSurfaces surfaces = SurfacesAfter(session.Script, client, ratio);
            const QImage& surface = surfaces.Client;
            ASSERT_EQ(shown.size(), surface.size());
            EXPECT_EQ(PlotAreaDifferences(shown, surface, ratio), "");
            // The legend from its own surface, at the device pixel that
            // holds its corner.
            const QRect legend(QPoint(qRound(surfaces.LegendAt.x() * ratio), qRound(surfaces.LegendAt.y() * ratio)),
                               surfaces.Legend.size());
            EXPECT_EQ(Differences(shown.copy(legend), surfaces.Legend, surfaces.Legend.rect()), "")
                << "in the legend";
        }
    }
}

// The suffix goes on after the name typed has been looked at: a device or a
// FIFO typed without one is refused as such, never given a file beside it;
// a plain name gets the suffix, and a question before a file of that name is
// replaced.
TEST_F(Pictures, ANameTypedWithoutASuffixIsLookedAtBeforeTheSuffixGoesOn)
{
    TTempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    dir.Write("old.png", "old");
    dir.Write("locked.png", "kept");
    ASSERT_EQ(chmod(dir.File("locked.png").c_str(), 0444), 0);
    struct TCase {
        std::string Typed;
        std::string Saved;   // the file the picture is in, or none
        const char* Refusal; // in the message, or none
        const char* NotMade; // a file that must not appear
        bool Asks;           // whether to replace a file
    } cases[] = {
        {"/dev/full", "", "/dev/full: it is a device or socket, not a regular file", "/dev/full.png", false},
        {dir.File("pipe"), "", "pipe: it is a pipe (FIFO), not a regular file", "pipe.png", false},
        {dir.File("step"), dir.File("step.png"), nullptr, "step", false},
        {dir.File("old"), dir.File("old.png"), nullptr, "old", true},
        // A read-only file is kept, as the message says.
        {dir.File("locked"), "", "locked.png: it is read-only", "locked", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        AnswerFileDialog(QString::fromStdString(c.Typed));
        QString text, asked;
        const auto answerDialog = Commands().OnModal;
        Commands().OnModal = [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return answerDialog(w);
            (box->objectName() == "ReplaceFile" ? asked : text) = box->text();
            const auto button = box->objectName() == "ReplaceFile" ? QMessageBox::Yes : QMessageBox::Ok;
            QTimer::singleShot(0, box, [box, button] { box->button(button)->click(); });
        };
        PressKey(QKeySequence::Save);
        const std::string notMade = c.NotMade[0] == '/' ? c.NotMade : dir.File(c.NotMade);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(notMade))) << notMade;
        if (QFileInfo(QString::fromStdString(notMade)).isFile())
            ::unlink(notMade.c_str()); // a device folder is left as it was
        if (c.Refusal) {
            EXPECT_NE(text.indexOf(QString::fromUtf8(c.Refusal)), -1) << text.toStdString();
        } else {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            EXPECT_FALSE(QImage(QString::fromStdString(c.Saved)).isNull()) << "the picture in " << c.Saved;
        }
        EXPECT_EQ(!asked.isEmpty(), c.Asks) << "asked before replacing: " << asked.toStdString();
        ASSERT_TRUE(Reactivate());
    }
    struct stat info;
    EXPECT_TRUE(::lstat(dir.File("pipe").c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO stays";
    EXPECT_EQ(QFile(QString::fromStdString(dir.File("locked.png"))).size(), 4) << "the read-only file stays";
}

} // namespace

