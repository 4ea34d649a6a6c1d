#pragma once
#include <string>
#include <string_view>

#include "model/ExactModel.h"
#include "timeplot/RunRecord.h"

// One step measurement: a number, or the reason there is none.
struct TMeasure {
    bool Exists = false;
    double Value = 0;
    std::string Missing; // why it does not exist, e.g. "no step (height 0)"
};

// The step measurements of a time-plot run, from its kept position samples
// (one every 5 ms) against the reference step at 0.15 s. Times after the
// step are measured from it.
//   settled           the response is inside the band and flat over the
//                     last 0.5 s shown (the last 101 samples):
//                     in the band: every one of them within +-2 % of their
//                       mean;
//                     flat: it is not still moving toward another value:
//                       the means of the window's last 99 samples in three
//                       thirds (33 each) move by less than 0.01 % of the mean
//                       from one third to the next, or they close in on a
//                       value within 0.1 % of the mean: the second move is
//                       smaller than the first, and moves shrinking by that
//                       ratio for ever (a decaying exponential through the
//                       three means) end within 0.1 % of the mean; where
//                       the moves change direction (a swing about the
//                       mean), every sample within +-0.2 % of the mean
//   final value       the mean of those last 0.5 s, once settled
//   steady-state error (step - final value) as % of the step
//   rise time         10 % to 90 % of the final value, the crossings
//                     interpolated between samples
//   peak value, time  the highest sample after the step, where it overshoots
//                     the final value by more than 0.01 % of it (a settled
//                     response), or where the response falls back from it by
//                     more than 0.01 % by the end (one that does not settle);
//                     anything less is rounding, not a peak
//   overshoot         % of the final value by which the peak exceeds it (the
//                     final value, not the step: with a spring they differ);
//                     0 without a peak
//   settling time     from the step until the response enters the +-2 % band
//                     around the final value for good, interpolated
// A run whose step is 0, that ended in an error, that is too short for the
// window to follow the step, or that does not settle gives its reason
// instead of a number (peak value and time are still given for a response
// that does not settle).
// Beside each, the continuous model's exact value for the same step
// (ContinuousStepMeasures), and where the simulation departs from that model
// (ModelDeparture) a note that says how.
struct TStepMeasures {
    TRunParameters Parameters; // of the run measured
    double StepHeight = 0;  // px
    double PlottedTime = 0; // s
    bool Settled = false;
    // "the final value is not the step" and the like
    std::string Note;
    TMeasure FinalValue;       // px
    TMeasure SteadyStateError; // % of the step
    TMeasure RiseTime;         // s
    TMeasure PeakValue;        // px
    TMeasure PeakTime;         // s after the step
    TMeasure Overshoot;        // % of the final value
    TMeasure SettlingTime;     // s after the step
    // The continuous model of the run's parameters and its measures.
    TContinuousModel Model;
    TModelStepMeasures ModelMeasures;
    TModelDeparture Departure;
    // "the simulation departs from the continuous model: …", or empty.
    std::string DepartureNote;
};

// The resolutions of the rules above, as fractions of the final value.
inline constexpr double SettledBand = 0.02;       // +-2 %
inline constexpr double SettledStillToGo = 0.001; // 0.1 %
inline constexpr double SettledStill = 0.0001;    // 0.01 %
inline constexpr double SettledSwing = 0.002;     // +-0.2 %
inline constexpr double PeakResolution = 0.0001;  // 0.01 %

TStepMeasures MeasureStep(const TRunRecord& record);

// The model's parameters of a run.
TModelParameters ModelParametersOf(const TRunParameters& p);

// The measurements in table order: name, what it is (for the text and the
// manual), the columns of the data table (name, definition and unit), unit,
// field, the model's field, digits after the point in text.
struct TMeasureRow {
    const char* Name;
    const char* Definition;
    const char* Column;
    const char* ModelColumn; // the continuous model's value beside it
    const char* Unit;
    TMeasure TStepMeasures::*Field;
    TModelValue TModelStepMeasures::*ModelField;
    int Digits;
};
inline constexpr TMeasureRow StepMeasureRows[] = {
    {"final value", "the mean position over the last 0.5 s shown, once the response has settled",
     "final value: mean of the last 0.5 s (px)", "model final value (px)", "px", &TStepMeasures::FinalValue, &TModelStepMeasures::FinalValue, 2},
    {"steady-state error", "the step minus the final value, as % of the step", "steady-state error (% of step)", "model steady-state error (% of step)",
     "% of step", &TStepMeasures::SteadyStateError, &TModelStepMeasures::SteadyStateError, 2},
    {"rise time 10\u201390 %", "from 10 % to 90 % of the final value", "rise time 10\u201390 % (s)", "model rise time 10\u201390 % (s)", "s",
     &TStepMeasures::RiseTime, &TModelStepMeasures::RiseTime, 3},
    {"peak value", "the highest position after the step, where it overshoots the final value by more than 0.01 %",
     "peak value (px)", "model peak value (px)", "px", &TStepMeasures::PeakValue, &TModelStepMeasures::PeakValue, 2},
    {"peak time", "from the step to the peak", "peak time after the step (s)", "model peak time after the step (s)", "s", &TStepMeasures::PeakTime, &TModelStepMeasures::PeakTime, 3},
    {"overshoot", "the peak above the final value, as % of the final value (0 without a peak)",
     "overshoot (% of final value)", "model overshoot (% of final value)", "% of final value", &TStepMeasures::Overshoot, &TModelStepMeasures::Overshoot, 2},
    {"settling time \u00B12 %", "from the step until the position stays within \u00B12 % of the final value",
     "settling time \u00B12 % after the step (s)", "model settling time \u00B12 % after the step (s)", "s", &TStepMeasures::SettlingTime, &TModelStepMeasures::SettlingTime, 3},
};

// The rule for "settled", in words (for the text and the manual).
inline constexpr const char* SettledRule =
    "the last 0.5 s shown are within \u00B12 % of their mean and flat: the means of their three thirds move by less "
    "than 0.01 % of the mean from one third to the next, or close in on a value within 0.1 % of the mean (a decaying "
    "exponential through them), or swing about the mean within \u00B10.2 % of it";

// The measurements as lines of text ("rise time 10–90 %: 0.123 s (model
// 0.121 s)", "settling time ±2 %: does not settle within the 5.1 s shown
// (model 7.816 s)"): the run's parameters and the notes first, then the
// measures with the model's values, then what each means; digits ASCII, the
// given decimal separator (UTF-8) in numbers.
std::string StepMeasuresText(const TStepMeasures& m, std::string_view decimal = ".");
