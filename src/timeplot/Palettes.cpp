/*
 * Picks the colours and line widths for the time plot's traces and paints the legend from them.
 * The choice is a plain global index, so readers go through CurrentTracePalette, which takes
 * palette 0 for an index out of range.
 */
#include "timeplot/Palettes.h"

#include <cstring>

int TracePaletteIndex = 0;

const TTracePalette& CurrentTracePalette()
{
    const int i = TracePaletteIndex >= 0 && TracePaletteIndex < TracePaletteCount ? TracePaletteIndex : 0;
    return TracePalettes[i];
}

int FindTracePalette(const char* key)
{
    // A null key matches nothing and gives -1.
    for (int i = 0; i < TracePaletteCount; ++i)
        if (key && std::strcmp(TracePalettes[i].Key, key) == 0)
            return i;
    return -1;
}

void DrawTraceLegend(TCanvas& legend, bool clear)
{
    const TTracePalette& palette = CurrentTracePalette();
    if (clear) {
        legend.BrushColor = clWhite;
        legend.FillRect(0, 0, 117, 108);
    }
    legend.SetFontHeight(20);
    for (int t = RefTrace; t <= ForceTrace; ++t) {
        legend.FontColor = palette.Colors[t];
        legend.TextOut(0, Traces[t].LegendY, Traces[t].LegendText);
    }
    if (!palette.LegendWidths)
        return;
    // Under each name, after all of them (a name's box would cover the line
    // above it): a line of the trace's width.
    for (int t = RefTrace; t <= ForceTrace; ++t) {
        legend.PenColor = palette.Colors[t];
        legend.PenWidth = palette.Widths[t];
        // For the reference 5 + 21 = 26, just above the next name at 29.
        const int y = Traces[t].LegendY + 21;
        legend.MoveTo(6, y);
        legend.LineTo(111, y);
    }
}
