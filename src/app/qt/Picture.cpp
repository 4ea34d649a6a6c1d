#include "app/qt/Picture.h"

#include <algorithm>
#include <QBuffer>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include "app/qt/Accessibility.h"
#include "common/PlotGeometry.h"

QImage WindowPicture(QWidget& window, bool plotAreaOnly)
{
    const QRect area = plotAreaOnly ? QRect(PlotLeft, 0, std::max(0, window.width() - PlotLeft), window.height())
                                    : window.rect();
    // The widgets and the surface rendered as the window paints them; the
    // pixmap keeps the window's device pixel ratio. The plot's cursor is
    // the keyboard's, not the picture's: it is left out.
    auto* plot = dynamic_cast<TPlotArea*>(window.findChild<QWidget*>(QStringLiteral("PlotArea")));
    if (plot)
        plot->CursorPainted = false;
    QImage picture = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    if (plot)
        plot->CursorPainted = true;
    return picture;
}

QByteArray PngBytes(const QImage& picture, QString& reason)
{
    // Encoded in memory, so that a picture that cannot be encoded is told
    // apart from a failed write, and a short write is never taken for a
    // complete one.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        reason = writer.errorString();
        return {};
    }
    return png;
}
