#include "frequency/FrequencySweep.h"

#include <cmath>

#include "app/Quorvel4.h"
#include "common/MathError.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "frequency/ChartFrame.h"
#include "frequency/ResponseSelection.h"

double SweepFreq = 0;
double SweepTime = 0;

namespace {

struct TTestPlant {
    double DampingRate, LoadMass, SpringRate;
};
// A spring, a damper and a free mass.
constexpr TTestPlant TestPlants[3] = {{0, 0, 250}, {100, 0, 0}, {0, 20, 0}};

// What one test frequency measures over its eight cycles.
struct TPointSums {
    double InputSquares = 0;
    double OutputSquares = 0;
};

// The two signals a sweep measures, read after every step. For the three
// pairs of the response buttons the fields are fixed at compile time, so the
// copy of the model in MeasurePoint stays in registers; any other pair is read
// through member pointers.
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

TPointSums MeasurePointOf(double TSimState::*input, double TSimState::*output, double& inputCrossing,
                          double& outputCrossing)
{
    using S = TSimState;
    if (input == &S::PosError && output == &S::Force)
        return MeasurePoint(TFixedPair<&S::PosError, &S::Force>{}, inputCrossing, outputCrossing);
    if (input == &S::PosError && output == &S::MassPosition)
        return MeasurePoint(TFixedPair<&S::PosError, &S::MassPosition>{}, inputCrossing, outputCrossing);
    if (input == &S::Target && output == &S::MassPosition)
        return MeasurePoint(TFixedPair<&S::Target, &S::MassPosition>{}, inputCrossing, outputCrossing);
    return MeasurePoint(TAnyPair{input, output}, inputCrossing, outputCrossing);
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

} // namespace

void RunFrequencySweep(double TSimState::*input, double TSimState::*output)
{
    TCanvas& canvas = *Quorvel4->Canvas;
    Running = false;
    ResetRun();
    TPlantKeeper keeper;
    const char* title = Selection >= 0 && Selection <= 2 ? ResponseTitles[Selection] : "";

    for (int row = 0; row <= 2; ++row) {
        DrawChartFrame(100, 195 * row + 10, row);
        SimState.DampingRate = TestPlants[row].DampingRate;
        SimState.LoadMass = TestPlants[row].LoadMass;
        SimState.SpringRate = TestPlants[row].SpringRate;
        SimState.TotalMass = SimState.BaseMass + SimState.LoadMass;
        SweepFreq = 0.015915494309189534; // 0.1 rad/s
        // Reset once per row: a signal that does not cross keeps the time of
        // the previous point.
        double inputCrossing = 0, outputCrossing = 0;
        int prevMagX = 0, prevMagY = 0, prevPhaseX = 0, prevPhaseY = 0;

        for (int k = 1; k <= 13; ++k) {
            SweepTime = 0;
            SimState.MassVelocity = 0;
            SimState.MassPosition = 0;

            canvas.FontColor = clBlack;
            canvas.SetFontSize(12);
            canvas.TextOut(PixelSub(PlotGeometry.SavedClientWidth, 200), 20, title);
            canvas.SetFontSize(10);

            const TPointSums sums = MeasurePointOf(input, output, inputCrossing, outputCrossing);

            const double gain = MeasuredGain(sums);
            const int x = RoundToInt(75 * std::log10(10 * SweepFreq * 2 * Pi)) + 350;
            if (gain == 0)
                RaiseZeroDivide(); // the logarithm of zero
            const int y = PixelSub(195 * row + 170, 2LL * RoundToInt(20 * std::log10(gain)));

            canvas.PenColor = clRed;
            canvas.FontColor = clRed;
            if (k == 1 || k == 13)
                canvas.TextOut(PixelAdd(x, 6), PixelSub(y, 12), FloatToStrF(gain, 3, 1));
            if (k == 1) {
                prevMagX = x;
                prevMagY = y;
            }
            canvas.MoveTo(prevMagX, prevMagY);
            if (k > 1)
                canvas.LineTo(x, y);
            prevMagY = y;

            canvas.PenColor = clBlue;
            const double lag = outputCrossing - inputCrossing;
            const int phase = RoundToInt(lag * SweepFreq * 360);
            const int phaseY = PixelAdd(RoundToInt(lag * SweepFreq * 320), 195 * row + 90);
            canvas.FontColor = clBlue;
            if (k == 1 || k == 13)
                canvas.TextOut(PixelSub(x, 12), PixelSub(phaseY, 15), IntToStr(phase));
            if (k == 1) {
                prevPhaseX = x;
                prevPhaseY = phaseY;
            }
            canvas.MoveTo(prevPhaseX, prevPhaseY);
            if (k > 1)
                canvas.LineTo(x, phaseY);
            prevPhaseX = x;
            prevPhaseY = phaseY;
            prevMagX = x;

            SweepFreq = SweepFreq * std::exp(std::log(130.0) / 12);
            SweepTime = 0;
        }
    }
    DisplayMode = 3;
}
