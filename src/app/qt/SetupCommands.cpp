/*
 * Connects the window's setup and challenge actions to reading, carrying out, saving and linking
 * setups, and shows the challenge in force. A setup from a file, a link or the challenge dialog
 * passes through ApplyText, which carries it out at once or, during a run, leaves it in Pending
 * for the AfterRun hook. CarryOut applies it, then brings the Theory action, the panel and the
 * notes into line with the global challenge state. Started has to record the slider positions
 * first, because setups are applied, saved and linked relative to Start. The solvability check
 * runs in a separate process whose output is put into words.
 */
#include "app/qt/SetupCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "app/Challenge.h"
#include "app/ControlTable.h"
#include "app/Quorvel4.h"
#include "app/qt/Accessibility.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "app/qt/SaveName.h"
#include "app/qt/TheoryWindow.h"
#include "app/qt/WindowCommands.h"
#include "common/AtomicFile.h"
#include "common/MathError.h"

#ifndef QUORVEL4_PAGE_URL
// The default built into the program; a build may define another, and PageAddress prefers the
// environment variable of the same name when it is set.
#define QUORVEL4_PAGE_URL "https://quorvel4.invalid/quorvel4.html"
#endif

namespace {

const char* const SetupSuffix = "q4setup";
const char* const SetupFilter = "Quorvel4 setups (*.q4setup)";

// A step of a setup, carried out as the window carries out the user's.
void CarryOutStep(const TScriptStep& step) { CarryOutUserStep(step); }

QString Lines(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The limit a target starts with in the New Challenge dialog, in its unit.
double FirstLimit(const TTargetRow& row)
{
    // The margins are told apart by their source; the other rows go by the first letter of the
    // unit, so one measured in "s" starts at 1 and one in "%" at 10.
    if (row.Source == TTargetSource::PhaseMargin)
        return 45;
    if (row.Source == TTargetSource::GainMargin)
        return 6;
    return row.Unit[0] == 's' ? 1 : 10;
}

// The New Challenge dialog: a title, a check box and a limit for each target
// of TargetRows, a lock and a hide check box for each slider, the Theory
// window off; Check Solvable runs the replay's scan on it.
class TChallengeMaker : public QDialog {
public:
    // Fills the boxes from the global Challenge, so the dialog opens with the challenge in force
    // ready to be changed. The boxes are kept in Targets and Bars, from which Made reads them
    // back.
    explicit TChallengeMaker(QWidget& parent) : QDialog(&parent)
    {
        setObjectName("NewChallengeDialog");
        setWindowTitle(QStringLiteral("New Challenge"));
        setAccessibleName(QStringLiteral("New Challenge"));
        setAccessibleDescription(
            QStringLiteral("A challenge from the sliders' positions now: its title, its targets, the sliders locked "
                           "or hidden"));
        auto* layout = new QVBoxLayout(this);

        auto* form1 = new QFormLayout;
        Title = new QLineEdit(this);
        Title->setObjectName("ChallengeTitleEdit");
        Title->setAccessibleName(QStringLiteral("Title"));
        Title->setText(QString::fromStdString(Challenge.Title));
        auto* titleLabel = new QLabel(QStringLiteral("&Title:"), this);
        titleLabel->setBuddy(Title);
        form1->addRow(titleLabel, Title);
        layout->addLayout(form1);

        auto* targets = new QGroupBox(QStringLiteral("Targets on the judged run (the second at a setting)"), this);
        targets->setObjectName("TargetsGroup");
        auto* grid = new QGridLayout(targets);
        for (int r = 0; r < TargetRowCount; ++r) {
            const TTargetRow& row = TargetRows[r];
            const QString words = QString::fromUtf8(row.Name) +
                                  (row.Sense == TTargetSense::AtMost ? QStringLiteral(" at most")
                                                                     : QStringLiteral(" at least"));
            auto* on = new QCheckBox(words, targets);
            on->setObjectName(QStringLiteral("Target-%1").arg(QString::fromUtf8(row.Key)));
            on->setAccessibleName(words);
            auto* limit = new QDoubleSpinBox(targets);
            limit->setObjectName(QStringLiteral("Limit-%1").arg(QString::fromUtf8(row.Key)));
            limit->setAccessibleName(QString::fromUtf8(row.Name) + QStringLiteral(" limit"));
            // The decimals come before the range and the value, because the spin box rounds both
            // to the decimals it has at that moment.
            limit->setDecimals(row.Digits);
            limit->setRange(row.Source == TTargetSource::PhaseMargin ? -180 : -1000, 1000000);
            limit->setSuffix(QStringLiteral(" ") + QString::fromUtf8(row.Unit));
            limit->setValue(FirstLimit(row));
            // A limit can be edited only while its target is checked. The toggled connection is
            // made after the boxes are preset, so a target taken from the challenge has to enable
            // its limit itself.
            limit->setEnabled(false);
            for (const TTarget& t : Challenge.Targets)
                if (t.Row == r) {
                    on->setChecked(true);
                    limit->setValue(t.Limit);
                    limit->setEnabled(true);
                }
            connect(on, &QCheckBox::toggled, limit, &QWidget::setEnabled);
            grid->addWidget(on, r, 0);
            grid->addWidget(limit, r, 1);
            // One entry for each target row, in the order of TargetRows: Made uses the index as
            // the row number, so no row may be skipped here.
            Targets.push_back({on, limit});
        }
        layout->addWidget(targets);

        auto* sliders = new QGroupBox(QStringLiteral("Sliders"), this);
        sliders->setObjectName("SlidersGroup");
        auto* grid2 = new QGridLayout(sliders);
        // Counts the grid rows; after the loop it is the first free row, where the Theory check
        // box goes across all three columns.
        int r = 0;
        for (const TSliderRow& row : SliderRows) {
            const QString name = QString::fromUtf8(row.AccessibleName);
            grid2->addWidget(new QLabel(name, sliders), r, 0);
            auto* lock = new QCheckBox(QStringLiteral("Locked"), sliders);
            lock->setObjectName(QStringLiteral("Lock-%1").arg(QString::fromUtf8(row.Design.Name)));
            lock->setAccessibleName(QStringLiteral("Lock ") + name);
            lock->setChecked(Challenge.IsLocked(row.Design.Name));
            auto* hide = new QCheckBox(QStringLiteral("Hidden"), sliders);
            hide->setObjectName(QStringLiteral("Hide-%1").arg(QString::fromUtf8(row.Design.Name)));
            hide->setAccessibleName(QStringLiteral("Hide ") + name);
            hide->setAccessibleDescription(QStringLiteral("its value is not shown; the Theory window goes off"));
            hide->setChecked(Challenge.IsHidden(row.Design.Name));
            grid2->addWidget(lock, r, 1);
            grid2->addWidget(hide, r, 2);
            Bars.push_back({row.Design.Name, lock, hide});
            ++r;
        }
        TheoryOff = new QCheckBox(QStringLiteral("T&heory window off"), sliders);
        TheoryOff->setObjectName("TheoryOffBox");
        TheoryOff->setAccessibleName(QStringLiteral("Theory window off"));
        TheoryOff->setChecked(Challenge.TheoryOff);
        grid2->addWidget(TheoryOff, r, 0, 1, 3);
        layout->addWidget(sliders);

        auto* buttons = new QHBoxLayout;
        Check = new QPushButton(QStringLiteral("&Check Solvable"), this);
        Check->setObjectName("CheckSolvableButton");
        Check->setAccessibleDescription(
            QStringLiteral("Try every setting of the sliders left free with quorvel4-replay: how many meet every "
                           "target, and the nearest to the positions now"));
        SaveButton = new QPushButton(QStringLiteral("&Save Setup As\u2026"), this);
        SaveButton->setObjectName("SaveChallengeButton");
        LinkButton = new QPushButton(QStringLiteral("Copy &Link"), this);
        LinkButton->setObjectName("CopyChallengeLinkButton");
        StartButton = new QPushButton(QStringLiteral("St&art It Here"), this);
        StartButton->setObjectName("StartChallengeButton");
        StartButton->setAccessibleDescription(QStringLiteral("Put the challenge in force in this window"));
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName("CloseChallengeButton");
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the title
        // field would then press one of them.
        for (QPushButton* b : {Check, SaveButton, LinkButton, StartButton, close}) {
            b->setAutoDefault(false);
            buttons->addWidget(b);
        }
        layout->addLayout(buttons);

        Report = new QPlainTextEdit(this);
        Report->setObjectName("SolvableReport");
        Report->setReadOnly(true);
        Report->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        Report->setAccessibleName(QStringLiteral("Solvable check"));
        Report->setPlaceholderText(QStringLiteral("Check Solvable tells how many settings meet the challenge"));
        Report->setMaximumHeight(110);
        layout->addWidget(Report);
    }

    // The process is a child object, destroyed by the base class after this class's own members.
    // Its signals are cut here because their handlers use Setup and the widgets.
    ~TChallengeMaker() override
    {
        // Closed while a check runs: the process ends with the dialog, and
        // its end reports to nothing that has gone.
        if (Scan)
            Scan->disconnect(this);
    }

    // Reads the challenge out of the boxes as they stand now. Nothing global changes: the result
    // takes effect only when its setup text is applied.
    TChallenge Made() const
    {
        TChallenge c;
        c.Title = Title->text().trimmed().toStdString();
        for (int r = 0; r < TargetRowCount; ++r)
            if (Targets[r].first->isChecked())
                c.Targets.push_back({r, Targets[r].second->value()});
        for (const auto& [name, lock, hide] : Bars) {
            if (lock->isChecked())
                c.Locked.push_back(name);
            if (hide->isChecked())
                c.Hidden.push_back(name);
        }
        // A hidden slider forces the Theory window off even if its box is not checked, so the two
        // can't contradict each other in the setup.
        c.TheoryOff = TheoryOff->isChecked() || !c.Hidden.empty();
        // The dialog has no control for this setting, so it is carried over from the challenge in
        // force.
        c.ReportOrigin = Challenge.ReportOrigin;
        return c;
    }

    // Runs the scan on the challenge; its report when it ends.
    void CheckSolvable(const QString& replay, const std::string& setupText, QSize client)
    {
        // One check at a time: Scan is set from here until Done clears it.
        if (Scan)
            return;
        if (Made().Targets.empty()) {
            ShowReport(QStringLiteral("Choose a target first: the check looks for settings that meet every target."));
            return;
        }
        // Held as a member because the other process opens the file by name after this method has
        // returned. The X's are replaced to make the name unique, and the file is removed when the
        // object goes.
        Setup = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quorvel4-XXXXXX.q4setup"));
        // A short write counts as a failure, and the flush is needed because the replay reads the
        // file from disk, not from this object's buffer.
        if (!Setup->open() || Setup->write(setupText.data(), static_cast<qint64>(setupText.size())) !=
                                   static_cast<qint64>(setupText.size()) ||
            !Setup->flush()) {
            ShowReport(QStringLiteral("The challenge could not be written for the check: %1.").arg(Setup->errorString()));
            return;
        }
        Scan = new QProcess(this);
        Scan->setProgram(replay);
        // The client size is passed as one word, so a client 640 wide and 480 high becomes
        // "--client 640x480".
        Scan->setArguments({QStringLiteral("--client"), QStringLiteral("%1x%2").arg(client.width()).arg(client.height()),
                            QStringLiteral("--setup"), Setup->fileName(), QStringLiteral("--scan")});
        // With the null device as its input the replay finds the end of file at once if it reads
        // there, instead of waiting.
        Scan->setStandardInputFile(QProcess::nullDevice());
        connect(Scan, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            const QString out = QString::fromUtf8(Scan->readAllStandardOutput());
            const QString err = QString::fromUtf8(Scan->readAllStandardError());
            Done(ScanReport(out, err, code, status == QProcess::NormalExit));
        });
        // A program that never started emits no finished signal, so that case has to end the check
        // here. Other errors are left alone: a crash is followed by finished, and handling both
        // would call Done twice.
        connect(Scan, &QProcess::errorOccurred, this, [this, replay](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                Done(QStringLiteral("%1 could not be started: %2.")
                         .arg(QDir::toNativeSeparators(replay), Scan->errorString()));
        });
        Check->setEnabled(false);
        Check->setText(QStringLiteral("Checking\u2026"));
        ShowReport(QStringLiteral("Checking every setting of the sliders left free\u2026"));
        // Started last, when both handlers are connected and the button is disabled, as a failure
        // may be reported from within start itself.
        Scan->start();
    }

    // The scan's lines in words: "scan KIND COUNT NAMES", "met COUNT",
    // "nearest NAME=POS …"; any other line as it came.
    static QString ScanReport(const QString& out, const QString& err, int code, bool exited)
    {
        // For example, "scan full 500 Gain1,Gain3" becomes "Tried 500 settings (full) of Gain1,
        // Gain3.", and "met 0" becomes "No setting meets every target." A line that only resembles
        // a known one, such as "met many", fails the number test and is kept as it came.
        QStringList words;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            // Set by toLongLong and read right after it through the comma operator, so a count
            // that is not a whole number rejects the line.
            bool number = false;
            if (f.size() >= 3 && f[0] == QLatin1String("scan") && (f[2].toLongLong(&number), number))
                words << QStringLiteral("Tried %1 settings (%2) of %3.")
                             .arg(f[2], f[1], f.mid(3).join(QLatin1Char(' ')).replace(QLatin1Char(','), QStringLiteral(", ")));
            else if (f.size() == 2 && f[0] == QLatin1String("met") && (f[1].toLongLong(&number), number))
                words << (f[1] == QLatin1String("0") ? QStringLiteral("No setting meets every target.")
                                                     : QStringLiteral("%1 settings meet every target.").arg(f[1]));
            else if (f.size() >= 2 && f[0] == QLatin1String("nearest")) {
                if (f[1] == QLatin1String("none"))
                    continue; // "met 0" said it
                QStringList at;
                for (const QString& item : f.mid(1))
                    at << PositionWords(item);
                words << QStringLiteral("The nearest to the sliders now: %1.").arg(at.join(QStringLiteral(", ")));
            } else if (f.size() >= 2 && f[0] == QLatin1String("nearest-values")) {
                QStringList measured;
                for (const QString& item : f.mid(1))
                    measured << MeasuredWords(item);
                words << QStringLiteral("Measured there: %1.").arg(measured.join(QStringLiteral(", ")));
            } else if (f.size() >= 1 && (f[0] == QLatin1String("combinations") || f[0] == QLatin1String("seed") ||
                                         f[0] == QLatin1String("start") || f[0] == QLatin1String("nearest-distance")))
                continue; // the scan's own bookkeeping
            else
                words << line.trimmed();
        }
        // Standard error is shown only when the check failed or was stopped; after a clean exit it
        // is dropped. The lines already put into words stay above it.
        if (!exited || code != 0) {
            words << (exited ? QStringLiteral("The check ended with status %1.").arg(code)
                             : QStringLiteral("The check was stopped."));
            for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                words << line.trimmed();
        }
        // The report box shows a placeholder when it is empty, which would look as if no check had
        // been run.
        if (words.isEmpty())
            words << QStringLiteral("The check told nothing.");
        return words.join(QLatin1Char('\n'));
    }

    // A target's measured value, "overshoot=4.33", in words: "overshoot 4.33 %".
    static QString MeasuredWords(const QString& item)
    {
        // The equals sign must follow at least one character. Without it, or with a name that is
        // not in TargetRows, the item is returned unchanged, so unknown output still reaches the
        // user.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const int row = eq > 0 ? FindTargetRow(item.left(eq).toStdString()) : -1;
        if (row < 0)
            return item;
        return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(TargetRows[row].Name), item.mid(eq + 1),
                                              QString::fromUtf8(TargetRows[row].Unit));
    }

    // "Gain3=35" with what it sets: "Gain3=35 (Position Gain 3.5)".
    static QString PositionWords(const QString& item)
    {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const TSliderRow* row = eq > 0 ? FindSliderRow(item.left(eq).toStdString()) : nullptr;
        bool number = false;
        // Text that is not a number leaves the flag false, and a position outside 0 to the
        // slider's Max is refused below, before it can reach ReadoutText.
        const int position = eq > 0 ? item.mid(eq + 1).toInt(&number) : 0;
        if (!row || !number || position < 0 || position > row->Design.Max)
            return item;
        // A slider without a Value of its own is shown counted from the other end: with a Max of
        // 100, position 35 reads as 65.
        const QString value = row->Value ? QString::fromStdString(ReadoutText(*row, position))
                                         : QString::number(row->Design.Max - position);
        return QStringLiteral("%1 (%2 %3)").arg(item, QString::fromUtf8(row->AccessibleName), value);
    }

    void ShowReport(const QString& text)
    {
        // The text goes into the accessible description too, so assistive technology gets the same
        // report as the screen.
        Report->setPlainText(text);
        Report->setAccessibleDescription(text);
    }
    QString LastReport() const { return Report->toPlainText(); }

    QLineEdit* Title = nullptr;
    std::vector<std::pair<QCheckBox*, QDoubleSpinBox*>> Targets;
    struct TBarBoxes {
        std::string Name;
        QCheckBox* Lock;
        QCheckBox* Hide;
    };
    // One entry for each slider, with the design name by which Challenge knows it, not the
    // accessible name shown beside the boxes.
    std::vector<TBarBoxes> Bars;
    QCheckBox* TheoryOff = nullptr;
    QPushButton* Check = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* LinkButton = nullptr;
    QPushButton* StartButton = nullptr;
    QPlainTextEdit* Report = nullptr;

private:
    // Ends a check however it went, and makes the next one possible by clearing Scan and enabling
    // the button.
    void Done(const QString& report)
    {
        if (Scan) {
            // Deleted later, not now: this runs inside a signal of that same process object.
            Scan->deleteLater();
            Scan = nullptr;
        }
        // Removes the temporary file, which the process no longer needs.
        Setup.reset();
        Check->setEnabled(true);
        Check->setText(QStringLiteral("&Check Solvable"));
        ShowReport(report);
    }

    // Not null while a check is running; CheckSolvable and the destructor go by it.
    QProcess* Scan = nullptr;
    std::unique_ptr<QTemporaryFile> Setup;
};

} // namespace

TSetupCommands::TSetupCommands(TMainWindow& window, TQuorvel4& form, TQtApplication& app)
    : QObject(&window), Window(window), Form(form), App(app)
{
    connect(CommandAction(window, "open-setup"), &QAction::triggered, this, [this] { Open(); });
    connect(CommandAction(window, "save-setup"), &QAction::triggered, this, [this] { Save(); });
    connect(CommandAction(window, "copy-link"), &QAction::triggered, this, [this] { CopyLink(); });
    connect(CommandAction(window, "challenge"), &QAction::triggered, this, [this] { ShowChallenge(); });
    connect(CommandAction(window, "new-challenge"), &QAction::triggered, this, [this] { NewChallenge(); });
    // After the other commands' hooks.
    std::function<void()> previous = App.AfterRun;
    // The hook that was there before is captured by value and called first, so the chain set up by
    // earlier commands keeps working.
    App.AfterRun = [this, previous] {
        if (previous)
            previous();
        AfterRun();
    };
}

// The hook holds a pointer to this object and must not be called once it is gone.
TSetupCommands::~TSetupCommands() { App.AfterRun = nullptr; }

// To be called when the sliders stand at their starting positions. CarryOut puts sliders that a
// setup does not name back to these, and the saved text and links are made with them.
void TSetupCommands::Started() { Start = StartPositionsOf(Form); }

QString TSetupCommands::PageAddress()
{
    // An empty variable counts as one that is not set.
    const QString address = qEnvironmentVariable("QUORVEL4_PAGE_URL");
    return address.isEmpty() ? QStringLiteral(QUORVEL4_PAGE_URL) : address;
}

QString TSetupCommands::Link() const
{
    // The setup travels in the part after "#", so the address in front of it must not have a
    // fragment of its own.
    const std::string fragment = SetupLink(Form, Start);
    return PageAddress() + QStringLiteral("#") + QString::fromStdString(fragment);
}

QString TSetupCommands::ReplayPath() const
{
    // Without a program named in ReplayProgram, the replay is expected in the same folder as this
    // program.
    return ReplayProgram.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel4-replay")
                                   : ReplayProgram;
}

// True means that the source was read, not that its setup is already in force: during a run
// ApplyText only queues it. A source that can't be read changes nothing and is told in a note.
bool TSetupCommands::OpenSource(const std::string& argument, bool atStartUp)
{
    std::string text, error;
    const QString from = QString::fromLocal8Bit(argument.c_str());
    if (!ReadSetupSource(argument, text, error)) {
        ShowNote(QStringLiteral("The setup %1 could not be opened: %2. %3")
                     .arg(QDir::toNativeSeparators(from), QString::fromLocal8Bit(error.c_str()),
                          atStartUp ? QStringLiteral("The window starts with its defaults.")
                                    : QStringLiteral("The window stays as it was.")));
        return false;
    }
    ApplyText(text, IsSetupLink(argument) ? QStringLiteral("of the link") : QDir::toNativeSeparators(from));
    return true;
}

void TSetupCommands::ApplyText(const std::string& text, const QString& from)
{
    // Never within a run: the setup's own runs would start inside it.
    if (App.Idling()) {
        // Only one setup waits. A later one replaces it, and AfterRun carries out whichever is
        // there when the run has ended.
        Pending.emplace(text, from);
        return;
    }
    CarryOut(text, from);
}

void TSetupCommands::CarryOut(const std::string& text, const QString& from)
{
    // The order matters here: the setup is applied first, because the challenge state followed
    // below is the one it leaves behind, and the notes come last, when everything they report has
    // happened.
    const TSetup setup = ReadSetup(text, Form);
    std::string note;
    try {
        // As the page opens one: whatever the window showed before, it ends
        // as the setup says (the sliders it does not name at their start).
        ApplyWholeSetup(setup, App, CarryOutStep, Start, note);
    } catch (const EMathError& e) {
        // An error from the mathematics ends the applying but not this method, so the panel, the
        // idle loop and the surfaces are still brought up to date with whatever was set before it.
        App.ShowException(std::string(e.what()) + ".");
    }
    FollowChallenge();
    App.ArmIdle();
    if (App.FlushSurfaces)
        App.FlushSurfaces();

    QString words;
    // Only the first ignored entries are listed, and the rest are counted: three more than
    // ShownIgnored gives the line "and 3 more".
    if (setup.IgnoredCount > 0) {
        words = QStringLiteral("Ignored in the setup %1: %2").arg(from, Lines(setup.Ignored));
        if (setup.IgnoredCount > ShownIgnored)
            words += QStringLiteral("\nand %1 more").arg(setup.IgnoredCount - ShownIgnored);
    }
    if (!note.empty())
        words += (words.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(note);
    if (!words.isEmpty())
        ShowNote(words);
    // Shown without taking the focus, since the user asked for a setup and not for this window.
    if (!Challenge.Targets.empty())
        ShowChallenge(false);
}

void TSetupCommands::FollowChallenge()
{
    QAction* theory = Window.Theory().Action();
    theory->setEnabled(!TheoryWithheld());
    // Disabling the action only prevents the Theory window from being opened; one that is already
    // open has to be closed as well.
    if (TheoryWithheld() && Window.Theory().Window())
        Window.Theory().Window()->close();
    JudgedSeen = -1;
    // A success that already holds when the challenge is taken up counts as told, so AfterRun
    // announces only one reached later.
    SuccessTold = ChallengeSucceeded;
    UpdatePanel();
}

void TSetupCommands::AfterRun()
{
    // Checked again because the hook can be called while the loop is still in a run; the setup
    // then waits for a later call.
    if (Pending && !App.Idling()) {
        // Copied out and cleared before it is carried out: the setup's own runs can bring control
        // back to this hook, which must not find the same setup and start it again.
        const auto [text, from] = *Pending;
        Pending.reset();
        CarryOut(text, from);
    }
    // The panel is rebuilt only when another run has been judged, not after each run.
    if (JudgedSeen != ChallengeJudgedRuns)
        UpdatePanel();
    // Told once when the challenge goes from not met to met. SuccessTold is set before anything is
    // shown, and the test at the end clears it when the success is lost, so meeting the targets
    // again is announced again.
    if (ChallengeSucceeded && !SuccessTold && !Challenge.Targets.empty()) {
        SuccessTold = true;
        ++Successes;
        ShowChallenge(false);
        Window.Accessibility().Say(QString::fromStdString(ChallengeSuccessWords(Challenge)));
    }
    if (!ChallengeSucceeded)
        SuccessTold = false;
}

void TSetupCommands::ShowNote(const QString& text)
{
    // One box, the latest note's; it holds neither the window nor its runs.
    if (!NoteBox) {
        // Made at the first note and then kept; closing it only hides it, and a later note changes
        // its text and shows it again.
        NoteBox = new QMessageBox(&Window);
        NoteBox->setObjectName("SetupNote");
        NoteBox->setIcon(QMessageBox::Information);
        NoteBox->setWindowTitle(QStringLiteral("Setup"));
        NoteBox->setStandardButtons(QMessageBox::Ok);
        NoteBox->setWindowModality(Qt::NonModal);
    }
    NoteWords = text;
    NoteBox->setText(text);
    NoteBox->setAccessibleDescription(text);
    NoteBox->show();
    Window.Accessibility().Say(text);
}

// With activate the panel comes to the front and takes the focus, as for the user's own command.
// Without it the panel appears, but the keyboard stays with the window that had it.
void TSetupCommands::ShowChallenge(bool activate)
{
    // Built once and kept, as closing only hides it. UpdatePanel relies on the labels and the text
    // existing whenever Panel does.
    if (!Panel) {
        // A window of its own beside the main window, not in its picture.
        Panel = new QDialog(&Window);
        Panel->setObjectName("ChallengeWindow");
        Panel->setWindowTitle(QStringLiteral("Quorvel4 Challenge"));
        Panel->setAccessibleName(QStringLiteral("Challenge"));
        Panel->setAccessibleDescription(QStringLiteral("The challenge's targets, judged on the second run at a setting"));
        auto* layout = new QVBoxLayout(Panel);
        PanelTitle = new QLabel(Panel);
        PanelTitle->setObjectName("ChallengeTitle");
        QFont bold = PanelTitle->font();
        bold.setBold(true);
        PanelTitle->setFont(bold);
        PanelTitle->setWordWrap(true);
        layout->addWidget(PanelTitle);
        PanelText = new QPlainTextEdit(Panel);
        PanelText->setObjectName("ChallengeText");
        PanelText->setReadOnly(true);
        PanelText->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        PanelText->setAccessibleName(QStringLiteral("Targets"));
        PanelText->setAccessibleDescription(QStringLiteral("Read-only text; the arrow keys read it line by line"));
        PanelText->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(PanelText);
        PanelResult = new QLabel(Panel);
        PanelResult->setObjectName("ChallengeResult");
        PanelResult->setWordWrap(true);
        PanelResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(PanelResult);
        Panel->resize(460, 260);
        auto* close = new QAction(Panel);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(close, &QAction::triggered, Panel, &QWidget::close);
        Panel->addAction(close);
        // The window's command keys work here as well.
        Panel->addActions(Window.actions());
    }
    // Brought up to date before it is shown, because UpdatePanel can do nothing for a panel that
    // has not been made yet.
    UpdatePanel();
    if (activate) {
        Panel->show();
        Panel->raise();
        Panel->activateWindow();
        return;
    }
    // Opened by a setup or a success: beside the window, whose keys go on
    // working.
    if (Panel->isVisible())
        return;
    // Remembered because the window system may activate the new window in spite of the attribute;
    // the focus is then given back. The attribute is cleared again so that a later show with
    // activate works normally.
    QWidget* active = QApplication::activeWindow();
    Panel->setAttribute(Qt::WA_ShowWithoutActivating);
    Panel->show();
    Panel->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (active && QApplication::activeWindow() != active)
        active->activateWindow();
}

void TSetupCommands::UpdatePanel()
{
    // Noted even when there is no panel, or AfterRun would find a difference after each run until
    // the panel is made.
    JudgedSeen = ChallengeJudgedRuns;
    if (!Panel)
        return;
    const TChallenge& c = Challenge;
    PanelTitle->setText(c.Title.empty() ? QStringLiteral("Challenge") : QString::fromStdString(c.Title));
    QStringList lines;
    for (const std::string& line : ChallengeLines(c, ChallengeProgress))
        lines << QString::fromStdString(line);
    auto names = [](const std::vector<std::string>& bars) {
        QStringList n;
        for (const std::string& bar : bars) {
            // The challenge stores design names and the panel shows accessible ones; a name
            // without a slider row is shown as it is.
            const TSliderRow* row = FindSliderRow(bar);
            n << QString::fromUtf8(row ? row->AccessibleName : bar.c_str());
        }
        return n.join(QStringLiteral(", "));
    };
    if (!c.Locked.empty())
        lines << QStringLiteral("locked: ") + names(c.Locked);
    if (!c.Hidden.empty())
        lines << QStringLiteral("hidden: ") + names(c.Hidden);
    const QString text = lines.join(QLatin1Char('\n'));
    // Setting the text moves the cursor to the start and drops the selection, so unchanged text is
    // left alone for someone reading it with the arrow keys.
    if (PanelText->toPlainText() != text)
        PanelText->setPlainText(text);
    QString result;
    // Without targets there is nothing to judge, so this comes before the success test. A
    // challenge may still be active then, and that is told apart from having none.
    if (c.Targets.empty())
        result = c.Active() ? QStringLiteral("This challenge sets no targets.")
                            : QStringLiteral("No challenge in force: open a setup with targets, or make one with "
                                             "New Challenge.");
    else if (ChallengeSucceeded)
        result = QString::fromStdString(ChallengeSuccessWords(c));
    else
        result = QStringLiteral("Not every target is met yet.");
    PanelResult->setText(result);
    PanelResult->setAccessibleName(result);
}

// Shared by the plain save and the challenge dialog, which passes itself as the parent so that the
// dialogs open over it. False means cancelled or failed, and a failure has been told by then.
bool TSetupCommands::SaveText(const std::string& text, QWidget& parent)
{
    // Held until the method returns, so the run loop also waits behind the question about
    // replacing a file and the error box.
    const TRunLoopHold hold(App);
    QFileDialog dialog(&parent, QStringLiteral("Save Setup As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromUtf8(SetupFilter));
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(QStringLiteral("setup.") + QString::fromUtf8(SetupSuffix));
    if (OnModal)
        OnModal(&dialog);
    const QString path =
        ChosenSaveName(dialog, {QString::fromUtf8(SetupSuffix)}, QString::fromStdString(App.Title), parent, OnModal);
    if (path.isEmpty())
        return false;
    // Remembered before the write, so after a failure the next dialog still opens in the folder
    // just chosen. Open uses the same folder.
    Folder = QFileInfo(path).absolutePath();
    TAtomicFile file(QFile::encodeName(path).toStdString());
    if (file.Create() && file.Write(text) && file.Commit())
        return true;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(App.Title),
                    QStringLiteral("The setup could not be saved as %1: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.Error().c_str())),
                    QMessageBox::Ok, &parent);
    if (OnModal)
        OnModal(&box);
    box.exec();
    return false;
}

void TSetupCommands::Save() { SaveText(SetupFileText(Form, Start), Window); }

void TSetupCommands::Open()
{
    // Declared outside the block because the hold inside it must end before the path is used.
    QString path;
    {
        const TRunLoopHold hold(App);
        QFileDialog dialog(&Window, QStringLiteral("Open Setup"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QString::fromUtf8(SetupFilter), QStringLiteral("All files (*)")});
        dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
        if (OnModal)
            OnModal(&dialog);
        // Leaving here also ends the hold, as it belongs to the block, and a cancelled dialog
        // leaves the remembered folder as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().first();
        Folder = QFileInfo(path).absolutePath();
    }
    // The run loop goes on before the setup is carried out: its runs are
    // the window's own.
    OpenSource(QFile::encodeName(path).toStdString());
}

void TSetupCommands::CopyLink() { QGuiApplication::clipboard()->setText(Link()); }

void TSetupCommands::NewChallenge()
{
    // One dialog at a time: asking again brings the open one forward with whatever has been filled
    // in so far.
    if (Maker) {
        Maker->show();
        Maker->raise();
        Maker->activateWindow();
        return;
    }
    auto* maker = new TChallengeMaker(Window);
    Maker = maker;
    // The dialog deletes itself when closed, and the destroyed handler clears Maker, so the next
    // command builds a new one from the challenge then in force.
    maker->setAttribute(Qt::WA_DeleteOnClose);
    connect(maker, &QObject::destroyed, this, [this] { Maker = nullptr; });
    // The sliders as they are when the text is made: the dialog holds the
    // main window, so they stay.
    auto text = [this, maker] { return SetupFileText(Form, Start, maker->Made()); };
    // The dialog is the context of these connections, so they end with it and the captured pointer
    // is not used after its deletion.
    connect(maker->Check, &QPushButton::clicked, maker, [this, maker, text] {
        // The setup text is made at the click, so the check judges the boxes as they are at that
        // moment, at the window's present client size.
        maker->CheckSolvable(ReplayPath(), text(), QSize(Window.ClientWidth(), Window.ClientHeight()));
    });
    connect(maker->SaveButton, &QPushButton::clicked, maker, [this, maker, text] { SaveText(text(), *maker); });
    connect(maker->LinkButton, &QPushButton::clicked, maker, [this, maker] {
        QGuiApplication::clipboard()->setText(PageAddress() + QStringLiteral("#") +
                                              QString::fromStdString(SetupLink(Form, Start, maker->Made())));
    });
    connect(maker->StartButton, &QPushButton::clicked, maker, [this, maker, text] {
        // Taken before the dialog closes, because the text is read out of its boxes. The dialog
        // goes first, so that the setup is applied to a window that is no longer blocked.
        const std::string setup = text();
        maker->close();
        ApplyText(setup, QStringLiteral("made here"));
    });
    // Blocks the main window's input, while show returns at once and no run loop hold is taken
    // here.
    maker->setWindowModality(Qt::WindowModal);
    maker->show();
}
