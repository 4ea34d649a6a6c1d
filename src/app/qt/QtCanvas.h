#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <map>
#include <memory>

#include "common/Canvas.h"

// The face that stands in for the design's "MS Sans Serif".
QString WindowFontFamily();
// A font of the window's face: a negative height is the character height in
// pixels, a positive one the height of the whole character cell.
QFont WindowFont(int height);

// A drawing surface on an off-screen image that a widget shows on every
// repaint, so the picture survives being covered or restored. Drawing is
// immediate; Flush ends the painting and asks the widget to repaint what
// changed.
class TQtCanvas : public TCanvas {
public:
    // The image is kept at device resolution; coordinates stay in the
    // program's own pixels.
    TQtCanvas(QWidget* widget, QSize size, qreal devicePixelRatio, QColor windowColor, QColor fill);
    ~TQtCanvas() override;

    const QImage& Image() const { return Surface; }
    void Flush();
    // Grows the image when the widget gets larger than it.
    void EnsureSize(QSize size);

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

private:
    QPainter& Painter();
    QColor ToQColor(TColor c) const;
    const QFont& CurrentFont();
    void Dirty(const QRect& r);

    QWidget* Widget;
    QImage Surface;
    QColor WindowColor;
    std::unique_ptr<QPainter> ActivePainter;
    QRect DirtyRect;
    std::map<std::pair<bool, int>, QFont> Fonts;
};
