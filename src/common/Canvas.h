#pragma once
#include <string>

#include "common/Colors.h"

// A drawing surface: pixels from the top-left corner of the client area, y
// downwards. Pen, brush and font settings persist between calls; each
// operation uses whatever is set at that moment.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TColor PenColor = clBlack;
    int PenWidth = 1;
    TColor BrushColor = clWindowColor;
    TColor FontColor = clBlack;
    // The font's size is either in points (true) or a character cell height
    // in pixels (false), whichever was set last.
    bool FontInPoints = true;
    int FontSize = 8;

    void SetFontSize(int points) { FontInPoints = true; FontSize = points; }
    void SetFontHeight(int pixels) { FontInPoints = false; FontSize = pixels; }

    void MoveTo(int x, int y) { PenX = x; PenY = y; }
    // A line from the current point to (x, y), the end point itself not drawn;
    // (x, y) becomes the current point.
    void LineTo(int x, int y)
    {
        DrawLine(PenX, PenY, x, y);
        PenX = x;
        PenY = y;
    }
    // Text with the top-left corner of its first character cell at (x, y), on
    // an opaque box in the brush colour.
    void TextOut(int x, int y, const std::string& text) { DrawText(x, y, text); }
    // Fills with the brush; right and bottom edges exclusive.
    void FillRect(int left, int top, int right, int bottom) { DrawFill(left, top, right, bottom); }

protected:
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    virtual void DrawText(int x, int y, const std::string& text) = 0;
    virtual void DrawFill(int left, int top, int right, int bottom) = 0;

private:
    int PenX = 0;
    int PenY = 0;
};

// A surface that draws nothing; settings still persist.
class TNullCanvas : public TCanvas {
protected:
    void DrawLine(int, int, int, int) override {}
    void DrawText(int, int, const std::string&) override {}
    void DrawFill(int, int, int, int) override {}
};
