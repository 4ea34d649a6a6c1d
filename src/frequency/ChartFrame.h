#pragma once
#include "common/Colors.h"

// The empty frame of one frequency-response chart, 225 x 160 pixels with its
// top-left corner at (x0 + 250, y0): magnitude 0-80 dB, phase -90..+90
// degrees, frequency 0.1-100 rad/s on a logarithmic axis of 75 pixels per
// decade. row 0-2 selects the title.
void DrawChartFrame(int x0, int y0, int row);

// The grid's colours the next frame is drawn in: the design's light and pale
// red unless the palette in use has its own (set before each sweep).
extern TChartGrid ChartGrid;
