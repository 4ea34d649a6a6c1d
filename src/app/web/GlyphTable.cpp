#include "app/web/GlyphTable.h"

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The code points of UTF-8 text; false for text that is not valid UTF-8.
bool Decode(const std::string& s, std::vector<char32_t>& out)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size())
            return false;
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // An overlong form is not UTF-8 either.
        if ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && c < 0x10000))
            return false;
        out.push_back(c);
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

int IndexOf(const TGlyphTable& table, char32_t c)
{
    const char32_t* end = table.Chars + table.CharCount;
    const char32_t* it = std::lower_bound(table.Chars, end, c);
    return it != end && *it == c ? static_cast<int>(it - table.Chars) : -1;
}

int Modulo(int a, int n) { return ((a % n) + n) % n; }

// The device pixel whose centre is the first one past the logical coordinate
// v, as the desktop's aliased fill rounds a rectangle's edges.
int DeviceEdge(int v, double ratio) { return static_cast<int>(std::floor(v * ratio + 0.5)); }

// How much larger than the whole ratio below it a ratio without images of its
// own may be: beyond that the browser's renderer does as well.
constexpr double MaxEnlargement = 2;

// The device pixels whose centres lie in [from, to).
std::pair<int, int> Centres(double from, double to)
{
    return {static_cast<int>(std::ceil(from - 0.5)), static_cast<int>(std::ceil(to - 0.5))};
}

// At a ratio the table has no images for, the images of a smaller ratio
// enlarged: each of their pixels covers the device pixels whose centres lie
// in its place at the target ratio. An enlargement of at least 1 gives every
// pixel at least one device pixel and keeps the gaps between strokes, so no
// stroke, point or gap is lost.
void DrawEnlarged(const TGlyphTable& table, const TGlyphTarget& target, const TGlyphRatio& images,
                  const std::vector<int>& glyphs, const std::vector<int>& pens, int x, int y, std::uint32_t ink)
{
    const double r = target.Ratio, scale = target.Ratio / images.Ratio;
    const int q = images.Phases;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        // The images at the phase of a pen on a whole device pixel.
        const TGlyphImage& g = images.Images[static_cast<std::size_t>(glyphs[k]) * q * q];
        const double px = (x + pens[k]) * r, py = y * r;
        for (int j = 0; j < g.Height; ++j) {
            const auto [y0, y1] = Centres(py + (g.Top + j) * scale, py + (g.Top + j + 1) * scale);
            for (int i = 0; i < g.Width; ++i) {
                const std::uint32_t bit = g.Offset * 8u + static_cast<std::uint32_t>(j * g.Width + i);
                if (!((table.Bits[bit >> 3] >> (bit & 7)) & 1))
                    continue;
                const auto [x0, x1] = Centres(px + (g.Left + i) * scale, px + (g.Left + i + 1) * scale);
                for (int yy = std::max(0, y0); yy < std::min(target.DeviceHeight, y1); ++yy)
                    for (int xx = std::max(0, x0); xx < std::min(target.DeviceWidth, x1); ++xx)
                        target.Pixels[static_cast<std::size_t>(yy) * target.DeviceWidth + xx] = ink;
            }
        }
    }
}

} // namespace

bool DrawGlyphText(const TGlyphTable& table, const TGlyphTarget& target, bool inPoints, int size, int x, int y,
                   const std::string& utf8, std::uint32_t ink, std::uint32_t paper, int& width, int& height)
{
    const TGlyphFont* font = nullptr;
    for (int i = 0; i < table.FontCount && !font; ++i)
        if (table.Fonts[i].InPoints == inPoints && table.Fonts[i].Size == size)
            font = &table.Fonts[i];
    if (!font)
        return false;
    // The images of this ratio; else those of the largest whole ratio below
    // it, enlarged (a fractional ratio's own glyphs have their breaks where
    // the desktop has them, which an enlargement would carry elsewhere).
    const TGlyphRatio* images = nullptr;
    for (int i = 0; i < font->RatioCount; ++i) {
        const TGlyphRatio& candidate = font->Ratios[i];
        if (candidate.Ratio == target.Ratio) {
            images = &candidate;
            break;
        }
        if (candidate.Phases == 1 && candidate.Ratio < target.Ratio && (!images || candidate.Ratio > images->Ratio))
            images = &candidate;
    }
    if (!images || target.Ratio > MaxEnlargement * images->Ratio)
        return false;
    std::vector<char32_t> text;
    if (!Decode(utf8, text))
        return false;
    std::vector<int> glyphs;
    glyphs.reserve(text.size());
    for (char32_t c : text) {
        const int g = IndexOf(table, c);
        if (g < 0)
            return false;
        glyphs.push_back(g);
    }

    // Each glyph's pen position: the sum of the advances before it, each
    // with the kerning of its pair.
    std::vector<int> pens(glyphs.size());
    int pen = 0;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        pens[k] = pen;
        int advance = font->Advances[glyphs[k]];
        if (k + 1 < glyphs.size())
            for (int p = 0; p < font->PairCount; ++p)
                if (font->Pairs[p].First == text[k] && font->Pairs[p].Second == text[k + 1]) {
                    advance = font->Pairs[p].Advance;
                    break;
                }
        pen += advance;
    }
    width = pen;
    height = font->Height;

    const double r = target.Ratio;
    const int w = target.DeviceWidth, h = target.DeviceHeight;
    const int left = std::max(0, DeviceEdge(x, r)), right = std::min(w, DeviceEdge(x + width, r));
    const int top = std::max(0, DeviceEdge(y, r)), bottom = std::min(h, DeviceEdge(y + height, r));
    for (int yy = top; yy < bottom && left < right; ++yy)
        std::fill(target.Pixels + static_cast<std::size_t>(yy) * w + left,
                  target.Pixels + static_cast<std::size_t>(yy) * w + right, paper);

    if (images->Ratio != r) {
        DrawEnlarged(table, target, *images, glyphs, pens, x, y, ink);
        return true;
    }
    const int q = images->Phases;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const int gx = x + pens[k];
        const TGlyphImage& g = images->Images[(glyphs[k] * q + Modulo(y, q)) * q + Modulo(gx, q)];
        const int ox = static_cast<int>(std::floor(gx * r)) + g.Left;
        const int oy = static_cast<int>(std::floor(y * r)) + g.Top;
        for (int j = 0; j < g.Height; ++j) {
            const int yy = oy + j;
            if (yy < 0 || yy >= h)
                continue;
            for (int i = 0; i < g.Width; ++i) {
                const int xx = ox + i;
                const std::uint32_t bit = g.Offset * 8u + static_cast<std::uint32_t>(j * g.Width + i);
                if (xx >= 0 && xx < w && (table.Bits[bit >> 3] >> (bit & 7)) & 1)
                    target.Pixels[static_cast<std::size_t>(yy) * w + xx] = ink;
            }
        }
    }
    return true;
}
