#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <map>
#include <vector>

class QAccessibleInterface;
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
// part of it, the buttons named and described, the legend, and the plot area
// as an object of its own named by what it shows and described by what the
// last run measured.
//
// Each widget's interface comes from one factory (QAccessible::installFactory)
// that looks its widget up here; a widget of no window known here gets the
// toolkit's own.
class TWindowAccessibility : public QObject {
public:
    TWindowAccessibility(QWidget& window, TQuorvel4& form, TQtApplication& app,
                         const std::vector<std::pair<const TControl*, QWidget*>>& widgets);
    ~TWindowAccessibility() override;

    // After each run and each idle call: the plot's words. A change is told
    // (one description-changed event, and on Qt 6.8 a polite announcement)
    // at most once per AnnounceInterval, with the words of that moment.
    void Update();
    static constexpr int AnnounceIntervalMs = 1000;

    QString PlotName() const;
    QString PlotDescription() const;
    QAccessibleInterface* PlotInterface() const;
    // Description-changed events sent so far, for tests.
    int DescriptionEvents() const { return EventsSent; }

    // One node of the accessible tree: a widget, or an object of its own (a
    // group, the plot).
    struct TNode {
        QWidget* Widget = nullptr;
        QAccessibleInterface* Own = nullptr; // registered with the toolkit
        TNode* Parent = nullptr;
        std::vector<TNode*> Children;
        enum TKind { Window, Group, Slider, Readout, Label, Button, Legend, Plot } Kind = Window;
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

    std::deque<TNode> Nodes;
    std::map<const QWidget*, TNode*> ByWidget;
    TNode* Root = nullptr;
    TNode* PlotNode = nullptr;
    QString Announced; // the words last told
    QTimer AnnounceTimer;
    int EventsSent = 0;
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
