#pragma once
#include <QFont>
#include <QImage>
#include <QSize>
#include <QWidget>
#include <QRegion>
#include <map>

class QPainter;

#include "common/PixelCanvas.h"

// The face that stands in for the design's "MS Sans Serif".
QString WindowFontFamily();
// A font of the window's face: a negative height is the character height in
// pixels, a positive one the height of the whole character cell.
QFont WindowFont(int height);

// The software surface as an off-screen image that a widget shows on every
// repaint, so the picture survives being covered or restored. Lines and fills
// are the core surface's; text is drawn with the toolkit's fonts into the same
// pixels. Flush ends the frame and asks the widget to repaint what changed.
class TQtCanvas : public TPixelCanvas {
public:
    // The image is kept at device resolution; coordinates stay in the
    // program's own pixels. Its size is fixed: nothing is drawn beyond the
    // maximised window's client, whatever size the window gets later.
    TQtCanvas(QWidget* widget, QSize size, qreal devicePixelRatio, QColor windowColor, QColor fill);

    // The pixels as an image at the device pixel ratio, without a copy: it
    // shows what is drawn next as well.
    const QImage& Image() const { return View; }
    void Flush();

    // Paints the surface under the region (in the painter's coordinates,
    // which are the surface's) by copying its device pixels one for one, at
    // whatever ratio: each device pixel of the widget shows the surface's
    // device pixel at the same place. Scaling a logical rectangle instead
    // shifts and stretches the picture by a device pixel wherever an edge of
    // the rectangle falls between two device pixels (at 1.25, 1.5). A
    // painter of another ratio (the window moved to another screen) gets the
    // picture scaled to its ratio.
    void PaintOnto(QPainter& painter, const QRegion& region) const;

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override;

private:
    QImage::Format ImageFormat() const;
    void UpdateView();
    const QFont& CurrentFont();

    QWidget* Widget;
    QImage View;
    QImage DeviceView; // the same pixels at a ratio of 1: one unit is one device pixel
    std::map<std::pair<bool, int>, QFont> Fonts;
};
