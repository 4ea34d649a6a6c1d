/*
 * Makes window actions from the command table, so that their text and shortcuts come from one
 * place, and carries out the palette, help, kept-run and menu commands. The constructor connects
 * those actions and sets itself as event filter on the window's direct children that take Tab
 * focus. The filter keeps KeyboardFocus, which decides whether the single outline widget is shown
 * around the focused control. Messages are boxes found again by object name, so that a repeated
 * request does not stack a second one. The controls must exist before TWindowCommands is made,
 * since it looks for them once.
 */
#include "app/qt/WindowCommands.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>

#include "app/Challenge.h"
#include "app/Commands.h"
#include "app/Comparison.h"
#include "app/Quorvel4.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/QtApplication.h"
#include "app/qt/QtCanvas.h"
#include "common/PlotGeometry.h"
#include "timeplot/Palettes.h"

namespace {

// A ring around the widget with the keyboard focus: 2 px of dark blue, 6.4:1
// on the window's grey and 12:1 on white, 1 px outside the widget.
class TFocusOutline : public QWidget {
public:
    static constexpr int Gap = 1, Width = 2;
    explicit TFocusOutline(QWidget* parent) : QWidget(parent)
    {
        setObjectName("FocusOutline");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // Hidden explicitly, as a child not hidden would appear together with its parent before
        // anything has the focus.
        hide();
    }
    void Around(const QRect& r)
    {
        const int d = Gap + Width;
        setGeometry(r.adjusted(-d, -d, d, d));
        // The mask leaves only the frame: paintEvent fills the whole rectangle, and the raised
        // outline would otherwise cover the control. A control at (10, 10) of 100 by 20 gives d =
        // 3 and an outline at (7, 7) of 106 by 26; cutting out all but 2 px at each edge leaves 1
        // px free around the control.
        setMask(QRegion(rect()) - QRegion(rect().adjusted(Width, Width, -Width, -Width)));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x00, 0x00, 0xAA));
    }
};

// An id the table does not have gives an empty sequence, so its action is made without a shortcut.
// Portable text reads the key names the same way in every user language.
QKeySequence KeyOf(const char* id)
{
    const TCommand* c = FindCommand(id);
    return c ? QKeySequence(QString::fromUtf8(c->Shortcut), QKeySequence::PortableText) : QKeySequence();
}

QString MenuTextOf(const char* id)
{
    const TCommand* c = FindCommand(id);
    return c ? QString::fromUtf8(c->MenuText) : QString();
}

QAction* WindowAction(QWidget& window, const char* id)
{
    auto* a = new QAction(MenuTextOf(id), &window);
    a->setProperty(CommandProperty, QString::fromUtf8(id));
    const QKeySequence key = KeyOf(id);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; this makes the key work even for
    // an action that is in no menu.
    window.addAction(a);
    return a;
}

} // namespace

QAction* CommandAction(QWidget& window, const char* id)
{
    QAction* a = WindowAction(window, id);
    const TCommand* c = FindCommand(id);
    const QString description = c ? QString::fromUtf8(c->Description) : QString();
    a->setToolTip(description);
    a->setStatusTip(description);
    return a;
}

QString KeyboardHelpText()
{
    QString text;
    for (const auto& [keys, what] : KeyboardHelp(OnDesktop))
        // Not the Theory window's key while the challenge has it off.
        if (!(TheoryWithheld() && keys == FindCommand("theory")->Shortcut))
            text += QStringLiteral("%1: %2\n").arg(QString::fromStdString(keys), QString::fromStdString(what));
    return text.trimmed();
}

TWindowCommands::TWindowCommands(QWidget& window, TQuorvel4& form, TQtApplication& app, QMenu& menu,
                                 TImageWidget* legend)
    : QObject(&window), Window(window), Form(form), App(app), Menu(menu), Legend(legend)
{
    // Made before the filter is installed, since the filter uses it. It is a direct child of the
    // window too, but its NoFocus policy keeps it out of the search for Tab stops below.
    Outline = new TFocusOutline(&window);

    Palette = WindowAction(window, "distinct-colours");
    Palette->setObjectName("PaletteAction");
    Palette->setCheckable(true);
    Palette->setChecked(TracePaletteIndex == 1);
    // Connected to triggered, which setChecked does not emit: UsePalette can set the check mark
    // without coming back here.
    connect(Palette, &QAction::triggered, this, [this](bool on) {
        UsePalette(on ? 1 : 0);
        if (OnPaletteChosen)
            OnPaletteChosen(TracePaletteIndex);
    });
    Help = WindowAction(window, "keyboard-help");
    Help->setObjectName("HelpAction");
    connect(Help, &QAction::triggered, this, [this] { ShowKeyboardHelp(); });
    // The kept runs: the time plot draws them from its next run on.
    for (const char* id : {"keep-run", "remove-kept-run", "clear-kept-runs"}) {
        QAction* a = WindowAction(window, id);
        // The id is captured as a pointer, which is enough because the list holds string literals.
        connect(a, &QAction::triggered, this, [this, id] {
            CarryOutKeptRunsCommand(id);
            App.ArmIdle();
        });
    }
    // Notices not marked important are dropped here, without a box.
    App.OnNotice = [this](const std::string& text, bool important) {
        if (important)
            ShowNotice(QString::fromStdString(text));
    };
    MenuKey = new QAction(QStringLiteral("Menu"), &window);
    MenuKey->setShortcutContext(Qt::WindowShortcut);
    window.addAction(MenuKey);
    MenuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    connect(MenuKey, &QAction::triggered, this, [this] { PopUpMenu(); });

    // Every Tab stop: the buttons with an action, the sliders, the plot area.
    for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->focusPolicy() & Qt::TabFocus)
            w->installEventFilter(this);
}

// The handler captured this object, and unlike the connections above it is not undone by QObject's
// destructor.
TWindowCommands::~TWindowCommands() { App.OnNotice = nullptr; }

void TWindowCommands::PopUpMenu()
{
    // Opened from the keyboard: the first entry active, as the arrow keys
    // would make it, so that the screen reader says it and Return carries
    // it out.
    Menu.popup(Window.mapToGlobal(QPoint(PlotLeft + 8, 8)));
    for (QAction* a : Menu.actions())
        if (!a->isSeparator() && a->isEnabled() && a->isVisible()) {
            // Works because popup returns at once, with the menu still open. Separators and
            // disabled or hidden entries are passed over; if nothing else is left, no entry is
            // active.
            Menu.setActiveAction(a);
            break;
        }
}

void TWindowCommands::ShowKeyboardHelp()
{
    // The box deletes itself when closed, so one found here is still open and only has to come to
    // the front.
    if (auto* open = Window.findChild<QMessageBox*>("KeyboardHelp", Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* box = new QMessageBox(&Window);
    box->setObjectName("KeyboardHelp");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Keyboard Help"));
    box->setText(QStringLiteral("Quorvel4 without a mouse"));
    box->setInformativeText(KeyboardHelpText());
    box->setStandardButtons(QMessageBox::Close);
    box->open();
}

void TWindowCommands::ShowNotice(const QString& text)
{
    // One box, its text the latest notice's; it does not hold the window's
    // run loop, and Return closes it.
    auto* box = Window.findChild<QMessageBox*>("KeptRunsNotice", Qt::FindDirectChildrenOnly);
    if (!box) {
        box = new QMessageBox(&Window);
        box->setObjectName("KeptRunsNotice");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("Kept Runs"));
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->setText(text);
    box->setAccessibleDescription(text);
    box->open();
}

// The handler keeps a reference to the settings, which must therefore outlive its last use.
void TWindowCommands::RememberPaletteIn(QSettings& settings)
{
    OnPaletteChosen = [this, &settings](int index) {
        // The palette's key is stored, not its index, so a saved choice does not depend on the
        // order of TracePalettes.
        settings.setValue(QStringLiteral("palette"), QString::fromUtf8(TracePalettes[index].Key));
        // setValue alone may leave the write for later; after sync, status tells whether it
        // succeeded.
        settings.sync();
        if (settings.status() == QSettings::NoError)
            return;
        // One message, however often the choice changes meanwhile.
        if (Window.findChild<QMessageBox*>("PaletteNotSaved", Qt::FindDirectChildrenOnly))
            return;
        auto* box = new QMessageBox(&Window);
        box->setObjectName("PaletteNotSaved");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QString::fromStdString(App.Title));
        box->setText(QStringLiteral("The palette chosen could not be remembered for the next time."));
        box->setInformativeText(QStringLiteral("The settings file %1 cannot be written. The palette stays in use "
                                               "until the program ends.")
                                    .arg(QDir::toNativeSeparators(settings.fileName())));
        box->setStandardButtons(QMessageBox::Ok);
        box->open();
    };
}

void TWindowCommands::UsePalette(int index)
{
    UseTracePalette(index);
    // Taken from TracePaletteIndex rather than from the argument, so the check mark shows the
    // palette actually in use, also when the call did not come from the action.
    Palette->setChecked(TracePaletteIndex == 1);
    if (Form.Image1.Canvas) {
        if (Legend) {
            Legend->Surface().Flush();
            Legend->update();
        }
    }
    // The time plot takes it with its next run.
    App.ArmIdle();
}

void TWindowCommands::ShowOutlineAround(QWidget* w)
{
    // Beside the control, in the same parent: in a scrolling control panel
    // it moves with the control.
    if (Outline->parentWidget() != w->parentWidget())
        Outline->setParent(w->parentWidget());
    // geometry() is in the parent's coordinates, hence the shared parent. setParent also hides a
    // widget, and Around shows it again.
    static_cast<TFocusOutline*>(Outline)->Around(w->geometry());
}

bool TWindowCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because the constructor installs this filter on widgets only.
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (auto* b = qobject_cast<QPushButton*>(w);
            b && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Holding Return down clicks once. The repeats, and Return on a disabled button, are
            // still consumed below, so they do not travel on to the parent. The keypad's Enter
            // counts as plain, while Ctrl+Return is left to the button.
            if (!k->isAutoRepeat() && b->isEnabled())
                b->click();
            return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        // The keyboard moved the focus: the outline, until the mouse moves it.
        // The focus coming back from a menu or a window (a dialog closed
        // with Escape) keeps what it had.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            KeyboardFocus = true;
        else if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            KeyboardFocus = false;
        if (KeyboardFocus)
            ShowOutlineAround(w);
        else
            Outline->hide();
        break;
    }
    case QEvent::FocusOut:
        // KeyboardFocus stays as it is: after Tab to a button and a dialog opened and closed, the
        // focus returns with the active-window reason and the outline comes back.
        Outline->hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A control focused with the mouse has no visible outline, and moving or resizing it must
        // not bring one up.
        if (Outline->isVisible() && w->hasFocus())
            ShowOutlineAround(w);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
