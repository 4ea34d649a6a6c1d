#pragma once
#include <string>
#include <vector>

#include "common/Colors.h"
#include "common/Figure.h"

// The charts of a report figure: a frame with a value axis and an axis
// below it, tick labels at 1-2-5 steps (or at decades on a logarithmic
// axis), the axes' names with their units, the curves as polylines and a
// legend naming each, all as figure operations for FigureSvg and FigurePdf.
// The figure's own coordinates are pixels with y downward, as a surface's.

// A tick of an axis: where, and its label ("0.5", "10").
struct TReportTick {
    double Value;
    std::string Text;
};

struct TReportAxis {
    double Min = 0, Max = 1;
    bool Log = false;        // decades: Min and Max above zero
    std::string Label;       // its name with the unit: "time (s)"
    std::vector<TReportTick> Ticks;
};

// A linear axis over at least [low, high], widened to whole steps of 1, 2 or
// 5 times a power of ten, with at most `most` steps; equal ends (or none, a
// NaN or an infinity among them) are widened to a unit around the value (or
// 0 to 1).
TReportAxis NiceAxis(double low, double high, int most, std::string label);
// A logarithmic axis from the decade at or below low to the one at or above
// high (low and high above zero; else 0.1 to 10), a tick at each decade.
TReportAxis DecadeAxis(double low, double high, std::string label);
// The label of value k x 10^exponent with exponent's digits after the point,
// whatever the locale: "0.25", "-40", "100".
std::string TickText(long long k, int exponent);

// A curve: its points in the axes' units (x0 y0 x1 y1 ...), a point with a
// NaN or an infinity (or, on a logarithmic axis, at or below zero) breaking
// it; its pen and its legend entry.
struct TReportCurve {
    std::string Name;
    TColor Colour = clBlack;
    int Width = 2;
    std::vector<double> Dash;
    std::vector<double> Data;
};

// A chart: the frame's box in px (the curves inside it), its axes and
// curves. XLabels: the tick labels and the name of the axis below the frame
// (a chart above another that shows them leaves them out).
struct TReportChart {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TReportAxis X, Y;
    bool XLabels = true;
    std::vector<TReportCurve> Curves;
};

// Where a value lies on the chart, px.
double ChartX(const TReportChart& chart, double x);
double ChartY(const TReportChart& chart, double y);

// The fonts of a report figure, in px.
inline constexpr int ReportTitlePixels = 16;
inline constexpr int ReportTextPixels = 13;

// A line of text with its top-left corner at (x, y), on a white box.
void AddReportText(std::vector<TFigureOp>& ops, int x, int y, const std::string& text, int pixels, TColor colour);
// Draws the chart: grid, frame, ticks and their labels, the axes' names
// (the value axis's above the frame's top-left corner), the curves.
void DrawReportChart(const TReportChart& chart, const TTextMeasure& measure, std::vector<TFigureOp>& ops);
// A legend of the curves in a row from (x, y) on, each entry a stretch of
// the curve's pen, then its name. The x after it.
int DrawReportLegend(const std::vector<TReportCurve>& curves, int x, int y, const TTextMeasure& measure,
                     std::vector<TFigureOp>& ops);
