#pragma once
#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "common/Figure.h"
#include "common/ReportChart.h"
#include "model/ExactModel.h"
#include "model/SimState.h"

// The theory beside the simulation: what the exact continuous model
// (model/ExactModel.h) says about the loop the sliders set, as numbers, words
// and three views drawn as figure operations (the Theory window shows them,
// Save Figure and the replay's --theory-svg/--theory-pdf write them):
//   the pole map: the poles in the s-plane on lines of constant damping
//     ratio and circles of constant natural frequency, a mark where the
//     simulation's own poles (the discrete model's, as s = ln z / dt) lie
//     off them by more than TheoryPoleTolerance;
//   the root locus: the poles at every position of one parameter slider,
//     the current position marked, and where the response changes character
//     (critical damping, the imaginary axis);
//   the exact frequency response of a signal path for each test plant, with
//     the last sweep's measured points of that path on it and, for the error
//     to position path (the outer loop's gain L(s) = X/E with the inner loop
//     closed), the gain and phase margins at their crossovers.

// A simulation pole is marked where it lies farther from the model's than
// this share of the model pole's distance from 0, and at least this far in
// 1/s (for poles near 0).
inline constexpr double TheoryPoleTolerance = 0.01;

// What the Theory window shows, process-wide like the run's state: the
// slider of the root locus (a row of SliderRows, 0-4), the signal path of
// the frequency response (a Selection code) and the pole the keyboard or the
// mouse is on in the pole map (-1: none).
struct TTheoryChoice {
    int LocusSlider = 0;
    int Path = 1;
    int Pole = -1;
};
extern TTheoryChoice TheoryChoice;

// A pole with what it means for the step response: the damping ratio and the
// natural frequency of its second-order pair (for a real pole: zeta 1 and
// |s| alone), and the model's predicted overshoot (%) and 2 % settling time.
struct TPoleReading {
    std::complex<double> Pole;
    std::complex<double> SimulationPole; // the discrete model's, ln z / dt
    bool SimulationParts = false;        // farther than TheoryPoleTolerance from Pole
    double Zeta = 0;
    double NaturalFrequency = 0;
    TModelValue Overshoot, SettlingTime;
};

// The gain and phase margins of the outer loop L(s) = X/E (the error to
// position path, the inner loop closed), from the exact model's frequency
// response. Crossovers are searched from 1e-3 to 1e5 rad/s.
struct TLoopMargins {
    bool Exists = false;        // there is a loop (the controller on)
    bool GainCrossover = false; // |L| passes 1 (0 dB)
    double GainCrossoverFrequency = 0; // rad/s, the highest one
    double PhaseMargin = 0;            // degrees: 180 less the lag there
    bool PhaseCrossover = false;       // the lag passes 180 degrees
    double PhaseCrossoverFrequency = 0;
    double GainMarginDb = 0;           // -|L| in dB there
    std::string Note;                  // what is missing and why, or empty
};
TLoopMargins OuterLoopMargins(const TModelParameters& p);

// The model's parameters with one parameter slider (a row of SliderRows,
// 0-4) at a position, as its handler would set them.
TModelParameters WithSliderAt(const TSimState& s, int slider, int position);

// The root locus against one parameter slider: the poles at each of its
// positions, Min to Max.
struct TLocusPoint {
    int Position;
    double Value; // the parameter there
    std::complex<double> Poles[2];
    int Shape;
};
struct TRootLocus {
    int Slider = 0;
    int Current = 0; // the slider's position now
    std::vector<TLocusPoint> Points;
    // The indexes of Points where the shape differs from the point before:
    // critical damping, a pole crossing the imaginary axis.
    std::vector<int> Changes;
};
TRootLocus RootLocus(const TSimState& s, int slider, int current);

// Everything the window's table says, for one state of the sliders.
struct TTheory {
    TModelParameters Parameters;
    TContinuousModel Model;
    TDiscreteModel Simulation;
    TModelDeparture Departure;
    TModelStepMeasures Predicted; // for a unit step
    std::vector<TPoleReading> Poles; // of a complex pair the one above the axis, then the one below
    TLoopMargins Margins;            // of the user's own plant (BodeView: of each test plant)
};
TTheory TheoryOf(const TSimState& s);
TTheory TheoryOf(const TModelParameters& p);

// The views, drawn as figure operations in a TheoryViewWidth x
// TheoryViewHeight area at (0, top). Each keeps its chart for finding what
// is under the pointer.
inline constexpr int TheoryPoleMap = 0, TheoryRootLocus = 1, TheoryBode = 2, TheoryViewCount = 3;
inline constexpr int TheoryViewWidth = 800, TheoryViewHeight = 500;
struct TTheoryView {
    std::vector<TFigureOp> Ops;
    TFigureArea Area;
    std::vector<TReportChart> Charts;
    std::string Description; // the view in words, for a screen reader
};
TTheoryView PoleMapView(const TTheory& t, int focused, const TTextMeasure& measure, int top = 0);
TTheoryView RootLocusView(const TRootLocus& locus, const TTextMeasure& measure, int top = 0);
TTheoryView BodeView(const TSimState& s, int path, const TTextMeasure& measure, int top = 0);

// The locus point nearest to (x, y) in the view's pixels, as an index of
// Points; -1 where there are none.
int NearestLocusPoint(const TTheoryView& view, const TRootLocus& locus, double x, double y);
// The pole of t.Poles nearest to (x, y) within 12 px, or -1.
int NearestPole(const TTheoryView& view, const TTheory& t, double x, double y);

// Words and numbers.
std::string PoleText(const TPoleReading& p);         // "-3.2 + 4.1j: zeta 0.61, wn 5.2 rad/s, ..."
std::string TheoryText(const TTheory& t, const TRootLocus& locus);
// The model's part of that text (poles, zeta, wn, DC gain, predictions, the
// simulation's departure, the outer loop's margins), a line each.
std::string TheoryModelText(const TTheory& t);
// The "theory" section the Measurements text ends with: that part under its
// heading, the numbers with the given decimal separator.
std::string TheoryMeasurementsText(const TTheory& t, std::string_view decimal);
std::string PoleMapDescription(const TTheory& t);    // "two complex poles at -3.2 ± 4.1 j, ζ 0.61: ..."
std::string LocusCsv(const TRootLocus& locus);       // position, value, the poles' parts, the shape
std::string ShapeName(int shape);                    // "under-damped"

// What the Theory window draws after a run: the view of that kind (TheoryPoleMap, ...)
// with the choice's pole, slider and path, and the table's text. While a
// challenge has the window off (TheoryWithheld in app/Challenge.h), this,
// the figure and its bytes hold nothing of the model: a heading and a text
// that say the window is off (TheoryOffText); CurrentLocus has no points
// and its Current is 0.
struct TTheoryFrame {
    TTheoryView View;
    std::string Text;
};
TTheoryFrame CurrentTheoryFrame(int view, const TTextMeasure& measure);
// What a frame is drawn from, to tell whether it must be drawn anew: the
// model's parameters, the choice, the view and the last sweep.
struct TTheoryStamp {
    TModelParameters Parameters;
    TTheoryChoice Choice;
    int View = -1;
    bool SweepStarted = false;
    int SweepPath = -1;
    std::size_t SweepPoints = 0;
    double Ratio = 1; // the device pixel ratio it is painted at
    bool Off = false; // a challenge has the Theory window off
};
TTheoryStamp CurrentTheoryStamp(int view, double ratio);
bool operator==(const TTheoryStamp& a, const TTheoryStamp& b);

// Of the program's state now (SimState, the sliders' positions, the choice).
TTheory CurrentTheory();
TRootLocus CurrentLocus();
// The three views one above the other, as a figure of TheoryViewWidth x
// TheoryViewCount * TheoryViewHeight, and its bytes in a format of the
// output table of kind OutputTheory.
// The frequency response is of that path (a Selection code), or with -1 of
// the last sweep's path (without one, the error to position path).
TTheoryView CurrentTheoryFigure(const TTextMeasure& measure, int path = -1);
std::string CurrentTheoryBytes(int format, const TTextMeasure& measure, int path = -1);
