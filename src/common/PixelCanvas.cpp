/*
 * Rasterises lines and filled rectangles into a buffer of 32-bit pixels and leaves text to
 * RenderText. The drawing overrides only build an operation and pass it to Record, which draws it
 * at once or queues it, depending on Comparing. EndFrame then replays the queue through Draw if it
 * differs from the previous frame's, and gathers the dirty area. Coordinates arrive in the
 * program's pixels and are scaled by Ratio when drawn, while areas are reported in the program's
 * pixels.
 */
#include "common/PixelCanvas.h"

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

std::uint32_t PixelValue(TPixelFormat format, TColor rgb)
{
    const auto r = static_cast<std::uint8_t>(rgb >> 16), g = static_cast<std::uint8_t>(rgb >> 8),
               b = static_cast<std::uint8_t>(rgb);
    if (format == TPixelFormat::Xrgb32)
        return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    // Copying fixes the order of the bytes in memory, so the number returned depends on the
    // machine: 0x112233 gives 0xFF332211 on a little-endian one.
    const std::uint8_t bytes[4] = {r, g, b, 0xFF};
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void TPixelRect::Unite(const TPixelRect& r)
{
    if (r.Empty())
        return;
    // An empty rectangle is replaced rather than merged, or its zero corner would stretch the
    // union to the origin: {} united with {5, 5, 9, 9} stays {5, 5, 9, 9}.
    if (Empty()) {
        *this = r;
        return;
    }
    Left = std::min(Left, r.Left);
    Top = std::min(Top, r.Top);
    Right = std::max(Right, r.Right);
    Bottom = std::max(Bottom, r.Bottom);
}

TPixelRect TPixelRect::Intersected(const TPixelRect& r) const
{
    TPixelRect i{std::max(Left, r.Left), std::max(Top, r.Top), std::min(Right, r.Right), std::min(Bottom, r.Bottom)};
    return i.Empty() ? TPixelRect{} : i;
}

TPixelCanvas::TPixelCanvas(int width, int height, double devicePixelRatio, TPixelFormat format, TColor windowColor,
                           TColor fill)
    : Ratio(devicePixelRatio), PixelFormat(format), WindowColor(windowColor)
{
    Allocate(width, height, fill);
}

void TPixelCanvas::Allocate(int width, int height, TColor fill)
{
    const double w = std::round(std::max(0, width) * Ratio), h = std::round(std::max(0, height) * Ratio);
    // Rows and columns are indexed with int; the whole buffer must fit in memory.
    const double limit = std::numeric_limits<int>::max();
    // The test is negated so that a NaN size, which fails both comparisons, is refused too.
    if (!(w <= limit && h <= limit) || w * h > double(Buffer.max_size()))
        return;
    try {
        Buffer.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), PixelOf(fill));
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    // The sizes are set only once the buffer exists; the early returns leave them at zero, so
    // Pixel gives 0 and Draw has no surface to report.
    LogicalWidth = width;
    LogicalHeight = height;
    PixelsWide = static_cast<int>(w);
    PixelsHigh = static_cast<int>(h);
}

std::uint32_t TPixelCanvas::Pixel(int deviceX, int deviceY) const
{
    if (deviceX < 0 || deviceY < 0 || deviceX >= PixelsWide || deviceY >= PixelsHigh)
        return 0;
    return Buffer[static_cast<std::size_t>(deviceY) * PixelsWide + deviceX];
}

void TPixelCanvas::CompareFrames(bool on)
{
    // The current frame ends under the old mode, so queued operations are not lost. With the
    // previous frame cleared, the next compared one is drawn in full.
    EndFrame();
    Comparing = on;
    Previous.clear();
    PreviousTexts.clear();
}

bool TPixelCanvas::SameAsPrevious(const TDrawOp& op, std::size_t index) const
{
    if (index >= Previous.size())
        return false;
    const TDrawOp& p = Previous[index];
    if (p.Kind != op.Kind || p.A != op.A || p.B != op.B || p.C != op.C || p.D != op.D || p.Colour != op.Colour ||
        p.Brush != op.Brush || p.Size != op.Size || p.FontInPoints != op.FontInPoints || p.TextLength != op.TextLength)
        return false;
    // TextStart is not compared: an earlier text of another length shifts it without changing this
    // operation. Lines and fills have length 0 and match here.
    return PreviousTexts.compare(p.TextStart, p.TextLength, FrameTexts, op.TextStart, op.TextLength) == 0;
}

void TPixelCanvas::Record(const TDrawOp& op, const std::string* text)
{
    if (Buffer.empty())
        return;
    if (!Comparing) {
        const std::string none;
        TDrawOp at = op;
        if (text)
            at.TextLength = static_cast<std::uint32_t>(text->size());
        Drawn.Unite(Draw(at, text ? *text : none));
        return;
    }
    const std::size_t index = Frame.size();
    Frame.push_back(op);
    if (text) {
        Frame.back().TextStart = static_cast<std::uint32_t>(FrameTexts.size());
        Frame.back().TextLength = static_cast<std::uint32_t>(text->size());
        FrameTexts += *text;
    }
    // One difference is enough to redraw the whole frame, so later operations skip the comparison.
    // A frame that merely stops early is not noticed here; EndFrame finds it by the count.
    if (!FrameDiffers && !SameAsPrevious(Frame.back(), index))
        FrameDiffers = true;
}

TPixelRect TPixelCanvas::EndFrame()
{
    Dirty = {};
    if (!Comparing) {
        Dirty = Drawn;
        Drawn = {};
        return Dirty;
    }
    if (Frame.empty())
        return Dirty;
    if (FrameDiffers || Frame.size() != Previous.size()) {
        for (std::size_t i = 0; i < Frame.size(); ++i) {
            TDrawOp& op = Frame[i];
            // Unchanged operations are redrawn too, in order, because a changed one may have
            // painted over or uncovered them.
            op.Area = Draw(op, FrameTexts);
            if (!SameAsPrevious(op, i)) {
                Dirty.Unite(op.Area);
                if (i < Previous.size())
                    Dirty.Unite(Previous[i].Area);
            }
        }
        // What the previous frame drew beyond this one's end.
        for (std::size_t i = Frame.size(); i < Previous.size(); ++i)
            Dirty.Unite(Previous[i].Area);
        // The drawn frame, with its areas, becomes the one to compare with. A repeated frame skips
        // the swap, since its own operations were never drawn and have no areas.
        Previous.swap(Frame);
        PreviousTexts.swap(FrameTexts);
    }
    Frame.clear();
    FrameTexts.clear();
    FrameDiffers = false;
    return Dirty;
}

TPixelRect TPixelCanvas::Draw(const TDrawOp& op, const std::string& texts)
{
    TPixelRect area;
    switch (op.Kind) {
    case TDrawOp::TKind::Line:
        area = Line(op);
        break;
    case TDrawOp::TKind::Fill:
        area = Fill(op);
        break;
    case TDrawOp::TKind::Text:
        area = Text(op, texts);
        break;
    }
    return area.Intersected({0, 0, LogicalWidth, LogicalHeight});
}

namespace {

struct TBounds {
    double Left, Top, Right, Bottom;
    bool Contains(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// Clips the segment to the rectangle; false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const TBounds& r)
{
    // The segment is x0 + t * dx, y0 + t * dy with t from 0 to 1, and each edge narrows the range
    // t0 to t1. A negative p enters across its edge and raises t0; a positive p leaves and lowers
    // t1. From x = -20 to 20 with Left at -8, t is -12 / -40 = 0.3, which puts the new start at x
    // = -8.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.Left, r.Right - x0, y0 - r.Top, r.Bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside or not cut by it,
        // and dividing by p would be invalid.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1)
        return false;
    // Both new ends are computed before any is stored, as each is measured from the original
    // start.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    const double bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

} // namespace

void TPixelCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    Record(TDrawOp(TDrawOp::TKind::Line, x0, y0, x1, y1, PenColor, PenWidth));
}

bool LinePath(double ax, double ay, double bx, double by, int penWidth, double ratio, double logicalWidth,
              double logicalHeight, TLinePath& path)
{
    const TBounds bounds{-8, -8, logicalWidth + 8, logicalHeight + 8};
    if (!(bounds.Contains(ax, ay) && bounds.Contains(bx, by)) && !ClipSegment(ax, ay, bx, by, bounds))
        return false;
    // A 1-pixel pen at ratio 1.5 gets a nib of lround(1.5) = 2 device pixels, yet DrawEnd follows
    // the unscaled width and stays false.
    path.Nib = std::max(1, static_cast<int>(std::lround(std::max(1, penWidth) * ratio)));
    path.X0 = std::lround(ax * ratio);
    path.Y0 = std::lround(ay * ratio);
    path.X1 = std::lround(bx * ratio);
    path.Y1 = std::lround(by * ratio);
    path.DrawEnd = penWidth > 1;
    return true;
}

TPixelRect TPixelCanvas::Line(const TDrawOp& op)
{
    const double dpr = Ratio;
    TLinePath path;
    if (!LinePath(op.A, op.B, op.C, op.D, op.Size, dpr, PixelsWide / dpr, PixelsHigh / dpr, path))
        return {};
    const std::uint32_t colour = PixelOf(op.Colour);
    const int nib = path.Nib;
    // The margin covers the nib's reach around the path with 2 pixels to spare; floor and ceil
    // then widen the area to whole program pixels.
    const double m = nib + 2;
    const TPixelRect area{static_cast<int>(std::floor((std::min(path.X0, path.X1) - m) / dpr)),
                          static_cast<int>(std::floor((std::min(path.Y0, path.Y1) - m) / dpr)),
                          static_cast<int>(std::ceil((std::max(path.X0, path.X1) + m) / dpr)) + 1,
                          static_cast<int>(std::ceil((std::max(path.Y0, path.Y1) + m) / dpr)) + 1};

    std::uint32_t* const bits = Buffer.data();
    const long width = PixelsWide, height = PixelsHigh;
    WalkLine(path, [&](long x, long y) {
        // The path may run past the surface, so each square is cut to the buffer before it is
        // written.
        const long left = std::max(0L, x), right = std::min(width, x + nib);
        const long top = std::max(0L, y), bottom = std::min(height, y + nib);
        for (long yy = top; yy < bottom; ++yy) {
            std::uint32_t* row = bits + yy * width;
            for (long xx = left; xx < right; ++xx)
                row[xx] = colour;
        }
    });
    return area;
}

void TPixelCanvas::DrawFill(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    Record(TDrawOp(TDrawOp::TKind::Fill, left, top, right, bottom, BrushColor, 0));
}

// Device pixels from round(left x ratio) up to round(right x ratio), each
// edge rounded half away from zero, as the toolkits' aliased fills do.
TPixelRect TPixelCanvas::Fill(const TDrawOp& op)
{
    // Fills that share an edge round it to the same device pixel, so they neither overlap nor
    // leave a gap: at ratio 1.5 an edge at 3 becomes 5 for both.
    const long l = std::max(0L, std::lround(op.A * Ratio)), r = std::min<long>(PixelsWide, std::lround(op.C * Ratio));
    const long t = std::max(0L, std::lround(op.B * Ratio)), b = std::min<long>(PixelsHigh, std::lround(op.D * Ratio));
    if (l < r && t < b) {
        // One row filled, then copied: the library's copy is much faster than
        // a loop of single stores.
        std::uint32_t* const first = Buffer.data() + t * PixelsWide + l;
        std::fill(first, first + (r - l), PixelOf(op.Colour));
        for (long y = t + 1; y < b; ++y)
            std::memcpy(Buffer.data() + y * PixelsWide + l, first, static_cast<std::size_t>(r - l) * sizeof *first);
    }
    return {op.A, op.B, op.C, op.D};
}

void TPixelCanvas::DrawText(int x, int y, const std::string& text)
{
    TDrawOp op(TDrawOp::TKind::Text, x, y, 0, 0, FontColor, FontSize);
    op.Brush = BrushColor;
    op.FontInPoints = FontInPoints;
    Record(op, &text);
}

// The platform draws with the settings the text was drawn with; the current
// ones are put back afterwards.
TPixelRect TPixelCanvas::Text(const TDrawOp& op, const std::string& texts)
{
    // RenderText takes its colours and font from these members, which may already hold later
    // settings when a queued text is drawn.
    const TColor font = FontColor, brush = BrushColor;
    const bool inPoints = FontInPoints;
    const int size = FontSize;
    FontColor = op.Colour;
    BrushColor = op.Brush;
    FontInPoints = op.FontInPoints;
    FontSize = op.Size;
    const TPixelRect area = RenderText(op.A, op.B, texts.substr(op.TextStart, op.TextLength));
    FontColor = font;
    BrushColor = brush;
    FontInPoints = inPoints;
    FontSize = size;
    return area;
}
