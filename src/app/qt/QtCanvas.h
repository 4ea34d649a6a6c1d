#pragma once
#include <QFont>
#include <QImage>
#include <QSize>
#include <QWidget>
#include <map>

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

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override;

private:
    QImage::Format ImageFormat() const;
    void UpdateView();
    const QFont& CurrentFont();

    QWidget* Widget;
    QImage View;
    std::map<std::pair<bool, int>, QFont> Fonts;
};
