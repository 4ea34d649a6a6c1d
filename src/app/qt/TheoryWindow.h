#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Theory.h"

class QAction;
class QComboBox;
class QPainter;
class QPlainTextEdit;
class TQtApplication;
class TQuorvel4;
class TTheoryWindow;

// Paints figure operations (the core's views) with the toolkit's painter,
// the figure's pixel (0, top) at the painter's origin.
void PaintFigureOps(QPainter& painter, const std::vector<TFigureOp>& ops, int top);

// WindowTextBox, each text and size measured once (at most 1024 kept, then
// measured anew): the views measure the same labels after every run.
TTextBox TheoryTextBox(const std::string& text, bool inPoints, int size);

// One view of the Theory window, drawn by the core (app/Theory.h) into an
// image. In the pole map the arrow keys go from pole to pole and the pointer
// shows the pole it is on; in the root locus the arrow keys, Page Up, Page
// Down, Home and End move along the locus, and a press or a drag puts the
// slider at the nearest point, as the slider's own keys and handler would.
class TTheoryViewWidget : public QWidget {
public:
    TTheoryViewWidget(TTheoryWindow& owner, QWidget* parent);
    void Show(const TTheoryView& view, int kind);
    const TTheoryView& View() const { return Current; }
    QSize sizeHint() const override { return {TheoryViewWidth, TheoryViewHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Pointer(QPointF at, bool pressed);
    TTheoryWindow& Owner;
    TTheoryView Current;
    int Kind = TheoryPoleMap;
    QImage Image;
};

// Theory… (the command table's "theory"): a window of its own, off until
// opened, with a view of the exact model (the pole map, the root locus
// against a chosen slider, or the exact frequency response of a chosen
// path with the last sweep's points and the loop's margins), its numbers as
// text, Save Figure As… (the three views as SVG or PDF) and Save Locus Data
// As… (the locus's points as CSV). It follows every run while it is open
// and no sweep is pending, but not in the run's own path: after a run (the
// run loop's AfterRun) it only compares what its view was drawn from with
// the state now and, where that changed, arms a single-shot zero timer; the view
// is drawn from the event loop once the main window's picture has gone out
// (posted events come before timers); runs before the timer fires give one
// update, of the state after the last. The main window's picture is not
// touched.
class TTheoryWindow : public QObject {
public:
    TTheoryWindow(QWidget& window, TQtApplication& app, TQuorvel4& form);
    ~TTheoryWindow() override;

    void Open();
    QAction* Action() const { return OpenAction; }
    QWidget* Window() const { return Window2; }
    TTheoryViewWidget* ViewWidget() const { return ViewOf; }
    QPlainTextEdit* TextWidget() const { return Text; }
    // Redraws what changed since the last time.
    void Update();
    // What a run does: the update is left to the event loop (several runs
    // before it comes give one update).
    void AfterRun();
    bool UpdatePending() const { return Later.isActive(); }
    void ChooseView(int view);
    void ChooseLocusSlider(int slider);
    void ChoosePath(int path);
    // Puts the locus's slider at that position through its own handler.
    void MoveAlongLocus(int position);
    void FocusPole(int pole);
    int ViewShown() const { return ViewKind; }
    // Updates done (a view drawn anew), for tests that wait for one.
    int Redraws() const { return RedrawCount; }

    // For tests: every file dialog and message box before it opens.
    std::function<void(QWidget*)> OnModal;

private:
    void Build();
    void SaveFigure();
    void SaveLocus();
    void Save(const QString& title, const QString& stem, const QStringList& filters, const QStringList& suffixes,
              const std::function<std::string(int)>& bytes);

    QWidget& MainWindow;
    TQtApplication& App;
    TQuorvel4& Form;
    QAction* OpenAction = nullptr;
    QWidget* Window2 = nullptr;
    TTheoryViewWidget* ViewOf = nullptr;
    QPlainTextEdit* Text = nullptr;
    QComboBox* ViewBox = nullptr;
    QComboBox* SliderBox = nullptr;
    QComboBox* PathBox = nullptr;
    int ViewKind = TheoryPoleMap;
    std::optional<TTheoryStamp> Drawn; // what the view and text were drawn from
    int RedrawCount = 0;
    QTimer Later; // the update after a run
    QString Folder;
};
