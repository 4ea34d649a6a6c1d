#include "app/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

QString WindowFontFamily()
{
    static const QString family = [] {
        const QStringList wanted = {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans"};
        const QStringList have = QFontDatabase::families();
        for (const QString& f : wanted)
            if (have.contains(f))
                return f;
        return QString("Sans Serif");
    }();
    return family;
}

static QFont FontOfPixelSize(int px)
{
    QFont f(WindowFontFamily());
    f.setPixelSize(std::max(1, px));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont WindowFont(int height)
{
    if (height < 0)
        return FontOfPixelSize(-height);
    // The largest font whose character cell fits the height.
    int px = std::max(1, height);
    while (px > 1 && QFontMetrics(FontOfPixelSize(px)).height() > height)
        --px;
    return FontOfPixelSize(px);
}

TQtCanvas::TQtCanvas(QWidget* widget, QSize size, qreal devicePixelRatio, QColor windowColor, QColor fill)
    : Widget(widget), Surface(size * devicePixelRatio, QImage::Format_RGB32), WindowColor(windowColor)
{
    Surface.setDevicePixelRatio(devicePixelRatio);
    Surface.fill(fill);
}

TQtCanvas::~TQtCanvas() { ActivePainter.reset(); }

void TQtCanvas::EnsureSize(QSize size)
{
    const qreal dpr = Surface.devicePixelRatio();
    const QSize have = Surface.deviceIndependentSize().toSize();
    if (size.width() <= have.width() && size.height() <= have.height())
        return;
    ActivePainter.reset();
    QImage grown(size.expandedTo(have) * dpr, QImage::Format_RGB32);
    grown.setDevicePixelRatio(dpr);
    grown.fill(WindowColor);
    QPainter p(&grown);
    p.drawImage(QPoint(0, 0), Surface);
    p.end();
    Surface = grown;
}

QPainter& TQtCanvas::Painter()
{
    if (!ActivePainter) {
        ActivePainter = std::make_unique<QPainter>(&Surface);
        ActivePainter->setRenderHint(QPainter::Antialiasing, false);
        ActivePainter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *ActivePainter;
}

void TQtCanvas::Flush()
{
    ActivePainter.reset();
    if (!DirtyRect.isEmpty() && Widget)
        Widget->update(DirtyRect);
    DirtyRect = QRect();
}

void TQtCanvas::Dirty(const QRect& r)
{
    const QRect bounds(QPoint(0, 0), Surface.deviceIndependentSize().toSize());
    DirtyRect |= r.intersected(bounds);
}

QColor TQtCanvas::ToQColor(TColor c) const
{
    if (c == clWindowColor)
        return WindowColor;
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

const QFont& TQtCanvas::CurrentFont()
{
    const auto key = std::make_pair(FontInPoints, FontSize);
    auto it = Fonts.find(key);
    if (it == Fonts.end()) {
        // Points at 96 pixels per inch, whatever the screen's density: 8, 10
        // and 12 points are 11, 13 and 16 pixels high.
        const QFont f = FontInPoints ? FontOfPixelSize(static_cast<int>(std::lround(FontSize * 96.0 / 72.0)))
                                     : WindowFont(FontSize);
        it = Fonts.emplace(key, f).first;
    }
    return it->second;
}

// Clips the segment to the rectangle; false when nothing of it is inside.
static bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1)
        return false;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    const double bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax; y0 = ay; x1 = bx; y1 = by;
    return true;
}

// Lines are rasterised straight into the image, like a GDI pen: a square
// nib of the pen's width (in device pixels) stepped along the Bresenham path.
// A 1-pixel pen leaves out the end point; a wider pen covers both ends, so
// the segments of a trace join without gaps.
void TQtCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    const qreal dpr = Surface.devicePixelRatio();
    const QSizeF size = Surface.deviceIndependentSize();
    double ax = x0, ay = y0, bx = x1, by = y1;
    // Far-off points (a diverging trace) are cut down to the surface first.
    const QRectF bounds(-8, -8, size.width() + 16, size.height() + 16);
    if (!(bounds.contains(ax, ay) && bounds.contains(bx, by)) && !ClipSegment(ax, ay, bx, by, bounds))
        return;

    ActivePainter.reset(); // raw access below: no painter may hold the image
    uchar* bits = Surface.bits();
    const qsizetype stride = Surface.bytesPerLine();
    const int width = Surface.width(), height = Surface.height();
    const QRgb colour = 0xFF000000u | static_cast<QRgb>(PenColor == clWindowColor ? WindowColor.rgb() : PenColor);
    const int nib = std::max(1, static_cast<int>(std::lround(std::max(1, PenWidth) * dpr)));
    const int back = nib / 2; // the nib's offset up and left of the path

    long px = std::lround(ax * dpr), py = std::lround(ay * dpr);
    const long ex = std::lround(bx * dpr), ey = std::lround(by * dpr);
    const long dx = std::labs(ex - px), dy = -std::labs(ey - py);
    const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
    long err = dx + dy;
    const bool drawEnd = PenWidth > 1;
    const double m = nib + 2;
    Dirty(QRect(QPoint(static_cast<int>(std::floor((std::min(px, ex) - m) / dpr)),
                       static_cast<int>(std::floor((std::min(py, ey) - m) / dpr))),
                QPoint(static_cast<int>(std::ceil((std::max(px, ex) + m) / dpr)),
                       static_cast<int>(std::ceil((std::max(py, ey) + m) / dpr)))));
    auto plot = [&](long x, long y) {
        const long left = std::max(0L, x - back), right = std::min<long>(width, x - back + nib);
        const long top = std::max(0L, y - back), bottom = std::min<long>(height, y - back + nib);
        for (long yy = top; yy < bottom; ++yy) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + yy * stride);
            for (long xx = left; xx < right; ++xx)
                row[xx] = colour;
        }
    };
    while (true) {
        const bool atEnd = px == ex && py == ey;
        if (!atEnd || drawEnd)
            plot(px, py);
        if (atEnd)
            break;
        const long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

void TQtCanvas::DrawText(int x, int y, const std::string& text)
{
    QPainter& p = Painter();
    const QFont& font = CurrentFont();
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRect box(x, y, fm.horizontalAdvance(s), fm.height());
    p.fillRect(box, ToQColor(BrushColor));
    p.setFont(font);
    p.setPen(ToQColor(FontColor));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    Dirty(box.adjusted(-1, -1, 1, 1));
}

void TQtCanvas::DrawFill(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    const QRect r(QPoint(left, top), QPoint(right - 1, bottom - 1));
    Painter().fillRect(r, ToQColor(BrushColor));
    Dirty(r);
}
