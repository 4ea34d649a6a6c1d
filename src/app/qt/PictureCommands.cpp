#include "app/qt/PictureCommands.h"

#include <algorithm>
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

#include "app/Commands.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/qt/Picture.h"
#include "app/qt/QtApplication.h"
#include "app/qt/SaveName.h"
#include "app/qt/WindowCommands.h"
#include "common/AtomicFile.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"

namespace {

bool OfPlotArea(TPictureCommands::TCommand c)
{
    return c == TPictureCommands::SavePlotArea || c == TPictureCommands::CopyPlotArea;
}

} // namespace

TPictureCommands::TPictureCommands(QWidget& window, TQtApplication& app) : QObject(&window), Window(window), App(app)
{
    const char* ids[CommandCount] = {"save-picture", "save-plot-area", "copy-picture", "copy-plot-area"};
    for (int c = 0; c < CommandCount; ++c) {
        const ::TCommand* row = FindCommand(ids[c]);
        auto* action = new QAction(QString::fromUtf8(row->MenuText), &window);
        action->setProperty(CommandProperty, QString::fromUtf8(row->Id));
        action->setToolTip(QString::fromUtf8(row->Description));
        action->setStatusTip(QString::fromUtf8(row->Description));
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
    // What the plot area shows: the charts of a sweep stay until the user
    // goes back to the time plot, also those of a sweep that failed.
    return QString::fromStdString(CurrentFileStem()) + QStringLiteral(".") +
           QString::fromUtf8(OutputFormats[OutputPng].Suffix);
}

QStringList TPictureCommands::PictureFilters()
{
    QStringList filters;
    for (const TOutputFormat& f : OutputFormats)
        if (IsPictureFormat(f.Code))
            filters << QString::fromUtf8(f.Filter);
    return filters;
}

QStringList TPictureCommands::PictureSuffixes()
{
    QStringList suffixes;
    for (const TOutputFormat& f : OutputFormats)
        if (IsPictureFormat(f.Code))
            suffixes << QString::fromUtf8(f.Suffix);
    return suffixes;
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
    // A PNG of the pixels, or a vector figure of the same drawing: the
    // picture formats of the output table.
    const QStringList filters = PictureFilters(), suffixes = PictureSuffixes();
    dialog.setNameFilters(filters);
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(DefaultFileName());
    if (OnModal)
        OnModal(&dialog);
    // The suffix goes on after the name typed has been looked at: a device
    // typed (/dev/full) is refused as such, never made a file beside it.
    const QString path = ChosenSaveName(dialog, suffixes, QString::fromStdString(App.Title), Window, OnModal);
    if (path.isEmpty())
        return;
    Folder = QFileInfo(path).absolutePath();

    // The file's name as the file system has it; a FIFO or a device is
    // refused without being opened (a FIFO would hold the window until
    // something reads it).
    TAtomicFile file(QFile::encodeName(path).toStdString());
    QString reason;
    const int format = FindOutputSuffix(QFileInfo(path).suffix().toStdString());
    const bool vector = format >= 0 && OutputFormats[format].Kind == OutputFigure && FigureMaker;
    const QByteArray png = vector ? FigureMaker(plotArea, format) : PngBytes(picture, reason);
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
    // The entries come from the command table (the window builds the menu).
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
