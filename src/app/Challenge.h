#pragma once
#include <string>
#include <vector>

#include "model/ExactModel.h"
#include "timeplot/StepMeasures.h"

// A challenge a teacher hands out with a setup: targets on the measurements
// of the judged run, sliders locked, read-outs hidden, the Theory window off.
//
// The judged run: the second time-plot run at a setting (the same parameters
// as the run before it). Every run starts with the force the run before it
// ended with; the first run at a new setting starts from wherever the last
// setting left the loop, the second from the end of the first, so that the
// judgement of a setting hardly depends on the way the student came to it.
// The live check and the solvability scan judge the same run.

// What a target compares.
enum class TTargetSense { AtMost, AtLeast };
enum class TTargetSource { Measure, PhaseMargin, GainMargin };

// The targets a challenge may set, one row each:
//   Key      the setup's key is "goal." and this
//   Name     as the panel and the screen reader say it
//   Unit     after the number
//   Sense    the measured value must be at most or at least the limit
//   Source   a step measure (Field) or a margin of the outer loop
//   Magnitude compares the measure's absolute value (an error either way)
//   Digits   after the point, in text
struct TTargetRow {
    const char* Key;
    const char* Name;
    const char* Unit;
    TTargetSense Sense;
    TTargetSource Source;
    TMeasure TStepMeasures::*Field;
    bool Magnitude;
    int Digits;
};
inline constexpr TTargetRow TargetRows[] = {
    {"overshoot", "overshoot", "%", TTargetSense::AtMost, TTargetSource::Measure, &TStepMeasures::Overshoot, false, 2},
    {"settling", "settling time \u00B12 %", "s", TTargetSense::AtMost, TTargetSource::Measure,
     &TStepMeasures::SettlingTime, false, 3},
    {"rise", "rise time 10\u201390 %", "s", TTargetSense::AtMost, TTargetSource::Measure, &TStepMeasures::RiseTime,
     false, 3},
    {"error", "steady-state error", "% of step", TTargetSense::AtMost, TTargetSource::Measure,
     &TStepMeasures::SteadyStateError, true, 2},
    {"phase-margin", "phase margin", "\u00B0", TTargetSense::AtLeast, TTargetSource::PhaseMargin, nullptr, false, 1},
    {"gain-margin", "gain margin", "dB", TTargetSense::AtLeast, TTargetSource::GainMargin, nullptr, false, 1},
};
inline constexpr int TargetRowCount = static_cast<int>(sizeof TargetRows / sizeof TargetRows[0]);
// The row of a key, or -1.
int FindTargetRow(const std::string& key);

struct TTarget {
    int Row = 0;      // of TargetRows
    double Limit = 0; // in the row's unit
};

struct TChallenge {
    std::string Title;                // what the panel calls it; may be empty
    std::vector<TTarget> Targets;     // in the order given, one per row at most
    std::vector<std::string> Locked;  // track bars the student cannot move
    std::vector<std::string> Hidden;  // track bars whose values are not shown
    bool TheoryOff = false;           // the Theory window is not offered
    std::string ReportOrigin;         // the page's host to report to (the page only)
    bool Active() const { return !Targets.empty() || !Locked.empty() || !Hidden.empty() || TheoryOff; }
    bool IsLocked(const std::string& bar) const;
    bool IsHidden(const std::string& bar) const;
};

// One target judged.
struct TTargetState {
    int Row = 0;
    double Limit = 0;
    bool Measured = false; // a value exists
    double Value = 0;      // the measured value (the absolute value for a magnitude)
    std::string Missing;   // why there is none
    bool Met = false;
};
struct TChallengeState {
    bool Judged = false; // a run has been judged at all
    std::vector<TTargetState> Targets;
    bool Met = false;    // every target met
};

// The targets judged on the measures of a run (and the margins of its model).
TChallengeState JudgeChallenge(const TChallenge& challenge, const TStepMeasures& measures);

// The challenge in force (set by a setup) and the state of its live check.
extern TChallenge Challenge;
extern TChallengeState ChallengeProgress;
// True once every target has been met in this session: the success is
// announced once.
extern bool ChallengeSucceeded;
// How many runs the live check has judged.
extern long ChallengeJudgedRuns;
// The live check's count of the runs at the last run's setting.
struct TChallengeRuns {
    TRunParameters Last;
    bool HaveLast = false;
    int AtSetting = 0;
};
extern TChallengeRuns ChallengeRuns;
// Whether the challenge in force hides a track bar's value: its read-out
// shows HiddenValueMark (model/HiddenValues.h), and the platforms give
// assistive technology SliderValueWords (app/ControlTable.h) and no number.
class TTrackBar;
bool ValueHidden(const TTrackBar& bar);
// The Theory window is off (theory=off, or a value hidden: its poles and
// root locus tell the value): the core's Theory texts and figures say so
// instead (TheoryOffText).
bool TheoryWithheld();
inline constexpr const char* TheoryOffText = "The Theory window is off in this challenge.";
// Starts the live check of a challenge (clears its progress), and with it
// what is hidden: the read-outs of hidden track bars show HiddenValueMark,
// the others their values again.
void StartChallenge(const TChallenge& challenge);
// After each time-plot run: counts the runs at the same setting and judges
// the second; returns true when this run met every target for the first
// time in the session (the moment to announce success).
bool ChallengeAfterRun();

// The panel's lines, one per target: "overshoot at most 10 %: met (4.33 %)",
// "... not yet (12.1 %)", "... not yet (no response to the step)", or before
// the first judged run "... not yet judged".
std::vector<std::string> ChallengeLines(const TChallenge& challenge, const TChallengeState& state);
// The announcement of success.
std::string ChallengeSuccessWords(const TChallenge& challenge);
// What a target asks, in words: "overshoot at most 10 %".
std::string TargetWords(const TTarget& target);
