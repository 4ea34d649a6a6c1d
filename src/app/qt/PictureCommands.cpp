#include "app/qt/PictureCommands.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "app/qt/Picture.h"
#include "app/qt/QtApplication.h"
#include "common/AtomicFile.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"

namespace {

// A sweep is pending from the click on a response button until its run.
bool SweepPending() { return DisplayMode == 2 && Running; }

bool OfPlotArea(TPictureCommands::TCommand c)
{
    return c == TPictureCommands::SavePlotArea || c == TPictureCommands::CopyPlotArea;
}

} // namespace

TPictureCommands::TPictureCommands(QWidget& window, TQtApplication& app) : QObject(&window), Window(window), App(app)
{
    const char* texts[CommandCount] = {"Save Picture As\u2026", "Save Plot Area As\u2026", "Copy Picture",
                                       "Copy Plot Area"};
    for (int c = 0; c < CommandCount; ++c) {
        auto* action = new QAction(QString::fromUtf8(texts[c]), &window);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, c] { Give(static_cast<TCommand>(c)); });
        window.addAction(action);
        Actions[c] = action;
    }
    Actions[SavePicture]->setShortcuts(QKeySequence::Save);
    Actions[CopyPicture]->setShortcuts(QKeySequence::Copy);
    App.AfterRun = [this] {
        if (Waiting && !SweepPending()) {
            const TCommand c = *Waiting;
            Waiting.reset();
            CarryOut(c);
        }
    };
}

TPictureCommands::~TPictureCommands() { App.AfterRun = nullptr; }

QString TPictureCommands::DefaultFileName()
{
    // The charts of a sweep stay until the user goes back to the time plot,
    // also those of a sweep that failed.
    QString what = QStringLiteral("time plot");
    if ((DisplayMode == 2 || DisplayMode == 3) && Selection >= 0 && Selection < SignalPathCount)
        what = QString::fromUtf8(SignalPaths[Selection].Title);
    return QStringLiteral("quorvel4-") + what.toLower().replace(' ', '-') + QStringLiteral(".png");
}

void TPictureCommands::Give(TCommand command)
{
    if (SweepPending()) {
        Waiting = command;
        return;
    }
    CarryOut(command);
}

void TPictureCommands::CarryOut(TCommand command)
{
    // What the window shows now: no run starts until the command is done.
    const bool plotArea = OfPlotArea(command);
    const QImage picture = MenuPicture[plotArea] ? *MenuPicture[plotArea] : WindowPicture(Window, plotArea);
    if (command == CopyPicture || command == CopyPlotArea)
        QGuiApplication::clipboard()->setImage(picture);
    else
        Save(picture, plotArea);
}

void TPictureCommands::Save(const QImage& picture, bool plotArea)
{
    const TRunLoopHold hold(App);
    QFileDialog dialog(&Window, plotArea ? QStringLiteral("Save Plot Area As") : QStringLiteral("Save Picture As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG images (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(DefaultFileName());
    if (OnModal)
        OnModal(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    Folder = QFileInfo(path).absolutePath();

    // The file's name as the file system has it; a FIFO or a device is
    // refused without being opened (a FIFO would hold the window until
    // something reads it).
    TAtomicFile file(QFile::encodeName(path).toStdString());
    QString reason;
    const QByteArray png = PngBytes(picture, reason);
    if (!png.isEmpty() && file.Create() && file.Write(png.constData(), static_cast<std::size_t>(png.size())) &&
        file.Commit())
        return;
    if (!png.isEmpty())
        reason = QString::fromLocal8Bit(file.Error().c_str());
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(App.Title),
                    QStringLiteral("The picture could not be saved as %1: %2.").arg(QDir::toNativeSeparators(path), reason),
                    QMessageBox::Ok, &Window);
    if (OnModal)
        OnModal(&box);
    box.exec();
}

void TPictureCommands::AddTo(QMenu& menu)
{
    menu.addAction(Actions[SavePicture]);
    menu.addAction(Actions[SavePlotArea]);
    menu.addSeparator();
    menu.addAction(Actions[CopyPicture]);
    menu.addAction(Actions[CopyPlotArea]);
    connect(&menu, &QMenu::aboutToShow, this, [this] {
        if (!SweepPending())
            for (bool plotArea : {false, true})
                MenuPicture[plotArea] = WindowPicture(Window, plotArea);
    });
    // The chosen entry is triggered right after the menu hides, in the same
    // call; the pictures go once that is done.
    connect(&menu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            MenuPicture[0].reset();
            MenuPicture[1].reset();
        });
    });
}
