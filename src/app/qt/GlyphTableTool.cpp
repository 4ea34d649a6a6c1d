// quorvel4-glyph-table OUT.cpp
// Writes the page's glyph table (app/web/GlyphTable.h) as C++ source: the
// window's text drawn by the desktop's own surface (TQtCanvas on the
// toolkit's offscreen platform) for every font setting the program uses, at
// every device pixel ratio the page supports, one character at a time at each
// position a glyph can take relative to the device pixels. The box sizes the
// surface reports give the advances, pairs of characters the kerning. Run by
// the build; the page draws its text from the table.
#include <cstdint>
#include <algorithm>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/qt/QtCanvas.h"

namespace {

// The font settings the program's drawing uses (TCanvas::SetFontSize in
// points, SetFontHeight in pixels) and the ratios the page has images for.
struct TFontSetting {
    bool InPoints;
    int Size;
};
const TFontSetting FontSettings[] = {{true, 8}, {true, 10}, {true, 12}, {false, 10}, {false, 20}};
const double Ratios[] = {1.0, 1.25, 1.5, 2.0, 3.0};

// Printable ASCII, the middle dot, and the Arabic decimal separator that a
// chart label has under some of the browser's languages.
std::vector<char32_t> TableChars()
{
    std::vector<char32_t> chars;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    chars.push_back(0xB7);
    chars.push_back(0x66B);
    return chars;
}

std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The desktop's surface, with the box each text was drawn in.
class TMeasuringCanvas : public TQtCanvas {
public:
    using TQtCanvas::TQtCanvas;
    TPixelRect LastBox;

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override
    {
        const TPixelRect r = TQtCanvas::RenderText(x, y, text);
        LastBox = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}; // without the pixel around it
        return r;
    }
};

const TColor Paper = RGB(255, 255, 255), Ink = RGB(0, 0, 0);

// Draws one text in black on a white box on a white surface.
void Draw(TMeasuringCanvas& c, const TFontSetting& font, int x, int y, const std::string& text)
{
    c.BrushColor = Paper;
    c.FillRect(0, 0, c.Width(), c.Height());
    if (font.InPoints)
        c.SetFontSize(font.Size);
    else
        c.SetFontHeight(font.Size);
    c.FontColor = Ink;
    c.TextOut(x, y, text);
    c.EndFrame();
}

int Phases(double ratio)
{
    for (int q = 1; q < 16; ++q)
        if (std::floor(ratio * q) == ratio * q)
            return q;
    return 0;
}

struct TImage {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::uint32_t Offset = 0;
};

class TBitPool {
public:
    std::vector<std::uint8_t> Bits;
    std::uint32_t Add(const std::vector<std::uint8_t>& bytes)
    {
        auto it = Known.find(bytes);
        if (it != Known.end())
            return it->second;
        const auto offset = static_cast<std::uint32_t>(Bits.size());
        Bits.insert(Bits.end(), bytes.begin(), bytes.end());
        Known.emplace(bytes, offset);
        return offset;
    }

private:
    std::map<std::vector<std::uint8_t>, std::uint32_t> Known;
};

// The ink of the last text drawn, relative to the device pixel of (x, y).
TImage InkOf(const TMeasuringCanvas& c, int x, int y, TBitPool& pool)
{
    const double r = c.DevicePixelRatio();
    const int ox = static_cast<int>(std::floor(x * r)), oy = static_cast<int>(std::floor(y * r));
    int l = c.DeviceWidth(), t = c.DeviceHeight(), rr = -1, b = -1;
    const std::uint32_t ink = c.PixelOf(Ink);
    for (int j = 0; j < c.DeviceHeight(); ++j)
        for (int i = 0; i < c.DeviceWidth(); ++i)
            if (c.Pixel(i, j) == ink) {
                l = std::min(l, i);
                t = std::min(t, j);
                rr = std::max(rr, i + 1);
                b = std::max(b, j + 1);
            }
    TImage image;
    if (rr < 0)
        return image;
    image.Left = l - ox;
    image.Top = t - oy;
    image.Width = rr - l;
    image.Height = b - t;
    std::vector<std::uint8_t> bytes((image.Width * image.Height + 7) / 8, 0);
    for (int j = 0; j < image.Height; ++j)
        for (int i = 0; i < image.Width; ++i)
            if (c.Pixel(l + i, t + j) == ink) {
                const int bit = j * image.Width + i;
                bytes[bit >> 3] = static_cast<std::uint8_t>(bytes[bit >> 3] | (1 << (bit & 7)));
            }
    image.Offset = pool.Add(bytes);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: quorvel4-glyph-table OUT.cpp\n";
        return 2;
    }
    const std::string out = argv[1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    const std::vector<char32_t> chars = TableChars();
    TBitPool pool;
    std::string fonts, data;
    int fontIndex = 0;
    for (const TFontSetting& font : FontSettings) {
        // Advances, height and kerning from the boxes at ratio 1.
        TMeasuringCanvas one(nullptr, QSize(200, 100), 1.0, Qt::white, Qt::white);
        std::vector<int> advances;
        int height = 0;
        for (char32_t c : chars) {
            Draw(one, font, 10, 10, Utf8(c));
            advances.push_back(one.LastBox.Right - one.LastBox.Left);
            height = one.LastBox.Bottom - one.LastBox.Top;
        }
        const std::string f = "F" + std::to_string(fontIndex);
        std::string pairs;
        int pairCount = 0;
        for (std::size_t a = 0; a < chars.size(); ++a)
            for (std::size_t b = 0; b < chars.size(); ++b) {
                Draw(one, font, 10, 10, Utf8(chars[a]) + Utf8(chars[b]));
                const int advance = one.LastBox.Right - one.LastBox.Left - advances[b];
                if (advance != advances[a]) {
                    pairs += "    {" + std::to_string(chars[a]) + "U, " + std::to_string(chars[b]) + "U, " +
                             std::to_string(advance) + "},\n";
                    ++pairCount;
                }
            }
        data += "const std::uint8_t " + f + "Advances[] = {";
        for (int a : advances)
            data += std::to_string(a) + ",";
        data += "};\n";
        data += "const TGlyphPair " + f + "Pairs[] = {\n" + (pairs.empty() ? "    {0U, 0U, 0},\n" : pairs) + "};\n";

        std::string ratios;
        int ratioIndex = 0;
        for (double r : Ratios) {
            const int q = Phases(r);
            // Room for the largest glyph on every side of the pen, a whole
            // number of periods, so that the pen at margin + p has the phase p.
            const int margin = (2 * height + q - 1) / q * q;
            TMeasuringCanvas c(nullptr, QSize(4 * margin, 4 * margin), r, Qt::white, Qt::white);
            const std::string name = f + "R" + std::to_string(ratioIndex);
            data += "const TGlyphImage " + name + "[] = {\n";
            for (char32_t ch : chars)
                for (int py = 0; py < q; ++py)
                    for (int px = 0; px < q; ++px) {
                        const int x = margin + px, y = margin + py;
                        Draw(c, font, x, y, Utf8(ch));
                        const TImage im = InkOf(c, x, y, pool);
                        data += "    {" + std::to_string(im.Left) + ", " + std::to_string(im.Top) + ", " +
                                std::to_string(im.Width) + ", " + std::to_string(im.Height) + ", " +
                                std::to_string(im.Offset) + "},\n";
                    }
            data += "};\n";
            char ratioText[32];
            std::snprintf(ratioText, sizeof ratioText, "%.17g", r);
            ratios += "    {" + std::string(ratioText) + ", " + std::to_string(q) + ", " + name + "},\n";
            ++ratioIndex;
        }
        data += "const TGlyphRatio " + f + "Ratios[] = {\n" + ratios + "};\n";
        fonts += "    {" + std::string(font.InPoints ? "true" : "false") + ", " + std::to_string(font.Size) + ", " +
                 std::to_string(height) + ", " + f + "Advances, " + f + "Pairs, " + std::to_string(pairCount) + ", " +
                 f + "Ratios, " + std::to_string(ratioIndex) + "},\n";
        ++fontIndex;
    }

    std::string text = "// Made by quorvel4-glyph-table from the desktop's surface; do not edit.\n"
                       "#include \"app/web/GlyphTable.h\"\n\nnamespace {\n\nconst char32_t Chars[] = {";
    for (char32_t c : chars)
        text += std::to_string(c) + "U,";
    text += "};\nconst std::uint8_t Bits[] = {\n";
    for (std::size_t i = 0; i < pool.Bits.size(); ++i)
        text += std::to_string(pool.Bits[i]) + (i % 32 == 31 ? ",\n" : ",");
    text += "0};\n" + data + "const TGlyphFont Fonts[] = {\n" + fonts + "};\n\n} // namespace\n\n" +
            "const TGlyphTable WindowGlyphs = {Chars, " + std::to_string(chars.size()) + ", Fonts, " +
            std::to_string(fontIndex) + ", Bits};\n";

    const std::string part = out + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) {
            std::cerr << "quorvel4-glyph-table: cannot write " << part << "\n";
            std::remove(part.c_str());
            return 3;
        }
    }
    if (std::rename(part.c_str(), out.c_str()) != 0) {
        std::cerr << "quorvel4-glyph-table: cannot rename " << part << " to " << out << "\n";
        std::remove(part.c_str());
        return 3;
    }
    return 0;
}
