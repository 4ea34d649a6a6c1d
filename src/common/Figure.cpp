#include "common/Figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#ifdef QUORVEL4_HAVE_ZLIB
#include <zlib.h>
#endif

#include "common/PixelCanvas.h"
#include "common/PlainNumber.h"
#include "common/TrueType.h"

namespace {

// A line as the surface draws it (the pixel surface's rasteriser, at a ratio
// of 1): its squares come out as rectangles, each a run of squares along a
// row or a column of the path.
struct TRun {
    // Right and Bottom are exclusive, so the width is Right - Left.
    long Left, Top, Right, Bottom;
};
std::vector<TRun> LineRuns(const TFigureOp& op, double right, double bottom)
{
    TLinePath path;
    if (!LinePath(op.A, op.B, op.C, op.D, op.Size, 1.0, right, bottom, path))
        return {};
    const long w = path.Nib;
    std::vector<TRun> runs;
    WalkLine(path, [&](long x, long y) {
        const TRun sq{x, y, x + w, y + w};
        if (!runs.empty()) {
            TRun& last = runs.back();
            // The next square of a run along a row or a column.
            if (last.Top == sq.Top && last.Bottom == sq.Bottom && sq.Left <= last.Right && sq.Right >= last.Left) {
                last.Left = std::min(last.Left, sq.Left);
                last.Right = std::max(last.Right, sq.Right);
                return;
            }
            if (last.Left == sq.Left && last.Right == sq.Right && sq.Top <= last.Bottom && sq.Bottom >= last.Top) {
                last.Top = std::min(last.Top, sq.Top);
                last.Bottom = std::max(last.Bottom, sq.Bottom);
                return;
            }
        }
        runs.push_back(sq);
    });
    return runs;
}

// Whether two rectangles (right and bottom edges exclusive) share a pixel.
bool Overlap(long long l0, long long t0, long long r0, long long b0, long long l1, long long t1, long long r1,
             long long b1)
{
    return l0 < r1 && l1 < r0 && t0 < b1 && t1 < b0;
}

} // namespace

// The settings are public fields that change without notice, so they are copied before each
// forwarded operation. The current point is private and not copied, which is why DrawLine calls
// MoveTo on the next surface itself.
void TFigureCanvas::PassOn()
{
    if (!Next)
        return;
    Next->PenColor = PenColor;
    Next->PenWidth = PenWidth;
    Next->BrushColor = BrushColor;
    Next->FontColor = FontColor;
    Next->FontInPoints = FontInPoints;
    Next->FontSize = FontSize;
}

// What a fill covers only in part (a line along its edge) stays beside it.
// The same operation drawn again after the fill replaces the one before it,
// so that a picture drawn again and again keeps one of each.
void TFigureCanvas::Add(TFigureOp op)
{
    if (LastFill < Kept.size()) {
        const TFigureOp& fill = Kept[LastFill];
        const int w = op.Kind == TFigureOp::TKind::Line ? std::max(1, op.Size) : 0;
        const int c = op.Kind == TFigureOp::TKind::Text ? op.A : op.C, d = op.Kind == TFigureOp::TKind::Text ? op.B : op.D;
        const bool touches = std::min(op.A, c) - w < fill.C && std::max(op.A, c) + w >= fill.A &&
                             std::min(op.B, d) - w < fill.D && std::max(op.B, d) + w >= fill.B;
        if (touches) {
            for (std::size_t i = 0; i < LastFill; ++i) {
                const TFigureOp& k = Kept[i];
                if (k.Kind == op.Kind && k.A == op.A && k.B == op.B && k.C == op.C && k.D == op.D &&
                    k.Colour == op.Colour && k.Brush == op.Brush && k.Size == op.Size &&
                    k.FontInPoints == op.FontInPoints && k.Text == op.Text) {
                    Kept.erase(Kept.begin() + static_cast<std::ptrdiff_t>(i));
                    --LastFill;
                    break;
                }
            }
            // What an earlier line left beside the fill, this one may cover.
            if (op.Kind == TFigureOp::TKind::Line && HasSurfaceSize()) {
                const std::vector<TRun> runs = LineRuns(op, SurfaceWidth, SurfaceHeight);
                for (std::size_t i = 0; i < LastFill;) {
                    const TFigureOp& k = Kept[i];
                    const bool covered = k.Kind == TFigureOp::TKind::Fill &&
                                         std::any_of(runs.begin(), runs.end(), [&](const TRun& r) {
                                             return k.A >= r.Left && k.B >= r.Top && k.C <= r.Right && k.D <= r.Bottom;
                                         });
                    if (covered) {
                        Kept.erase(Kept.begin() + static_cast<std::ptrdiff_t>(i));
                        --LastFill;
                    } else {
                        ++i;
                    }
                }
            }
        }
    }
    Kept.push_back(std::move(op));
}

void TFigureCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    // Its pixels lie within the pen's width of the line's box; a box wholly
    // off the surface leaves nothing (the open-loop traces run far off it,
    // a few thousand lines a run).
    const long long w = std::max(1, PenWidth);
    const bool onSurface = std::max(x0, x1) + w > 0 && std::min(x0, x1) - w < SurfaceWidth &&
                           std::max(y0, y1) + w > 0 && std::min(y0, y1) - w < SurfaceHeight;
    if (onSurface)
        Add({TFigureOp::TKind::Line, x0, y0, x1, y1, PenColor, 0, PenWidth, false, {}});
    PassOn();
    if (Next) {
        Next->MoveTo(x0, y0);
        Next->LineTo(x1, y1);
    }
}

void TFigureCanvas::DrawText(int x, int y, const std::string& text)
{
    // The same text drawn again at the same place covers the earlier one.
    for (auto it = Kept.rbegin(); it != Kept.rend(); ++it) {
        if (it->Kind == TFigureOp::TKind::Text && it->A == x && it->B == y && it->Colour == FontColor &&
            it->Brush == BrushColor && it->Size == FontSize && it->FontInPoints == FontInPoints && it->Text == text) {
            // The distance to rend() less one is the forward index: the newest of 5 elements gives
            // 5 - 1 = 4. An element below the fill shifts it down. With no fill yet, the decrement
            // leaves LastFill still far above Kept.size().
            if (static_cast<std::size_t>(std::distance(it, Kept.rend()) - 1) < LastFill)
                --LastFill;
            // A reverse iterator's base() is one element past the one it refers to, so it is
            // advanced once first to erase the match itself.
            Kept.erase(std::next(it).base());
            break;
        }
    }
    Add({TFigureOp::TKind::Text, x, y, 0, 0, FontColor, BrushColor, FontSize, FontInPoints, text});
    PassOn();
    if (Next)
        Next->TextOut(x, y, text);
}

void TFigureCanvas::DrawFill(int left, int top, int right, int bottom)
{
    if (right > left && bottom > top) {
        const long long width = SurfaceWidth, height = SurfaceHeight;
        // What lies beyond the surface's edges never shows: only the part on
        // it need be covered.
        auto inside = [&](long long l, long long t, long long r, long long b) {
            l = std::max(l, 0LL);
            t = std::max(t, 0LL);
            r = std::min(r, width);
            b = std::min(b, height);
            return l >= left && t >= top && r <= right && b <= bottom;
        };
        std::erase_if(Kept, [&](const TFigureOp& op) {
            switch (op.Kind) {
            case TFigureOp::TKind::Fill:
                return inside(op.A, op.B, op.C, op.D);
            case TFigureOp::TKind::Line: {
                const long long w = std::max(1, op.Size);
                return inside(std::min(op.A, op.C) - w, std::min(op.B, op.D) - w, std::max(op.A, op.C) + w,
                              std::max(op.B, op.D) + w);
            }
            case TFigureOp::TKind::Text:
                // Its box reaches right and down from the corner.
                return inside(op.A, op.B, op.A, op.B) && right > op.A && bottom > op.B;
            case TFigureOp::TKind::Polyline:
                return false; // no surface draws one: never kept here
            }
            return false;
        });
        if (HasSurfaceSize())
            KeepUncovered(left, top, right, bottom);
        Kept.push_back({TFigureOp::TKind::Fill, left, top, right, bottom, BrushColor, 0, 0, false, {}});
        LastFill = Kept.size() - 1;
    }
    PassOn();
    if (Next)
        Next->FillRect(left, top, right, bottom);
}

namespace {

// What of a rectangle a later opaque one leaves showing, added to out: the
// whole of it, nothing, or (where the two share a column or a row of the
// same width) the parts above and below, or left and right, of the later one.
void AddUncovered(const TFigureOp& r, const TFigureOp& later, std::vector<TFigureOp>& out)
{
    if (!Overlap(r.A, r.B, r.C, r.D, later.A, later.B, later.C, later.D)) {
        out.push_back(r);
        return;
    }
    if (r.A >= later.A && r.B >= later.B && r.C <= later.C && r.D <= later.D)
        return;
    TFigureOp part = r;
    if (r.A >= later.A && r.C <= later.C) {
        if (r.B < later.B) {
            part.D = later.B;
            out.push_back(part);
        }
        if (r.D > later.D) {
            part = r;
            part.B = later.D;
            out.push_back(part);
        }
    } else if (r.B >= later.B && r.D <= later.D) {
        if (r.A < later.A) {
            part.C = later.A;
            out.push_back(part);
        }
        if (r.C > later.C) {
            part = r;
            part.A = later.C;
            out.push_back(part);
        }
    } else {
        out.push_back(r);
    }
}

} // namespace

// A line that the fill covers only in part leaves the pixels beside it: they
// take its place, as the rectangles that the figure draws it with, so that
// the next picture's lines drawn over them (the traces' first pixels, left of
// the plot area) cover them and what is kept stays what is shown. Then each
// rectangle loses what later ones in the same column or row cover.
void TFigureCanvas::KeepUncovered(int left, int top, int right, int bottom)
{
    std::vector<TFigureOp> kept;
    kept.reserve(Kept.size());
    bool anyRect = false;
    for (const TFigureOp& op : Kept) {
        if (op.Kind == TFigureOp::TKind::Fill)
            anyRect = true;
        if (op.Kind != TFigureOp::TKind::Line) {
            kept.push_back(op);
            continue;
        }
        const long long w = std::max(1, op.Size);
        // Its pixels lie within the pen's width of its box.
        if (!Overlap(std::min(op.A, op.C) - w, std::min(op.B, op.D) - w, std::max(op.A, op.C) + w + 1,
                     std::max(op.B, op.D) + w + 1, left, top, right, bottom)) {
            kept.push_back(op);
            continue;
        }
        for (const TRun& run : LineRuns(op, SurfaceWidth, SurfaceHeight)) {
            const TFigureOp square{TFigureOp::TKind::Fill,
                                   static_cast<int>(std::max(run.Left, 0L)),
                                   static_cast<int>(std::max(run.Top, 0L)),
                                   static_cast<int>(std::min(run.Right, static_cast<long>(SurfaceWidth))),
                                   static_cast<int>(std::min(run.Bottom, static_cast<long>(SurfaceHeight))),
                                   op.Colour, 0, 0, false, {}};
            if (square.C <= square.A || square.D <= square.B)
                continue;
            // The four sides of the fill: above, below, left and right.
            const TFigureOp parts[4] = {
                {TFigureOp::TKind::Fill, square.A, square.B, square.C, std::min(square.D, top), op.Colour, 0, 0, false, {}},
                {TFigureOp::TKind::Fill, square.A, std::max(square.B, bottom), square.C, square.D, op.Colour, 0, 0, false, {}},
                {TFigureOp::TKind::Fill, square.A, std::max(square.B, top), std::min(square.C, left),
                 std::min(square.D, bottom), op.Colour, 0, 0, false, {}},
                {TFigureOp::TKind::Fill, std::max(square.A, right), std::max(square.B, top), square.C,
                 std::min(square.D, bottom), op.Colour, 0, 0, false, {}},
            };
            for (const TFigureOp& p : parts)
                if (p.C > p.A && p.D > p.B) {
                    kept.push_back(p);
                    anyRect = true;
                }
        }
    }
    if (!anyRect) {
        Kept.swap(kept);
        return;
    }
    // Each rectangle less what the later ones cover.
    Kept.clear();
    std::vector<TFigureOp> pieces, next;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        if (kept[j].Kind != TFigureOp::TKind::Fill) {
            Kept.push_back(std::move(kept[j]));
            continue;
        }
        pieces.assign(1, kept[j]);
        for (std::size_t i = j + 1; i < kept.size() && !pieces.empty(); ++i) {
            if (kept[i].Kind != TFigureOp::TKind::Fill)
                continue;
            next.clear();
            for (const TFigureOp& p : pieces)
                AddUncovered(p, kept[i], next);
            pieces.swap(next);
        }
        Kept.insert(Kept.end(), pieces.begin(), pieces.end());
    }
}

// 8 points give 8 * 96 / 72 = 10.67, rounded to 11. A height of 15 gives 15 / 1.15 = 13.04, cut to
// 13, and -11 gives 11. A size of 0 becomes 1, so the result is at least one pixel there.
int FigureFontPixels(bool inPoints, int size)
{
    if (inPoints)
        return std::max(1, static_cast<int>(std::lround(size * 96.0 / 72.0)));
    // Liberation's line height is 1.15 of its pixel size.
    return size < 0 ? -size : std::max(1, static_cast<int>(size / 1.15));
}

TTextBox EstimateTextBox(const std::string& text, bool inPoints, int size)
{
    const int px = FigureFontPixels(inPoints, size);
    // The advances of the face's glyphs; Liberation Sans Narrow's line is
    // 1.15 of the pixel size, its ascent 0.905.
    const TTrueTypeFace& face = WindowFace();
    long advance = 0;
    for (char32_t c : Utf8Characters(text))
        advance += face.Advance(face.Glyph(c));
    const double width = face.UnitsPerEm > 0 ? static_cast<double>(advance) * px / face.UnitsPerEm
                                             : 0.46 * px * static_cast<double>(text.size());
    return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(1.15 * px)),
            static_cast<int>(std::lround(0.905 * px)), px};
}

namespace {

// Must run before a colour is formatted: clWindowColor is -1, and its low 24 bits alone would come
// out as white whatever the background is.
TColor Resolved(TColor c, const TFigureBackground& back) { return c == clWindowColor ? back.WindowColor : c; }

std::string Hex(TColor c)
{
    // Exactly room for the number sign, six digits and the terminating zero; the mask below keeps
    // the digits at six.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return buf;
}

std::string Num(double v) { return ShortestText(v); }

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays intact. Without the cast to unsigned char
// they could be negative and turn into spaces.
std::string Xml(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters cannot stand in XML.
            if (static_cast<unsigned char>(c) < 0x20)
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

std::string Base64(const std::string& bytes)
{
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    // One or two bytes remain. Two, such as "Ma", give three digits and one sign, "TWE="; a single
    // "M" gives "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A rectangle of whole pixels, its right and bottom edges exclusive. An
// aliasing rasteriser fills every pixel an edge touches, so the far edges
// stop a hundredth of a pixel short: the same pixels everywhere, invisibly.
std::string PdfRect(long left, long top, long right, long bottom)
{
    // Gives x, y, width and height, as the re operator expects: edges 10 and 20 become a width of
    // 9.99.
    return std::to_string(left) + " " + std::to_string(top) + " " + Num(static_cast<double>(right - left) - 0.01) +
           " " + Num(static_cast<double>(bottom - top) - 0.01);
}

std::string PdfColour(TColor c, const char* op)
{
    return Num(((c >> 16) & 0xFF) / 255.0) + ' ' + Num(((c >> 8) & 0xFF) / 255.0) + ' ' + Num((c & 0xFF) / 255.0) +
           ' ' + op + '\n';
}

// A polyline's coordinate, to a hundredth of a pixel.
std::string PointText(double v) { return Num(std::round(v * 100) / 100); }

// A polyline's dash pattern as numbers separated by spaces, or empty.
std::string DashText(const std::vector<double>& dash)
{
    std::string out;
    for (double d : dash)
        out += (out.empty() ? "" : " ") + PointText(d);
    return out;
}

// The figure's texts set in the window's face: a subset of it with the
// glyphs of the characters the texts hold.
struct TFigureFace {
    const TTrueTypeFace& Face = WindowFace();
    TTrueTypeFace::TSubset Subset;
    explicit TFigureFace(const std::vector<TFigureOp>& ops)
    {
        std::vector<char32_t> chars;
        for (const TFigureOp& op : ops)
            if (op.Kind == TFigureOp::TKind::Text)
                for (char32_t c : Utf8Characters(op.Text))
                    chars.push_back(c);
        if (!chars.empty())
            Subset = Face.Subset(chars);
    }
    bool Empty() const { return Subset.File.empty(); }
    // The glyph of a character in the subset (0 for one the face has not).
    unsigned Glyph(char32_t c) const
    {
        const auto it = Subset.Characters.find(c);
        return it == Subset.Characters.end() ? 0 : it->second;
    }
    // The subset's name: six capitals made from the glyphs it holds, a plus
    // sign and the face's PostScript name.
    std::string Name() const
    {
        std::uint32_t h = 2166136261u;
        for (unsigned g : Subset.Glyphs)
            h = (h ^ g) * 16777619u;
        std::string tag;
        for (int i = 0; i < 6; ++i, h /= 26)
            tag += static_cast<char>('A' + h % 26);
        return tag + '+' + (Face.PostScriptName.empty() ? std::string("LiberationSansNarrow") : Face.PostScriptName);
    }
};

// A font unit in the thousandths of the text space PDF measures glyphs in.
long PdfUnits(const TTrueTypeFace& face, int v) { return std::lround(v * 1000.0 / face.UnitsPerEm); }

std::string Hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
    return buf;
}

// The character a glyph of the subset stands for, as UTF-16 in hex.
std::string Utf16Hex(char32_t c)
{
    if (c < 0x10000)
        return Hex4(static_cast<unsigned>(c));
    c -= 0x10000;
    return Hex4(0xD800 + static_cast<unsigned>(c >> 10)) + Hex4(0xDC00 + static_cast<unsigned>(c & 0x3FF));
}

// The map from the subset's glyphs back to the characters, so that a reader
// copies and searches the text.
std::string ToUnicodeCMap(const TFigureFace& face)
{
    std::map<unsigned, char32_t> chars;
    for (const auto& [c, g] : face.Subset.Characters)
        chars.emplace(g, c);
    std::string m = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most a hundred to a block.
    for (auto it = chars.begin(); it != chars.end();) {
        const std::size_t n = std::min<std::size_t>(100, static_cast<std::size_t>(std::distance(it, chars.end())));
        m += std::to_string(n) + " beginbfchar\n";
        for (std::size_t i = 0; i < n; ++i, ++it)
            m += "<" + Hex4(it->first) + "> <" + Utf16Hex(it->second) + ">\n";
        m += "endbfchar\n";
    }
    return m + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TPdfObject PdfValue(std::string value) { return {std::move(value), false, {}, {}}; }
TPdfObject PdfStream(std::string entries, std::string data) { return {std::move(entries), true, std::move(data), {}}; }

} // namespace

std::string Deflate(std::string_view bytes)
{
#ifdef QUORVEL4_HAVE_ZLIB
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
#else
    (void)bytes;
    return {};
#endif
}

std::string FigureSvg(const std::vector<TFigureOp>& ops, const TFigureArea& area, const TFigureBackground& back,
                      const TTextMeasure& measure)
{
    const std::string w = std::to_string(area.Width), h = std::to_string(area.Height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                      "version=\"1.1\" width=\"" +
                      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    // The window's face, as much of it as the texts use, for renderers that
    // read @font-face (browsers).
    const TFigureFace face(ops);
    if (!face.Empty())
        svg += std::string("<defs><style>@font-face{font-family:\"") + FigureFontName +
               "\";src:url(data:font/ttf;base64," + Base64(face.Subset.File) +
               ") format(\"truetype\")}</style></defs>\n";
    svg += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + Hex(back.WindowColor) +
           "\" shape-rendering=\"crispEdges\"/>\n";
    if (!back.PanelPng.empty() && back.PanelWidth > 0)
        svg += "<image x=\"0\" y=\"0\" width=\"" + std::to_string(back.PanelWidth) + "\" height=\"" + h +
               "\" image-rendering=\"optimizeSpeed\" xlink:href=\"data:image/png;base64," + Base64(back.PanelPng) +
               "\"/>\n";
    svg += "<g transform=\"translate(" + std::to_string(-area.Left) + " " + std::to_string(-area.Top) +
           ")\" shape-rendering=\"crispEdges\">\n";
    int texts = 0;
    for (const TFigureOp& op : ops) {
        switch (op.Kind) {
        case TFigureOp::TKind::Fill:
            svg += "<rect x=\"" + std::to_string(op.A) + "\" y=\"" + std::to_string(op.B) + "\" width=\"" +
                   std::to_string(op.C - op.A) + "\" height=\"" + std::to_string(op.D - op.B) + "\" fill=\"" +
                   Hex(Resolved(op.Colour, back)) + "\"/>\n";
            break;
        case TFigureOp::TKind::Line: {
            const std::vector<TRun> runs = LineRuns(op, area.Left + area.Width, area.Top + area.Height);
            if (runs.empty())
                break;
            svg += "<path d=\"";
            for (const TRun& r : runs)
                svg += "M" + std::to_string(r.Left) + " " + std::to_string(r.Top) + "h" + std::to_string(r.Right - r.Left) +
                       "v" + std::to_string(r.Bottom - r.Top) + "h" + std::to_string(r.Left - r.Right) + "z";
            svg += "\" fill=\"" + Hex(Resolved(op.Colour, back)) + "\"/>\n";
            break;
        }
        case TFigureOp::TKind::Text: {
            const TTextBox box = measure(op.Text, op.FontInPoints, op.Size);
            const std::string rect = "x=\"" + std::to_string(op.A) + "\" y=\"" + std::to_string(op.B) + "\" width=\"" +
                                     std::to_string(box.Width) + "\" height=\"" + std::to_string(box.Height) + "\"";
            svg += "<rect " + rect + " fill=\"" + Hex(Resolved(op.Brush, back)) + "\"/>\n";
            // The text fills its box's width in whatever face renders it
            // (textLength), and what would still reach beyond the box is
            // clipped off (for renderers that ignore textLength).
            const std::string id = "t" + std::to_string(texts++);
            svg += "<clipPath id=\"" + id + "\"><rect " + rect + "/></clipPath>\n";
            svg += "<text x=\"" + std::to_string(op.A) + "\" y=\"" + std::to_string(op.B + box.Ascent) +
                   "\" font-family=\"" + FigureFontFamily + "\" font-size=\"" + std::to_string(box.Pixels) + "\"" +
                   (box.Width > 0 && !op.Text.empty()
                        ? " textLength=\"" + std::to_string(box.Width) + "\" lengthAdjust=\"spacingAndGlyphs\""
                        : std::string()) +
                   " clip-path=\"url(#" + id + ")\" fill=\"" + Hex(Resolved(op.Colour, back)) +
                   "\" xml:space=\"preserve\" shape-rendering=\"auto\">" + Xml(op.Text) + "</text>\n";
            break;
        }
        case TFigureOp::TKind::Polyline: {
            if (op.Points.size() < 4)
                break;
            svg += "<polyline points=\"";
            for (std::size_t i = 0; i + 1 < op.Points.size(); i += 2)
                svg += (i ? " " : "") + PointText(op.Points[i]) + "," + PointText(op.Points[i + 1]);
            svg += "\" fill=\"none\" stroke=\"" + Hex(Resolved(op.Colour, back)) + "\" stroke-width=\"" +
                   std::to_string(std::max(1, op.Size)) +
                   "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
            if (!op.Dash.empty())
                svg += " stroke-dasharray=\"" + DashText(op.Dash) + "\"";
            svg += " shape-rendering=\"auto\"/>\n";
            break;
        }
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

TPdfDocument FigurePdfDocument(const std::vector<TFigureOp>& ops, const TFigureArea& area,
                               const TFigureBackground& back, const TTextMeasure& measure)
{
    const bool panel = !back.PanelRgb.empty() && back.PanelWidth > 0 &&
                       back.PanelRgb.size() == static_cast<std::size_t>(back.PanelWidth) * area.Height * 3;
    const TFigureFace face(ops);
    // y downward from the top, as on the surface.
    std::string c = "1 0 0 -1 0 " + std::to_string(area.Height) + " cm\n";
    c += PdfColour(back.WindowColor, "rg") + "0 0 " + std::to_string(area.Width) + " " + std::to_string(area.Height) +
         " re f\n";
    if (panel)
        c += "q " + std::to_string(back.PanelWidth) + " 0 0 -" + std::to_string(area.Height) + " 0 " +
             std::to_string(area.Height) + " cm /Panel Do Q\n";
    c += "1 0 0 1 " + std::to_string(-area.Left) + " " + std::to_string(-area.Top) + " cm\n2 J 0 j\n";
    for (const TFigureOp& op : ops) {
        switch (op.Kind) {
        case TFigureOp::TKind::Fill:
            c += PdfColour(Resolved(op.Colour, back), "rg") + PdfRect(op.A, op.B, op.C, op.D) + " re f\n";
            break;
        case TFigureOp::TKind::Line: {
            const std::vector<TRun> runs = LineRuns(op, area.Left + area.Width, area.Top + area.Height);
            if (runs.empty())
                break;
            c += PdfColour(Resolved(op.Colour, back), "rg");
            for (const TRun& r : runs)
                c += PdfRect(r.Left, r.Top, r.Right, r.Bottom) + " re ";
            c += "f\n";
            break;
        }
        case TFigureOp::TKind::Text: {
            const TTextBox box = measure(op.Text, op.FontInPoints, op.Size);
            c += PdfColour(Resolved(op.Brush, back), "rg") + PdfRect(op.A, op.B, op.A + box.Width, op.B + box.Height) +
                 " re f\n";
            if (face.Empty())
                break;
            // The glyphs by their numbers in the subset, scaled across to
            // fill the box as the surface measured it.
            std::string glyphs;
            long advance = 0;
            for (char32_t ch : Utf8Characters(op.Text)) {
                const unsigned g = face.Glyph(ch);
                glyphs += Hex4(g);
                advance += face.Face.Advance(face.Subset.Glyphs[g]);
            }
            const double natural = static_cast<double>(advance) * box.Pixels / face.Face.UnitsPerEm;
            const double scale = natural > 0 && box.Width > 0 ? 100.0 * box.Width / natural : 100.0;
            c += PdfColour(Resolved(op.Colour, back), "rg") + "BT /F1 " + std::to_string(box.Pixels) + " Tf " +
                 Num(std::round(scale * 1000.0) / 1000.0) + " Tz 1 0 0 -1 " + std::to_string(op.A) + " " +
                 std::to_string(op.B + box.Ascent) + " Tm <" + glyphs + "> Tj ET\n";
            break;
        }
        case TFigureOp::TKind::Polyline: {
            if (op.Points.size() < 4)
                break;
            // Stroked with round joins and caps, its settings kept to itself.
            c += "q " + PdfColour(Resolved(op.Colour, back), "RG") + std::to_string(std::max(1, op.Size)) +
                 " w 1 J 1 j [" + DashText(op.Dash) + "] 0 d\n";
            for (std::size_t i = 0; i + 1 < op.Points.size(); i += 2)
                c += PointText(op.Points[i]) + " " + PointText(op.Points[i + 1]) + (i ? " l\n" : " m\n");
            c += "S Q\n";
            break;
        }
        }
    }

    // 1 the catalogue, 2 the pages, 3 the page, 4 its content, then the font
    // (when there is text) and the panel's image (when there is one).
    const int fontAt = 5, panelAt = face.Empty() ? 5 : 10;
    std::string resources;
    if (!face.Empty())
        resources += " /Font << /F1 " + std::to_string(fontAt) + " 0 R >>";
    if (panel)
        resources += " /XObject << /Panel " + std::to_string(panelAt) + " 0 R >>";
    TPdfDocument doc = {
        PdfValue("<< /Type /Catalog /Pages 2 0 R >>"),
        PdfValue("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        PdfValue("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(area.Width) + " " +
                 std::to_string(area.Height) + "] /Resources <<" + resources + " >> /Contents 4 0 R >>"),
        PdfStream("", std::move(c)),
    };
    if (!face.Empty()) {
        const TTrueTypeFace& f = face.Face;
        const std::string name = face.Name();
        std::string widths;
        for (unsigned g : face.Subset.Glyphs)
            widths += (widths.empty() ? "" : " ") + std::to_string(PdfUnits(f, f.Advance(g)));
        doc.push_back(PdfValue("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>"));
        doc.push_back(PdfValue("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                       " /FontDescriptor 8 0 R /CIDToGIDMap /Identity /W [0 [" +
                       widths + "]] >>"));
        doc.push_back(PdfStream("", ToUnicodeCMap(face)));
        // Flags 32: a face of the standard Latin characters, not symbolic.
        doc.push_back(PdfValue("<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" +
                       std::to_string(PdfUnits(f, f.XMin)) + " " + std::to_string(PdfUnits(f, f.YMin)) + " " +
                       std::to_string(PdfUnits(f, f.XMax)) + " " + std::to_string(PdfUnits(f, f.YMax)) +
                       "] /ItalicAngle " + Num(f.ItalicAngle) + " /Ascent " + std::to_string(PdfUnits(f, f.Ascender)) +
                       " /Descent " + std::to_string(PdfUnits(f, f.Descender)) + " /CapHeight " +
                       std::to_string(PdfUnits(f, f.CapHeight)) + " /StemV 80 /FontFile2 9 0 R >>"));
        doc.push_back(PdfStream("/Length1 " + std::to_string(face.Subset.File.size()), face.Subset.File));
    }
    if (panel)
        doc.push_back(PdfStream("/Type /XObject /Subtype /Image /Width " + std::to_string(back.PanelWidth) + " /Height " +
                           std::to_string(area.Height) +
                           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate false",
                            back.PanelRgb));
    return doc;
}

std::string PdfFile(const TPdfDocument& objects)
{
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        const TPdfObject& o = objects[i];
        pdf += std::to_string(i + 1) + " 0 obj\n";
        if (o.IsStream) {
            const std::string& bytes = o.Deflated.empty() ? o.Data : o.Deflated;
            pdf += "<< " + (o.Value.empty() ? std::string() : o.Value + " ") + "/Length " +
                   std::to_string(bytes.size()) + (o.Deflated.empty() ? "" : " /Filter /FlateDecode") +
                   " >>\nstream\n" + bytes + "\nendstream";
        } else {
            pdf += o.Value;
        }
        pdf += "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string FigurePdf(const std::vector<TFigureOp>& ops, const TFigureArea& area, const TFigureBackground& back,
                      const TTextMeasure& measure)
{
    TPdfDocument doc = FigurePdfDocument(ops, area, back, measure);
    for (TPdfObject& o : doc)
        if (o.IsStream)
            o.Deflated = Deflate(o.Data);
    return PdfFile(doc);
}
