#pragma once
#include <string>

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

// A plant's name in text meant for reading (the plot's words, the
// measurements): the spoken name with the chart's title it goes by on the
// screen, "Spring (PROPORTIONAL)".
inline std::string PlantName(const TTestPlant& plant)
{
    return std::string(plant.Spoken) + " (" + plant.Title + ")";
}
