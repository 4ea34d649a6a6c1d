#include "app/qt/MainWindow.h"
#include "app/qt/TheoryWindow.h"

#include <QContextMenuEvent>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <string_view>
#include <QEventLoop>
#include <QCoreApplication>
#include <QAbstractNativeEventFilter>

#include "app/Commands.h"
#include "app/Startup.h"
#include "app/qt/AboutBox.h"
#include "app/qt/Accessibility.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/SetupCommands.h"
#include "app/qt/RecordCommands.h"
#include "app/qt/SoundCommands.h"
#include "app/qt/WindowCommands.h"
#include "app/qt/FigureExport.h"
#include "app/qt/WindowSystem.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"

static QScreen* StartScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

TMainWindow::TMainWindow(TQuorvel4& form, TQtApplication& app) : Form(form)
{
    setScreen(StartScreen());
    // The native window is created here, still hidden, so that the window
    // manager can be asked for the frame it will put around it.
    create();
    RequestFrameExtents(windowHandle());

    setObjectName(QString::fromStdString(form.Name));
    setWindowTitle(QString::fromStdString(form.Caption));
    setFont(WindowFont(-11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SystemColor(form.Color));
    setPalette(pal);
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (TControl* c : form.Controls) {
        QWidget* w = CreateControlWidget(*c, this, app);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Labels size themselves to their text.
            const QSize hint = label->sizeHint();
            label->resize(std::max(c->Width, hint.width()), std::max(c->Height, hint.height()));
        }
        if (auto* image = dynamic_cast<TImageWidget*>(w))
            Image = image;
        Widgets.emplace_back(c, w);
    }
    // The plot area: a Tab stop after the panel's controls.
    Plot = new TPlotArea(this);
    Plot->FitTo(size());
    SetTabOrder();

    // One menu on the plot area, built from the command table: the picture,
    // data and sound commands and the About box. It pops up without blocking: the
    // run loop goes on while it is open.
    Pictures = new TPictureCommands(*this, app);
    Pictures->FigureMaker = [this](bool plotArea, int format) { return FigureBytes(*this, FigureOps, plotArea, format); };
    Data = new TDataCommands(*this, app);
    Sound = new TSoundCommands(*this);
    TheoryOf = new TTheoryWindow(*this, app, form);
    SetupsOf = new TSetupCommands(*this, form, app);
    RecordOf = new TRecordCommands(*this, form, app);
    About = new QAction(QString::fromUtf8(FindCommand("about")->MenuText), this);
    About->setProperty(CommandProperty, QStringLiteral("about"));
    connect(About, &QAction::triggered, this, [this] { ShowAboutBox(this); });
    PlotContextMenu = new QMenu(this);
    PlotContextMenu->setObjectName("PlotMenu");
    // Named for the screen reader, which says what menu opened.
    PlotContextMenu->setTitle(QStringLiteral("Plot Area"));
    PlotContextMenu->setAccessibleName(QStringLiteral("Plot area menu"));
    Pictures->AddTo(*PlotContextMenu);
    // The palette and the keyboard's help; the Menu key and Shift+F10 open
    // the menu.
    CommandsOf = new TWindowCommands(*this, form, app, *PlotContextMenu, Image);
    int group = 0;
    for (const ::TCommand& c : Commands) {
        QAction* action = (c.Platforms & OnDesktop) ? CommandAction(c.Id) : nullptr;
        if (!action)
            continue;
        // Every command has the table's key, in the whole window.
        if (action->shortcut().isEmpty() && *c.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(c.Shortcut), QKeySequence::PortableText));
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);
        }
        if (c.Group == 0)
            continue;
        if (group && c.Group != group)
            PlotContextMenu->addSeparator();
        group = c.Group;
        // The table's description: the entry's accessible description.
        action->setStatusTip(QString::fromUtf8(c.Description));
        action->setWhatsThis(QString::fromUtf8(c.Description));
        PlotContextMenu->addAction(action);
    }
    AccessibilityOf = std::make_unique<TWindowAccessibility>(*this, form, app, Widgets, *Plot);

    app.MainWindow = this;
    app.FlushSurfaces = [this] { FlushSurfaces(); };
    if (windowHandle())
        windowHandle()->installEventFilter(this);
}

void TMainWindow::SetTabOrder()
{
    QWidget* previous = nullptr;
    for (TControl* c : Form.TabOrder) {
        QWidget* w = ControlWidget(*c);
        if (w && w->focusPolicy() == Qt::NoFocus)
            continue; // a read-out: no action, no Tab stop
        if (previous && w)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (previous && Plot)
        QWidget::setTabOrder(previous, Plot);
}

namespace {

// The control panel's content where it scrolls: the window's surface left
// of the plot (the panel's captions) under its controls.
class TPanel : public QWidget {
public:
    TPanel(QWidget* parent, TMainWindow& window) : QWidget(parent), Window(window)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        Window.Surface().PaintOnto(p, event->region());
    }

private:
    TMainWindow& Window;
};

} // namespace

TMainWindow::~TMainWindow()
{
    // The program destroys the native window itself from here on.
    DestroyWatch.reset();
    FrameWatch.reset();
    AccessibilityOf.reset();
}

QRect TMainWindow::RestoredFrame() const
{
    const QRect available = screen()->availableGeometry();
    const int w = std::min(Form.Width, available.width());
    const int h = std::min(Form.Height, available.height());
    const int x = std::clamp(Form.Left, available.left(), available.left() + available.width() - w);
    const int y = std::clamp(Form.Top, available.top(), available.top() + available.height() - h);
    return QRect(x, y, w, h);
}

QRect TMainWindow::RestoredClientRect() const
{
    return QRectF(RestoredFrame()).marginsRemoved(FrameMargins(windowHandle())).toRect();
}

void TMainWindow::CorrectRestoredClient()
{
    // Only the window restored to the size the program asked for, not one
    // the user has resized since, nor one being maximised; the manager may
    // set the frame before or after it configures the window (and the
    // toolkit may learn the window's place only later).
    if (!CorrectRestoredGeometry || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ||
        size() != AskedRestoredClient.size())
        return;
    // Nor one the manager is maximising again: the frame it has changed
    // first is the maximised window's.
    if (ManagerMaximized(windowHandle()))
        return;
    const QMarginsF frame = FrameMargins(windowHandle());
    const QRect client = QRectF(RestoredFrame()).marginsRemoved(frame).toRect();
    if (client != AskedRestoredClient) {
        AskedRestoredClient = client;
        setGeometry(client);
    }
    // Once the restored window's frame is known: a frame change that comes
    // with a later maximise must not move the window. The frame still the
    // maximised window's may be a frame the manager has not yet told anew
    // (some tell it only after the configure, some put none or a smaller one
    // around a maximised window): its change corrects the window again.
    if (!MaximizedFrame || frame != *MaximizedFrame)
        CorrectRestoredGeometry = false;
}

void TMainWindow::NoteFrame()
{
    // Maximised for the manager as well: the frame it changes with a
    // restore, handled before the toolkit's state follows, is not the
    // maximised window's.
    if ((windowState() & Qt::WindowMaximized) && ManagerMaximized(windowHandle()))
        MaximizedFrame = FrameMargins(windowHandle());
}

bool TMainWindow::MaximizedConfigureSeen() const
{
    // The window manager's configure of the maximised window: the window is
    // on the screen with a size other than the restored one asked for.
    return windowHandle() && windowHandle()->isExposed() && size() != RestoredClient;
}

void TMainWindow::ShowMaximizedAndCapture()
{
    if (!WindowManagerActs()) {
        // Nothing acts on the maximise request (a bare X server, the
        // toolkit's offscreen platform): the window takes the available area
        // itself and its client size is known at once.
        setGeometry(screen()->availableGeometry());
        showMaximized();
        // The toolkit's own platforms apply the maximise as a queued
        // geometry change: take it. On a bare X server nothing changes the
        // geometry set here, and no event is handled before the form has
        // started (its first focus events would come before the form's
        // start-up).
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        // The restored window is the design's outer rectangle: the client is
        // that less the frame. The window manager keeps it for when the
        // window is restored and maximises the window as it maps it.
        const QRect client = RestoredClientRect();
        RestoredClient = client.size();
        AskedRestoredClient = client;
        setGeometry(client);
        showMaximized();
        if (!MaximizedConfigureSeen()) {
            QEventLoop wait;
            WaitingForMaximize = &wait;
            QTimer::singleShot(2000, &wait, &QEventLoop::quit);
            // No user operation is handled before the form has started.
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            WaitingForMaximize = nullptr;
        }
    }
    SetClientSize(size());
    if (WindowManagerActs())
        NoteFrame();
    update();
    // Destroyed from outside (for example by a task manager's "close"
    // without asking): the program ends as on a normal close.
    DestroyWatch = WatchForDestruction(windowHandle(), [] { QCoreApplication::exit(0); });
    // The frame of the restored window, once the window manager sets it
    // after a restore (some change the frame with the state).
    FrameWatch = WatchFrameExtents(windowHandle(), [this] {
        NoteFrame();
        CorrectRestoredClient();
    });
}

void TMainWindow::SetClientSize(QSize client)
{
    MaximizedClient = client;
    const QColor windowColor = SystemColor(Form.Color);
    // A client lower than the control panel: the surface goes on below it
    // for the panel's captions, which scroll with its controls.
    const QSize surface(client.width(), std::max(client.height(), PanelHeight()));
    Canvas = std::make_unique<TQtCanvas>(this, surface, devicePixelRatioF(), windowColor, windowColor);
    FitPanelTo(client);
}

int TMainWindow::PanelHeight() const
{
    // The design keeps as much room below its lowest control as left of its
    // leftmost one.
    int bottom = 0, left = PlotLeft;
    for (const auto& [c, w] : Widgets)
        if (c->Left < PlotLeft && w != Image) {
            bottom = std::max(bottom, w->geometry().bottom() + 1);
            left = std::min(left, c->Left);
        }
    return bottom + left;
}

void TMainWindow::FitPanelTo(QSize client)
{
    if (PanelScroll || client.height() >= PanelHeight())
        return;
    PanelScroll = new QScrollArea(this);
    PanelScroll->setObjectName("ControlPanel");
    PanelScroll->setAccessibleName(tr("Controls"));
    PanelScroll->setFrameShape(QFrame::NoFrame);
    PanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The controls are the Tab stops, not the area around them.
    PanelScroll->setFocusPolicy(Qt::NoFocus);
    PanelScroll->setGeometry(0, 0, std::min(PlotLeft, client.width()), client.height());
    Panel = new TPanel(PanelScroll, *this);
    Panel->setObjectName("ControlPanelContent");
    Panel->resize(std::max(0, PanelScroll->width() - PanelScroll->verticalScrollBar()->sizeHint().width()),
                  PanelHeight());
    for (const auto& [c, w] : Widgets)
        if (c->Left < PlotLeft && w != Image) {
            const QRect at = w->geometry();
            w->setParent(Panel);
            w->setGeometry(at);
            w->show();
        }
    PanelScroll->setWidget(Panel);
    PanelScroll->show();
    SetTabOrder();
    // A control that takes the keyboard focus (by Tab, a shortcut or an
    // assistive tool) comes into view.
    connect(qApp, &QApplication::focusChanged, PanelScroll, [this](QWidget*, QWidget* now) {
        if (now && Panel->isAncestorOf(now))
            PanelScroll->ensureWidgetVisible(now);
    });
    // The captions scroll with the controls: the panel shows the surface
    // below the client too.
    connect(PanelScroll->verticalScrollBar(), &QScrollBar::valueChanged, Panel, [this] { Panel->update(); });
}

QWidget& TMainWindow::PlotArea() const { return *Plot; }

QWidget* TMainWindow::ControlWidget(const TControl& control) const
{
    for (const auto& [c, w] : Widgets)
        if (c == &control)
            return w;
    return nullptr;
}

void TMainWindow::FlushSurfaces()
{
    if (Canvas)
        Canvas->Flush();
    if (Panel)
        Panel->update(); // the captions it shows from the surface
    if (Image)
        Image->Surface().Flush();
    if (AccessibilityOf)
        AccessibilityOf->Update(); // the plot's words after a run
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && WaitingForMaximize &&
        MaximizedConfigureSeen())
        WaitingForMaximize->quit();
    return QWidget::eventFilter(watched, event);
}

void TMainWindow::changeEvent(QEvent* event)
{
    // Restored from maximised: the frame is known now that the window is
    // mapped (a window manager that does not answer the request before
    // mapping, or not in time, left it unknown when the restored geometry
    // was set), so the restored window gets the design's outer rectangle.
    if (event->type() == QEvent::WindowStateChange && MaximizedClient.isValid() &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) && WindowManagerActs()) {
        CorrectRestoredGeometry = true;
        CorrectRestoredClient();
    }
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        CorrectRestoredGeometry = false;
    QWidget::changeEvent(event);
}

void TMainWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (!Canvas) {
        // Before the capture: the window colour.
        p.fillRect(event->rect(), palette().color(QPalette::Window));
        return;
    }
    Canvas->Flush();
    const QRect picture(0, 0, Canvas->Width(), Canvas->Height());
    Canvas->PaintOnto(p, event->region() & picture);
    // The picture is never larger than the maximised client: beyond it, the
    // window colour.
    for (const QRect& r : event->region() - picture)
        p.fillRect(r, palette().color(QPalette::Window));
    // Over the picture, never in it: the plot's keyboard cursor.
    Plot->PaintCursor(p);
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    Plot->FitTo(size());
    if (PanelScroll)
        PanelScroll->resize(PanelScroll->width(), std::min(height(), Panel->height()));
    CorrectRestoredClient();
    if (WaitingForMaximize && MaximizedConfigureSeen())
        WaitingForMaximize->quit();
    QWidget::resizeEvent(event);
}

QAction* TMainWindow::CommandAction(const char* id) const
{
    // Each command's action carries its id (CommandProperty).
    const QString name = QString::fromUtf8(id);
    for (QAction* a : findChildren<QAction*>())
        if (a->property(CommandProperty).toString() == name)
            return a;
    return nullptr;
}

TCanvas& TMainWindow::DrawingSurface()
{
    FigureOps.PassTo(Canvas.get());
    FigureOps.SetSurfaceSize(Canvas->Width(), Canvas->Height());
    return FigureOps;
}

void TMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        CommandsOf->PopUpMenu();
        return;
    }
    if (event->pos().x() < PlotLeft) {
        QWidget::contextMenuEvent(event);
        return;
    }
    PlotContextMenu->popup(event->globalPos());
}

void UseDecimalSeparatorOf(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    DecimalSeparator = point.isEmpty() ? std::string(".") : point.toStdString();
}

TProgram::TProgram() : Window(Form, App) {}

void TProgram::Start()
{
    // The form's start-up reads the client size and every run draws across
    // it, and the size is never read again: it must be the maximised
    // window's, so it is captured before FormCreate, and the first run (armed
    // below) only comes after it. A run drawn before would use the size of a
    // window the window manager has not yet maximised.
    Window.ShowMaximizedAndCapture();
    StartProgram(Form, App, Window, Window.DrawingSurface(), Window.ImageWidget().Surface());
    Window.Accessibility().Started();
    Window.Setups().Started();
    App.ArmIdle();
}

TProgram::~TProgram()
{
    if (Quorvel4 == &Form)
        Quorvel4 = nullptr;
    if (Application == &App)
        Application = nullptr;
}
