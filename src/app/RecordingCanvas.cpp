/*
 * Passes drawing operations on in two ways: as text lines written to a stream, or as calls
 * repeated on two other canvases. Both work from the settings fields inherited from the canvas
 * base. The tee copies its own settings to a receiver before each operation, so a line recorded
 * through it shows the tee's pen, brush and font.
 */
#include "app/RecordingCanvas.h"

#include <cstdio>

std::string ColorName(TColor color)
{
    // Tested before the mask below, which would turn this colour into an ordinary hex number.
    if (color == clWindowColor)
        return "#WINDOW";
    char buf[16];
    // Keeps the low 24 bits and pads to six digits: 0xFF gives "#0000FF".
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    return buf;
}

void TRecordingCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    Out << Prefix << "line " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << ColorName(PenColor) << ' '
        << PenWidth << '\n';
}

void TRecordingCanvas::DrawText(int x, int y, const std::string& text)
{
    Out << Prefix << "text " << x << ' ' << y << ' ' << ColorName(FontColor) << ' ' << ColorName(BrushColor) << ' '
        << (FontInPoints ? "pt" : "px") << FontSize << " \"" << text << "\"\n";
}

void TRecordingCanvas::DrawFill(int left, int top, int right, int bottom)
{
    Out << Prefix << "fill " << left << ' ' << top << ' ' << right << ' ' << bottom << ' ' << ColorName(BrushColor)
        << '\n';
}

TTeeCanvas::TTeeCanvas(TCanvas& a, TCanvas& b) : A(a), B(b)
{
    // The second surface's own settings are never read; they are overwritten at the first
    // operation.
    PenColor = a.PenColor;
    PenWidth = a.PenWidth;
    BrushColor = a.BrushColor;
    FontColor = a.FontColor;
    FontInPoints = a.FontInPoints;
    FontSize = a.FontSize;
}

void TTeeCanvas::Settings(TCanvas& c) const
{
    c.PenColor = PenColor;
    c.PenWidth = PenWidth;
    c.BrushColor = BrushColor;
    c.FontColor = FontColor;
    c.FontInPoints = FontInPoints;
    c.FontSize = FontSize;
}

void TTeeCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    for (TCanvas* c : {&A, &B}) {
        Settings(*c);
        c->MoveTo(x0, y0);
        c->LineTo(x1, y1);
    }
}

void TTeeCanvas::DrawText(int x, int y, const std::string& text)
{
    for (TCanvas* c : {&A, &B}) {
        Settings(*c);
        c->TextOut(x, y, text);
    }
}

void TTeeCanvas::DrawFill(int left, int top, int right, int bottom)
{
    for (TCanvas* c : {&A, &B}) {
        Settings(*c);
        c->FillRect(left, top, right, bottom);
    }
}
