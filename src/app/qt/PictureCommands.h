#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;
class TQtApplication;

// The main window's picture commands, for lab reports and handouts: save what
// the window shows as a PNG (Save Picture As…, Ctrl+S or the platform's
// Save key) or the plot area alone (Save Plot Area As…), or put either on
// the clipboard (Copy Picture, Ctrl+C or the platform's Copy key; Copy Plot
// Area). The plot area's context menu offers them all.
//
// A command is carried out between runs, like any other message; one given
// while a sweep is pending waits until the sweep has finished and takes the
// finished charts. The picture is taken when the command is carried out (from
// the context menu: as the menu opens over it), and the run loop is held
// while the file dialog or a message box is open, so the time plot does not
// run on behind them.
class TPictureCommands : public QObject {
public:
    enum TCommand { SavePicture, SavePlotArea, CopyPicture, CopyPlotArea, CommandCount };

    TPictureCommands(QWidget& window, TQtApplication& app);
    ~TPictureCommands() override;

    void Give(TCommand command);
    QAction* Action(TCommand command) const { return Actions[command]; }
    // Takes the pictures for the commands of the plot area's context menu as
    // it opens (its entries come from the command table).
    void AddTo(QMenu& menu);
    // The name a saved picture is offered: what the plot area shows.
    static QString DefaultFileName();
    // The Save dialog's name filters and their suffixes, one for each picture
    // format of the output table, in its order.
    static QStringList PictureFilters();
    static QStringList PictureSuffixes();

    // The vector figure of the window or of its plot area in that format (a
    // code of the output table of kind OutputFigure), for a picture saved
    // under such a name.
    std::function<QByteArray(bool plotArea, int format)> FigureMaker;

    // For tests: every file dialog and message box before it opens.
    std::function<void(QWidget*)> OnModal;

private:
    void CarryOut(TCommand command);
    void Save(const QImage& picture, bool plotArea);

    QWidget& Window;
    TQtApplication& App;
    QAction* Actions[CommandCount] = {};
    std::optional<TCommand> Waiting; // given while a sweep was pending
    // The pictures as the context menu opened over them, for a command chosen
    // from it (the menu may take the window's activation, and with it the
    // look of its controls).
    std::optional<QImage> MenuPicture[2];
    QString Folder;                  // where the last picture went
};
