/*
 * Turns the drawing operations kept by the figure canvas into the bytes of a vector file.
 * FigureBytes works out the area and the background, then hands both, with the operations, to the
 * writer the output table holds for the format. WindowTextBox goes along as the callback for
 * measuring text. Widget pixels are grabbed only when the whole of a non-empty client is exported.
 */
#include "app/qt/FigureExport.h"

#include <algorithm>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>
#include <cmath>

#include "app/OutputFormats.h"
#include "app/qt/QtCanvas.h"
#include "common/Figure.h"
#include "common/PlotGeometry.h"

// As TQtCanvas::RenderText lays it out.
TTextBox WindowTextBox(const std::string& text, bool inPoints, int size)
{
    // Points become pixels at 96 per inch: 10 points give 13.33, passed as -13.
    const QFont font = inPoints ? WindowFont(-static_cast<int>(std::lround(size * 96.0 / 72.0))) : WindowFont(size);
    const QFontMetrics fm(font);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {fm.horizontalAdvance(s), fm.height(), fm.ascent(), font.pixelSize()};
}

QByteArray FigureBytes(QWidget& window, const TFigureCanvas& figure, bool plotAreaOnly, int format)
{
    const int height = window.height();
    const int left = plotAreaOnly ? PlotLeft : 0;
    // A window narrower than the panel gives a plot area of width 0, not a negative one.
    const TFigureArea area{left, 0, std::max(0, window.width() - left), height};
    TFigureBackground back;
    const QColor bg = window.palette().color(QPalette::Window);
    back.WindowColor = RGB(bg.red(), bg.green(), bg.blue());
    if (!plotAreaOnly && area.Width > 0 && height > 0) {
        // The panel as the window shows it, at the program's own pixels.
        const int panel = std::min(PlotLeft, area.Width);
        QImage image = window.grab(QRect(0, 0, panel, height)).toImage().convertToFormat(QImage::Format_RGB888);
        // The grab comes in device pixels, twice the size at ratio 2; the row copy below relies on
        // exactly panel x height.
        image = image.scaled(panel, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        back.PanelWidth = panel;
        // The PDF embeds rows of RGB, the SVG a PNG.
        if (format == OutputPdf) {
            back.PanelRgb.reserve(static_cast<std::size_t>(panel) * height * 3);
            // Row by row, since QImage pads each row to four bytes: 250 pixels take 750 bytes,
            // stored as 752.
            for (int y = 0; y < height; ++y)
                back.PanelRgb.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                                     static_cast<std::size_t>(panel) * 3);
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(image);
            back.PanelPng.assign(png.constData(), static_cast<std::size_t>(png.size()));
        }
    }
    const std::string bytes = OutputFormats[format].Figure(figure.Ops(), area, back, WindowTextBox);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
