// The core software surface on its own, without a toolkit: the change
// detection between frames.
#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/PixelCanvas.h"

namespace {

// Text as a plain stamp: a box 4 pixels wide per character and 6 high in the
// brush colour, with the first column in the font colour.
class TStampCanvas : public TPixelCanvas {
public:
    TStampCanvas(int w, int h, double dpr, TPixelFormat format = TPixelFormat::Xrgb32)
        : TPixelCanvas(w, h, dpr, format, RGB(180, 180, 180), clWhite) {}

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override
    {
        const int w = 4 * static_cast<int>(text.size());
        for (int dy = 0; dy < 6; ++dy)
            for (int dx = 0; dx < w; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < DeviceWidth() && y + dy < DeviceHeight())
                    Pixels()[(y + dy) * DeviceWidth() + x + dx] = PixelOf(dx == 0 ? FontColor : BrushColor);
        return {x - 1, y - 1, x + w + 1, y + 7};
    }
};

std::vector<std::uint32_t> Copy(const TPixelCanvas& c)
{
    return {c.Pixels(), c.Pixels() + static_cast<std::size_t>(c.DeviceWidth()) * c.DeviceHeight()};
}

// The frame every case starts from, on a 40 x 30 surface.
struct TFrame {
    TColor FirstPen = clRed;
    int SecondY = 20;
    std::string Label = "ab";
    bool WithLabel = true;
};

void Draw(TCanvas& c, const TFrame& f)
{
    c.BrushColor = clWhite;
    c.FillRect(0, 0, 40, 30);
    c.PenWidth = 1;
    c.PenColor = f.FirstPen;
    c.MoveTo(5, 5);
    c.LineTo(15, 5);
    c.PenWidth = 2;
    c.PenColor = clBlue;
    c.MoveTo(5, f.SecondY);
    c.LineTo(30, f.SecondY);
    if (f.WithLabel) {
        c.FontColor = clBlack;
        c.BrushColor = clGreen;
        c.TextOut(2, 10, f.Label);
    }
}

struct TFrameCase {
    const char* Name;
    TFrame Second;
    TPixelRect Dirty; // worked out from the areas the operations write
};

// A line's area is its ends' bounding box widened by the nib and 2 pixels
// (the first pen: 1 + 2, the second: 2 + 2) and the right and bottom edges
// exclusive; the stamp's is its box widened by 1.
const TFrameCase FrameCases[] = {
    {"the same frame", {}, {}},
    {"a pen colour", {.FirstPen = clGreen}, {2, 2, 19, 9}},
    {"a line moved down", {.SecondY = 22}, {1, 16, 35, 27}},
    {"a line moved off the surface", {.SecondY = 100}, {1, 16, 35, 25}},
    {"the text", {.Label = "ac"}, {1, 9, 11, 17}},
    {"the last operation left out", {.WithLabel = false}, {1, 9, 11, 17}},
};

TEST(PixelCanvasFrames, OnlyWhatDiffersFromThePreviousFrameIsDirty)
{
    for (const TFrameCase& c : FrameCases) {
        SCOPED_TRACE(c.Name);
        TStampCanvas canvas(40, 30, 1.0);
        Draw(canvas, {});
        EXPECT_EQ(canvas.EndFrame(), (TPixelRect{0, 0, 40, 30})) << "the first frame is new everywhere";
        const std::vector<std::uint32_t> first = Copy(canvas);

        Draw(canvas, c.Second);
        EXPECT_EQ(canvas.EndFrame(), c.Dirty);
        EXPECT_EQ(canvas.DirtyArea(), c.Dirty);

        // The pixels are those of drawing both frames at once, and nothing
        // outside the dirty area has changed.
        TStampCanvas reference(40, 30, 1.0);
        reference.CompareFrames(false);
        Draw(reference, {});
        Draw(reference, c.Second);
        reference.EndFrame();
        const std::vector<std::uint32_t> second = Copy(canvas);
        EXPECT_TRUE(second == Copy(reference));
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (x < c.Dirty.Left || x >= c.Dirty.Right || y < c.Dirty.Top || y >= c.Dirty.Bottom) {
                    ASSERT_EQ(second[y * 40 + x], first[y * 40 + x]) << x << "," << y << " outside the dirty area";
                }
            }
        }
    }
}

TEST(PixelCanvasFrames, AFrameThatDrawsNothingChangesNothing)
{
    TStampCanvas canvas(40, 30, 1.0);
    Draw(canvas, {});
    canvas.EndFrame();
    EXPECT_TRUE(canvas.EndFrame().Empty()) << "an empty frame";
    // The next frame is compared with the last one that drew.
    Draw(canvas, {});
    EXPECT_TRUE(canvas.EndFrame().Empty());
    Draw(canvas, {.SecondY = 22});
    EXPECT_EQ(canvas.EndFrame(), (TPixelRect{1, 16, 35, 27}));
}

TEST(PixelCanvasFrames, WithoutTheComparisonEverythingDrawnIsDirty)
{
    TStampCanvas canvas(40, 30, 1.0);
    canvas.CompareFrames(false);
    Draw(canvas, {});
    canvas.EndFrame();
    Draw(canvas, {});
    EXPECT_EQ(canvas.EndFrame(), (TPixelRect{0, 0, 40, 30}));
    EXPECT_EQ(canvas.DirtyArea(), (TPixelRect{0, 0, 40, 30}));
}

} // namespace

namespace {

// A buffer that cannot be had leaves an empty surface that draws nothing,
// and the program goes on. (Sizes whose device pixels do not fit an int:
// refused before anything is allocated, also under the sanitizers.)
TEST(PixelCanvasSize, ABufferTooLargeGivesAnEmptySurface)
{
    const struct {
        int Width, Height;
        double Ratio;
    } cases[] = {{2'000'000'000, 4, 2.0}, {4, 2'000'000'000, 1.5}};
    for (const auto& c : cases) {
        TStampCanvas canvas(c.Width, c.Height, c.Ratio);
        EXPECT_EQ(canvas.Width(), 0);
        EXPECT_EQ(canvas.DeviceWidth(), 0);
        EXPECT_EQ(canvas.DeviceHeight(), 0);
        Draw(canvas, {});
        EXPECT_TRUE(canvas.EndFrame().Empty());
    }
}

} // namespace

namespace {

// The line rasteriser and the fill, pixel by pixel. Each picture is the
// surface's device pixels, top row first: '#' the pen or brush colour, '.'
// the white the surface starts with.
struct TRasterCase {
    const char* Name;
    double Ratio;
    int Width, Height; // in the program's pixels
    std::function<void(TCanvas&)> Draw;
    std::vector<std::string> Picture;
};

void Line(TCanvas& c, int width, int x0, int y0, int x1, int y1)
{
    c.PenWidth = width;
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
}

const TRasterCase RasterCases[] = {
    {"a 1-pixel pen leaves out the end point", 1, 8, 3, [](TCanvas& c) { Line(c, 1, 1, 1, 5, 1); },
     {"........",
      ".####...",
      "........"}},
    {"a 1-pixel diagonal", 1, 5, 4, [](TCanvas& c) { Line(c, 1, 0, 0, 3, 3); },
     {"#....",
      ".#...",
      "..#..",
      "....."}},
    {"a 2-pixel pen's square nib, up and left of the point", 1, 5, 4, [](TCanvas& c) { Line(c, 2, 2, 2, 2, 2); },
     {".....",
      ".##..",
      ".##..",
      "....."}},
    {"a 2-pixel pen covers both ends", 1, 8, 4, [](TCanvas& c) { Line(c, 2, 2, 2, 5, 2); },
     {"........",
      ".#####..",
      ".#####..",
      "........"}},
    {"a 3-pixel pen covers both ends", 1, 7, 6, [](TCanvas& c) { Line(c, 3, 3, 1, 3, 3); },
     {"..###..",
      "..###..",
      "..###..",
      "..###..",
      "..###..",
      "......."}},
    {"ratio 2, a 1-pixel pen: a 2-pixel nib, the end left out", 2, 5, 3, [](TCanvas& c) { Line(c, 1, 1, 1, 3, 1); },
     {"..........",
      ".#####....",
      ".#####....",
      "..........",
      "..........",
      ".........."}},
    {"ratio 2, a 2-pixel pen: a 4-pixel nib, both ends", 2, 5, 3, [](TCanvas& c) { Line(c, 2, 1, 1, 3, 1); },
     {"########..",
      "########..",
      "########..",
      "########..",
      "..........",
      ".........."}},
    {"ratio 1.5, a 1-pixel pen: a 2-pixel nib, ends rounded half away from zero", 1.5, 6, 4,
     [](TCanvas& c) { Line(c, 1, 1, 1, 3, 1); },
     {".........",
      ".####....",
      ".####....",
      ".........",
      ".........",
      "........."}},
    {"ratio 1.5, a 2-pixel pen: a 3-pixel nib", 1.5, 6, 4, [](TCanvas& c) { Line(c, 2, 2, 2, 4, 2); },
     {".........",
      ".........",
      "..######.",
      "..######.",
      "..######.",
      "........."}},
    {"far-off points are clipped", 1, 10, 4,
     [](TCanvas& c) {
         Line(c, 1, 2, 1, 2'000'000'000, 1);
         Line(c, 1, -2'000'000'000, 2, 2'000'000'000, 2);
     },
     {"..........",
      "..########",
      "##########",
      ".........."}},
    {"ratio 2, a far-off point", 2, 5, 2, [](TCanvas& c) { Line(c, 1, 1, 0, 2'000'000'000, 0); },
     {".#########",
      "..........",
      "..........",
      ".........."}},
    {"a fill, right and bottom edges exclusive, clipped", 1, 4, 3,
     [](TCanvas& c) { c.FillRect(-5, 1, 2, 2); },
     {"....",
      "##..",
      "...."}},
    {"ratio 1.5, a fill: edges rounded half away from zero", 1.5, 4, 3,
     [](TCanvas& c) { c.FillRect(1, 1, 3, 3); },
     {"......",
      "......",
      "..###.",
      "..###.",
      "..###."}},
};

// The pen colour 0x123456 in memory: Xrgb32 is the 32-bit value 0xFF123456,
// Rgba8888 the bytes 12 34 56 FF; white is FF FF FF FF in both.
struct TFormatCase {
    TPixelFormat Format;
    std::uint8_t Pen[4];
};
const TFormatCase FormatCases[] = {
    {TPixelFormat::Xrgb32, {0x56, 0x34, 0x12, 0xFF}}, // the value's bytes, lowest first
    {TPixelFormat::Rgba8888, {0x12, 0x34, 0x56, 0xFF}},
};

bool LittleEndian()
{
    const std::uint32_t one = 1;
    std::uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

TEST(PixelCanvasRaster, LinesAndFillsPixelByPixel)
{
    for (const TFormatCase& f : FormatCases) {
        std::uint8_t pen[4];
        std::memcpy(pen, f.Pen, 4);
        if (f.Format == TPixelFormat::Xrgb32 && !LittleEndian())
            std::reverse(pen, pen + 4);
        for (const TRasterCase& c : RasterCases) {
            SCOPED_TRACE(std::string(c.Name) + (f.Format == TPixelFormat::Xrgb32 ? ", Xrgb32" : ", Rgba8888"));
            TStampCanvas canvas(c.Width, c.Height, c.Ratio, f.Format);
            canvas.PenColor = RGB(0x12, 0x34, 0x56);
            canvas.BrushColor = RGB(0x12, 0x34, 0x56);
            c.Draw(canvas);
            canvas.EndFrame();
            ASSERT_EQ(canvas.DeviceHeight(), static_cast<int>(c.Picture.size()));
            ASSERT_EQ(canvas.DeviceWidth(), static_cast<int>(c.Picture[0].size()));
            std::vector<std::string> got;
            for (int y = 0; y < canvas.DeviceHeight(); ++y) {
                std::string row;
                for (int x = 0; x < canvas.DeviceWidth(); ++x) {
                    std::uint8_t bytes[4];
                    std::memcpy(bytes, &canvas.Pixels()[y * canvas.DeviceWidth() + x], 4);
                    const bool isPen = std::memcmp(bytes, pen, 4) == 0;
                    const bool isWhite = bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF;
                    row += isPen ? '#' : isWhite ? '.' : '?';
                }
                got.push_back(row);
            }
            EXPECT_EQ(got, c.Picture);
        }
    }
}

} // namespace
