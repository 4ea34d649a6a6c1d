#pragma once
#include "common/Canvas.h"
#include "common/Colors.h"
#include "timeplot/Traces.h"

// The colours and line widths of the time plot's four traces, in Traces'
// order. The first palette is the design's and the default; the others are
// chosen by the user ("distinct-colours" in the command table; the desktop remembers the choice for the next start;
// the replay and the tests never read it).
//
// "distinct" is for washed-out projectors and colour-blind students: every
// trace has at least 3:1 contrast on white, and any two differ by a CIEDE2000
// colour difference of at least 29 under simulated deuteranopia, protanopia
// and tritanopia (the PaletteTest computes both). The cue that is not colour is
// the line width: each trace is drawn in a width of its own, the widest
// first and each thinner one over it (RunTimeResponse), so the position shows
// inside the reference where it settles on it, and the legend draws each
// width under its name. Widths rather
// than a name at each trace's right end, because the traces end together
// (the position on the reference, the velocity and the force on the zero
// line) where names would cover each other, and a width is seen along the
// whole trace, in every picture, with no layout of its own.
struct TTracePalette {
    const char* Key;      // how a choice is remembered
    TColor Colors[4];
    int Widths[4];
    bool LegendWidths; // the legend draws each trace's width under its name
    // The kept runs' position traces, their leader lines and labels: one
    // colour for all of them (each kept run has a dash pattern of its own,
    // KeptRunDashes, and its label), at least 4.5:1 on white, and their
    // line width.
    TColor KeptColor;
    int KeptWidth;
    // The frequency charts' grid, kept apart from their red gain and blue
    // phase under the same simulated colour visions.
    TChartGrid Grid;
};

inline constexpr TTracePalette TracePalettes[] = {
    {"design", {Traces[0].Color, Traces[1].Color, Traces[2].Color, Traces[3].Color}, {2, 2, 2, 2},
     false, RGB(0x6E, 0x6E, 0x6E), 1, {clLightRed, clPaleRed}},
    {"distinct", {clBlack, RGB(0xD5, 0x5E, 0x00), RGB(0x33, 0x99, 0x99), RGB(0x1A, 0x1A, 0xCC)},
     {5, 3, 2, 1}, true, RGB(0x55, 0x55, 0x55), 2, {RGB(0xC0, 0xC0, 0xC0), RGB(0xE4, 0xE4, 0xE4)}},
};
inline constexpr int TracePaletteCount = static_cast<int>(sizeof TracePalettes / sizeof TracePalettes[0]);

// The palette in use: an index into TracePalettes, 0 unless the user chose.
// Process-wide like the run's state, but a user setting: the start-up does not
// reset it.
extern int TracePaletteIndex;
const TTracePalette& CurrentTracePalette();
// The index of the palette with that key, or -1.
int FindTracePalette(const char* key);

// The legend of the four traces on its own surface (a white bitmap), in the
// current palette. clear: fill it white first, for a palette chosen later.
void DrawTraceLegend(TCanvas& legend, bool clear);
