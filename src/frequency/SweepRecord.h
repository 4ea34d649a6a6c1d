#pragma once
#include <string>
#include <vector>

// What a sweep measured, kept beside its charts: for each chart (test plant)
// and each of its thirteen frequencies the values before they become pixels.
struct TSweepPoint {
    int Chart;               // 0-2, the row of TestPlants
    int Index;               // 1-13
    double AngularFrequency; // rad/s
    double Gain;             // output RMS / input RMS, as the chart's labels print it
    double GainDb;           // 20 log10(Gain)
    // Degrees by which the output's zero crossing follows the input's: a lag
    // is positive (drawn downward, toward the chart's "+ 90"), as the labels
    // print it.
    double PhaseLag;
};

struct TSweepRecord {
    int Path = -1;          // the Selection code of the signal path, -1 for none
    std::string PathTitle;  // "TARGET TO POSITION", or empty
    double PosGain = 0;
    double VelGain = 0;
    bool Controlling = false;
    std::vector<TSweepPoint> Points;
    bool Complete = false; // false when it ended in a floating-point error
    std::string Error;
    bool Started = false;  // false until a sweep has run
};

// The record of the last sweep.
extern TSweepRecord SweepRecord;
