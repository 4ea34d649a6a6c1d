#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "app/TraceCursor.h"

class QAccessibleInterface;
class QPainter;
class QWidget;
class TButton;
class TControl;
class TQtApplication;
class TQuorvel4;
class TTrackBar;

// The main window as assistive technology (screen readers through AT-SPI,
// switch access, voice control) sees it: a frame holding the panel's groups
// (named by the captions painted beside them), the sliders named by their
// labels and valued by the parameter they set, each with its read-out as a
// part of it, the buttons named and described (the switches as check boxes
// whose state says what is on), the legend, and the plot area as a chart, a
// Tab stop named by what it shows and described by what the last run
// measured.
//
// A screen reader hears each result by itself: once the plot's words have
// settled after a change, they are told as a notification (an object of the
// notification role shown, which Orca speaks wherever the focus is; each
// notification keeps its words, the last few stay on the bus), and the key
// PlotWordsKey on the plot tells them again.
//
// Each widget's interface comes from one factory (QAccessible::installFactory)
// that looks its widget up here; a widget of no window known here gets the
// toolkit's own.
class TWindowAccessibility : public QObject {
public:
    TWindowAccessibility(QWidget& window, TQuorvel4& form, TQtApplication& app,
                         const std::vector<std::pair<const TControl*, QWidget*>>& widgets, QWidget& plotArea);
    ~TWindowAccessibility() override;

    // After each run and each idle call: the plot's words and the switches'
    // states. A change of the words gets one description-changed event at
    // most once per AnnounceInterval, with the words of that moment; once
    // they have stayed the same for NoticeSettle (or at the latest
    // NoticeLatest after the first change, should they keep moving) they are
    // told as a notification, the plot's name first when it changed since
    // the last one told.
    void Update();
    static constexpr int AnnounceIntervalMs = 1000;
    static constexpr int NoticeSettleMs = 1500;
    static constexpr int NoticeLatestMs = 4000;
    // The notifications kept on the bus (older ones are removed).
    static constexpr int NoticesKept = 4;

    // Once the form has started: the switches' states from now on are told
    // as they change.
    void Started();

    // Tells the plot's name and words now (the plot's key).
    void TellPlot();
    // Tells other words as a notification (a setup's note, a challenge met).
    void Say(const QString& words) { Tell(words); }

    QString PlotName() const;
    QString PlotDescription() const;
    QAccessibleInterface* PlotInterface() const;
    // Description-changed events sent so far, for tests.
    int DescriptionEvents() const { return EventsSent; }
    // Notifications told so far and the words of the last, for tests.
    int NoticesTold() const { return NoticeCount; }
    QString LastNotice() const { return Notices.empty() ? QString() : NoticeWords(Notices.back()); }
    QAccessibleInterface* LastNoticeObject() const { return Notices.empty() ? nullptr : Notices.back(); }
    // The words of the notifications still kept, oldest first, for tests.
    QStringList KeptNotices() const
    {
        QStringList words;
        for (QAccessibleInterface* n : Notices)
            words << NoticeWords(n);
        return words;
    }
    // The state-changed events sent for the switches, for tests.
    int ToggleEvents() const { return ToggleEventCount; }

    // One node of the accessible tree: a widget, or an object of its own (a
    // group, the plot).
    struct TNode {
        QWidget* Widget = nullptr;
        QAccessibleInterface* Own = nullptr; // registered with the toolkit
        TNode* Parent = nullptr;
        std::vector<TNode*> Children;
        enum TKind { Window, Group, Slider, Readout, Label, Button, Legend, Plot } Kind = Window;
        bool On = false;                     // a switch: the state last told
        const TControl* Control = nullptr;   // the control a widget shows
        const TTrackBar* Bar = nullptr;      // the slider of a read-out or label
        QString Name;                        // groups
        QAccessibleInterface* Interface() const;
    };

    static TWindowAccessibility* Of(const QWidget* widget);
    TNode* NodeOf(const QWidget* widget);
    std::vector<const TNode*> NodesOfBar(const TTrackBar* bar) const; // its label and read-out
    const TNode* SliderOf(const TTrackBar* bar) const;

    QWidget& Window;
    TQuorvel4& Form;
    TQtApplication& App;

private:
    TNode& Add(TNode::TKind kind, TNode* parent, QWidget* widget = nullptr);
    void Announce();
    void Tell(const QString& words);
    void TellSettled();
    void UpdateToggles();
    static QString NoticeWords(QAccessibleInterface* notice);

    std::deque<TNode> Nodes;
    std::map<const QWidget*, TNode*> ByWidget;
    TNode* Root = nullptr;
    TNode* PlotNode = nullptr;
    QString Announced; // the words of the last description-changed event
    QTimer AnnounceTimer;
    int EventsSent = 0;
    QString Seen;      // the words after the last run
    QString ToldName;  // the plot's name in the last notification
    QString ToldWords; // and its words
    QTimer NoticeTimer;
    QElapsedTimer Unsettled; // since the first change not yet told
    std::deque<QAccessibleInterface*> Notices; // registered with the toolkit
    int NoticeCount = 0;
    int ToggleEventCount = 0;
    bool TogglesKnown = false; // since Started
};

// The plot area as a widget of its own over the window's picture, for the
// keyboard and assistive technology: a Tab stop that paints nothing and lets
// the mouse through; PlotWordsKey on it calls OnWordsKey. The cursor's keys
// (CursorKeys) move its cursor and call OnCursorMoved; once moved, and while
// the plot has the focus, the cursor's marker and read-out are painted over
// the window's picture, which stays as the program drew it.
class TPlotArea : public QWidget {
public:
    explicit TPlotArea(QWidget* parent);
    std::function<void()> OnWordsKey;
    std::function<void()> OnCursorMoved;
    const TTraceCursor& Cursor() const { return TraceCursor; }
    // Whether the marker and read-out are painted.
    bool CursorShown() const { return CursorPainted && hasFocus() && TraceCursor.Visible(); }
    // Off while the window's picture is taken.
    bool CursorPainted = true;
    // The marker and read-out, for the window's paintEvent to paint over the
    // picture (in the window's coordinates), when they are shown.
    void PaintCursor(QPainter& painter) const;
    // Has them painted again where they changed; a new run under the
    // cursor that changed the values there calls OnCursorMoved (once for
    // each such run: the same values again are no change).
    void Refresh() { Refresh(false); }
    // Covers the plot area of a client of this size, inset so that the
    // focus outline around it lies on the plot area's edge.
    void FitTo(QSize client);
    static constexpr int Inset = 3;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent*) override {}

private:
    void Refresh(bool moved);
    TTraceCursor TraceCursor;
    QString Painted; // the read-out's words last painted
};

// The accessible name, value text and description of a track bar, and the
// parameter it sets, as assistive technology gets them: from the control
// table's row.
struct TTrackBarAccess {
    QString Name;
    QString Description;
    double Value;   // the parameter at the current position
    double Minimum, Maximum, Step;
    QString ValueText; // as the read-out shows it once moved
    bool Upward = false; // the value grows as the position falls (the step height)
    int PositionFor(double value) const; // the track bar position nearest to value
};
TTrackBarAccess TrackBarAccess(const TTrackBar& bar);
// The accessible name and description of a button (the caption without its
// trailing spaces, what a click does).
QString ButtonAccessibleName(const TButton& button);
QString ButtonDescription(const TButton& button);
