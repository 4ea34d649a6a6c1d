/*
 * Turns the checkable record-session action into a recording and a saved script. Checking it
 * starts the recorder and publishes it through the global SessionRecording; unchecking withdraws
 * it, stops the recorder and hands the script to a Save As dialog and an atomic write. A refused
 * start and a reached limit are told in one reused box that is opened without waiting for its
 * answer.
 */
#include "app/qt/RecordCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "app/DataExport.h"
#include "app/qt/QtApplication.h"
#include "app/qt/SaveName.h"
#include "app/qt/WindowCommands.h"
#include "common/AtomicFile.h"

namespace {

constexpr char Suffix[] = "q4replay";

} // namespace

TRecordCommands::TRecordCommands(QWidget& window, TQuorvel4& form, TQtApplication& app)
    : QObject(&window), Window(window), Form(form), App(app)
{
    Toggle = CommandAction(window, "record-session");
    Toggle->setObjectName("RecordAction");
    Toggle->setCheckable(true);
    // QAction emits triggered for the user's action and not for setChecked, so the
    // setChecked(false) after a refused start does not come back into Switch and save an empty
    // recording.
    connect(Toggle, &QAction::triggered, this, [this](bool on) { Switch(on); });
    Record.OnLimit = [this](const std::string& note) { Tell(QString::fromStdString(note)); };
}

TRecordCommands::~TRecordCommands()
{
    // The global points into this object, so it must not outlive it; a recorder that someone else
    // has published stays.
    if (SessionRecording == &Record)
        SessionRecording = nullptr;
}

void TRecordCommands::Switch(bool on)
{
    if (on) {
        if (!Record.Start(Form)) {
            Toggle->setChecked(false);
            Tell(QString::fromStdString(TSessionRecord::CannotStart()));
            return;
        }
        SessionRecording = &Record;
        return;
    }
    // Withdrawn before Stop, so that code looking at SessionRecording no longer finds a recorder
    // that is being ended.
    if (SessionRecording == &Record)
        SessionRecording = nullptr;
    Save(Record.Stop());
}

void TRecordCommands::Save(const std::string& script)
{
    const TRunLoopHold hold(App);
    QFileDialog dialog(&Window, QStringLiteral("Save Recorded Session As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Quorvel4 replay script (*.%1)").arg(QLatin1String(Suffix)));
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(QString::fromStdString(CurrentFileStem()) + QStringLiteral(".") + QLatin1String(Suffix));
    if (OnModal)
        OnModal(&dialog);
    const QString path =
        ChosenSaveName(dialog, {QLatin1String(Suffix)}, QString::fromStdString(App.Title), Window, OnModal);
    if (path.isEmpty())
        return;
    Folder = QFileInfo(path).absolutePath();
    TAtomicFile file(QFile::encodeName(path).toStdString());
    // The steps stop at the first failure, whose reason file.Error() then gives to the box below.
    if (file.Create() && file.Write(script) && file.Commit())
        return;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(App.Title),
                    QStringLiteral("The recorded session could not be saved as %1: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.Error().c_str())),
                    QMessageBox::Ok, &Window);
    if (OnModal)
        OnModal(&box);
    box.exec();
}

void TRecordCommands::Tell(const QString& text)
{
    // The box is looked up by its object name among the window's own children, so a second notice
    // changes the text of the first instead of stacking another box.
    auto* box = Window.findChild<QMessageBox*>("RecordNotice", Qt::FindDirectChildrenOnly);
    if (!box) {
        box = new QMessageBox(&Window);
        box->setObjectName("RecordNotice");
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("Record Session"));
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->setText(text);
    box->setAccessibleDescription(text);
    if (OnModal)
        OnModal(box);
    box->open();
}
