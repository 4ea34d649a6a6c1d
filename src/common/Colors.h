#pragma once
#include <cstdint>

// Colours are 0xRRGGBB. WindowColor stands for the window's own background
// colour, whatever the toolkit renders it as.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clGreen = RGB(0, 255, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clLightRed = RGB(255, 150, 150);
constexpr TColor clPaleRed = RGB(255, 220, 220);
constexpr TColor clWindowColor = -1;

// The frequency charts' grid: the lines at each decade and every 10 dB, and
// the lines between the decades.
struct TChartGrid {
    TColor Major, Minor;
};
