#include "frequency/FrequencySweep.h"

#include <cmath>
#include <string>
#include <utility>

#include "common/MathError.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "common/RunLoop.h"
#include "frequency/ChartFrame.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"

double SweepFreq = 0;
double SweepTime = 0;
TSweepRecord SweepRecord;

namespace {

// What one test frequency measures over its eight cycles.
struct TPointSums {
    double InputSquares = 0;
    double OutputSquares = 0;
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
    int cycles = 0;
    while (cycles < 8) {
        s.Target = 200 * std::sin(2 * Pi * freq * time);
        StepSimulation(s);
        const double in = pair.In(s);
        const double out = pair.Out(s);
        sumIn += in * in;
        sumOut += out * out;
        if (cycles == 7) {
            if (in < 0 && prevIn >= 0)
                inCross = time;
            prevIn = in;
            if (out < 0 && prevOut >= 0)
                outCross = time;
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
    return {sumIn, sumOut};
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
    record.Controlling = SimState.Controlling;
    try {

        for (int row = 0; row < TestPlantCount; ++row) {
            DrawChartFrame(100, 195 * row + 10, row);
            SimState.DampingRate = TestPlants[row].DampingRate;
            SimState.LoadMass = TestPlants[row].LoadMass;
            SimState.SpringRate = TestPlants[row].SpringRate;
            SimState.TotalMass = SimState.BaseMass + SimState.LoadMass;
            SweepFreq = 0.015915494309189534; // 0.1 rad/s
            // Reset once per row: a signal that does not cross keeps the time of
            // the previous point.
            double inputCrossing = 0, outputCrossing = 0;
            TChartPoint prevMagnitude{0, 0}, prevPhase{0, 0};

            for (int k = 1; k <= 13; ++k) {
                SweepTime = 0;
                SimState.MassVelocity = 0;
                SimState.MassPosition = 0;

                canvas.FontColor = clBlack;
                canvas.SetFontSize(12);
                canvas.TextOut(PixelSub(PlotGeometry.SavedClientWidth, 200), 20, title);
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
                record.Points.push_back({row, k, 2 * Pi * SweepFreq, gain, gainDb, lag * SweepFreq * 360});

                SweepFreq = SweepFreq * std::exp(std::log(130.0) / 12);
                SweepTime = 0;
            }
        }
    } catch (const EMathError& e) {
        record.Error = e.what();
        throw;
    }
    record.Complete = true;
    DisplayMode = DisplaySweepFinished;
}
