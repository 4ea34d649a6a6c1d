/*
 * Turns data ranges and curves into a list of figure operations. NiceAxis or DecadeAxis first
 * fixes an axis's ends and ticks; ChartX and ChartY then map values to pixels through Fraction,
 * and DrawReportChart appends grid, frame, labels and curves in that order. The order matters,
 * because later operations lie over earlier ones. Text is measured with the same font size it is
 * drawn in, so that labels can be centred or right-aligned before they are added.
 */
#include "common/ReportChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/PlainNumber.h"

namespace {

constexpr TColor GridColour = RGB(0xD0, 0xD0, 0xD0);
constexpr TColor MinorGridColour = RGB(0xEC, 0xEC, 0xEC);
constexpr TColor FrameColour = clBlack;
constexpr int TickLength = 4;

// A rectangle of the figure, right and bottom edges exclusive.
void AddRect(std::vector<TFigureOp>& ops, int left, int top, int right, int bottom, TColor colour)
{
    if (right > left && bottom > top)
        ops.push_back({TFigureOp::TKind::Fill, left, top, right, bottom, colour, 0, 0, false, {}});
}

// Must hold before a value reaches Fraction, whose logarithm has no finite result at or below
// zero.
bool Plottable(const TReportAxis& axis, double v) { return std::isfinite(v) && (!axis.Log || v > 0); }

// Where v lies between the axis's ends, 0 to 1.
double Fraction(const TReportAxis& axis, double v)
{
    // Equal distances are equal ratios: on an axis from 0.1 to 10, the value 1 gives (0 + 1) / (1
    // + 1) = 0.5. Min and Max must differ, which both axis builders see to by widening ranges that
    // meet.
    if (axis.Log)
        return (std::log10(v) - std::log10(axis.Min)) / (std::log10(axis.Max) - std::log10(axis.Min));
    return (v - axis.Min) / (axis.Max - axis.Min);
}

TTextBox Measure(const TTextMeasure& measure, const std::string& text, int pixels)
{
    // A negative size asks for the characters' height rather than the cell's; AddReportText passes
    // the same, so the box matches the drawn text.
    return measure(text, false, -pixels);
}

} // namespace

std::string TickText(long long k, int exponent)
{
    if (k == 0)
        return "0";
    if (exponent > 5 || exponent < -5)
        return ShortestText(static_cast<double>(k) * std::pow(10.0, exponent));
    const bool negative = k < 0;
    std::string digits = std::to_string(negative ? -k : k);
    if (exponent >= 0) {
        digits += std::string(static_cast<std::size_t>(exponent), '0');
    } else {
        const std::size_t after = static_cast<std::size_t>(-exponent);
        // Pads so that a digit remains before the point: k = 25 with exponent -2 becomes "025" and
        // then "0.25".
        if (digits.size() <= after)
            digits = std::string(after + 1 - digits.size(), '0') + digits;
        digits = digits.substr(0, digits.size() - after) + "." + digits.substr(digits.size() - after);
    }
    return (negative ? "-" : "") + digits;
}

TReportAxis NiceAxis(double low, double high, int most, std::string label)
{
    TReportAxis axis;
    axis.Label = std::move(label);
    most = std::max(1, most);
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    }
    if (low > high)
        std::swap(low, high);
    // Ends that (nearly) meet: a unit around them, or a hundredth of a large
    // value, so that the ticks stay few.
    const double size = std::max(std::fabs(low), std::fabs(high));
    // The bound is relative to the larger end, so rounding noise counts as equal. 5 to 5 becomes 4
    // to 6, 1000 to 1000 becomes 990 to 1010, and 0 to 0 becomes -1 to 1.
    if (high - low <= size * 1e-9) {
        const double widen = std::max(1.0, size * 0.01);
        low -= widen;
        high += widen;
    }
    // Dividing before subtracting keeps the difference finite even for huge ends of opposite sign.
    const double raw = high / most - low / most;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    long long step = 1, first = 0, last = 0;
    for (int tries = 0; tries < 8; ++tries) {
        bool found = false;
        // Takes the first step whose outward-rounded range needs no more than most steps. For 0 to
        // 7.3 with most = 5, raw is 1.46: step 1 needs 8 steps, step 2 needs 4, so the axis runs
        // from 0 to 8.
        for (const long long m : {1LL, 2LL, 5LL}) {
            const double s = static_cast<double>(m) * std::pow(10.0, exponent);
            const double f = std::floor(low / s), l = std::ceil(high / s);
            if (l - f <= most) {
                step = m;
                first = static_cast<long long>(f);
                last = static_cast<long long>(l);
                found = true;
                break;
            }
        }
        if (found)
            break;
        // Rounding outward can make even 5 too fine: 0 to 45 with most = 5 needs 9 steps of 5, but
        // 5 steps of 10 in the next decade.
        ++exponent;
    }
    const double unit = std::pow(10.0, exponent);
    // Each tick is computed from its whole number k, so no rounding error builds up along the axis
    // and the label comes from exact digits.
    for (long long k = first; k <= last; ++k)
        axis.Ticks.push_back({static_cast<double>(k * step) * unit, TickText(k * step, exponent)});
    axis.Min = axis.Ticks.front().Value;
    axis.Max = axis.Ticks.back().Value;
    return axis;
}

TReportAxis DecadeAxis(double low, double high, std::string label)
{
    TReportAxis axis;
    axis.Label = std::move(label);
    axis.Log = true;
    if (!(low > 0) || !(high > 0) || !std::isfinite(low) || !std::isfinite(high)) {
        low = 0.1;
        high = 10;
    }
    if (low > high)
        std::swap(low, high);
    // The small slack keeps a logarithm that rounding left just off a whole number from adding an
    // empty decade at either end.
    const int first = static_cast<int>(std::floor(std::log10(low) + 1e-9));
    int last = static_cast<int>(std::ceil(std::log10(high) - 1e-9));
    // A range within a single power of ten, such as 10 to 10, still gets one full decade, here 10
    // to 100.
    if (last <= first)
        last = first + 1;
    for (int d = first; d <= last; ++d)
        axis.Ticks.push_back({std::pow(10.0, d), TickText(1, d)});
    axis.Min = axis.Ticks.front().Value;
    axis.Max = axis.Ticks.back().Value;
    return axis;
}

double ChartX(const TReportChart& chart, double x) { return chart.Left + chart.Width * Fraction(chart.X, x); }

double ChartY(const TReportChart& chart, double y)
{
    // Pixels grow downward, so Min lies on the bottom edge and Max on the top.
    return chart.Top + chart.Height - chart.Height * Fraction(chart.Y, y);
}

void AddReportText(std::vector<TFigureOp>& ops, int x, int y, const std::string& text, int pixels, TColor colour)
{
    ops.push_back({TFigureOp::TKind::Text, x, y, 0, 0, colour, clWhite, -pixels, false, text});
}

void DrawReportChart(const TReportChart& chart, const TTextMeasure& measure, std::vector<TFigureOp>& ops)
{
    const int left = chart.Left, top = chart.Top, right = chart.Left + chart.Width,
              bottom = chart.Top + chart.Height;
    // The grid at the ticks, under everything; on a logarithmic axis a
    // fainter line at 2 to 9 times each decade.
    if (chart.X.Log)
        for (const TReportTick& t : chart.X.Ticks)
            for (int m = 2; m <= 9 && t.Value * m < chart.X.Max; ++m) {
                // The bound on Max stops the last tick from starting a decade outside the frame:
                // from 0.1 to 10 the lines are at 0.2 to 0.9 and 2 to 9.
                const int x = static_cast<int>(std::lround(ChartX(chart, t.Value * m)));
                AddRect(ops, x, top, x + 1, bottom, MinorGridColour);
            }
    for (const TReportTick& t : chart.X.Ticks) {
        const int x = static_cast<int>(std::lround(ChartX(chart, t.Value)));
        AddRect(ops, x, top, x + 1, bottom, GridColour);
    }
    for (const TReportTick& t : chart.Y.Ticks) {
        const int y = static_cast<int>(std::lround(ChartY(chart, t.Value)));
        AddRect(ops, left, y, right, y + 1, GridColour);
    }
    // The frame, its ticks outward and their labels.
    AddRect(ops, left, top, right + 1, top + 1, FrameColour);
    // The frame is one pixel wider and higher than the box, since Max on the x axis maps to right
    // itself and Min on the y axis to bottom. It covers the grid lines at those ends.
    AddRect(ops, left, bottom, right + 1, bottom + 1, FrameColour);
    AddRect(ops, left, top, left + 1, bottom + 1, FrameColour);
    AddRect(ops, right, top, right + 1, bottom + 1, FrameColour);
    // Grows to the lowest label's bottom edge, so that the axis name clears them all.
    int labelsBottom = bottom + TickLength;
    for (const TReportTick& t : chart.X.Ticks) {
        const int x = static_cast<int>(std::lround(ChartX(chart, t.Value)));
        AddRect(ops, x, bottom + 1, x + 1, bottom + 1 + TickLength, FrameColour);
        if (!chart.XLabels)
            continue;
        const TTextBox box = Measure(measure, t.Text, ReportTextPixels);
        AddReportText(ops, x - box.Width / 2, bottom + TickLength + 2, t.Text, ReportTextPixels, clBlack);
        labelsBottom = std::max(labelsBottom, bottom + TickLength + 2 + box.Height);
    }
    for (const TReportTick& t : chart.Y.Ticks) {
        const int y = static_cast<int>(std::lround(ChartY(chart, t.Value)));
        AddRect(ops, left - TickLength, y, left, y + 1, FrameColour);
        const TTextBox box = Measure(measure, t.Text, ReportTextPixels);
        // Right-aligned: each label's box ends 5 px left of its tick mark, whatever its width.
        AddReportText(ops, left - TickLength - 5 - box.Width, y - box.Height / 2, t.Text, ReportTextPixels, clBlack);
    }
    // The axes' names: the value axis's above the frame, the other's under
    // its labels.
    if (!chart.Y.Label.empty()) {
        const TTextBox box = Measure(measure, chart.Y.Label, ReportTextPixels);
        AddReportText(ops, left, top - box.Height - 3, chart.Y.Label, ReportTextPixels, clBlack);
    }
    if (chart.XLabels && !chart.X.Label.empty()) {
        const TTextBox box = Measure(measure, chart.X.Label, ReportTextPixels);
        AddReportText(ops, left + (chart.Width - box.Width) / 2, labelsBottom + 2, chart.X.Label, ReportTextPixels,
                      clBlack);
    }
    // The curves, a polyline for each unbroken stretch.
    for (const TReportCurve& c : chart.Curves) {
        TFigureOp line{TFigureOp::TKind::Polyline, 0, 0, 0, 0, c.Colour, 0, c.Width, false, {}, {}, c.Dash};
        auto flush = [&] {
            // Two numbers make a point, so a stretch needs four to form a line; a lone point
            // between breaks draws nothing.
            if (line.Points.size() >= 4)
                ops.push_back(line);
            line.Points.clear();
        };
        // The bound leaves out an unpaired last number.
        for (std::size_t i = 0; i + 1 < c.Data.size(); i += 2) {
            const double x = c.Data[i], y = c.Data[i + 1];
            if (!Plottable(chart.X, x) || !Plottable(chart.Y, y)) {
                flush();
                continue;
            }
            line.Points.push_back(ChartX(chart, x));
            line.Points.push_back(ChartY(chart, y));
        }
        flush();
    }
}

int DrawReportLegend(const std::vector<TReportCurve>& curves, int x, int y, const TTextMeasure& measure,
                     std::vector<TFigureOp>& ops)
{
    for (const TReportCurve& c : curves) {
        const TTextBox box = Measure(measure, c.Name, ReportTextPixels);
        const double mid = y + box.Height / 2.0;
        // The pen sample is 26 px long and runs through the middle of the name's height.
        ops.push_back({TFigureOp::TKind::Polyline, 0, 0, 0, 0, c.Colour, 0, c.Width, false, {},
                       {x + 1.0, mid, x + 27.0, mid}, c.Dash});
        AddReportText(ops, x + 34, y, c.Name, ReportTextPixels, clBlack);
        // With x = 100 and a name 50 px wide, the name starts at 134 and the next entry at 220.
        // The returned x therefore includes the 36 px gap after the last entry.
        x += 34 + box.Width + 36;
    }
    return x;
}
