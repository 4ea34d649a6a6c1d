/*
 * Draws the fixed background of one chart on the form's canvas: title and axis captions first,
 * then the magnitude lines, then the logarithmic frequency lines. Curves have to be drawn after it
 * to lie on top. It leaves its last font and pen settings on the canvas.
 */
#include "frequency/ChartFrame.h"

#include <cmath>

#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "frequency/TestPlants.h"

TChartGrid ChartGrid = {clLightRed, clPaleRed};

void DrawChartFrame(int x0, int y0, int row)
{
    TCanvas& canvas = *FormCanvas;

    canvas.FontColor = clBlack;
    canvas.SetFontHeight(10);
    // A row outside the table gets an empty title instead of an index out of range.
    canvas.TextOut(x0 + 485, y0 + 80, row >= 0 && row < TestPlantCount ? TestPlants[row].Title : "");
    canvas.SetFontHeight(10);

    canvas.FontColor = clBlue;
    canvas.TextOut(x0 + 200, y0 - 8, "- 90");
    canvas.TextOut(x0 + 200, y0 + 72, "   0");
    canvas.TextOut(x0 + 200, y0 + 152, "+ 90");
    canvas.TextOut(x0 + 485, y0 + 95, "Degrees vs Rad/Sec");

    canvas.FontColor = clRed;
    canvas.TextOut(x0 + 485, y0 + 110, "db vs Rad/Sec");

    // Magnitude grid: 2 pixels per decibel from 0 dB at the bottom edge.
    for (int i = 0; i <= 8; ++i) {
        const int y = y0 + 160 - 20 * i;
        canvas.FontColor = clRed;
        canvas.TextOut(x0 + 235, y - 8, FloatToStrF(10 * i, 5, 0));
        canvas.FontColor = clBlack;
        canvas.PenColor = ChartGrid.Major;
        canvas.MoveTo(x0 + 250, y);
        canvas.LineTo(x0 + 475, y);
    }

    // Frequency grid: a major line at each decade, minor lines between;
    // the last decade gets only its first line, at 100 rad/s.
    for (int i = 0; i <= 3; ++i) {
        for (int j = 1; j <= 9; ++j) {
            // For j = 2 in the decade i = 1: 75 * 1.301 rounds to 98 pixels from the left edge.
            const int x = RoundToInt(75 * (std::log10(static_cast<double>(j)) + i)) + x0;
            if (j == 1) {
                canvas.TextOut(x + 243, y0 + 165, FloatToStrF(std::pow(10.0, i + 1) * 0.01, 5, 1));
                canvas.PenColor = ChartGrid.Major;
            } else {
                canvas.PenColor = ChartGrid.Minor;
            }
            // Passes i = 3, j = 1 (31) and stops j = 2 (32), which would lie beyond the right
            // edge.
            if (10 * i + j < 32) {
                canvas.MoveTo(x + 250, y0);
                canvas.LineTo(x + 250, y0 + 160);
            }
        }
    }
}
