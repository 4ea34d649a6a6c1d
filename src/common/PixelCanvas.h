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

// A drawing surface over a buffer of 32-bit pixels at device resolution: the
// program's size times the device pixel ratio, rounded. It draws lines and
// fills itself; text is the platform's, drawn through RenderText into the
// same buffer. Drawing is immediate. EndFrame ends a frame and gives the
// area that must be shown anew.
class TPixelCanvas : public TCanvas {
public:
    // windowColor stands in for clWindowColor; the buffer starts filled with
    // fill. When the buffer cannot be had (too large, out of memory), the
    // surface is empty: it has no pixels and draws nothing.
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

    // What the frame drawn so far has changed, in the program's pixels,
    // within the surface.
    const TPixelRect& DirtyArea() const { return Dirty; }
    // Ends the frame: returns its dirty area and starts the next one.
    TPixelRect EndFrame();

    // Grows the buffer to at least the given size, keeping the picture at
    // the top-left corner; new pixels get the window colour.
    void EnsureSize(int width, int height);

protected:
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawText(int x, int y, const std::string& text) override;
    void DrawFill(int left, int top, int right, int bottom) override;

    // The platform's text: the opaque box in the brush colour with the text in
    // the font colour and font (TCanvas's settings), its top-left corner at
    // (x, y), written into Pixels(). Returns the area it wrote, in the
    // program's pixels.
    virtual TPixelRect RenderText(int x, int y, const std::string& text) = 0;

private:
    void Allocate(int width, int height, TColor fill);
    void Touched(const TPixelRect& area);

    std::vector<std::uint32_t> Buffer;
    int LogicalWidth = 0, LogicalHeight = 0;
    int PixelsWide = 0, PixelsHigh = 0;
    double Ratio;
    TPixelFormat PixelFormat;
    TColor WindowColor;
    TPixelRect Dirty;
};
