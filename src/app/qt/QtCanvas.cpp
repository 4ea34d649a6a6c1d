#include "app/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/FontTable.h"

QString WindowFontFamily()
{
    static const QString family = [] {
        // The copy carried with the program (data/fonts), so that the window
        // looks the same whatever the system's font packages hold.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSansNarrow-Regular.ttf"));
        const QStringList carried = QFontDatabase::applicationFontFamilies(id);
        if (!carried.isEmpty())
            return carried.first();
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
    f.setPixelSize(WindowFontPixels(px));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont WindowFont(int height)
{
    if (height < 0)
        return FontOfPixelSize(-height);
    // The largest face whose cell fits the height, by the fixed table.
    return FontOfPixelSize(WindowFontPixelsOfCell(height));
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
        View = DeviceView = QImage();
        return;
    }
    const auto* bits = reinterpret_cast<const uchar*>(Pixels());
    View = QImage(bits, DeviceWidth(), DeviceHeight(), qsizetype(DeviceWidth()) * 4, ImageFormat());
    View.setDevicePixelRatio(DevicePixelRatio());
    DeviceView = QImage(bits, DeviceWidth(), DeviceHeight(), qsizetype(DeviceWidth()) * 4, ImageFormat());
}

void TQtCanvas::PaintOnto(QPainter& painter, const QRegion& region) const
{
    if (DeviceView.isNull())
        return;
    const qreal ratio = DevicePixelRatio();
    const QRect surface(0, 0, DeviceWidth(), DeviceHeight());
    painter.save();
    if (!qFuzzyCompare(painter.device()->devicePixelRatio(), ratio)) {
        for (const QRect& r : region) {
            const QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
            painter.drawImage(QRectF(r), View, source);
        }
        painter.restore();
        return;
    }
    // One unit of the painter is one device pixel: the painter's own scale
    // by the ratio, undone. What is left is the widget's place in the
    // window, so every copy below is a plain copy of whole device pixels.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio) * painter.worldTransform());
    for (const QRect& r : region) {
        // Every device pixel that the rectangle touches: the toolkit paints
        // the device pixels whose edges it rounds into the rectangle, and
        // its clip keeps the copy to those.
        const QRect device =
            QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect() & surface;
        if (!device.isEmpty())
            painter.drawImage(device.topLeft(), DeviceView, device);
    }
    painter.restore();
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
        const QFont f = FontOfPixelSize(WindowFontPixelsOf(FontInPoints, FontSize));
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
    // The box's height and the baseline from the fixed table, its width from
    // the hinted advances.
    const TFontCell cell = WindowFontCell(font.pixelSize());
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRect box(x, y, fm.horizontalAdvance(s), cell.Height());
    p.fillRect(box, ToQColor(Resolve(BrushColor)));
    p.setFont(font);
    p.setPen(ToQColor(Resolve(FontColor)));
    p.drawText(QPoint(x, y + cell.Ascent), s);
    // A pixel around the box for glyphs that reach over its edge.
    return {box.left() - 1, box.top() - 1, box.right() + 2, box.bottom() + 2};
}
