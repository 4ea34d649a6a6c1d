/*
 * Shows what the model predicts in a window of its own and lets keys and pointer pick a pole or
 * move a slider along the root locus. Choices go into the shared TheoryChoice or the window's
 * ViewKind, and Update then compares a stamp of all the drawing depends on with the last one drawn
 * before it asks for a new frame. The view widget paints the frame's operations once into an
 * image, which paint events only copy. Finished runs reach the same Update through a hook on the
 * application and a zero timer. The window must be visible for Update to do anything, so Open
 * shows it first.
 */
#include "app/qt/TheoryWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/Commands.h"
#include "app/ControlTable.h"
#include "app/OutputFormats.h"
#include "app/Quorvel4.h"
#include "app/qt/FigureExport.h"
#include "app/qt/QtApplication.h"
#include "app/qt/QtCanvas.h"
#include "app/qt/SaveName.h"
#include "app/qt/WindowCommands.h"
#include "common/AtomicFile.h"
#include "common/Controls.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"

namespace {

// Red is in the high byte: 0x003399 gives red 0, green 51, blue 153.
QColor ColourOf(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Indexed by the view's kind; the combo box is filled in this order too, so its index is the kind.
const char* const ViewNames[TheoryViewCount] = {"Pole map", "Root locus", "Frequency response"};

// The window's face at a size and its metrics, made once for each of the
// few sizes the views use (at most a handful are kept).
struct TFontOf {
    int Size;
    QFont Font;
    QFontMetrics Metrics;
};
// The reference holds only until the next call, which may clear the store or move its elements as
// it grows.
const TFontOf& FontOf(int size)
{
    static std::vector<TFontOf> fonts;
    for (const TFontOf& f : fonts)
        if (f.Size == size)
            return f;
    if (fonts.size() >= 16)
        fonts.clear();
    const QFont font = WindowFont(size);
    fonts.push_back({size, font, QFontMetrics(font)});
    return fonts.back();
}

// A text on its opaque box, drawn once and kept: the views draw the same
// labels after every run. At most 512 are kept; then the store starts anew.
const QImage& TextImage(const TFigureOp& op, int size, qreal ratio)
{
    // The key has everything the image depends on. The ratio is part of it because the same label
    // on a screen of another scale needs other pixels.
    struct TKey {
        std::string Text;
        int Size;
        TColor Colour, Brush;
        qreal Ratio;
        bool operator<(const TKey& o) const
        {
            return std::tie(Text, Size, Colour, Brush, Ratio) < std::tie(o.Text, o.Size, o.Colour, o.Brush, o.Ratio);
        }
    };
    static std::map<TKey, QImage> kept;
    TKey key{op.Text, size, op.Colour, op.Brush, ratio};
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    // Clearing ends the life of images returned earlier, so a caller must draw the image before it
    // asks for another.
    if (kept.size() >= 512)
        kept.clear();
    const TFontOf& f = FontOf(size);
    const QString s = QString::fromUtf8(op.Text.data(), static_cast<qsizetype>(op.Text.size()));
    // At least one pixel each way: an empty text would otherwise give a null image, which cannot
    // be painted on.
    const QSize box(std::max(1, f.Metrics.horizontalAdvance(s)), std::max(1, f.Metrics.height()));
    // The image is sized in device pixels but painted in logical ones: a 40 by 15 box at ratio 2
    // has 80 by 30 pixels.
    QImage image(box * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(ColourOf(op.Brush));
    QPainter p(&image);
    p.setFont(f.Font);
    p.setPen(ColourOf(op.Colour));
    // Text drawn at a point sits with its baseline there, so the ascent brings its top to the
    // box's top.
    p.drawText(QPointF(0, f.Metrics.ascent()), s);
    // The painter must let go of the image before it is moved into the store.
    p.end();
    return kept.emplace(std::move(key), std::move(image)).first->second;
}

} // namespace

// Draws the operations in their order, so later ones cover earlier ones. They are in the figure's
// coordinates; top is the figure's y that lands on the painter's 0, so with top 500 an operation
// at y 520 is drawn at 20.
void PaintFigureOps(QPainter& painter, const std::vector<TFigureOp>& ops, int top)
{
    painter.save();
    painter.translate(0, -top);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const TFigureOp& op : ops) {
        switch (op.Kind) {
        case TFigureOp::TKind::Fill:
            // C and D are the right and bottom edges, just outside the filled area: A 10 and C 30
            // fill 20 columns.
            painter.fillRect(QRect(op.A, op.B, op.C - op.A, op.D - op.B), ColourOf(op.Colour));
            break;
        case TFigureOp::TKind::Line:
            painter.setPen(QPen(ColourOf(op.Colour), std::max(1, op.Size)));
            painter.drawLine(op.A, op.B, op.C, op.D);
            break;
        case TFigureOp::TKind::Text: {
            // A size in points becomes pixels at 96 to the inch and is passed on negative: 9
            // points give -12. Other sizes go through as they are.
            const int size = op.FontInPoints ? -static_cast<int>(std::lround(op.Size * 96.0 / 72.0)) : op.Size;
            painter.drawImage(QPointF(op.A, op.B), TextImage(op, size, ratio));
            break;
        }
        case TFigureOp::TKind::Polyline: {
            // Points holds x and y in turn, so fewer than four numbers make no line.
            if (op.Points.size() < 4)
                break;
            // Flat caps end a dash at its own length; square or round ones would lengthen it by
            // the pen's width and eat into the gaps.
            QPen pen(ColourOf(op.Colour), std::max(1, op.Size), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
            if (!op.Dash.empty() && op.Size <= 1) {
                // The toolkit's dashes are in pen widths.
                QList<qreal> pattern;
                for (const double d : op.Dash)
                    pattern.push_back(d / pen.widthF());
                pen.setDashPattern(pattern);
            }
            painter.setPen(pen);
            if (!op.Dash.empty() && op.Size > 1) {
                // A wide pen's dashes as pieces of line, each drawn solid
                // (the toolkit's dashing of a wide pen costs several times
                // as much).
                QList<QLineF> pieces;
                // The place in the pattern is carried over the corners, so short segments do not
                // restart it. With dashes 6, 4 and segments of 4 and 8, the first is drawn whole;
                // the second has 2 drawn, a gap of 4 and 2 drawn.
                std::size_t dash = 0;
                double left = op.Dash[0];
                bool on = true;
                for (std::size_t i = 2; i + 1 < op.Points.size(); i += 2) {
                    QPointF a(op.Points[i - 2], op.Points[i - 1]);
                    const QPointF b(op.Points[i], op.Points[i + 1]);
                    double length = std::hypot(b.x() - a.x(), b.y() - a.y());
                    // Two equal points have length 0 and are passed over, which also keeps the
                    // division below from dividing by zero.
                    while (length > 0) {
                        const double step = std::min(left, length);
                        // Both a and length shrink to what is left of the segment, so the fraction
                        // is of the remainder, not of the whole.
                        const QPointF c = a + (b - a) * (step / length);
                        if (on)
                            pieces.push_back(QLineF(a, c));
                        a = c;
                        length -= step;
                        left -= step;
                        if (left <= 0) {
                            dash = (dash + 1) % op.Dash.size();
                            // A zero entry counts as 1 here; a pattern of zeros would otherwise
                            // keep the loop in place for ever.
                            left = op.Dash[dash] > 0 ? op.Dash[dash] : 1;
                            on = !on;
                        }
                    }
                }
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.drawLines(pieces);
                painter.setRenderHint(QPainter::Antialiasing, false);
                break;
            }
            // Points within half a pixel of the last one drawn add nothing
            // to the image (a locus has a point per slider position).
            QPolygonF line;
            line.reserve(static_cast<qsizetype>(op.Points.size() / 2));
            line << QPointF(op.Points[0], op.Points[1]);
            const std::size_t last = op.Points.size() - 2;
            for (std::size_t i = 2; i + 1 < op.Points.size(); i += 2) {
                const QPointF p(op.Points[i], op.Points[i + 1]);
                // Measured from the last point kept, not the last one seen, so small steps add up:
                // of x 0, 0.3 and 0.6, the 0.3 is dropped (0.09) and the 0.6 kept (0.36). The end
                // point is kept at any distance, so the curve reaches its end.
                const QPointF d = p - line.back();
                if (i == last || d.x() * d.x() + d.y() * d.y() >= 0.25)
                    line << p;
            }
            // The curves smooth; the thin guides and marks' edges as they fall
            // (the toolkit strokes a thin dashed line many times faster so).
            painter.setRenderHint(QPainter::Antialiasing, op.Size > 1);
            painter.drawPolyline(line);
            painter.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
        }
    }
    painter.restore();
}

// WindowTextBox's measurements, kept by text and size because a redraw asks for the same labels
// again. The box is returned by value, so emptying the store at 1024 entries does not touch what
// callers hold.
TTextBox TheoryTextBox(const std::string& text, bool inPoints, int size)
{
    struct TKey {
        std::string Text;
        bool InPoints;
        int Size;
        bool operator<(const TKey& o) const
        {
            return std::tie(Text, InPoints, Size) < std::tie(o.Text, o.InPoints, o.Size);
        }
    };
    static std::map<TKey, TTextBox> kept;
    TKey key{text, inPoints, size};
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    if (kept.size() >= 1024)
        kept.clear();
    const TTextBox box = WindowTextBox(text, inPoints, size);
    kept.emplace(std::move(key), box);
    return box;
}

TTheoryViewWidget::TTheoryViewWidget(TTheoryWindow& owner, QWidget* parent) : QWidget(parent), Owner(owner)
{
    setObjectName("TheoryViewWidget");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves come only with a button down, and hovering could not choose a pole.
    setMouseTracking(true);
    setFixedSize(TheoryViewWidth, TheoryViewHeight);
}

// Keeps a copy of the view as well as its image: Pointer needs the view later to find what lies
// under the mouse.
void TTheoryViewWidget::Show(const TTheoryView& view, int kind)
{
    Current = view;
    Kind = kind;
    const qreal ratio = devicePixelRatioF();
    // Made at the screen's own pixel ratio, so that the copy in paintEvent is not scaled; Update's
    // stamp takes in the same ratio.
    Image = QImage(QSize(TheoryViewWidth, TheoryViewHeight) * ratio, QImage::Format_RGB32);
    Image.setDevicePixelRatio(ratio);
    Image.fill(Qt::white);
    QPainter p(&Image);
    PaintFigureOps(p, Current.Ops, Current.Area.Top);
    p.end();
    setAccessibleName(QString::fromUtf8(ViewNames[kind]));
    setAccessibleDescription(QString::fromStdString(Current.Description));
    update();
}

void TTheoryViewWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Image);
    if (hasFocus()) {
        // The keyboard's place: a dark blue outline, as in the main window.
        p.setPen(QPen(QColor(0x00, 0x33, 0x99), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TTheoryViewWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // With no pole chosen yet (a negative index), focus picks the first, so the keyboard has a
    // place to start from.
    if (Kind == TheoryPoleMap && TheoryChoice.Pole < 0)
        Owner.FocusPole(0);
    update();
}

void TTheoryViewWidget::keyPressEvent(QKeyEvent* event)
{
    if (Kind == TheoryPoleMap) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Two poles: the arrows go from one to the other.
            Owner.FocusPole(TheoryChoice.Pole == 0 ? 1 : 0);
            return;
        default:
            break;
        }
    } else if (Kind == TheoryRootLocus) {
        const TSliderRow& row = SliderRows[std::clamp(TheoryChoice.LocusSlider, 0, 4)];
        // A track bar made only to ask for its page step, so Page Up and Page Down move as far as
        // they do on the slider itself.
        TTrackBar probe(row.Design);
        const int page = TrackBarPageStep(probe);
        const int now = CurrentLocus().Current;
        int to = now;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: to = now - 1; break;
        case Qt::Key_Right:
        case Qt::Key_Up: to = now + 1; break;
        case Qt::Key_PageUp: to = now + page; break;
        case Qt::Key_PageDown: to = now - page; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = row.Design.Max; break;
        // Keys not used here go to the base class, which lets them travel on to the parent.
        default: QWidget::keyPressEvent(event); return;
        }
        // The steps above may leave the range: Left at position 0 gives -1, which becomes 0 again.
        Owner.MoveAlongLocus(std::clamp(to, 0, row.Design.Max));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Handles presses and moves alike. A pole is chosen by hovering, but the locus needs the left
// button, since it moves a real slider of the simulation.
void TTheoryViewWidget::Pointer(QPointF at, bool pressed)
{
    // Undoes the shift PaintFigureOps made, back to the figure's coordinates.
    const double y = at.y() + Current.Area.Top;
    if (Kind == TheoryPoleMap) {
        const int pole = NearestPole(Current, CurrentTheory(), at.x(), y);
        if (pole >= 0 && pole != TheoryChoice.Pole)
            Owner.FocusPole(pole);
    } else if (Kind == TheoryRootLocus && pressed) {
        const TRootLocus locus = CurrentLocus();
        const int i = NearestLocusPoint(Current, locus, at.x(), y);
        // The index found is that of a point in the list; the slider needs the position stored
        // with that point.
        if (i >= 0)
            Owner.MoveAlongLocus(locus.Points[static_cast<std::size_t>(i)].Position);
    }
}

void TTheoryViewWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    Pointer(event->position(), event->button() == Qt::LeftButton);
}

void TTheoryViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the held ones are asked; this is what lets a drag
    // follow the locus.
    Pointer(event->position(), (event->buttons() & Qt::LeftButton) != 0);
}

// Sets up only the command and the hook; the window's widgets wait for the first Open.
TTheoryWindow::TTheoryWindow(QWidget& window, TQtApplication& app, TQuorvel4& form)
    : QObject(&window), MainWindow(window), App(app), Form(form)
{
    OpenAction = CommandAction(window, "theory");
    connect(OpenAction, &QAction::triggered, this, [this] { Open(); });
    Later.setSingleShot(true);
    // An interval of 0 fires when the event loop is next free, so drawing happens outside the run
    // that asked for it.
    Later.setInterval(0);
    connect(&Later, &QTimer::timeout, this, [this] { Update(); });
    // A hook set earlier is kept and called first, so both get the run's end.
    std::function<void()> previous = App.AfterRun;
    App.AfterRun = [this, previous] {
        if (previous)
            previous();
        AfterRun();
    };
}

void TTheoryWindow::AfterRun()
{
    // Armed once however many runs come before it fires; not while the
    // window is closed or a sweep is pending, nor when what the view was
    // drawn from is unchanged (the update would draw nothing, and the run
    // loop's wait, which comes here on every pass, would wake for it).
    if (!Window2 || !Window2->isVisible() || SweepPending() || Later.isActive())
        return;
    if (Drawn && CurrentTheoryStamp(ViewKind, ViewOf->devicePixelRatioF()) == *Drawn)
        return;
    Later.start();
}

TTheoryWindow::~TTheoryWindow() { App.AfterRun = nullptr; }

// Called once, by Open. The widgets are children of Window2, itself a child of the main window, so
// Qt deletes them with it.
void TTheoryWindow::Build()
{
    // Qt::Window makes it a window of its own in spite of its parent.
    Window2 = new QWidget(&MainWindow, Qt::Window);
    Window2->setObjectName("TheoryWindow");
    Window2->setWindowTitle(QStringLiteral("Quorvel4 Theory"));
    Window2->setAccessibleName(QStringLiteral("Theory"));
    Window2->setAccessibleDescription(
        QStringLiteral("What the exact model predicts beside the simulation: a view and its numbers"));
    auto* layout = new QVBoxLayout(Window2);
    auto* choices = new QHBoxLayout;
    // Makes a labelled combo box. The label's & gives the shortcut key that moves to the box, and
    // is taken out of the accessible name: "Root &locus against" is read as "Root locus against".
    const auto combo = [&](const char* label, const char* name, const QStringList& items, const char* description) {
        auto* text = new QLabel(QString::fromUtf8(label), Window2);
        auto* box = new QComboBox(Window2);
        box->setObjectName(QString::fromUtf8(name));
        box->addItems(items);
        text->setBuddy(box);
        QString plain = QString::fromUtf8(label);
        plain.remove(QLatin1Char('&'));
        box->setAccessibleName(plain.trimmed());
        box->setAccessibleDescription(QString::fromUtf8(description));
        choices->addWidget(text);
        choices->addWidget(box);
        return box;
    };
    QStringList views, sliders, paths;
    for (const char* v : ViewNames)
        views << QString::fromUtf8(v);
    for (int i = 0; i < 5; ++i)
        sliders << QString::fromUtf8(SliderRows[i].AccessibleName);
    for (const TSignalPath& p : SignalPaths)
        paths << QString::fromUtf8(p.Caption);
    ViewBox = combo("&View", "TheoryViewChoice", views, "which view of the model is drawn");
    SliderBox = combo("Root &locus against", "TheoryLocusSlider", sliders,
                      "the slider whose whole range the root locus follows");
    PathBox = combo("&Path", "TheoryPath", paths, "the signal path of the exact frequency response");
    // Set before the signals are connected below, so showing the present choices does not count as
    // choosing them.
    SliderBox->setCurrentIndex(TheoryChoice.LocusSlider);
    PathBox->setCurrentIndex(TheoryChoice.Path);
    auto* saveFigure = new QPushButton(QStringLiteral("Save &Figure\u2026"), Window2);
    saveFigure->setObjectName("TheorySaveFigure");
    saveFigure->setAccessibleDescription(
        QStringLiteral("Save the three views (pole map, root locus, frequency response) as an SVG or PDF file"));
    auto* saveLocus = new QPushButton(QStringLiteral("Save Locus &Data\u2026"), Window2);
    saveLocus->setObjectName("TheorySaveLocus");
    saveLocus->setAccessibleDescription(QStringLiteral("Save the root locus's points, one per slider position, as a CSV file"));
    choices->addWidget(saveFigure);
    choices->addWidget(saveLocus);
    choices->addStretch(1);
    layout->addLayout(choices);
    ViewOf = new TTheoryViewWidget(*this, Window2);
    layout->addWidget(ViewOf);
    Text = new QPlainTextEdit(Window2);
    Text->setObjectName("TheoryText");
    Text->setReadOnly(true);
    Text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    Text->setAccessibleName(QStringLiteral("Theory numbers"));
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setMinimumHeight(150);
    layout->addWidget(Text);
    connect(ViewBox, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseView(i); });
    connect(SliderBox, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseLocusSlider(i); });
    connect(PathBox, &QComboBox::currentIndexChanged, this, [this](int i) { ChoosePath(i); });
    connect(saveFigure, &QPushButton::clicked, this, [this] { SaveFigure(); });
    connect(saveLocus, &QPushButton::clicked, this, [this] { SaveLocus(); });
    auto* close = new QAction(Window2);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // Closing only hides the window, so the next Open brings back the same one with its choices.
    connect(close, &QAction::triggered, Window2, &QWidget::close);
    Window2->addAction(close);
}

void TTheoryWindow::Open()
{
    if (!Window2)
        Build();
    Window2->show();
    // Forgetting the stamp makes the Update below draw even if nothing changed. It must come after
    // show(), because Update returns early for a hidden window.
    Drawn.reset();
    Update();
    Window2->raise();
    Window2->activateWindow();
}

// Serves the combo box and direct callers. Setting the box's index calls this again through its
// signal; the index then agrees, so it goes no deeper, and the outer Update finds the stamp
// already drawn.
void TTheoryWindow::ChooseView(int view)
{
    ViewKind = std::clamp(view, 0, TheoryViewCount - 1);
    if (ViewBox && ViewBox->currentIndex() != ViewKind)
        ViewBox->setCurrentIndex(ViewKind);
    Update();
}

void TTheoryWindow::ChooseLocusSlider(int slider)
{
    // Stored before the box is set, so the nested call from its signal finds the same choice.
    TheoryChoice.LocusSlider = std::clamp(slider, 0, 4);
    if (SliderBox && SliderBox->currentIndex() != TheoryChoice.LocusSlider)
        SliderBox->setCurrentIndex(TheoryChoice.LocusSlider);
    Update();
}

void TTheoryWindow::ChoosePath(int path)
{
    // Clamped first, so an index of -1 from an empty selection becomes path 0.
    TheoryChoice.Path = std::clamp(path, 0, SignalPathCount - 1);
    if (PathBox && PathBox->currentIndex() != TheoryChoice.Path)
        PathBox->setCurrentIndex(TheoryChoice.Path);
    Update();
}

// Stores the index as given: the callers here pass 0, 1 or a non-negative result of NearestPole.
void TTheoryWindow::FocusPole(int pole)
{
    TheoryChoice.Pole = pole;
    Update();
}

void TTheoryWindow::MoveAlongLocus(int position)
{
    TTrackBar* bar = Form.FindTrackBar(SliderRows[std::clamp(TheoryChoice.LocusSlider, 0, 4)].Design.Name);
    if (!bar)
        return;
    // As the slider's own key would: its handler, then the run loop.
    bar->UserChange(std::clamp(position, bar->Min, bar->Max));
    App.ArmIdle();
    // Redraws at once for the new position instead of waiting for a run to end.
    Update();
}

// The one place the view is redrawn. While the window is hidden or a sweep is pending it leaves
// Drawn alone, so a later call still sees the change.
void TTheoryWindow::Update()
{
    if (!Window2 || !Window2->isVisible() || SweepPending())
        return;
    // Drawn anew only when what it is drawn from changed.
    const TTheoryStamp stamp = CurrentTheoryStamp(ViewKind, ViewOf->devicePixelRatioF());
    if (Drawn && stamp == *Drawn)
        return;
    Drawn = stamp;
    const TTheoryFrame frame = CurrentTheoryFrame(ViewKind, TheoryTextBox);
    ViewOf->Show(frame.View, ViewKind);
    const QString text = QString::fromStdString(frame.Text);
    // Setting the text anew would lose the reader's selection, cursor and scroll position, so
    // equal text is left alone.
    if (Text->toPlainText() != text)
        Text->setPlainText(text);
    ++RedrawCount;
}

// Asks for a name and writes what bytes gives for the chosen format. filters and suffixes must run
// in parallel, as one index serves both and is passed to bytes. A cancelled dialog leaves Folder
// unchanged and makes no data.
void TTheoryWindow::Save(const QString& title, const QString& stem, const QStringList& filters,
                         const QStringList& suffixes, const std::function<std::string(int)>& bytes)
{
    // Lives to the end of the function, so it covers the dialogs, the writing and the warning.
    const TRunLoopHold hold(App);
    QFileDialog dialog(Window2, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDirectory(Folder.isEmpty() ? QDir::currentPath() : Folder);
    dialog.selectFile(stem + QStringLiteral(".") + suffixes.value(0));
    if (OnModal)
        OnModal(&dialog);
    const QString path = ChosenSaveName(dialog, suffixes, QStringLiteral("Quorvel4"), *Window2, OnModal);
    if (path.isEmpty())
        return;
    Folder = QFileInfo(path).absolutePath();
    // The name's suffix decides before the dialog's filter, in either case of letters: with "pdf"
    // among the suffixes, "a.PDF" picks it. If neither is known, the first format is taken.
    qsizetype chosen = suffixes.indexOf(QFileInfo(path).suffix().toLower());
    if (chosen < 0)
        chosen = std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()));
    const std::string data = bytes(static_cast<int>(chosen));
    TAtomicFile file(QFile::encodeName(path).toStdString());
    // Stops at the first step that fails; the warning then gives that file's error.
    if (file.Create() && file.Write(data) && file.Commit())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvel4"),
                    QStringLiteral("The file could not be saved as %1: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.Error().c_str())),
                    QMessageBox::Ok, Window2);
    if (OnModal)
        OnModal(&box);
    box.exec();
}

void TTheoryWindow::SaveFigure()
{
    QStringList filters, suffixes;
    // The format codes in step with filters and suffixes: formats that do not suit the theory
    // figure are left out, so a place in the dialog's list is not a code.
    std::vector<int> codes;
    for (const TOutputFormat& f : OutputFormats)
        if (IsTheoryFormat(f.Code)) {
            filters << QString::fromUtf8(f.Filter);
            suffixes << QString::fromUtf8(f.Suffix);
            codes.push_back(f.Code);
        }
    Save(QStringLiteral("Save Theory Figure As"), QStringLiteral("quorvel4-theory"), filters, suffixes,
         [codes](int i) { return CurrentTheoryBytes(codes.at(static_cast<std::size_t>(i)), WindowTextBox, TheoryChoice.Path); });
}

void TTheoryWindow::SaveLocus()
{
    const TOutputFormat& csv = OutputFormats[OutputCsv];
    // One format only, so the index is ignored. The locus is worked out when the bytes are asked
    // for, after the name is chosen.
    Save(QStringLiteral("Save Locus Data As"), QStringLiteral("quorvel4-root-locus"), {QString::fromUtf8(csv.Filter)},
         {QString::fromUtf8(csv.Suffix)}, [](int) { return LocusCsv(CurrentLocus()); });
}
