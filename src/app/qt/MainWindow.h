#pragma once
#include <QMargins>
#include <optional>
#include <QLocale>
#include <QWidget>
#include <memory>

#include "app/Form.h"
#include "app/Quorvel4.h"
#include "app/qt/DataCommands.h"
#include "app/qt/PictureCommands.h"
#include "app/qt/QtApplication.h"
#include "app/qt/QtCanvas.h"
#include "common/Figure.h"

class QAbstractNativeEventFilter;
class QAction;
class QEventLoop;
class QMenu;
class QScrollArea;
class TImageWidget;
class TSetupCommands;
class TSoundCommands;
class TPlotArea;
class TRecordCommands;
class TWindowAccessibility;
class TTheoryWindow;
class TWindowCommands;

// The Qt window that shows TQuorvel4: its controls as widgets above an
// off-screen picture of the client area.
class TMainWindow : public QWidget, public TFormHost {
public:
    TMainWindow(TQuorvel4& form, TQtApplication& app);
    ~TMainWindow() override;

    // Shows the window maximised and captures the client size of the
    // maximised window once the window manager has configured it (at most
    // two seconds; at once when no window manager acts). Creates the
    // window's surface at that size.
    void ShowMaximizedAndCapture();

    // Takes the client size as the maximised window's and creates the
    // window's surface at that size: the capture above, or a replay drawn
    // into a picture, which gives its own size instead.
    void SetClientSize(QSize client);

    // The captured client size of the maximised window; fixed afterwards.
    int ClientWidth() override { return MaximizedClient.width(); }
    int ClientHeight() override { return MaximizedClient.height(); }

    // The design's outer rectangle of the restored window, moved and cut
    // onto the available area of the screen.
    QRect RestoredFrame() const;

    TQtCanvas& Surface() { return *Canvas; }
    TImageWidget& ImageWidget() { return *Image; }
    QWidget& PlotArea() const;
    QWidget* ControlWidget(const TControl& control) const;
    void FlushSurfaces();
    TPictureCommands& PictureCommands() { return *Pictures; }
    TDataCommands& DataCommands() { return *Data; }
    TSoundCommands& SoundCommands() { return *Sound; }
    TTheoryWindow& Theory() { return *TheoryOf; }
    TSetupCommands& Setups() { return *SetupsOf; }
    TRecordCommands& RecordCommands() { return *RecordOf; }
    // The surface the program draws on: the window's surface, through the
    // figure that keeps its drawing operations for the vector figures.
    TCanvas& DrawingSurface();
    const TFigureCanvas& Figure() const { return FigureOps; }
    // The action of a command of the command table (app/Commands.h), by id.
    QAction* CommandAction(const char* id) const;
    // The context menu of the plot area (right of PlotLeft).
    QMenu* PlotMenu() const { return PlotContextMenu; }
    TWindowCommands& KeyboardCommands() { return *CommandsOf; }
    TWindowAccessibility& Accessibility() { return *AccessibilityOf; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool MaximizedConfigureSeen() const;
    // The restored window's client: the design's outer rectangle less the
    // frame as far as it is known.
    QRect RestoredClientRect() const;
    void CorrectRestoredClient();
    // The frame told while the window is maximised, kept as the one it
    // has then.
    void NoteFrame();
    void SetTabOrder();
    // Where the client is lower than the control panel: the panel's
    // controls and captions in a scroll area left of the plot.
    void FitPanelTo(QSize client);
    // The lowest edge of the panel's controls, with the design's margin.
    int PanelHeight() const;

    TQuorvel4& Form;
    QSize MaximizedClient; // captured client size of the maximised window
    QSize RestoredClient;  // the client size asked for the restored window
    QRect AskedRestoredClient; // and its rectangle
    QEventLoop* WaitingForMaximize = nullptr;
    std::unique_ptr<TQtCanvas> Canvas;
    TImageWidget* Image = nullptr;
    TPlotArea* Plot = nullptr;          // the plot area's Tab stop
    QScrollArea* PanelScroll = nullptr; // only where the client is too low
    QWidget* Panel = nullptr;           // its content
    QMenu* PlotContextMenu = nullptr;
    std::vector<std::pair<const TControl*, QWidget*>> Widgets;
    std::unique_ptr<QAbstractNativeEventFilter> DestroyWatch;
    std::unique_ptr<QAbstractNativeEventFilter> FrameWatch;
    bool CorrectRestoredGeometry = false; // restored since the last maximise
    std::optional<QMarginsF> MaximizedFrame; // the frame around the maximised window
    TPictureCommands* Pictures = nullptr; // a child of the window
    TDataCommands* Data = nullptr;        // a child of the window
    TSoundCommands* Sound = nullptr;      // a child of the window
    TTheoryWindow* TheoryOf = nullptr;    // a child of the window
    TSetupCommands* SetupsOf = nullptr;   // a child of the window
    TRecordCommands* RecordOf = nullptr;  // a child of the window
    QAction* About = nullptr;
    TFigureCanvas FigureOps;
    TWindowCommands* CommandsOf = nullptr; // a child of the window
    std::unique_ptr<TWindowAccessibility> AccessibilityOf; // ends before the widgets
};

// The read-outs' decimal separator from the toolkit's locale, as UTF-8 text.
void UseDecimalSeparatorOf(const QLocale& locale);

// The whole program on Qt, as main starts it: needs a QApplication.
class TProgram {
public:
    TProgram();
    ~TProgram();
    // Shows the window, captures its size, runs the form's start-up and arms
    // the run loop.
    void Start();
    TQtApplication App;
    TQuorvel4 Form;
    TMainWindow Window;
};
