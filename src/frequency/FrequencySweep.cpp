#include "frequency/FrequencySweep.h"

#include <cmath>
#include <complex>
#include <string>
#include <utility>

#include "common/MathError.h"
#include "common/NumberFormat.h"
#include "common/PlainNumber.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "common/RunLoop.h"
#include "frequency/ChartFrame.h"
#include "frequency/KeptSweep.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "model/ExactModel.h"

double SweepFreq = 0;
double SweepTime = 0;
TSweepRecord SweepRecord;

namespace {

// What one test frequency measures over its eight cycles.
struct TPointSums {
    double InputSquares = 0;
    double OutputSquares = 0;
    bool Crossed = false; // both signals crossed zero downward in the eighth cycle
};

// The two signals a sweep measures, read after every step. For the signal
// paths of the response buttons the fields are fixed at compile time, so the
// copy of the model in MeasurePoint stays in registers. Any other pair of
// fields, which RunFrequencySweep accepts as well (the tests measure a pair
// whose input and output both stay 0), is read through member pointers.
template <double TSimState::*Input, double TSimState::*Output>
struct TFixedPair {
    double In(const TSimState& s) const { return s.*Input; }
    double Out(const TSimState& s) const { return s.*Output; }
};
struct TAnyPair {
    double TSimState::*Input;
    double TSimState::*Output;
    double In(const TSimState& s) const { return s.*Input; }
    double Out(const TSimState& s) const { return s.*Output; }
};

// Eight cycles of the sinusoidal target at SweepFreq. The crossing times are
// those of the last downward zero crossing in the eighth cycle; they keep
// their values when a signal does not cross. Runs on a local copy of the
// model and allocates nothing.
template <class Pair>
TPointSums MeasurePoint(const Pair& pair, double& inputCrossing, double& outputCrossing)
{
    TSimState s = SimState;
    const double freq = SweepFreq;
    double time = SweepTime;
    double sumIn = 0, sumOut = 0;
    double prevIn = 0, prevOut = 0;
    double inCross = inputCrossing, outCross = outputCrossing;
    bool inCrossed = false, outCrossed = false;
    int cycles = 0;
    while (cycles < 8) {
        s.Target = 200 * std::sin(2 * Pi * freq * time);
        StepSimulation(s);
        const double in = pair.In(s);
        const double out = pair.Out(s);
        sumIn += in * in;
        sumOut += out * out;
        if (cycles == 7) {
            if (in < 0 && prevIn >= 0) {
                inCross = time;
                inCrossed = true;
            }
            prevIn = in;
            if (out < 0 && prevOut >= 0) {
                outCross = time;
                outCrossed = true;
            }
            prevOut = out;
        }
        time = time + s.TimeStep;
        if (freq * time >= 1)
            time = 0;
        if (time == 0)
            ++cycles;
    }
    SimState = s;
    SweepTime = time;
    inputCrossing = inCross;
    outputCrossing = outCross;
    return {sumIn, sumOut, inCrossed && outCrossed};
}

template <std::size_t... Path>
TPointSums MeasurePointOf(double TSimState::*input, double TSimState::*output, double& inputCrossing,
                          double& outputCrossing, std::index_sequence<Path...>)
{
    TPointSums sums;
    const bool fixed =
        ((input == SignalPaths[Path].Input && output == SignalPaths[Path].Output &&
          (sums = MeasurePoint(TFixedPair<SignalPaths[Path].Input, SignalPaths[Path].Output>{}, inputCrossing,
                               outputCrossing),
           true)) ||
         ...);
    if (!fixed)
        sums = MeasurePoint(TAnyPair{input, output}, inputCrossing, outputCrossing);
    return sums;
}

// Gain as the ratio of the RMS values. A sum that is no longer finite stops
// the sweep before anything reaches a pixel: the model's values start out
// finite, so an infinity or a NaN in a sum always began with an overflow,
// either of a sum itself or of the model running away.
double MeasuredGain(const TPointSums& sums)
{
    const double in = sums.InputSquares, out = sums.OutputSquares;
    if (!std::isfinite(in) || !std::isfinite(out))
        RaiseOverflow();
    if (in == 0) {
        if (out == 0)
            RaiseInvalidOp(); // 0 / 0
        RaiseZeroDivide();
    }
    const double gain = std::sqrt(out / in);
    if (std::isinf(gain))
        RaiseOverflow();
    return gain;
}

// The user's plant, put back when the sweep ends, however it ends.
class TPlantKeeper {
public:
    TPlantKeeper()
        : Spring(SimState.SpringRate), Damping(SimState.DampingRate), Load(SimState.LoadMass),
          Total(SimState.TotalMass) {}
    ~TPlantKeeper()
    {
        SimState.SpringRate = Spring;
        SimState.DampingRate = Damping;
        SimState.LoadMass = Load;
        SimState.TotalMass = Total;
    }
    TPlantKeeper(const TPlantKeeper&) = delete;
    TPlantKeeper& operator=(const TPlantKeeper&) = delete;

private:
    double Spring, Damping, Load, Total;
};

// A point of a chart.
struct TChartPoint {
    int X, Y;
};

// One measured point of one polyline (the gain or the phase) in its colour:
// the first and the last point get their value written beside them at the
// given offset; every point after the first is joined to the previous one.
void DrawSweepPoint(TCanvas& canvas, TColor colour, int k, TChartPoint point, TChartPoint& previous, int labelDx,
                    int labelDy, const std::string& label)
{
    canvas.PenColor = colour;
    canvas.FontColor = colour;
    if (k == 1 || k == 13)
        canvas.TextOut(PixelAdd(point.X, labelDx), PixelAdd(point.Y, labelDy), label);
    if (k == 1)
        previous = point;
    canvas.MoveTo(previous.X, previous.Y);
    if (k > 1)
        canvas.LineTo(point.X, point.Y);
    previous = point;
}

// The models of one chart's loop, built once per chart from the parameters.
struct TChartModel {
    TModelParameters Parameters;
    TContinuousModel Continuous;
    int Input = -1, Output = -1; // model signal codes of a path's pair, -1 for another pair
    bool SimulationGrows = false;  // a pole of the simulation's recurrence outside the unit circle
    double SlowTimeConstant = 0;   // s, of the slowest decaying pole of the continuous model
};

TChartModel ChartModelOf(const TSimState& s, double TSimState::*input, double TSimState::*output)
{
    TChartModel m;
    m.Parameters = ModelParametersOf(s);
    m.Continuous = ContinuousModel(m.Parameters);
    for (const TSignalPath& path : SignalPaths)
        if (path.Input == input && path.Output == output) {
            m.Input = path.ModelInput;
            m.Output = path.ModelOutput;
        }
    const TDiscreteModel discrete = DiscreteModel(m.Parameters);
    // A pole at 1 (an integrator) holds; one beyond it by more than its
    // rounding grows.
    for (const std::complex<double>& z : discrete.Poles)
        if (!(std::abs(z) <= 1 + 1e-9))
            m.SimulationGrows = true;
    double slowest = 0;
    for (const std::complex<double>& pole : m.Continuous.Poles)
        if (pole.real() < 0 && (slowest == 0 || -pole.real() < slowest))
            slowest = -pole.real();
    m.SlowTimeConstant = slowest > 0 ? 1 / slowest : 0;
    return m;
}

// Three significant digits, a decimal point: the numbers inside a note.
std::string NoteNumber(double v)
{
    const double a = std::fabs(v);
    return FixedText(v, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

// Why the loop has no steady state, or empty where it has one.
std::string NoSteadyStateText(const TChartModel& m)
{
    std::string why;
    switch (m.Continuous.Shape) {
    case ModelUnstable:
        why = "no steady state: the loop is unstable (a pole right of the axis)";
        break;
    case ModelUndamped:
        why = "no steady state: the loop is undamped (poles on the imaginary axis) and its start-up oscillation "
              "never decays";
        break;
    case ModelIntegrator:
        why = "no steady state: the loop integrates (a pole at 0) and keeps the offset of its start-up";
        break;
    case ModelDoubleIntegrator:
        why = "no steady state: the loop integrates twice (both poles at 0) and the output drifts away";
        break;
    case ModelDegenerate:
        why = "no steady state: the loop has no mass";
        break;
    default:
        if (m.SimulationGrows)
            return "no steady state in the simulation: at its time step of " + ShortestText(1000 * m.Parameters.TimeStep) +
                   " ms the loop is unstable (the continuous model's is stable)";
        return std::string();
    }
    if (m.SimulationGrows)
        why += " / the simulated output grows";
    return why;
}

// The point's place, its nominal frequency and what the continuous model
// says there; the note that holds whatever is measured.
TSweepPoint ModelPoint(const TChartModel& m, int row, int k, double freq, double totalMass)
{
    TSweepPoint p{};
    p.Chart = row;
    p.Index = k;
    p.AngularFrequency = 2 * Pi * freq;
    p.NominalFrequency = NominalSweepFrequency(k);
    p.TotalMass = totalMass;
    if (m.Input < 0 || m.Output < 0) {
        p.Note = SweepNoteNoModel;
        p.NoteText = "no model of this pair of signals";
        return p;
    }
    const TFrequencyPoint f = ContinuousFrequencyResponse(m.Parameters, m.Input, m.Output, p.AngularFrequency);
    p.ModelExists = f.Exists;
    p.ModelGain = f.Gain;
    p.ModelGainDb = f.GainDb;
    p.ModelPhaseLag = f.PhaseLag;
    if (m.Input == ModelPosError && !m.Parameters.Controlling) {
        p.Note = SweepNoteNoErrorSignal;
        p.NoteText = "no error signal with the controller off (the error keeps its value from the last "
                     "controlled step)";
        return p;
    }
    const std::string noSteadyState = NoSteadyStateText(m);
    if (!noSteadyState.empty()) {
        p.Note = SweepNoteNoSteadyState;
        p.NoteText = noSteadyState;
    }
    return p;
}

// Degrees from b to a, modulo 360, in (-180, 180].
double PhaseDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    else if (d <= -180)
        d += 360;
    return d;
}

// Gain and lag within the tolerances of the model point's.
bool Agrees(double gain, double lag, const TFrequencyPoint& model)
{
    return model.Exists && std::fabs(gain - model.Gain) <= SweepGainTolerance * model.Gain &&
           std::fabs(PhaseDifference(lag, model.PhaseLag)) <= SweepPhaseTolerance;
}

// The note of a measured point: none where it agrees with the model, else
// the first reason that applies.
void NotePoint(TSweepPoint& p, const TChartModel& m)
{
    if (p.Note == SweepNoteNoModel || p.Note == SweepNoteNoErrorSignal)
        return;
    TFrequencyPoint model;
    model.Exists = p.ModelExists;
    model.Gain = p.ModelGain;
    model.PhaseLag = p.ModelPhaseLag;
    if (Agrees(p.Gain, p.PhaseLag, model)) {
        p.Note = SweepNoteNone;
        p.NoteText.clear();
        return;
    }
    if (p.Note == SweepNoteNoSteadyState)
        return;
    if (!model.Exists) {
        // Not expected of a loop with a steady state; said rather than hidden.
        p.Note = SweepNoteNoSteadyState;
        p.NoteText = "no steady state in the model";
        return;
    }
    if (!p.Crossed) {
        p.Note = SweepNoteNoCrossing;
        p.NoteText = "a signal does not cross zero downward in the eighth cycle: the lag uses the crossing times "
                     "of an earlier point";
        return;
    }
    const TFrequencyPoint simulation = DiscreteFrequencyResponse(m.Parameters, m.Input, m.Output, p.AngularFrequency);
    if (!Agrees(simulation.Gain, simulation.PhaseLag, model)) {
        p.Note = SweepNoteTimeStep;
        p.NoteText = "the simulation's own steady state parts from the continuous model here (gain " +
                     NoteNumber(simulation.Gain) + " lag " + NoteNumber(simulation.PhaseLag) + " deg at its time step of " +
                     ShortestText(1000 * m.Parameters.TimeStep) + " ms)";
        return;
    }
    const double window = 8 * 2 * Pi / p.AngularFrequency;
    p.Note = SweepNoteTransient;
    p.NoteText = "the start-up transient inside the 8 cycles (the slowest pole's time constant " +
                 NoteNumber(m.SlowTimeConstant) + " s against 8 cycles of " + NoteNumber(window) + " s)";
}

} // namespace

void RunFrequencySweep(double TSimState::*input, double TSimState::*output)
{
    TCanvas& canvas = *FormCanvas;
    Running = false;
    ResetRun();
    TPlantKeeper keeper;
    const char* title = Selection >= 0 && Selection < SignalPathCount ? SignalPaths[Selection].Title : "";

    TSweepRecord& record = SweepRecord;
    record.Started = true;
    record.Complete = false;
    record.Error.clear();
    record.Points.clear();
    record.Points.reserve(TestPlantCount * 13);
    record.Path = Selection >= 0 && Selection < SignalPathCount ? Selection : -1;
    record.PathTitle = title;
    record.PosGain = SimState.PosGain;
    record.VelGain = SimState.VelGain;
    record.BaseMass = SimState.BaseMass;
    record.Controlling = SimState.Controlling;
    // The point being measured, with its model values, until it is drawn.
    TSweepPoint point{};
    bool measuring = false;
    try {

        for (int row = 0; row < TestPlantCount; ++row) {
            DrawChartFrame(100, 195 * row + 10, row);
            // A kept sweep of this path behind the new one (nothing without).
            DrawKeptSweepRow(canvas, record.Path, row);
            SimState.DampingRate = TestPlants[row].DampingRate;
            SimState.LoadMass = TestPlants[row].LoadMass;
            SimState.SpringRate = TestPlants[row].SpringRate;
            SimState.TotalMass = SimState.BaseMass + SimState.LoadMass;
            const TChartModel model = ChartModelOf(SimState, input, output);
            SweepFreq = 0.015915494309189534; // 0.1 rad/s
            // Reset once per row: a signal that does not cross keeps the time of
            // the previous point.
            double inputCrossing = 0, outputCrossing = 0;
            TChartPoint prevMagnitude{0, 0}, prevPhase{0, 0};

            for (int k = 1; k <= 13; ++k) {
                SweepTime = 0;
                SimState.MassVelocity = 0;
                SimState.MassPosition = 0;
                point = ModelPoint(model, row, k, SweepFreq, SimState.TotalMass);
                measuring = true;

                canvas.FontColor = clBlack;
                canvas.SetFontSize(12);
                canvas.TextOut(PixelSub(PlotGeometry.SavedClientWidth, 200), 20, title);
                if (KeptSweep.Kept && KeptSweep.Record.Path == record.Path && k == 1 && row == 0) {
                    canvas.SetFontSize(8);
                    canvas.FontColor = KeptSweepColor;
                    canvas.TextOut(PixelSub(PlotGeometry.SavedClientWidth, 200), 42, KeptSweepCaption());
                }
                canvas.SetFontSize(10);

                const TPointSums sums = MeasurePointOf(input, output, inputCrossing, outputCrossing,
                                                       std::make_index_sequence<SignalPathCount>{});

                const double gain = MeasuredGain(sums);
                const int x = RoundToInt(75 * std::log10(10 * SweepFreq * 2 * Pi)) + 350;
                if (gain == 0)
                    RaiseZeroDivide(); // the logarithm of zero
                const double gainDb = 20 * std::log10(gain);
                const int y = PixelSub(195 * row + 170, 2LL * RoundToInt(gainDb));

                const bool labelled = k == 1 || k == 13;
                DrawSweepPoint(canvas, clRed, k, {x, y}, prevMagnitude, 6, -12,
                               labelled ? FloatToStrF(gain, 3, 1) : std::string());

                const double lag = outputCrossing - inputCrossing;
                const int phase = RoundToInt(lag * SweepFreq * 360);
                const int phaseY = PixelAdd(RoundToInt(lag * SweepFreq * 320), 195 * row + 90);
                DrawSweepPoint(canvas, clBlue, k, {x, phaseY}, prevPhase, -12, -15,
                               labelled ? IntToStr(phase) : std::string());
                point.Gain = gain;
                point.GainDb = gainDb;
                point.PhaseLag = lag * SweepFreq * 360;
                point.Crossed = sums.Crossed;
                NotePoint(point, model);
                record.Points.push_back(std::move(point));
                measuring = false;

                SweepFreq = SweepFreq * std::exp(std::log(130.0) / 12);
                SweepTime = 0;
            }
        }
    } catch (const EMathError& e) {
        record.Error = e.what();
        if (measuring) {
            // The point that failed: what the model says there, and why
            // nothing was measured.
            point.Measured = false;
            point.Gain = point.GainDb = point.PhaseLag = 0;
            point.Crossed = false;
            std::string why = point.Note == SweepNoteNoErrorSignal || point.Note == SweepNoteNoSteadyState
                                  ? " / " + point.NoteText
                                  : std::string();
            point.Note = SweepNoteFailed;
            point.NoteText = "not measured: " + record.Error + why;
            record.Points.push_back(std::move(point));
        }
        throw;
    }
    record.Complete = true;
    DisplayMode = DisplaySweepFinished;
}

double NominalSweepFrequency(int index)
{
    const double w = 0.1 * std::pow(130.0, (index - 1) / 12.0);
    // 3 significant digits, as the nearest double to the decimal: 10^e is
    // exact for the small e needed here, and a division by it rounds once.
    const int e = static_cast<int>(std::floor(std::log10(w)));
    const double scale = std::pow(10.0, std::abs(2 - e));
    return 2 - e >= 0 ? std::round(w * scale) / scale : std::round(w / scale) * scale;
}
