// Record Session in the real window: what the student did there, saved as a
// script, replays with quorvel4-replay to the window's own draw log, data
// and picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <sstream>
#include <string>

#include "app/Commands.h"
#include "app/DataExport.h"
#include "app/RecordingCanvas.h"
#include "app/qt/MainWindow.h"
#include "app/qt/RecordCommands.h"
#include "app/qt/WindowCommands.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "support/ProcessRun.h"
#include "support/QtWait.h"
#include "support/ReplayRun.h"
#include "support/TempDir.h"
#include "timeplot/Palettes.h"

namespace {

// The captions as the replay logs them, each change passed on to the window.
class TCaptions : public TControlObserver {
public:
    // The next observer may be null; both handlers test for it before passing anything on.
    TCaptions(std::ostream& out, TControlObserver* next) : Out(out), Next(next) {}
    void CaptionChanged(TControl& control) override
    {
        // The cast holds because TWindowLog installs this observer only on controls it has found
        // to be a TButton. Installed on a slider, it would read a caption that is not there.
        Out << "caption " << control.Name << " \"" << static_cast<TButton&>(control).Caption() << "\"\n";
        if (Next)
            Next->CaptionChanged(control);
    }
    // Positions are passed on but not logged. This object takes the place of the control's own
    // observer, so without the forwarding the window would no longer hear of them.
    void PositionChanged(TControl& control) override
    {
        if (Next)
            Next->PositionChanged(control);
    }

private:
    std::ostream& Out;
    TControlObserver* Next;
};

// The window's draw log from now on, in the replay's words: its drawing on
// both surfaces, the captions and the notices.
class TWindowLog {
public:
    // The surfaces are bound to the real canvases here, before the body points the form at the
    // tees. Bound afterwards, each tee would draw into itself.
    explicit TWindowLog(TProgram& program)
        : Program(program), FormSurface(*program.Form.Canvas), ImageSurface(*program.Form.Image1.Canvas),
          FormRecord(Out, ""), ImageRecord(Out, "image "), FormTee(FormSurface, FormRecord),
          ImageTee(ImageSurface, ImageRecord)
    {
        // The form's own pointer and FormCanvas both change, here and in the destructor, so that
        // drawing through either one reaches the log.
        program.Form.Canvas = FormCanvas = &FormTee;
        program.Form.Image1.Canvas = &ImageTee;
        for (TControl* c : program.Form.Controls)
            if (dynamic_cast<TButton*>(c)) {
                // The old observer goes in as the next one before it is replaced below. The
                // unique_ptr keeps each address fixed while the vector grows, as the controls hold
                // plain pointers.
                Captions.push_back(std::make_unique<TCaptions>(Out, c->Observer));
                Watched.emplace_back(c, c->Observer);
                c->Observer = Captions.back().get();
            }
        Notices = program.App.OnNotice;
        // The lambda holds this object's address, so the log must stay where it was made until its
        // destructor puts the old handler back.
        program.App.OnNotice = [this](const std::string& text, bool important) {
            Out << "notice \"" << text << "\"\n";
            if (Notices)
                Notices(text, important);
        };
    }
    // Gives back every pointer the constructor replaced. The log must go before the program does:
    // in the test it is a local, and TearDown destroys the program after the test body has ended.
    ~TWindowLog()
    {
        Program.Form.Canvas = FormCanvas = &FormSurface;
        Program.Form.Image1.Canvas = &ImageSurface;
        for (const auto& [c, observer] : Watched)
            c->Observer = observer;
        Program.App.OnNotice = Notices;
    }
    std::string Text() const { return Out.str(); }
    // The plot area's clearings so far: one at the start of every run.
    int Clearings() const
    {
        int n = 0;
        const std::string text = Out.str();
        // A match counts only at the start of a line. The image surface's lines carry the prefix
        // "image ", so "image fill 250 0 " has a space before the match and is left out.
        for (std::size_t at = text.find("fill 250 0 "); at != std::string::npos; at = text.find("fill 250 0 ", at + 1))
            n += at == 0 || text[at - 1] == '\n';
        return n;
    }

private:
    TProgram& Program;
    // Members are initialised in the order declared here, so the stream must stay ahead of the
    // recorders that write to it, and surfaces and recorders ahead of the tees that join them.
    std::ostringstream Out;
    TCanvas& FormSurface;
    TCanvas& ImageSurface;
    TRecordingCanvas FormRecord, ImageRecord;
    TTeeCanvas FormTee, ImageTee;
    std::vector<std::unique_ptr<TCaptions>> Captions;
    std::vector<std::pair<TControl*, TControlObserver*>> Watched;
    std::function<void(const std::string&, bool)> Notices;
};

// Where two logs part: the first line that differs, or an empty string.
std::string FirstDifference(const std::string& got, const std::string& want)
{
    const std::vector<std::string> a = SplitLines(got), b = SplitLines(want);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return "line " + std::to_string(i + 1) + " of " + std::to_string(b.size()) + ": " +
                   (i < a.size() ? a[i] : "(none)") + " instead of " + (i < b.size() ? b[i] : "(none)");
    return "";
}

class RecordGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The palette index is process-wide and outlives the program, so it is reset before each
        // test's program is made and again after that program is gone.
        TracePaletteIndex = 0;
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
        Program->Window.activateWindow();
        // Qt delivers shortcuts only to an active window, so Press would do nothing before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Program->Window));
    }
    void TearDown() override
    {
        Program.reset();
        TracePaletteIndex = 0;
    }
    TRecordCommands& Record() { return Program->Window.RecordCommands(); }
    void Press(const char* id)
    {
        // The key comes from the command table, so a changed shortcut needs no change here. The id
        // must be in the table, and only the first key of a sequence is pressed.
        const QKeySequence key(QString::fromUtf8(::FindCommand(std::string_view(id))->Shortcut), QKeySequence::PortableText);
        QTest::keyClick(&Program->Window, key[0].key(), key[0].keyboardModifiers());
    }
    void Key(const TControl& slider, Qt::Key key)
    {
        QTest::keyClick(qobject_cast<QSlider*>(Program->Window.ControlWidget(slider)), key);
    }
    void Click(const TButton& button)
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(Program->Window.ControlWidget(button)), Qt::LeftButton);
    }
    // Lets the run loop make n more runs.
    void Runs(const TWindowLog& log, int n)
    {
        // The goal is counted from the clearings already logged: with 3 so far and n = 2 it waits
        // for the fifth.
        const int until = log.Clearings() + n;
        ASSERT_TRUE(WaitFor([&] { return log.Clearings() >= until; })) << log.Clearings() << " of " << until;
    }
    void Sweep()
    {
        ASSERT_TRUE(WaitFor([] { return DisplayMode == DisplaySweepFinished; }));
    }
    std::unique_ptr<TProgram> Program;
};

TEST_F(RecordGui, TheSavedSessionReplaysToTheWindowsDrawLogDataAndPicture)
{
    TTempDir dir;
    TWindowLog log(*Program);
    TQuorvel4& f = Program->Form;
    // Before the recording: a setup away from the start-up's, the
    // controller off, a sweep seen (its font colour stays with the surface).
    Runs(log, 1);
    for (int i = 0; i < 3; ++i)
        Key(f.Gain3, Qt::Key_Right);
    Click(f.Button3);
    Runs(log, 2);
    Click(f.ErrPos);
    Sweep();
    // The second click goes back from the sweep to the time plot. A recording does not start while
    // the sweep is shown, as the next test checks.
    Click(f.ErrPos);
    Runs(log, 1);

    Press("record-session");
    ASSERT_TRUE(Record().Recorder().Recording());
    EXPECT_TRUE(Record().Action()->isChecked());
    // Taken once the recording is on, so the text from this offset is what the replay must print
    // after the script's marker.
    const std::size_t from = log.Text().size();
    Key(f.Spring, Qt::Key_PageUp);
    Runs(log, 1);
    Click(f.Button3);
    Runs(log, 2);
    Press("distinct-colours");
    Runs(log, 1);
    Press("keep-run");
    Key(f.Mass, Qt::Key_Right);
    Runs(log, 2);
    Click(f.TargetPos);
    Sweep();
    Click(f.TargetPos);
    Runs(log, 2);

    // Stopped: the window as the dialog opens, before anything runs on.
    const QString path = QString::fromStdString(dir.File("session"));
    std::string shown, csv, offered;
    QImage surface;
    Record().OnModal = [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        shown = log.Text().substr(from);
        csv = CurrentDataCsv();
        // Drawing still pending has to reach the image first; the deep copy then keeps it from
        // later runs, which draw on the same surface.
        Program->Window.FlushSurfaces();
        surface = Program->Window.Surface().Image().copy();
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName().toStdString();
        // The typing waits for the dialog's own event loop, as this callback runs while the dialog
        // is only opening. With the dialog as context, the timer lapses if it is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, path] {
            QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };
    Press("record-session");
    // The callback refers to locals of this test and must not outlive them.
    Record().OnModal = nullptr;
    EXPECT_FALSE(Record().Action()->isChecked());
    EXPECT_FALSE(Record().Recorder().Recording());
    EXPECT_EQ(offered, "quorvel4-time-plot.q4replay");
    QFile file(path + ".q4replay");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the suffix goes on";
    const std::string script = file.readAll().toStdString();
    const std::size_t marker = script.find("# the session from here\n");
    ASSERT_NE(marker, std::string::npos) << script;

    // The replay at another size: the script's first lines bring it to the
    // window's; after them, the window's draw log line for line.
    const std::string png = dir.File("replay.png"), data = dir.File("replay.csv");
    // The set-up part is replayed alone to learn how long its log is. The full replay must begin
    // with exactly that text, and what follows is the session's share.
    const TReplayResult setUp = ReplayProgram(script.substr(0, marker), "--client 640x480");
    ASSERT_EQ(setUp.Status, 0) << setUp.Err;
    const TReplayResult replay = ReplayProgram(script, std::vector<std::string>{"--client", "640x480", "--csv", data});
    ASSERT_EQ(replay.Status, 0) << replay.Err;
    ASSERT_EQ(replay.Out.compare(0, setUp.Out.size(), setUp.Out), 0);
    EXPECT_EQ(FirstDifference(replay.Out.substr(setUp.Out.size()), shown), "") << script;
    EXPECT_NE(shown.find("\nnotice \"Kept"), std::string::npos) << "the kept run's notice is in both";
    QFile replayed(QString::fromStdString(data));
    ASSERT_TRUE(replayed.open(QIODevice::ReadOnly));
    EXPECT_EQ(replayed.readAll().toStdString(), csv);

    // The plot area as the replay's window shows it, device pixel for pixel:
    // a picture is drawn at the client size it starts with, the recorded one.
    const std::string client =
        std::to_string(PlotGeometry.SavedClientWidth) + "x" + std::to_string(PlotGeometry.SavedClientHeight);
    // With a picture asked for, a client size other than the recorded one is refused with status
    // 2, and the message names the size to use.
    const TReplayResult other = ReplayProgram(script, std::vector<std::string>{"--client", "640x480", "--png", png});
    EXPECT_EQ(other.Status, 2);
    EXPECT_NE(other.Err.find("(--client " + client + " draws this one)"), std::string::npos) << other.Err;
    // At the window's device pixel ratio, as a user's scaling gives it.
    TProcessRun run;
    run.Args = {QUORVEL4_REPLAY, "--client", client, "--png", png};
    run.InputText = script;
    run.Set = {{"QT_SCALE_FACTOR", std::to_string(surface.devicePixelRatio())}};
    run.Unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    const TProcessResult drawn = RunProcess(run);
    ASSERT_TRUE(drawn.Exited && drawn.Status == 0) << drawn.Err;
    // Only the log's tail is compared, since the set-up may log differently at this size. This
    // check keeps the unsigned subtraction below from wrapping around when the output is too
    // short.
    ASSERT_GE(drawn.Out.size(), shown.size());
    EXPECT_EQ(FirstDifference(drawn.Out.substr(drawn.Out.size() - shown.size()), shown), "")
        << "the same events at the recorded size";
    QImage picture = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    surface = surface.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), surface.size());
    // The plot's left edge in device pixels: 250 at a ratio of 1.5 would be 375. Columns left of
    // it are not compared.
    const int left = qRound(PlotLeft * surface.devicePixelRatio());
    int differ = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = left; x < surface.width(); ++x)
            differ += picture.pixel(x, y) != surface.pixel(x, y);
    EXPECT_EQ(differ, 0);
    Program->Window.KeyboardCommands().UsePalette(0);
}

TEST_F(RecordGui, ARecordingThatCannotStartSaysWhyAndStaysOff)
{
    QString told;
    Record().OnModal = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            told = box->text();
    };
    Click(Program->Form.ErrPos);
    Press("record-session");
    EXPECT_FALSE(Record().Action()->isChecked());
    EXPECT_FALSE(Record().Recorder().Recording());
    EXPECT_TRUE(told.contains("time plot")) << told.toStdString();
    // The notice is still open after the key press has returned, so it does not block the program;
    // it is looked up by its object name.
    auto* box = Program->Window.findChild<QMessageBox*>("RecordNotice");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->accessibleDescription(), told);
    Record().OnModal = nullptr;
}

TEST_F(RecordGui, TheCommandIsInThePlotMenuWithItsKeyAndDescription)
{
    QAction* action = Record().Action();
    // The very same action object is expected, so that menu, shortcut and checked state cannot
    // drift apart.
    EXPECT_EQ(Program->Window.CommandAction("record-session"), action);
    EXPECT_TRUE(Program->Window.PlotMenu()->actions().contains(action));
    EXPECT_TRUE(action->isCheckable());
    // Written out here, unlike in Press, so a change to the table's shortcut shows up as a
    // failure.
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    EXPECT_EQ(action->statusTip().toStdString(), ::FindCommand(std::string_view("record-session"))->Description);
    EXPECT_TRUE(KeyboardHelpText().contains(QStringLiteral("Ctrl+Alt+E: Record Session")));
}

} // namespace
