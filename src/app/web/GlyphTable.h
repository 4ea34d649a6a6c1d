#pragma once
#include <cstdint>
#include <string>

// The window's text as the desktop's surface draws it, from glyph images the
// desktop's own renderer made at build time (quorvel4-glyph-table, run by the
// build): for each font setting the program uses and each device pixel ratio
// the page supports, every character's image at each position a glyph can
// take relative to the device pixels, and the advances with the font's
// kerning. Qt-free and browser-free: the page draws with it, and the native
// tests compare it with the desktop's surface.

// One glyph's ink: a rectangle of Width x Height device pixels whose top-left
// corner is (Left, Top) from the device pixel where its logical pen position
// falls (the floor of position x ratio); row after row, one bit a pixel, the
// first pixel in the lowest bit of Bits[Offset].
struct TGlyphImage {
    std::int16_t Left, Top;
    std::uint16_t Width, Height;
    std::uint32_t Offset;
};

// The images of one font at one ratio. A logical position p lands on the
// device at p x Ratio, whose fraction repeats with the period Phases (4 at
// 1.25, 2 at 1.5, 1 at whole ratios); the image of character c for a pen at
// (x, y) is Images[(c x Phases + y mod Phases) x Phases + x mod Phases].
struct TGlyphRatio {
    double Ratio;
    int Phases;
    const TGlyphImage* Images;
};

// The advance of First followed by Second where kerning makes it differ
// from First's own.
struct TGlyphPair {
    char32_t First, Second;
    std::int8_t Advance;
};

// One font setting of the surface (TCanvas::FontInPoints and FontSize).
struct TGlyphFont {
    bool InPoints;
    int Size;
    int Height;                   // the text box's height in the program's pixels
    const std::uint8_t* Advances; // one per character of the table, in the program's pixels
    const TGlyphPair* Pairs;
    int PairCount;
    const TGlyphRatio* Ratios;
    int RatioCount;
};

struct TGlyphTable {
    const char32_t* Chars; // ascending
    int CharCount;
    const TGlyphFont* Fonts;
    int FontCount;
    const std::uint8_t* Bits;
};

// The table the build made (a generated source).
extern const TGlyphTable WindowGlyphs;

// What DrawGlyphText needs besides the text and its place.
struct TGlyphTarget {
    std::uint32_t* Pixels;
    int DeviceWidth, DeviceHeight;
    double Ratio;
};

// Draws the text's opaque box in paper and its glyphs in ink, the box's
// top-left corner at (x, y) in the program's pixels, as the desktop's surface
// does at the same ratio: the box covers the device pixels whose centres lie
// in it (a centre on the left or top edge is outside, on the right or bottom
// edge inside), and the glyphs' ink may reach beyond it. Gives the box's size
// in the program's pixels. At a ratio the table has no images for (a zoomed
// page, 1.1 or 1.75 say) the glyphs are those of the largest whole ratio
// below it, enlarged so that no stroke or point is lost; the box is placed as
// at any ratio. Returns false, drawing nothing, when the table has no images
// for the font setting, none for this ratio or a whole ratio up to half as
// large (below 1, or past twice the largest), or none for one of the
// characters (the text is not valid UTF-8, or a character is missing).
bool DrawGlyphText(const TGlyphTable& table, const TGlyphTarget& target, bool inPoints, int size, int x, int y,
                   const std::string& utf8, std::uint32_t ink, std::uint32_t paper, int& width, int& height);
