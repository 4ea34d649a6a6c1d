#pragma once

// The three textbook plants a sweep measures, one per chart row: a spring, a
// damper and a free mass. Every other parameter stays as the user set it.
struct TTestPlant {
    const char* Title; // the chart's title
    double DampingRate;
    double LoadMass;
    double SpringRate;
};

inline constexpr TTestPlant TestPlants[3] = {
    {"PROPORTIONAL", 0, 0, 250},
    {"INTEGRAL", 100, 0, 0},
    {"DBL INTEGRAL", 0, 20, 0},
};
