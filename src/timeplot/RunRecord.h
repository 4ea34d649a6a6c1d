#pragma once
#include <string>
#include <vector>

// What a time-plot run computed, kept beside the drawing: one sample per
// plotted column (every ten steps), in the model's own units before any
// scaling or rounding, and the parameters the run used.
struct TRunSample {
    int Column;          // pixels right of the plot's left edge
    double Time;         // column / 200 s: the state after 10 * column + 1 steps
    double Target;       // px
    double MassPosition; // px, positive up
    double MassVelocity; // px/s
    double Force;        // model units
};

struct TRunParameters {
    double PosGain = 0;
    double VelGain = 0;
    double LoadMass = 0;
    double TotalMass = 0;
    double SpringRate = 0;
    double DampingRate = 0;
    double StepHeight = 0; // px: the reference from column 30 on
    bool Controlling = false;
    int ClientWidth = 0;   // the run plots columns 0 to ClientWidth - 251
    double PlottedTime = 0; // (ClientWidth - 251) * 5 ms
};

struct TRunRecord {
    TRunParameters Parameters;
    std::vector<TRunSample> Samples;
    // False while the run goes on, and for good when it ended in a
    // floating-point error: the samples are those drawn before it.
    bool Complete = false;
    std::string Error; // the error's text when it is incomplete
    bool Started = false; // false until a time plot has run
};

// The record of the last time-plot run (the one shown, or the one under way).
extern TRunRecord TimePlotRecord;
// On (the default): each run fills TimePlotRecord. Off: it keeps nothing
// (for measuring what the record costs).
extern bool KeepTimePlotRecord;

// The time of the reference step, s (column 30).
inline constexpr double StepTime = 0.15;
inline constexpr int StepColumn = 30;
