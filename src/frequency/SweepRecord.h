#pragma once
#include <string>
#include <vector>

// What a point's measurement says beside its numbers, small integer codes:
// why the measured gain and phase part from the continuous model's steady
// state where they do.
inline constexpr int SweepNoteNone = 0;          // within the tolerances below
inline constexpr int SweepNoteNoErrorSignal = 1; // an error path with the controller off
inline constexpr int SweepNoteNoSteadyState = 2; // the loop is unstable, undamped or integrating
inline constexpr int SweepNoteNoCrossing = 3;    // a signal never crosses zero downward in the eighth cycle
inline constexpr int SweepNoteTimeStep = 4;      // the simulation's own steady state parts from the model
inline constexpr int SweepNoteTransient = 5;     // the start-up transient inside the eight cycles
inline constexpr int SweepNoteNoModel = 6;       // a pair of signals the model does not relate
inline constexpr int SweepNoteFailed = 7;        // the point was not measured: the sweep stopped there

// Measured and model agree when the gains differ by at most 2 % of the
// model's and the lags by at most 2 degrees, the lags compared modulo 360.
inline constexpr double SweepGainTolerance = 0.02;
inline constexpr double SweepPhaseTolerance = 2.0;

// What a sweep measured, kept beside its charts: for each chart (test plant)
// and each of its thirteen frequencies the values before they become pixels,
// and the continuous model's values beside them.
struct TSweepPoint {
    int Chart;               // 0-2, the row of TestPlants
    int Index;               // 1-13
    double AngularFrequency; // rad/s, the double the sweep ran at
    double Gain;             // output RMS / input RMS over cycles 1-8, as the chart's labels print it
    double GainDb;           // 20 log10(Gain)
    // Degrees by which the output's zero crossing follows the input's: a lag
    // is positive (drawn downward, toward the chart's "+ 90"), as the labels
    // print it.
    double PhaseLag;
    // False for the point at which the sweep stopped: nothing of it was drawn
    // and its measured values are 0.
    bool Measured = true;
    // Both signals crossed zero downward in the eighth cycle; where one did
    // not, the lag is from the crossing times of an earlier point.
    bool Crossed = true;
    double NominalFrequency = 0; // rad/s, AngularFrequency to 3 significant digits
    double TotalMass = 0;        // the chart plant's base and load mass
    // The continuous model in steady state (ContinuousFrequencyResponse);
    // ModelExists false where it has none.
    bool ModelExists = false;
    double ModelGain = 0;
    double ModelGainDb = 0;
    double ModelPhaseLag = 0; // degrees, in (-180, 180]
    int Note = SweepNoteNone;
    std::string NoteText; // empty for SweepNoteNone
};

struct TSweepRecord {
    int Path = -1;          // the Selection code of the signal path, -1 for none
    std::string PathTitle;  // "TARGET TO POSITION", or empty
    double PosGain = 0;
    double VelGain = 0;
    double BaseMass = 0;
    bool Controlling = false;
    // The measured points in order, and after a failure the point that
    // failed (Measured false).
    std::vector<TSweepPoint> Points;
    bool Complete = false; // false when it ended in a floating-point error
    std::string Error;
    bool Started = false;  // false until a sweep has run
};

// The nominal angular frequency (rad/s) of a sweep's point 1-13:
// 0.1 * 130^((index - 1) / 12) to 3 significant digits, 0.1 to 13.
double NominalSweepFrequency(int index);

// The record of the last sweep.
extern TSweepRecord SweepRecord;
