#include "app/qt/MainWindow.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/Startup.h"
#include "app/qt/AboutBox.h"
#include "app/qt/ControlWidgets.h"
#include "common/PlotGeometry.h"

static QScreen* StartScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

TMainWindow::TMainWindow(TQuorvel4& form, TQtApplication& app) : Form(form)
{
    QScreen* screen = StartScreen();
    setScreen(screen);
    // The window is created here, still hidden, so that the toolkit can tell
    // the frame it will get; the maximised client is the available area less
    // that frame.
    create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    MaximizedClient = screen->availableGeometry().marginsRemoved(frame);

    setObjectName(QString::fromStdString(form.Name));
    setWindowTitle(QString::fromStdString(form.Caption));
    setFont(WindowFont(-11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SystemColor(form.Color));
    setPalette(pal);
    setAttribute(Qt::WA_OpaquePaintEvent);

    const QColor windowColor = SystemColor(form.Color);
    Canvas = std::make_unique<TQtCanvas>(this, MaximizedClient.size(), screen->devicePixelRatio(), windowColor, windowColor);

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
    QWidget* previous = nullptr;
    for (TControl* c : form.TabOrder) {
        QWidget* w = ControlWidget(*c);
        if (previous && w)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // The menu pops up without blocking: the run loop goes on while it is open.
    PlotContextMenu = new QMenu(this);
    PlotContextMenu->setObjectName("PlotMenu");
    PlotContextMenu->addAction(QStringLiteral("About Quorvel4"), this, [this] { ShowAboutBox(this); });

    app.MainWindow = this;
    app.FlushSurfaces = [this] { FlushSurfaces(); };
    // The design's outer size and position, for when the window is restored.
    setGeometry(form.Left, form.Top, form.Width, form.Height);
}

TMainWindow::~TMainWindow() = default;

QWidget* TMainWindow::ControlWidget(const TControl& control) const
{
    for (const auto& [c, w] : Widgets)
        if (c == &control)
            return w;
    return nullptr;
}

void TMainWindow::FlushSurfaces()
{
    Canvas->Flush();
    if (Image)
        Image->Surface().Flush();
}

void TMainWindow::ShowMaximizedOnScreen()
{
    // With no window manager nothing acts on the maximise request, so the
    // window takes the available area itself.
    setGeometry(MaximizedClient);
    showMaximized();
}

void TMainWindow::paintEvent(QPaintEvent* event)
{
    Canvas->Flush();
    QPainter p(this);
    const QImage& image = Canvas->Image();
    const qreal dpr = image.devicePixelRatio();
    const QRect picture(0, 0, Canvas->Width(), Canvas->Height());
    for (const QRect& r : event->region() & picture) {
        const QRect source(QPoint(qRound(r.x() * dpr), qRound(r.y() * dpr)), r.size() * dpr);
        p.drawImage(QRectF(r), image, QRectF(source));
    }
    // The picture is never larger than the maximised client: beyond it, the
    // window colour.
    for (const QRect& r : event->region() - picture)
        p.fillRect(r, palette().color(QPalette::Window));
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void TMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->pos().x() < PlotLeft) {
        QWidget::contextMenuEvent(event);
        return;
    }
    PlotContextMenu->popup(event->globalPos());
}

TProgram::TProgram() : Window(Form, App)
{
    StartProgram(Form, App, Window, Window.Surface(), Window.ImageWidget().Surface());
}

TProgram::~TProgram()
{
    if (Quorvel4 == &Form)
        Quorvel4 = nullptr;
    if (Application == &App)
        Application = nullptr;
}
