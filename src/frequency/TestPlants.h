#pragma once

// The three textbook plants a sweep measures, one per chart row: a spring, a
// damper and a free mass. Every other parameter stays as the user set it.
struct TTestPlant {
    const char* Title;  // the chart's title
    const char* Spoken; // its name in the plot's words
    double DampingRate;
    double LoadMass;
    double SpringRate;
};

inline constexpr TTestPlant TestPlants[] = {
    {"PROPORTIONAL", "Spring", 0, 0, 250},
    {"INTEGRAL", "Damper", 100, 0, 0},
    {"DBL INTEGRAL", "Free mass", 0, 20, 0},
};
inline constexpr int TestPlantCount = static_cast<int>(sizeof TestPlants / sizeof TestPlants[0]);
