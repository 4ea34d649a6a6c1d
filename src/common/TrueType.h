#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A TrueType face read from its file's tables, enough to measure text with
// it and to write a subset of it (only the glyphs a figure uses) that PDF
// readers and browsers take as a font.
class TTrueTypeFace {
public:
    // False when the bytes are not a TrueType face with the tables a subset
    // needs (head, hhea, hmtx, maxp, loca, glyf, cmap); the face is then empty.
    bool Read(std::string_view file);
    // The glyph of a character, 0 (.notdef) for one the face has not.
    unsigned Glyph(char32_t c) const;
    // A glyph's advance in font units.
    int Advance(unsigned glyph) const;
    unsigned GlyphCount() const { return NumGlyphs; }
    int UnitsPerEm = 0;
    int Ascender = 0, Descender = 0, CapHeight = 0; // font units, descender negative
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0;     // the face's box
    double ItalicAngle = 0;
    std::string PostScriptName; // from the name table; empty when it has none

    // The glyphs given (0 first, then in that order) and the glyphs they are
    // composed of (after them), with their new numbers: Glyphs[new] is the
    // glyph's number in this face.
    struct TSubset {
        std::string File;            // the subset as a TrueType file
        std::vector<unsigned> Glyphs;
        std::map<char32_t, unsigned> Characters; // each character's new glyph
    };
    // A subset with the glyphs of these characters: its cmap maps them (those
    // of the Basic Multilingual Plane) to their new glyphs, its hinting is the
    // face's, its names and OS/2 table the face's.
    TSubset Subset(const std::vector<char32_t>& characters) const;

private:
    std::string_view Table(const char* tag) const;
    std::string_view GlyphData(unsigned glyph) const;
    std::string_view File;
    std::map<std::string, std::string_view> Tables;
    unsigned NumGlyphs = 0, NumberOfHMetrics = 0;
    bool LongLoca = false;
    std::string_view CmapTable; // the subtable used, format 4 or 12
    int CmapFormat = 0;
};

// The characters of UTF-8 text; a byte that does not begin or continue a
// sequence, or an incomplete or overlong one, is U+FFFD.
std::vector<char32_t> Utf8Characters(std::string_view text);

// The window's typeface (data/fonts/LiberationSansNarrow-Regular.ttf), built
// into the program, read once.
const TTrueTypeFace& WindowFace();
std::string_view WindowFaceFile();
