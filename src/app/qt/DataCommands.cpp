/*
 * Turns four menu commands into files, clipboard text or a text window. A triggered action goes to
 * Give, which passes its command to CarryOut at once or parks it in Waiting; the hook set on
 * App.AfterRun takes a parked command up after a run that leaves no sweep pending, then refreshes
 * the measurements text. Both save paths work alike: hold the run loop, ask for a name, remember
 * its folder, write through TAtomicFile, and show a warning if a step failed.
 */
#include "app/qt/DataCommands.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/Commands.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/ReportFigure.h"
#include "app/qt/FigureExport.h"
#include "app/qt/QtApplication.h"
#include "app/qt/SaveName.h"
#include "app/qt/WindowCommands.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/RunLoop.h"

namespace {

// Indexed by TCommand, so the order here must match the enum's; a swapped pair would tie an action
// to the wrong command.
const char* const Ids[TDataCommands::CommandCount] = {"save-data", "copy-data", "measurements",
                                                      "save-report-figure"};

} // namespace

TDataCommands::TDataCommands(QWidget& window, TQtApplication& app) : QObject(&window), Window(window), App(app)
{
    for (int c = 0; c < CommandCount; ++c) {
        QAction* action = CommandAction(window, Ids[c]);
        // The loop's c is captured by value, since the slot runs long after the loop has ended.
        // With this as the context object, the connection ends when this object does.
        connect(action, &QAction::triggered, this, [this, c] { Give(static_cast<TCommand>(c)); });
        Actions[c] = action;
    }
    // After the picture commands' own hook, which carries out what waited.
    std::function<void()> previous = App.AfterRun;
    // The earlier hook is copied into the new one and called first, so its work is done before a
    // waiting command starts.
    App.AfterRun = [this, previous] {
        if (previous)
            previous();
        if (Waiting && !SweepPending()) {
            const TCommand c = *Waiting;
            // Emptied before CarryOut: a nested call of the hook then finds nothing to repeat, and
            // a command parked meanwhile is not wiped out afterwards.
            Waiting.reset();
            CarryOut(c);
        }
        Update();
    };
}

// The hook holds a pointer to this object and must not be called once it is gone. App therefore
// has to outlive this object.
TDataCommands::~TDataCommands() { App.AfterRun = nullptr; }

void TDataCommands::Give(TCommand command)
{
    // Measurements need not wait: its window can open during a sweep, and Update fills it later.
    // Waiting has room for one command, so Save Data followed by Copy Data during the same sweep
    // carries out just the copy.
    if (SweepPending() && command != Measurements) {
        Waiting = command;
        return;
    }
    CarryOut(command);
}

void TDataCommands::CarryOut(TCommand command)
{
    switch (command) {
    case SaveData:
        Save(CurrentDataCsv());
        break;
    case CopyData: {
        const std::string tsv = CurrentDataTsv(DecimalSeparator);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(tsv.data(), static_cast<qsizetype>(tsv.size())));
        break;
    }
    case Measurements:
        // Closing the dialog merely hides it, as it is not set to delete itself on close. Window2
        // and Text thus stay valid, and a later command shows the same window again.
        if (!Window2) {
            // A window of its own, not part of the main window's picture: a
            // dialog, which a screen reader announces by its name, that does
            // not hold the main window.
            Window2 = new QDialog(&Window);
            Window2->setObjectName("MeasurementsWindow");
            Window2->setWindowTitle(QStringLiteral("Quorvel4 Measurements"));
            Window2->setAccessibleName(QStringLiteral("Measurements"));
            Window2->setAccessibleDescription(
                QStringLiteral("The step measurements of the time plot, or the table of the sweep shown"));
            auto* layout = new QVBoxLayout(Window2);
            Text = new QPlainTextEdit(Window2);
            Text->setObjectName("MeasurementsText");
            Text->setReadOnly(true);
            Text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            Text->setAccessibleName(QStringLiteral("Measurements"));
            Text->setAccessibleDescription(QStringLiteral("Read-only text; the arrow keys read it line by line"));
            Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            Text->setLineWrapMode(QPlainTextEdit::NoWrap);
            layout->addWidget(Text);
            Window2->resize(520, 420);
            auto* close = new QAction(Window2);
            close->setShortcut(QKeySequence(Qt::Key_Escape));
            connect(close, &QAction::triggered, Window2, &QWidget::close);
            Window2->addAction(close);
        }
        // Shown before Update, which returns early for a window that is not visible and would
        // leave the text empty or stale.
        Window2->show();
        Update();
        Window2->raise();
        Window2->activateWindow();
        break;
    case SaveReportFigure:
        SaveReport();
        break;
    default:
        break;
    }
}

void TDataCommands::Update()
{
    // During a pending sweep the previous text stays; the hook calls this again after later runs.
    if (!Window2 || !Window2->isVisible() || SweepPending())
        return;
    const QString text = QString::fromStdString(CurrentMeasurementsText());
    // Setting the text resets the cursor, the selection and the scroll position, so unchanged text
    // is left alone and a reader keeps their place.
    if (Text->toPlainText() != text)
        Text->setPlainText(text);
}

void TDataCommands::Save(const std::string& table)
{
    // The hold lasts until the function returns, through the dialog and the warning box. The table
    // was built by the caller beforehand, so it has the data from when the command was carried
    // out.
    const TRunLoopHold hold(App);
    QFileDialog dialog(&Window, QStringLiteral("Save Data As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const TOutputFormat& csv = OutputFormats[OutputCsv];
    dialog.setNameFilter(QString::fromUtf8(csv.Filter));
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(QString::fromStdString(CurrentFileStem()) + QStringLiteral(".") + QString::fromUtf8(csv.Suffix));
    if (OnModal)
        OnModal(&dialog);
    // The suffix goes on after the name typed has been looked at (a device
    // is refused as such).
    const QString path = ChosenSaveName(dialog, {QString::fromUtf8(csv.Suffix)}, QString::fromStdString(App.Title), Window, OnModal);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the next dialog opens here even if this save fails. SaveReport
    // uses the same Folder.
    Folder = QFileInfo(path).absolutePath();

    // Whole or not at all, under the name as the file system has it.
    TAtomicFile file(QFile::encodeName(path).toStdString());
    // The chain stops at the first step that fails, and file stays in scope so that its Error can
    // be shown below.
    if (file.Create() && file.Write(table) && file.Commit())
        return;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(App.Title),
                    QStringLiteral("The data could not be saved as %1: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.Error().c_str())),
                    QMessageBox::Ok, &Window);
    if (OnModal)
        OnModal(&box);
    box.exec();
}

void TDataCommands::SaveReport()
{
    const TRunLoopHold hold(App);
    QFileDialog dialog(&Window, QStringLiteral("Save Report Figure As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The report formats of the output table, in its order.
    QStringList filters, suffixes;
    // Runs parallel to filters and suffixes: one index picks the filter, the suffix and the format
    // code of the same entry, so the three must be filled together.
    std::vector<int> codes;
    for (const TOutputFormat& f : OutputFormats)
        if (IsReportFormat(f.Code)) {
            filters << QString::fromUtf8(f.Filter);
            suffixes << QString::fromUtf8(f.Suffix);
            codes.push_back(f.Code);
        }
    dialog.setNameFilters(filters);
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(QString::fromStdString(CurrentFileStem()) + QStringLiteral("-report.") + suffixes.value(0));
    if (OnModal)
        OnModal(&dialog);
    const QString path = ChosenSaveName(dialog, suffixes, QString::fromStdString(App.Title), Window, OnModal);
    if (path.isEmpty())
        return;
    Folder = QFileInfo(path).absolutePath();

    // The report format of the name's suffix, or else of the filter chosen.
    qsizetype chosen = suffixes.indexOf(QFileInfo(path).suffix().toLower());
    // With suffixes svg and pdf, "plot.PDF" is lowered to pdf and gives index 1 whatever filter is
    // selected. An unlisted suffix gives -1 and the selected filter decides; if that is not found
    // either, max turns its -1 into 0, the first format.
    if (chosen < 0)
        chosen = std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()));
    const int format = codes.at(static_cast<std::size_t>(chosen));
    // Drawn after the name is known, since the format depends on it and a cancelled dialog then
    // costs no drawing.
    const std::string bytes = CurrentReportBytes(format, WindowTextBox);
    TAtomicFile file(QFile::encodeName(path).toStdString());
    if (file.Create() && file.Write(bytes) && file.Commit())
        return;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(App.Title),
                    QStringLiteral("The report figure could not be saved as %1: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.Error().c_str())),
                    QMessageBox::Ok, &Window);
    if (OnModal)
        OnModal(&box);
    box.exec();
}
