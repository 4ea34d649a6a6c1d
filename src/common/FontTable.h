#pragma once
#include <algorithm>
#include <cmath>
#include <iterator>

// The window's typeface at each pixel size: the fixed copy of Liberation Sans
// Narrow in data/fonts, aliased with full hinting, as Qt 6.4 on Debian 12
// measures it (QFontMetrics::ascent and ::descent; the cell height is their
// sum). The window, the replay's pictures and the page place text by these
// figures rather than by what the toolkit at hand reports, so that the picture
// does not move when a toolkit measures the same face differently (Qt 6.8
// gives a 17 px face a cell of 16 px, Qt 6.4 one of 20 px).
struct TFontCell {
    int Ascent;
    int Descent;
    constexpr int Height() const { return Ascent + Descent; }
};

// Pixel sizes 1 to 128; larger sizes are drawn at 128 px.
inline constexpr TFontCell WindowFontCells[] = {
    {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 1}, {7, 2}, // 1-8
    {8, 2}, {9, 2}, {10, 2}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 3}, // 9-16
    {16, 4}, {17, 4}, {18, 4}, {18, 4}, {19, 4}, {20, 5}, {21, 5}, {22, 5}, // 17-24
    {23, 5}, {24, 5}, {25, 6}, {26, 6}, {27, 6}, {28, 6}, {29, 7}, {30, 7}, // 25-32
    {30, 7}, {31, 7}, {32, 7}, {33, 8}, {34, 8}, {35, 8}, {36, 8}, {37, 8}, // 33-40
    {38, 9}, {39, 9}, {40, 9}, {41, 9}, {41, 9}, {42, 10}, {43, 10}, {44, 10}, // 41-48
    {45, 10}, {46, 11}, {47, 11}, {48, 11}, {49, 11}, {50, 11}, {51, 12}, {52, 12}, // 49-56
    {53, 12}, {53, 12}, {54, 12}, {55, 13}, {56, 13}, {57, 13}, {58, 13}, {59, 13}, // 57-64
    {60, 14}, {61, 14}, {62, 14}, {63, 14}, {64, 15}, {65, 15}, {65, 15}, {66, 15}, // 65-72
    {67, 15}, {68, 16}, {69, 16}, {70, 16}, {71, 16}, {72, 16}, {73, 17}, {74, 17}, // 73-80
    {75, 17}, {76, 17}, {77, 17}, {77, 18}, {78, 18}, {79, 18}, {80, 18}, {81, 19}, // 81-88
    {82, 19}, {83, 19}, {84, 19}, {85, 19}, {86, 20}, {87, 20}, {88, 20}, {89, 20}, // 89-96
    {89, 20}, {90, 21}, {91, 21}, {92, 21}, {93, 21}, {94, 21}, {95, 22}, {96, 22}, // 97-104
    {97, 22}, {98, 22}, {99, 23}, {100, 23}, {100, 23}, {101, 23}, {102, 23}, {103, 24}, // 105-112
    {104, 24}, {105, 24}, {106, 24}, {107, 24}, {108, 25}, {109, 25}, {110, 25}, {111, 25}, // 113-120
    {112, 25}, {112, 26}, {113, 26}, {114, 26}, {115, 26}, {116, 27}, {117, 27}, {118, 27}, // 121-128
};
inline constexpr int WindowFontLargestPixels = static_cast<int>(std::size(WindowFontCells));

// The pixel size drawn for a requested one: at least 1, at most the table's.
constexpr int WindowFontPixels(int pixels) { return std::clamp(pixels, 1, WindowFontLargestPixels); }

constexpr TFontCell WindowFontCell(int pixels) { return WindowFontCells[WindowFontPixels(pixels) - 1]; }

// The largest face whose whole cell fits a height: a cell of 10 px holds a
// 9 px face, one of 20 px a 17 px face; 1 px when none fits.
constexpr int WindowFontPixelsOfCell(int height)
{
    int pixels = WindowFontPixels(height);
    while (pixels > 1 && WindowFontCell(pixels).Height() > height)
        --pixels;
    return pixels;
}

// A size in points at 96 pixels per inch, whatever the screen's density: 8,
// 10 and 12 points are 11, 13 and 16 px.
inline int WindowFontPixelsOfPoints(int points) { return WindowFontPixels(static_cast<int>(std::lround(points * 96.0 / 72.0))); }

// The pixel size a surface's font setting draws at (TCanvas::FontInPoints
// and FontSize): points at 96 pixels per inch; a negative height the
// characters' height in pixels, a positive one the whole cell's.
inline int WindowFontPixelsOf(bool inPoints, int size)
{
    if (inPoints)
        return WindowFontPixelsOfPoints(size);
    return size < 0 ? WindowFontPixels(-size) : WindowFontPixelsOfCell(size);
}
