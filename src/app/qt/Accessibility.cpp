/*
 * Gives screen readers a tree of the window that follows the panel's groups, and tells them when
 * the plot, a switch or the cursor changes. The TWindowAccessibility constructor builds the nodes;
 * Factory then makes an interface for a widget after finding its node through the Windows list.
 * The interfaces look up the current slider, button or plot at each query. Update compares the
 * plot's words with those seen before and starts two timers, which lead to Announce (change
 * events) and TellSettled (spoken notices). TPlotArea turns keys into moves of the shared
 * TraceCursor and reports back through OnWordsKey and OnCursorMoved.
 */
#include "app/qt/Accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/Challenge.h"
#include "app/Commands.h"
#include "app/ControlTable.h"
#include "app/PlotDescription.h"
#include "app/Quorvel4.h"
#include "app/qt/QtApplication.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "timeplot/PanelCaptions.h"

namespace {

// The constructor adds its object and the destructor takes it out, so Of searches only windows
// whose tree exists.
std::vector<TWindowAccessibility*> Windows; // the windows whose widgets get our interfaces

QString Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

using TNode = TWindowAccessibility::TNode;

QRect GlobalRect(const QWidget* w, const QRect& local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

// A widget of the window: its place in the window's tree, its role, name,
// value and actions.
class TControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    TControlInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Looked up at each call and not kept: an interface the toolkit still holds after the tree is
    // gone gets null here, and its methods fall back to the toolkit's answers or to empty ones.
    TWindowAccessibility* Access() const { return TWindowAccessibility::Of(widget()); }
    TNode* Node() const
    {
        TWindowAccessibility* a = Access();
        return a ? a->NodeOf(widget()) : nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        // The parent in the tree can be a group, which has no widget, or the slider a read-out
        // belongs to, so the widget's own parent would be the wrong answer.
        const TNode* n = Node();
        if (n && n->Parent)
            return n->Parent->Interface();
        return QAccessibleWidget::parent();
    }
    int childCount() const override
    {
        // Only nodes count as children. Child widgets that have no node are left out, and child
        // and indexOfChild use the same list, so the three agree.
        const TNode* n = Node();
        return n ? static_cast<int>(n->Children.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        const TNode* n = Node();
        if (!n || index < 0 || index >= static_cast<int>(n->Children.size()))
            return nullptr;
        return n->Children[index]->Interface();
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const TNode* n = Node();
        if (!n)
            return -1;
        // Comparing pointers works because the toolkit keeps one interface for a widget while it
        // lives, and a group's Own does not change.
        for (std::size_t i = 0; i < n->Children.size(); ++i)
            if (n->Children[i]->Interface() == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const TNode* n = Node();
        // A read-out is a TButton on the form but is told as static text, so it must not look like
        // something that can take the focus or be changed.
        if (n && n->Kind == TNode::Readout) {
            s.focusable = false;
            s.readOnly = true;
        }
        if (n && n->Kind == TNode::Button) {
            const TButtonRow* row = FindButtonRow(n->Control->Name);
            // The checked flag comes from ButtonOn, the same function UpdateToggles watches, so
            // the state a screen reader reads after a change event agrees with that event. Buttons
            // without a switch keep the toolkit's state.
            if (row && row->Switch != TSwitch::None) {
                s.checkable = true;
                s.checked = ButtonOn(*row);
            }
        }
        if (n && n->Kind == TNode::Plot)
            s.readOnly = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const TNode* n = Node();
        if (!n)
            return QAccessibleWidget::text(t);
        switch (n->Kind) {
        case TNode::Slider: {
            // The node's kind vouches for this cast: the constructor gives slider nodes a
            // TTrackBar as their Control, and labels and buttons a TLabel and a TButton in the
            // same way.
            const TTrackBarAccess a = TrackBarAccess(*static_cast<const TTrackBar*>(n->Control));
            if (t == QAccessible::Name)
                return a.Name;
            if (t == QAccessible::Description)
                return a.Description;
            if (t == QAccessible::Value)
                return a.ValueText;
            break;
        }
        case TNode::Readout: {
            const TTrackBarAccess a = TrackBarAccess(*n->Bar);
            // What the read-out means: the slider's value (also while the
            // read-out still shows its design caption).
            if (t == QAccessible::Name)
                return a.ValueText;
            if (t == QAccessible::Description) {
                // The description is the name the button table gives the read-out; without a row
                // there it is empty.
                const TButtonRow* row = FindButtonRow(n->Control->Name);
                return row ? QString::fromUtf8(row->AccessibleName) : QString();
            }
            break;
        }
        case TNode::Label:
            if (t == QAccessible::Name) {
                // A slider's label names it for a screen reader (its
                // labelled-by relation, which Orca reads before the slider's
                // own name): the slider's name, not the caption's capitals
                // ("Mass", not "MASS").
                const TWindowAccessibility* access = Access();
                if (n->Bar && access && access->SliderOf(n->Bar))
                    return TrackBarAccess(*n->Bar).Name;
                return Trimmed(static_cast<const TLabel*>(n->Control)->Caption);
            }
            break;
        case TNode::Button:
            if (t == QAccessible::Name)
                return ButtonAccessibleName(*static_cast<const TButton*>(n->Control));
            if (t == QAccessible::Description)
                return ButtonDescription(*static_cast<const TButton*>(n->Control));
            break;
        case TNode::Plot:
            // Access cannot be null here, since the node was found through it.
            if (t == QAccessible::Name)
                return Access()->PlotName();
            if (t == QAccessible::Description)
                return Access()->PlotDescription();
            // While the cursor is shown, the chart's value is the words there.
            if (t == QAccessible::Value)
                if (auto* plot = dynamic_cast<const TPlotArea*>(n->Widget); plot && plot->CursorShown())
                    return QString::fromStdString(plot->Cursor().Words());
            break;
        case TNode::Legend:
            if (t == QAccessible::Name)
                return QStringLiteral("Legend");
            if (t == QAccessible::Description)
                return QStringLiteral("Reference position, position, velocity (a tenth) and force (a thousandth), "
                                      "top to bottom");
            break;
        default:
            break;
        }
        // A name or description not answered above is empty, so the toolkit does not put its own
        // text in its place. Other kinds of text, such as a plot's value while the cursor is
        // hidden, are left to the toolkit.
        return t == QAccessible::Name || t == QAccessible::Description ? QString() : QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> out;
        TWindowAccessibility* a = Access();
        const TNode* n = Node();
        if (!a || !n)
            return out;
        // A slider's bar is its Control, while labels and read-outs point to theirs through Bar.
        // Other nodes, such as the plot and the legend, have no bar and so no relations.
        const TTrackBar* bar = n->Kind == TNode::Slider ? static_cast<const TTrackBar*>(n->Control) : n->Bar;
        if (!bar)
            return out;
        // The slider is labelled by its label and controls its read-out.
        if (n->Kind == TNode::Slider) {
            // The flag in each pair says what the other object is to this one: the slider returns
            // its label as Label, and the label returns the slider as Labelled. Both directions
            // must be given, as a screen reader may start from either end.
            for (const TNode* o : a->NodesOfBar(bar)) {
                if (o->Kind == TNode::Label && (match & QAccessible::Label))
                    out.append({o->Interface(), QAccessible::Label});
                if (o->Kind == TNode::Readout && (match & QAccessible::Controlled))
                    out.append({o->Interface(), QAccessible::Controlled});
            }
        } else {
            const TNode* slider = a->SliderOf(bar);
            if (slider && n->Kind == TNode::Label && (match & QAccessible::Labelled))
                out.append({slider->Interface(), QAccessible::Labelled});
            if (slider && n->Kind == TNode::Readout && (match & QAccessible::Controller))
                out.append({slider->Interface(), QAccessible::Controller});
        }
        return out;
    }

    QStringList actionNames() const override
    {
        const TNode* n = Node();
        if (n && n->Kind == TNode::Readout)
            return {}; // a read-out does nothing
        // A switch offers press too, like a plain button. doAction compares with the same name, so
        // the two methods have to be changed together.
        if (n && n->Kind == TNode::Button)
            return {pressAction(), setFocusAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        const TNode* n = Node();
        if (n && n->Kind == TNode::Readout)
            return;
        if (n && n->Kind == TNode::Button && action == pressAction()) {
            // click() emits the same signals as a mouse click, so the form's handler and then
            // UpdateToggles run. The press ends here even when nothing was clicked; a focus action
            // goes on to the toolkit.
            if (auto* b = qobject_cast<QPushButton*>(widget()); b && b->isEnabled())
                b->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The class derives from the value interface for all kinds of node, but hands it out for
        // sliders alone. Anything else asked for gets the toolkit's answer.
        const TNode* n = Node();
        // A hidden slider has no number to read: only its words.
        if (t == QAccessible::ValueInterface && n && n->Kind == TNode::Slider &&
            !ValueHidden(*static_cast<const TTrackBar*>(n->Control)))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The value interface of a slider: the parameter itself.
    QVariant currentValue() const override { return Bar() ? TrackBarAccess(*Bar()).Value : 0.0; }
    // The limits, like the value, are worked out from the bar at each query. The 0.0 is for an
    // interface whose node is not a slider or is gone.
    QVariant maximumValue() const override { return Bar() ? TrackBarAccess(*Bar()).Maximum : 0.0; }
    QVariant minimumValue() const override { return Bar() ? TrackBarAccess(*Bar()).Minimum : 0.0; }
    QVariant minimumStepSize() const override { return Bar() ? TrackBarAccess(*Bar()).Step : 0.0; }
    void setCurrentValue(const QVariant& value) override
    {
        TWindowAccessibility* a = Access();
        TTrackBar* bar = Bar();
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Text that is no number, infinities and NaN are refused before PositionFor: a NaN would
        // pass through its clamp and have no defined conversion to int. A disabled slider ignores
        // the request, as it would the user's.
        if (!a || !bar || !ok || !std::isfinite(v) || !widget()->isEnabled())
            return;
        // As the user would: one operation of the track bar, one change
        // handler call, also when the thumb stays where it is.
        bar->UserChange(TrackBarAccess(*bar).PositionFor(v));
        a->App.ArmIdle();
    }

private:
    // The tree holds its controls as const because nearly all its users only read them. The const
    // is cast away for setCurrentValue, the one place in this class that changes the bar.
    TTrackBar* Bar() const
    {
        const TNode* n = Node();
        return n && n->Kind == TNode::Slider ? const_cast<TTrackBar*>(static_cast<const TTrackBar*>(n->Control))
                                             : nullptr;
    }
};

// The main window: a frame whose children are the tree's top nodes.
class TWindowInterface : public TControlInterface {
public:
    explicit TWindowInterface(QWidget* w) : TControlInterface(w, QAccessible::Window) {}
    // The window is the top of the tree, so its parent is the toolkit's, outside the nodes.
    QAccessibleInterface* parent() const override { return QAccessibleWidget::parent(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->windowTitle();
        if (t == QAccessible::Description)
            return QStringLiteral("Step and frequency responses of a mass on a spring and damper under a cascaded "
                                  "position and velocity controller");
        return QAccessibleWidget::text(t);
    }
};

// An object with no widget of its own: a group of the panel, the plot.
class TOwnInterface : public QAccessibleInterface {
public:
    // Both references point into the window's tree, so this object must not outlive it: the
    // destructor of TWindowAccessibility deletes it while the nodes still exist.
    TOwnInterface(TWindowAccessibility& access, TNode& node) : Access(access), Node(node) {}
    bool isValid() const override { return true; }
    // With no QObject behind it the toolkit cannot ask Factory for this interface. The constructor
    // of TWindowAccessibility therefore makes and registers it by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Access.Window.windowHandle(); }
    QAccessibleInterface* parent() const override { return Node.Parent ? Node.Parent->Interface() : nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? Node.Children[index]->Interface() : nullptr;
    }
    int childCount() const override { return static_cast<int>(Node.Children.size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (Node.Children[i]->Interface() == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Node.Name : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // A group has no extent of its own, so its rectangle is the union of its children's,
        // worked out anew at each call. Joining a null QRect with another gives the other, so the
        // start does not drag in the corner (0, 0).
        QRect r;
        for (const TNode* c : Node.Children)
            if (QAccessibleInterface* i = c->Interface())
                r |= i->rect();
        return r;
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A group is shown or hidden with the whole window, having no widget that could be hidden
        // by itself.
        s.invisible = !Access.Window.isVisible();
        return s;
    }

private:
    TWindowAccessibility& Access;
    TNode& Node;
};

// A result told to the screen reader: a notification that keeps its words,
// a part of the plot that is not among its children (the screen reader
// speaks it when it is shown; flat review finds the words on the plot).
class TNoticeInterface : public QAccessibleInterface {
public:
    TNoticeInterface(QWidget& plot, QString words) : Plot(&plot), Words(std::move(words)) {}
    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Plot->window()->windowHandle(); }
    // The plot is named as parent although its childCount does not include notices. That gives the
    // event a place in the tree without adding a growing row of children to the plot.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Plot); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Words : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return GlobalRect(Plot, Plot->rect()); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !Plot->isVisible();
        s.readOnly = true;
        return s;
    }

private:
    QWidget* Plot;
    const QString Words;
};

// An entry of the plot area's menu: what the toolkit's menu entry gives
// (name, key, state, the press action), and the command table's description
// of what it does, which the toolkit leaves out.
class TMenuEntryInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TMenuEntryInterface(QMenu& menu, QAction& action) : Menu(&menu), Action(&action) {}
    // Both members are QPointers and turn null when the menu or the entry is deleted. text, rect
    // and state follow them unchecked, so they count on this having been asked first.
    bool isValid() const override { return Menu && Action; }
    QObject* object() const override { return Action; }
    QWindow* window() const override { return Menu ? Menu->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Menu); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = Action->text();
            // The ampersand marks the mnemonic letter and would otherwise be read out or break a
            // search by name: "&Copy" becomes "Copy".
            name.remove(QLatin1Char('&'));
            return name;
        }
        case QAccessible::Description:
            return Action->statusTip();
        case QAccessible::Accelerator:
            return Action->shortcut().toString(QKeySequence::NativeText);
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // A closed menu has no place on the screen, so its entries have an empty rectangle.
    QRect rect() const override { return Menu->isVisible() ? GlobalRect(Menu, Menu->actionGeometry(Action)) : QRect(); }
    QAccessible::Role role() const override
    {
        return Action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !Menu->isVisible() || !Action->isVisible();
        s.disabled = !Action->isEnabled();
        // A separator stops here: it can be invisible or disabled, but takes no focus, selection
        // or check mark.
        if (Action->isSeparator())
            return s;
        s.focusable = s.selectable = true;
        // The keyboard focus inside a menu is its active entry, so focused and selected both
        // follow that.
        s.focused = s.selected = Menu->isVisible() && Menu->activeAction() == Action;
        s.checkable = Action->isCheckable();
        s.checked = Action->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        return Action->isEnabled() && !Action->isSeparator() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !Action->isEnabled())
            return;
        // As a click on the entry: the menu closes, the command runs.
        QMenu* menu = Menu;
        // Both pointers are copied before the menu is hidden, so trigger does not go back to this
        // object's members after the handlers of the closing have run. Hiding first also keeps the
        // menu from staying open over whatever the command shows.
        QAction* action = Action;
        menu->hide();
        action->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name != pressAction() || Action->shortcut().isEmpty())
            return {};
        return {Action->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QMenu> Menu;
    QPointer<QAction> Action;
};

// The toolkit calls this for an object that has no interface yet and keeps what is returned. Null
// means the object is not ours, and the toolkit goes on to its other factories.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object)) {
        // An action can be attached to several objects. It gets our interface if one of them is
        // the menu named PlotMenu; entries found only in other menus stay with the toolkit.
        for (QObject* o : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o); menu && menu->objectName() == QLatin1String("PlotMenu"))
                return new TMenuEntryInterface(*menu, *action);
        return nullptr;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Widgets of dialogs and others without a node end here, as Of finds no window that lists
    // them.
    TWindowAccessibility* a = TWindowAccessibility::Of(widget);
    if (!a)
        return nullptr;
    const TNode* n = a->NodeOf(widget);
    if (!n)
        return nullptr;
    // Group nodes need no case, because they have no widget the toolkit could ask about.
    switch (n->Kind) {
    case TNode::Window:
        return new TWindowInterface(widget);
    case TNode::Slider:
        return new TControlInterface(widget, QAccessible::Slider);
    case TNode::Readout:
    case TNode::Label:
        return new TControlInterface(widget, QAccessible::StaticText);
    case TNode::Button: {
        // A switch is a check box, as the toolkit makes a checkable push
        // button: its state is checked, and heard when it changes.
        const TButtonRow* row = FindButtonRow(n->Control->Name);
        return new TControlInterface(widget, row && row->Switch != TSwitch::None ? QAccessible::CheckBox : QAccessible::PushButton);
    }
    case TNode::Plot:
        return new TControlInterface(widget, QAccessible::Chart);
    case TNode::Legend:
        return new TControlInterface(widget, QAccessible::Graphic);
    default:
        return nullptr;
    }
}

// Process-wide, as the toolkit's list of factories is. It stays set when a window closes; Factory
// then finds no node for a widget and returns null.
bool FactoryInstalled = false;

} // namespace

QAccessibleInterface* TWindowAccessibility::TNode::Interface() const
{
    // Going through the toolkit for a widget returns the interface it already holds, or has
    // Factory make one. Own is set for groups only, by the constructor.
    return Widget ? QAccessible::queryAccessibleInterface(Widget) : Own;
}

// The way back from a parameter to a thumb position. With Minimum 0.5, Step 0.5 and Maximum 10, a
// value of 2.2 is 3.4 steps up and gives 3. On an Upward bar from 0 to 100 a value of 30 gives 100
// - 30 = 70, as the position there counts from the top.
int TTrackBarAccess::PositionFor(double value) const
{
    // Value back to a position, to the nearest step.
    const double steps = std::round((value - Minimum) / Step);
    // Clamped while still a double: a value far out of range would not fit the int.
    const int units = static_cast<int>(std::clamp(steps, 0.0, std::round((Maximum - Minimum) / Step)));
    return Upward ? static_cast<int>(std::round((Maximum - Minimum) / Step)) - units : units;
}

TTrackBarAccess TrackBarAccess(const TTrackBar& bar)
{
    TTrackBarAccess a{};
    // The bar's name is the key to its row. A bar without a row is called by that bare name and
    // has no description.
    const TSliderRow* row = FindSliderRow(bar.Name);
    a.Name = QString::fromUtf8(row ? row->AccessibleName : bar.Name.c_str());
    a.Description = row ? QString::fromUtf8(row->Description) : QString();
    if (row && row->Value) {
        // The parameter the handler sets, shown as its read-out shows it.
        a.Value = row->Value(bar.Position());
        a.Minimum = row->Value(bar.Min);
        a.Maximum = row->Value(bar.Max);
        // One step is measured between the first two positions. PositionFor divides by it over the
        // whole range, which relies on the parameter changing evenly with the position.
        a.Step = row->Value(bar.Min + 1) - row->Value(bar.Min);
        a.ValueText = QString::fromStdString(ReadoutText(*row, bar.Position()));
    } else {
        // The step height, growing upwards: the position counts from the top.
        a.Upward = true;
        // With Max 100 and Min 0, a thumb at position 30 reads 70. The bottom of the bar reads 0
        // and the top reads 100.
        a.Value = bar.Max - bar.Position();
        a.Minimum = 0;
        a.Maximum = bar.Max - bar.Min;
        a.Step = 1;
        a.ValueText = QString::fromStdString(IntToStr(bar.Max - bar.Position()));
    }
    // Only the words are replaced here; Value still holds the number. Keeping the number from a
    // screen reader is up to interface_cast, which withholds the value interface for the same
    // bars.
    if (ValueHidden(bar))
        a.ValueText = QString::fromStdString(SliderValueWords(bar));
    // Put in front once the description is complete, so that the lock is heard before the longer
    // explanation.
    if (bar.Locked())
        a.Description = QStringLiteral("locked by the challenge; ") + a.Description;
    return a;
}

QString ButtonAccessibleName(const TButton& button)
{
    // The control table's rule, which the page follows too.
    const TButtonRow* row = FindButtonRow(button.Name);
    if (row)
        return QString::fromStdString(::ButtonAccessibleName(*row, button.Caption()));
    return Trimmed(button.Caption());
}

QString ButtonDescription(const TButton& button)
{
    const TButtonRow* row = FindButtonRow(button.Name);
    return row ? QString::fromUtf8(row->Description) : QString();
}

// The window is the QObject parent and deletes this object with itself. The steps depend on their
// order: nodes first, then the groups' interfaces, then clearing away what the toolkit made, then
// joining Windows, and last the starting words that later changes are compared with. The widgets
// must exist before this runs.
TWindowAccessibility::TWindowAccessibility(QWidget& window, TQuorvel4& form, TQtApplication& app,
                                           const std::vector<std::pair<const TControl*, QWidget*>>& widgets,
                                           QWidget& plotArea)
    : QObject(&window), Window(window), Form(form), App(app)
{
    if (!FactoryInstalled) {
        QAccessible::installFactory(Factory);
        FactoryInstalled = true;
    }
    // Finds a control's widget by the control's address. A control without one yields null, and
    // Add then leaves its node out of ByWidget.
    auto widgetOf = [&](const TControl& c) -> QWidget* {
        for (const auto& [control, w] : widgets)
            if (control == &c)
                return w;
        return nullptr;
    };
    // Added before all others, because the groups and the single buttons are hung under Root as
    // they are made.
    Root = &Add(TNode::Window, nullptr, &window);
    auto group = [&](const char* name) -> TNode& {
        TNode& g = Add(TNode::Group, Root);
        g.Name = QString::fromUtf8(name);
        return g;
    };
    // Label and slider are siblings under the group, while the read-out is a child of its slider.
    // Setting Bar on label and read-out is what lets relations and text find the slider again. The
    // step reference passes null for both and gets the slider alone.
    auto slider = [&](TNode& parent, TLabel* label, TTrackBar& bar, TButton* readout) {
        if (label) {
            TNode& l = Add(TNode::Label, &parent, widgetOf(*label));
            l.Control = label;
            l.Bar = &bar;
        }
        TNode& s = Add(TNode::Slider, &parent, widgetOf(bar));
        s.Control = &bar;
        if (readout) {
            TNode& r = Add(TNode::Readout, &s, widgetOf(*readout));
            r.Control = readout;
            r.Bar = &bar;
        }
    };
    auto button = [&](TNode& parent, TButton& b) { Add(TNode::Button, &parent, widgetOf(b)).Control = &b; };

    // In the panel's order, each group named by the caption beside it.
    TNode& gains = group(PanelGroups[GainsGroup].Name);
    slider(gains, &form.Label1, form.Gain3, &form.Button1);
    slider(gains, &form.Label2, form.Gain2, &form.Button2);
    TNode& load = group(PanelGroups[LoadGroup].Name);
    slider(load, &form.Label4, form.Mass, &form.Button4);
    slider(load, &form.Label5, form.Spring, &form.Button5);
    slider(load, &form.Label7, form.Damp, &form.Button6);
    TNode& reference = group(PanelGroups[ReferenceGroup].Name);
    slider(reference, nullptr, form.Stepreference, nullptr);
    button(*Root, form.Button3);
    TNode& responses = group(PanelGroups[ResponsesGroup].Name);
    button(responses, form.ErrForce);
    button(responses, form.ErrPos);
    button(responses, form.TargetPos);
    Add(TNode::Legend, Root, widgetOf(form.Image1)).Control = &form.Image1;
    // Children are told in the order they were added, so the plot comes after all of the panel.
    PlotNode = &Add(TNode::Plot, Root, &plotArea);

    for (TNode& n : Nodes)
        if (n.Kind == TNode::Group) {
            // Made only now that the tree is complete. Registering gives the interface an id,
            // which the destructor needs to delete it.
            n.Own = new TOwnInterface(*this, n);
            QAccessible::registerAccessibleInterface(n.Own);
        }

    // Interfaces the toolkit made before this tree existed (a widget's first
    // change event makes and keeps one) give way to ours.
    for (TNode& n : Nodes)
        if (n.Widget)
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(n.Widget);
                made && !dynamic_cast<TControlInterface*>(made))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));

    AnnounceTimer.setSingleShot(true);
    AnnounceTimer.setInterval(AnnounceIntervalMs);
    connect(&AnnounceTimer, &QTimer::timeout, this, [this] { Announce(); });
    NoticeTimer.setSingleShot(true);
    connect(&NoticeTimer, &QTimer::timeout, this, [this] { TellSettled(); });
    // From here on Factory answers for this window's widgets. During the loop above it still
    // returned null for them, so each query there gave a toolkit interface, old or new, which was
    // deleted; the next request makes one of ours.
    Windows.push_back(this);
    // Starting from the present words keeps the first Update from announcing a plot that has not
    // changed.
    Announced = PlotName() + QLatin1Char('\n') + PlotDescription();
    Seen = Announced;
    ToldName = PlotName();
    ToldWords = PlotDescription();
    for (TNode& n : Nodes)
        if (n.Kind == TNode::Button)
            if (const TButtonRow* row = FindButtonRow(n.Control->Name); row && row->Switch != TSwitch::None)
                // The click's own handler has run by now (it was connected
                // first): the state is the new one.
                if (auto* b = qobject_cast<QPushButton*>(n.Widget))
                    connect(b, &QPushButton::clicked, this, [this] { UpdateToggles(); });
    // A plot widget of another class still has its node, but no words key and no cursor to report.
    if (auto* plot = dynamic_cast<TPlotArea*>(&plotArea)) {
        plot->OnWordsKey = [this] { TellPlot(); };
        // A cursor move is told at once and does not wait for NoticeTimer: it answers a key, where
        // a pause would be felt.
        plot->OnCursorMoved = [this, plot] { Tell(QString::fromStdString(plot->Cursor().Words())); };
    }
}

TWindowAccessibility::~TWindowAccessibility()
{
    // Taken out first, so that a query arriving during the clean-up finds no node of a tree that
    // is being dismantled.
    Windows.erase(std::remove(Windows.begin(), Windows.end(), this), Windows.end());
    // Groups and notices have no QObject whose end would make the toolkit drop them, so they are
    // deleted here by id. The interfaces of widgets go with their widgets.
    for (TNode& n : Nodes)
        if (n.Own)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(n.Own));
    for (QAccessibleInterface* notice : Notices)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(notice));
}

// Children, ByWidget and the callers keep pointers and references to the new node. Nodes must
// therefore be a container that leaves its elements in place as it grows; a std::vector would not
// do.
TWindowAccessibility::TNode& TWindowAccessibility::Add(TNode::TKind kind, TNode* parent, QWidget* widget)
{
    TNode& n = Nodes.emplace_back();
    n.Kind = kind;
    n.Widget = widget;
    n.Parent = parent;
    if (parent)
        parent->Children.push_back(&n);
    if (widget)
        ByWidget[widget] = &n;
    return n;
}

TWindowAccessibility* TWindowAccessibility::Of(const QWidget* widget)
{
    for (TWindowAccessibility* a : Windows)
        if (a->ByWidget.count(widget))
            return a;
    return nullptr;
}

TWindowAccessibility::TNode* TWindowAccessibility::NodeOf(const QWidget* widget)
{
    const auto it = ByWidget.find(widget);
    return it == ByWidget.end() ? nullptr : it->second;
}

// Gives the label and the read-out of a bar but not its slider, whose node holds the bar in
// Control and leaves Bar unset.
std::vector<const TWindowAccessibility::TNode*> TWindowAccessibility::NodesOfBar(const TTrackBar* bar) const
{
    std::vector<const TNode*> out;
    for (const TNode& n : Nodes)
        if (n.Bar == bar)
            out.push_back(&n);
    return out;
}

const TWindowAccessibility::TNode* TWindowAccessibility::SliderOf(const TTrackBar* bar) const
{
    for (const TNode& n : Nodes)
        if (n.Kind == TNode::Slider && n.Control == bar)
            return &n;
    return nullptr;
}

QString TWindowAccessibility::PlotName() const { return QString::fromStdString(::PlotName()); }
QString TWindowAccessibility::PlotDescription() const { return QString::fromStdString(::PlotDescription()); }
QAccessibleInterface* TWindowAccessibility::PlotInterface() const { return PlotNode->Interface(); }

void TWindowAccessibility::Update()
{
    const QString words = PlotName() + QLatin1Char('\n') + PlotDescription();
    // A running timer is not started again, so changes in quick succession, as during a drag, are
    // gathered into one announcement per interval. Announce compares once more when the time is
    // up.
    if (!AnnounceTimer.isActive() && words != Announced)
        AnnounceTimer.start();
    if (words != Seen) {
        Seen = words;
        // An idle timer means this is the first change of a new series, from which the longest
        // wait is counted. This has to be asked before the timer is started below.
        if (!NoticeTimer.isActive())
            Unsettled.start();
        // Each change restarts the settling time, but never beyond the latest moment. If that were
        // 3000 ms and the settling 500 ms, a change 2800 ms into the series would wait 200 ms, and
        // one after 3000 ms not at all. So a plot that keeps changing is still told.
        const qint64 left = NoticeLatestMs - Unsettled.elapsed();
        NoticeTimer.start(static_cast<int>(std::clamp<qint64>(left, 0, NoticeSettleMs)));
    }
    UpdateToggles();
    // With the cursor shown, a new run can change the values under it; Refresh compares them and
    // repaints or tells as needed.
    if (auto* plot = dynamic_cast<TPlotArea*>(PlotNode->Widget))
        plot->Refresh();
}

// Takes the switches' states as they are, without an event. Until this has run UpdateToggles does
// nothing, so what is set while the program starts is not heard as a change.
void TWindowAccessibility::Started()
{
    for (TNode& n : Nodes)
        if (n.Kind == TNode::Button)
            if (const TButtonRow* row = FindButtonRow(n.Control->Name))
                n.On = ButtonOn(*row);
    TogglesKnown = true;
}

void TWindowAccessibility::UpdateToggles()
{
    if (!TogglesKnown)
        return;
    for (TNode& n : Nodes) {
        if (n.Kind != TNode::Button)
            continue;
        const TButtonRow* row = FindButtonRow(n.Control->Name);
        // Both Update and a click lead here. The first to come sends the event and brings n.On up
        // to date; the second finds no difference and stays silent.
        if (!row || row->Switch == TSwitch::None || ButtonOn(*row) == n.On)
            continue;
        n.On = !n.On;
        // This state names the flag that changed, not its new value, so checked is set for
        // switching off as well. The listener reads the new value from the interface's state.
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(n.Widget, changed);
        QAccessible::updateAccessibility(&event);
        ++ToggleEventCount;
    }
}

void TWindowAccessibility::TellSettled()
{
    const QString name = PlotName(), words = PlotDescription();
    // The plot can change and return to what was last told before it settles; then there is
    // nothing to say.
    if (name == ToldName && words == ToldWords)
        return;
    // The name is spoken only when it differs, so a further change to the same kind of plot is
    // told by its description alone.
    Tell(name != ToldName ? name + QStringLiteral(". ") + words : words);
    ToldName = name;
    ToldWords = words;
}

// ToldName and ToldWords are left alone, so a change that is still settling is told later all the
// same.
void TWindowAccessibility::TellPlot() { Tell(PlotName() + QStringLiteral(". ") + PlotDescription()); }

void TWindowAccessibility::Tell(const QString& words)
{
    // A new object for each: an event the bus hands over late still names
    // the words told with it.
    auto* notice = new TNoticeInterface(*PlotNode->Widget, words);
    // Registration comes before the event, which refers to the notice by the id it receives here.
    QAccessible::registerAccessibleInterface(notice);
    Notices.push_back(notice);
    ++NoticeCount;
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    // The last few notices are kept so that a late listener can still ask for their words. The
    // oldest goes first, from the toolkit and from the list together, since its pointer is invalid
    // after the deletion.
    while (static_cast<int>(Notices.size()) > NoticesKept) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Notices.front()));
        Notices.pop_front();
    }
}

QString TWindowAccessibility::NoticeWords(QAccessibleInterface* notice) { return notice->text(QAccessible::Name); }

TPlotArea::TPlotArea(QWidget* parent) : QWidget(parent)
{
    setObjectName("PlotArea");
    // Tab reaches it; a click leaves the focus where it is and goes to the
    // window (its menu).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no background of its own, the picture the window has painted beneath stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPlotArea::FitTo(QSize client)
{
    // The rectangle starts at PlotLeft and is drawn in by Inset on each side. The max keeps a
    // window narrower than the panel from giving a negative width.
    setGeometry(QRect(PlotLeft, 0, std::max(0, client.width() - PlotLeft), client.height())
                    .adjusted(Inset, Inset, -Inset, -Inset));
}

void TPlotArea::keyPressEvent(QKeyEvent* event)
{
    static const QKeySequence key(QString::fromUtf8(PlotWordsKey), QKeySequence::PortableText);
    // The count check accepts a key definition of one stroke only, so key[0] exists and stands for
    // the whole of it. Shift is allowed here, unlike for the cursor keys below.
    if (key.count() == 1 && event->key() == key[0].key() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Repeats from a held key are swallowed without telling, so the words are not started over
        // and over, yet still accepted so that they do not travel on to the window.
        if (!event->isAutoRepeat() && OnWordsKey)
            OnWordsKey();
        event->accept();
        return;
    }
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)))
        for (const TCursorKey& k : CursorKeys) {
            const QKeySequence cursorKey(QString::fromUtf8(k.Desktop), QKeySequence::PortableText);
            if (cursorKey.count() == 1 && event->key() == cursorKey[0].key()) {
                TraceCursor.Move(k.Move);
                // Refresh is told that this was a move, so it repaints without reporting. The call
                // below then tells the words, once.
                Refresh(true);
                if (OnCursorMoved)
                    OnCursorMoved();
                event->accept();
                return;
            }
        }
    // Keys not used here go to the base class, which ignores them and so lets the parent have
    // them.
    QWidget::keyPressEvent(event);
}

void TPlotArea::focusOutEvent(QFocusEvent* event)
{
    // Hidden before Refresh, which then sees empty words, differing from the painted ones, and has
    // the marker wiped away.
    TraceCursor.Hide();
    Refresh();
    QWidget::focusOutEvent(event);
}

void TPlotArea::Refresh(bool moved)
{
    // The words stand for all that is painted of the cursor: empty means no cursor, and equal
    // words mean that no repaint is needed.
    const QString words = CursorShown() ? QString::fromStdString(TraceCursor.Words()) : QString();
    if (words == Painted)
        return;
    // The cursor stayed where it was, and a new run changed the values
    // there (a move tells its own words).
    const bool changedUnder = !moved && !words.isEmpty() && !Painted.isEmpty();
    Painted = words;
    if (changedUnder && OnCursorMoved)
        OnCursorMoved();
    // The whole strip right of PlotLeft is repainted and not just this widget, because marker and
    // box are drawn on the window and may reach into the inset around the plot area.
    if (QWidget* window = parentWidget())
        window->update(QRect(PlotLeft, 0, std::max(0, window->width() - PlotLeft), window->height()));
}

void TPlotArea::PaintCursor(QPainter& p) const
{
    if (!CursorShown())
        return;
    // In the window's coordinates, on the plot area right of PlotLeft.
    const int x = TraceCursor.MarkerX();
    const int width = parentWidget() ? parentWidget()->width() : PlotLeft + this->width();
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.drawLine(x, 0, x, parentWidget() ? parentWidget()->height() - 1 : height());
    QStringList lines;
    for (const std::string& line : TraceCursor.ReadoutLines())
        lines << QString::fromStdString(line);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    const QFontMetrics m(f);
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, m.horizontalAdvance(line));
    // Four pixels are left free at each side of the widest line and three above and below the
    // text; the offsets in drawText match this.
    const QRect box(0, 0, w + 8, m.height() * static_cast<int>(lines.size()) + 6);
    // Right of the marker, or left of it near the right edge.
    const QRect at = box.translated(x + box.width() + 8 <= width ? x + 6 : x - 6 - box.width(), 8);
    p.fillRect(at, QColor(255, 255, 225));
    // drawRect's outline reaches one pixel further right and down than the rectangle's size, hence
    // the smaller one: the frame stays on the filled area.
    p.drawRect(at.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to the top of each line.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(at.left() + 4, at.top() + 3 + m.ascent() + i * m.height(), lines[i]);
}

void TWindowAccessibility::Announce()
{
    const QString name = PlotName();
    const QString words = name + QLatin1Char('\n') + PlotDescription();
    // The plot may have gone back to the announced state while the timer ran; no event is sent
    // then.
    if (words == Announced)
        return;
    // The line break is part of the comparison, so a new name that merely begins the old one still
    // counts as changed. This must be worked out before Announced is overwritten.
    const bool nameChanged = !Announced.startsWith(name + QLatin1Char('\n'));
    Announced = words;
    if (nameChanged) {
        QAccessibleEvent named(PlotInterface(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    QAccessibleEvent described(PlotInterface(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    // Counts announcements: one that changes both name and description sends two events but adds
    // one.
    ++EventsSent;
}
