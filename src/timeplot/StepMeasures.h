#pragma once
#include <string>

#include "timeplot/RunRecord.h"

// One step measurement: a number, or the reason there is none.
struct TMeasure {
    bool Exists = false;
    double Value = 0;
    std::string Missing; // why it does not exist, e.g. "no step (height 0)"
};

// The step measurements of a time-plot run, from its kept position samples
// against the reference step at 0.15 s. Times after the step are measured
// from it.
//   final value       mean position over the last 0.5 s shown (the last 101
//                     samples); the response is settled only if every one of
//                     them is within +-2 % of it
//   steady-state error (step - final value) as % of the step
//   rise time         10 % to 90 % of the final value, the crossings
//                     interpolated between samples
//   peak value, time  the highest sample after the step, if the response
//                     falls again after it (a response still rising at the
//                     end of the run has no peak)
//   overshoot         % of the final value by which the peak exceeds it (the
//                     final value, not the step: with a spring they differ);
//                     0 without a peak
//   settling time     from the step until the response enters the +-2 % band
//                     around the final value for good, interpolated
// A run whose step is 0, that ended in an error, that is too short for the
// window to follow the step, or that does not settle gives its reason
// instead of a number (peak value and time are still given for a response
// that does not settle).
struct TStepMeasures {
    double StepHeight = 0;  // px
    double PlottedTime = 0; // s
    bool Settled = false;
    // "the final value is not the step: a spring holds it back" and the like
    std::string Note;
    TMeasure FinalValue;       // px
    TMeasure SteadyStateError; // % of the step
    TMeasure RiseTime;         // s
    TMeasure PeakValue;        // px
    TMeasure PeakTime;         // s after the step
    TMeasure Overshoot;        // % of the final value
    TMeasure SettlingTime;     // s after the step
};

TStepMeasures MeasureStep(const TRunRecord& record);

// The measurements in table order: name, unit, field, digits after the point
// in text.
struct TMeasureRow {
    const char* Name;
    const char* Unit;
    TMeasure TStepMeasures::*Field;
    int Digits;
};
inline constexpr TMeasureRow StepMeasureRows[] = {
    {"final value", "px", &TStepMeasures::FinalValue, 2},
    {"steady-state error", "% of step", &TStepMeasures::SteadyStateError, 2},
    {"rise time", "s", &TStepMeasures::RiseTime, 4},
    {"peak value", "px", &TStepMeasures::PeakValue, 2},
    {"peak time", "s", &TStepMeasures::PeakTime, 4},
    {"overshoot", "% of final value", &TStepMeasures::Overshoot, 2},
    {"settling time", "s", &TStepMeasures::SettlingTime, 4},
};

// The measurements as lines of text ("rise time: 0.1234 s", "settling time:
// does not settle within the 5.1 s shown"), with the step height and the
// note first; digits ASCII, a decimal point.
std::string StepMeasuresText(const TStepMeasures& m);
