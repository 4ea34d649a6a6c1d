/*
 * Holds the shared drawing state, zero or null until start-up sets it; clearing reads both canvas
 * and geometry.
 */
#include "common/PlotGeometry.h"

#include "common/Rounding.h"

TPlotGeometry PlotGeometry{};
TCanvas* FormCanvas = nullptr;
TPanelTops PanelTops{};

void ClearPlotArea()
{
    TCanvas& canvas = *FormCanvas;
    canvas.BrushColor = clWhite;
    canvas.FillRect(PlotLeft, 0, PixelAdd(PlotGeometry.SavedClientWidth, 250), PlotGeometry.SavedClientHeight);
}
