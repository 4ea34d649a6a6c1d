#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/Canvas.h"
#include "timeplot/RunRecord.h"
#include "timeplot/StepMeasures.h"

// Earlier time-plot runs the user keeps, to compare the live run with: each
// drawn behind the live traces (its position trace, in a dash pattern of its
// own), labelled at the plot's right edge with what differs from the live
// run, measured beside the live run in the measurements and written with it
// in the data table. At most MaxKeptRuns; keeping one more lets the oldest go.
inline constexpr int MaxKeptRuns = 8;

struct TKeptRun {
    TRunRecord Record;      // a copy of the run's record: its parameters and samples
    TStepMeasures Measures; // measured once, when it was kept
};

// Oldest first; a kept run's number is its place here, from 1.
struct TKeptRuns {
    std::vector<std::unique_ptr<TKeptRun>> Runs;
};
extern TKeptRuns KeptRuns;

// Keeps a copy of a finished run. Returns what happened, for the user ("Kept
// run 3 of 8: …"); a run that has not finished (or failed) is not kept.
std::string KeepRun(const TRunRecord& record);
// Removes kept run number (from 1, the oldest); the others move up.
std::string RemoveKeptRun(int number);
std::string ClearKeptRuns();

// A dash pattern in columns of the plot: on, off, on, off, … (Count values).
struct TDashPattern {
    int Count;
    int Lengths[6];
    const char* Name; // in words, for the legend of the report figure
};
inline constexpr TDashPattern KeptRunDashes[MaxKeptRuns] = {
    {2, {8, 4}, "dashed"},
    {2, {2, 3}, "dotted"},
    {4, {12, 3, 2, 3}, "dash-dot"},
    {2, {4, 4}, "short dashes"},
    {2, {18, 4}, "long dashes"},
    {6, {8, 3, 2, 3, 2, 3}, "dash-dot-dot"},
    {2, {1, 2}, "fine dots"},
    {4, {12, 3, 5, 3}, "long and short dashes"},
};
// Whether the segment that starts at column c is drawn in the pattern.
bool DashOn(const TDashPattern& dash, int column);

// The parameters of the live run as the time plot uses them now.
TRunParameters LiveRunParameters();

// What differs between a kept run's parameters and the live run's, as short
// names with both values ("Kv 7.5 -> 10", ASCII for the plot) or in words
// ("velocity gain 7.5 → 10"). Empty when nothing differs.
struct TParameterChange {
    const char* Short;  // "Kv"
    const char* Spoken; // "velocity gain"
    std::string Kept, Live;
};
std::vector<TParameterChange> ParameterChanges(const TRunParameters& kept, const TRunParameters& live);
// The plot's label of kept run number: "2: Kv 7.5 -> 10", "2: same parameters".
std::string KeptRunLabel(int number, const TRunParameters& kept, const TRunParameters& live);

// Places a column of labels of one height: each as near as it can be to the
// y it wants (its trace's), none overlapping another (a gap of at least 1 px),
// all within top..bottom where they fit. Returns the tops in the order given.
std::vector<int> StackLabels(const std::vector<int>& wantedCentres, int height, int top, int bottom);

// Where the label of each kept run goes, and where its leader line meets its
// trace, in the plot's pixels (as DrawKeptRuns draws them).
struct TKeptLabel {
    std::string Text;
    int Left, Top, Width, Height;
    int TraceX, TraceY; // the leader's end on the trace
};
std::vector<TKeptLabel> KeptRunLabels(const TRunParameters& live);

// The kept runs' position traces, their leaders and labels, on the main
// window's surface: drawn by the time plot after the zero line and before
// its live traces. Draws nothing without kept runs.
void DrawKeptRuns(TCanvas& canvas);
