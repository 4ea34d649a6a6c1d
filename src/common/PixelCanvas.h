#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Canvas.h"

// How a colour is laid out in one 32-bit pixel.
enum class TPixelFormat {
    Xrgb32,   // the value 0xFFRRGGBB in the machine's byte order (Qt's Format_RGB32)
    Rgba8888, // the bytes R, G, B, 255 in memory (an HTML canvas's ImageData)
};

// The 32-bit pixel for an RGB colour (0xRRGGBB) in the given format.
std::uint32_t PixelValue(TPixelFormat format, TColor rgb);

// A rectangle in the program's pixels; right and bottom edges exclusive.
struct TPixelRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool Empty() const { return Right <= Left || Bottom <= Top; }
    // The smallest rectangle holding both; an empty one adds nothing.
    void Unite(const TPixelRect& r);
    TPixelRect Intersected(const TPixelRect& r) const;
    bool operator==(const TPixelRect&) const = default;
};

// The one line rasteriser, shared by every surface that draws lines: a square
// nib of the pen's width in device pixels stepped along the Bresenham path
// between the ends in device pixels. A 1-pixel pen leaves out the end point; a
// wider pen covers both ends, so the segments of a trace join without gaps.
// The nib's upper-left part is the larger one for an even width. Far-off
// points (a diverging trace) are first cut down to 8 pixels around the
// surface of the given logical size.
struct TLinePath {
    long X0 = 0, Y0 = 0, X1 = 0, Y1 = 0; // the ends in device pixels
    int Nib = 1;                         // the nib's side in device pixels
    bool DrawEnd = false;
};
// The path of a line from (ax, ay) to (bx, by) in the program's pixels; false
// when nothing of it comes near the surface.
bool LinePath(double ax, double ay, double bx, double by, int penWidth, double ratio, double logicalWidth,
              double logicalHeight, TLinePath& path);
// Calls nib(left, top) with the upper-left device pixel of each square of
// the nib along the path, in order.
template <class TNib>
void WalkLine(const TLinePath& path, TNib&& nib)
{
    const int back = path.Nib / 2; // the nib's offset up and left of the path
    long px = path.X0, py = path.Y0;
    const long ex = path.X1, ey = path.Y1;
    const long dx = ex > px ? ex - px : px - ex, dy = -(ey > py ? ey - py : py - ey);
    const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
    long err = dx + dy;
    while (true) {
        const bool atEnd = px == ex && py == ey;
        if (!atEnd || path.DrawEnd)
            nib(px - back, py - back);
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

// A drawing surface over a buffer of 32-bit pixels at device resolution: the
// program's size times the device pixel ratio, rounded. It draws lines and
// fills itself; text is the platform's, drawn through RenderText into the
// same buffer.
//
// A frame is what is drawn between two calls of EndFrame, and the pixels are
// up to date once EndFrame has returned. Every drawing operation sets its
// pixels to values that depend on nothing but the operation (and the
// surface's fixed size, ratio, format and window colour), so a frame that
// repeats the previous frame's sequence of operations leaves every pixel as
// it was: such a frame is not drawn at all, and its dirty area is empty. A
// frame that differs is drawn in full, and only the operations that differ
// from the previous frame's at the same place in the sequence, in either
// frame, can have changed a pixel: the dirty area is the bounding rectangle
// of what those write. A frame that draws nothing is no frame: the next one
// is compared with the last that drew.
class TPixelCanvas : public TCanvas {
public:
    // windowColor stands in for clWindowColor; the buffer starts filled with
    // fill. Its size never changes. When the buffer cannot be had (too large,
    // out of memory), the surface is empty: it has no pixels and draws
    // nothing, and the program goes on.
    TPixelCanvas(int width, int height, double devicePixelRatio, TPixelFormat format, TColor windowColor,
                 TColor fill);
    TPixelCanvas(const TPixelCanvas&) = delete;
    TPixelCanvas& operator=(const TPixelCanvas&) = delete;

    // The size in the program's pixels, zero when the buffer could not be had.
    int Width() const { return LogicalWidth; }
    int Height() const { return LogicalHeight; }
    // The buffer's size: rows of DeviceWidth pixels, top row first.
    int DeviceWidth() const { return PixelsWide; }
    int DeviceHeight() const { return PixelsHigh; }
    double DevicePixelRatio() const { return Ratio; }
    TPixelFormat Format() const { return PixelFormat; }
    std::uint32_t* Pixels() { return Buffer.data(); }
    const std::uint32_t* Pixels() const { return Buffer.data(); }
    // The pixel at device coordinates; 0 outside the buffer.
    std::uint32_t Pixel(int deviceX, int deviceY) const;

    // An RGB colour with the window colour resolved, and its pixel.
    TColor Resolve(TColor c) const { return c == clWindowColor ? WindowColor : c; }
    std::uint32_t PixelOf(TColor c) const { return PixelValue(PixelFormat, Resolve(c)); }

    // Ends the frame: draws it unless it repeats the previous one, and
    // returns its dirty area, in the program's pixels, within the surface.
    TPixelRect EndFrame();
    // The dirty area of the frame EndFrame ended last.
    const TPixelRect& DirtyArea() const { return Dirty; }
    // With the comparison off (it is on from the start) every operation is
    // drawn at once and the dirty area is everything the frame drew; for
    // measuring what the comparison costs.
    void CompareFrames(bool on);

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

    // The platform's text: the opaque box in the brush colour with the text in
    // the font colour and font (TCanvas's settings, as they were when the text
    // was drawn), its top-left corner at (x, y), written into Pixels().
    // Returns the area it wrote, in the program's pixels.
    virtual TPixelRect RenderText(int x, int y, const std::string& text) = 0;

private:
    // A drawing operation as the comparison sees it: what it is, its place
    // and the settings it uses.
    struct TDrawOp {
        enum class TKind : std::uint8_t { Line, Fill, Text };
        TDrawOp(TKind kind, int a, int b, int c, int d, TColor colour, int size)
            : Kind(kind), A(a), B(b), C(c), D(d), Colour(colour), Size(size) {}
        TKind Kind;
        bool FontInPoints = false;
        int A = 0, B = 0, C = 0, D = 0; // the ends, the edges, or the text's position
        TColor Colour = 0;              // pen, brush or font colour
        TColor Brush = 0;               // a text's box
        int Size = 0;                   // pen width or font size
        std::uint32_t TextStart = 0, TextLength = 0;
        TPixelRect Area; // what it wrote, once drawn
    };
    void Allocate(int width, int height, TColor fill);
    void Record(const TDrawOp& op, const std::string* text = nullptr);
    bool SameAsPrevious(const TDrawOp& op, std::size_t index) const;
    // Writes the operation's pixels; returns the area it wrote.
    TPixelRect Draw(const TDrawOp& op, const std::string& texts);
    TPixelRect Line(const TDrawOp& op);
    TPixelRect Fill(const TDrawOp& op);
    TPixelRect Text(const TDrawOp& op, const std::string& texts);

    std::vector<std::uint32_t> Buffer;
    int LogicalWidth = 0, LogicalHeight = 0;
    int PixelsWide = 0, PixelsHigh = 0;
    double Ratio;
    TPixelFormat PixelFormat;
    TColor WindowColor;
    TPixelRect Dirty;
    TPixelRect Drawn; // with the comparison off: what the frame has drawn so far
    bool Comparing = true;
    bool FrameDiffers = false;
    std::vector<TDrawOp> Frame, Previous;
    std::string FrameTexts, PreviousTexts;
};
