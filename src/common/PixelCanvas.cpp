#include "common/PixelCanvas.h"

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
    const std::uint8_t bytes[4] = {r, g, b, 0xFF};
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void TPixelRect::Unite(const TPixelRect& r)
{
    if (r.Empty())
        return;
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
    Buffer.clear();
    Buffer.shrink_to_fit();
    LogicalWidth = LogicalHeight = PixelsWide = PixelsHigh = 0;
    const double w = std::round(std::max(0, width) * Ratio), h = std::round(std::max(0, height) * Ratio);
    // Rows and columns are indexed with int; the whole buffer must fit in memory.
    const double limit = std::numeric_limits<int>::max();
    if (!(w <= limit && h <= limit) || w * h * sizeof(std::uint32_t) > double(Buffer.max_size()))
        return;
    try {
        Buffer.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), PixelOf(fill));
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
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

void TPixelCanvas::EnsureSize(int width, int height)
{
    if (width <= LogicalWidth && height <= LogicalHeight)
        return;
    std::vector<std::uint32_t> old;
    old.swap(Buffer);
    const int oldWide = PixelsWide, oldHigh = PixelsHigh;
    Allocate(std::max(width, LogicalWidth), std::max(height, LogicalHeight), clWindowColor);
    const int rows = std::min(oldHigh, PixelsHigh), columns = std::min(oldWide, PixelsWide);
    for (int y = 0; y < rows; ++y)
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(y) * oldWide, columns,
                    Buffer.begin() + static_cast<std::ptrdiff_t>(y) * PixelsWide);
}

void TPixelCanvas::Touched(const TPixelRect& area)
{
    Dirty.Unite(area.Intersected({0, 0, LogicalWidth, LogicalHeight}));
}

TPixelRect TPixelCanvas::EndFrame()
{
    const TPixelRect area = Dirty;
    Dirty = {};
    return area;
}

namespace {

struct TBounds {
    double Left, Top, Right, Bottom;
    bool Contains(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// Clips the segment to the rectangle; false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const TBounds& r)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.Left, r.Right - x0, y0 - r.Top, r.Bottom - y0};
    for (int i = 0; i < 4; ++i) {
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
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    const double bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

} // namespace

// A square nib of the pen's width in device pixels stepped along the
// Bresenham path between the ends in device pixels. A 1-pixel pen leaves out
// the end point; a wider pen covers both ends, so the segments of a trace join
// without gaps. The nib's upper-left part is the larger one for an even width.
void TPixelCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    if (Buffer.empty())
        return;
    const double dpr = Ratio;
    double ax = x0, ay = y0, bx = x1, by = y1;
    // Far-off points (a diverging trace) are cut down to the surface first.
    const TBounds bounds{-8, -8, PixelsWide / dpr + 8, PixelsHigh / dpr + 8};
    if (!(bounds.Contains(ax, ay) && bounds.Contains(bx, by)) && !ClipSegment(ax, ay, bx, by, bounds))
        return;

    const std::uint32_t colour = PixelOf(PenColor);
    const int nib = std::max(1, static_cast<int>(std::lround(std::max(1, PenWidth) * dpr)));
    const int back = nib / 2; // the nib's offset up and left of the path

    long px = std::lround(ax * dpr), py = std::lround(ay * dpr);
    const long ex = std::lround(bx * dpr), ey = std::lround(by * dpr);
    const long dx = std::labs(ex - px), dy = -std::labs(ey - py);
    const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
    long err = dx + dy;
    const bool drawEnd = PenWidth > 1;
    const double m = nib + 2;
    Touched({static_cast<int>(std::floor((std::min(px, ex) - m) / dpr)),
             static_cast<int>(std::floor((std::min(py, ey) - m) / dpr)),
             static_cast<int>(std::ceil((std::max(px, ex) + m) / dpr)) + 1,
             static_cast<int>(std::ceil((std::max(py, ey) + m) / dpr)) + 1});

    std::uint32_t* const bits = Buffer.data();
    const long width = PixelsWide, height = PixelsHigh;
    auto plot = [&](long x, long y) {
        const long left = std::max(0L, x - back), right = std::min(width, x - back + nib);
        const long top = std::max(0L, y - back), bottom = std::min(height, y - back + nib);
        for (long yy = top; yy < bottom; ++yy) {
            std::uint32_t* row = bits + yy * width;
            for (long xx = left; xx < right; ++xx)
                row[xx] = colour;
        }
    };
    while (true) {
        const bool atEnd = px == ex && py == ey;
        if (!atEnd || drawEnd)
            plot(px, py);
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

// Device pixels from round(left x ratio) up to round(right x ratio), each
// edge rounded half away from zero, as the toolkits' aliased fills do.
void TPixelCanvas::DrawFill(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top || Buffer.empty())
        return;
    const long l = std::max(0L, std::lround(left * Ratio)), r = std::min<long>(PixelsWide, std::lround(right * Ratio));
    const long t = std::max(0L, std::lround(top * Ratio)), b = std::min<long>(PixelsHigh, std::lround(bottom * Ratio));
    if (l < r && t < b) {
        // One row filled, then copied: the library's copy is much faster than
        // a loop of single stores.
        std::uint32_t* const first = Buffer.data() + t * PixelsWide + l;
        std::fill(first, first + (r - l), PixelOf(BrushColor));
        for (long y = t + 1; y < b; ++y)
            std::memcpy(Buffer.data() + y * PixelsWide + l, first, static_cast<std::size_t>(r - l) * sizeof *first);
    }
    Touched({left, top, right, bottom});
}

void TPixelCanvas::DrawText(int x, int y, const std::string& text)
{
    if (Buffer.empty())
        return;
    Touched(RenderText(x, y, text));
}
