#include "app/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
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

static TColor ToTColor(QColor c) { return RGB(c.red(), c.green(), c.blue()); }

static QColor ToQColor(TColor rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

TQtCanvas::TQtCanvas(QWidget* widget, QSize size, qreal devicePixelRatio, QColor windowColor, QColor fill)
    : TPixelCanvas(size.width(), size.height(), devicePixelRatio, TPixelFormat::Xrgb32, ToTColor(windowColor),
                   ToTColor(fill)),
      Widget(widget)
{
    UpdateView();
}

QImage::Format TQtCanvas::ImageFormat() const
{
    return Format() == TPixelFormat::Xrgb32 ? QImage::Format_RGB32 : QImage::Format_RGBX8888;
}

void TQtCanvas::UpdateView()
{
    if (DeviceWidth() == 0 || DeviceHeight() == 0) {
        View = QImage();
        return;
    }
    const auto* bits = reinterpret_cast<const uchar*>(Pixels());
    View = QImage(bits, DeviceWidth(), DeviceHeight(), qsizetype(DeviceWidth()) * 4, ImageFormat());
    View.setDevicePixelRatio(DevicePixelRatio());
}

void TQtCanvas::Flush()
{
    const TPixelRect r = EndFrame();
    if (!r.Empty() && Widget)
        Widget->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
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

// The text on its opaque box, painted by the toolkit straight into the pixels.
TPixelRect TQtCanvas::RenderText(int x, int y, const std::string& text)
{
    QImage target(reinterpret_cast<uchar*>(Pixels()), DeviceWidth(), DeviceHeight(), qsizetype(DeviceWidth()) * 4,
                  ImageFormat());
    target.setDevicePixelRatio(DevicePixelRatio());
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const QFont& font = CurrentFont();
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRect box(x, y, fm.horizontalAdvance(s), fm.height());
    p.fillRect(box, ToQColor(Resolve(BrushColor)));
    p.setFont(font);
    p.setPen(ToQColor(Resolve(FontColor)));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    // A pixel around the box for glyphs that reach over its edge.
    return {box.left() - 1, box.top() - 1, box.right() + 2, box.bottom() + 2};
}
