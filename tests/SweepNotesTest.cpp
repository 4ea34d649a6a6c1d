// What a sweep says about its numbers: the continuous model beside each
// measured point, and a note with the reason where the two part. The
// simulation's own steady state (its cycles 9-16) is the referee: the discrete
// model must match it, and the 8-cycle measurement may depart from it only
// where a note says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DataExport.h"
#include "app/PlotDescription.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "model/ExactModel.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"

namespace {

// The sweep's test frequencies (Hz), as it steps through them.
std::vector<double> SweepFrequencies()
{
    std::vector<double> f{0.015915494309189534};
    for (int k = 2; k <= 13; ++k)
        f.push_back(f.back() * std::exp(std::log(130.0) / 12));
    return f;
}

// Degrees from b to a modulo 360, in (-180, 180].
double PhaseDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    return d > 180 ? d - 360 : d <= -180 ? d + 360 : d;
}

// The sweep's own measurement (RMS ratio, lag of the last downward zero
// crossings) over cycles first..last (1-based) of the test sinusoid, from
// rest with no force carried in.
struct TMeasured {
    double Gain, Lag;
};
TMeasured MeasureCycles(TSimState s, double TSimState::*input, double TSimState::*output, double freq, int first,
                        int last)
{
    s.MassPosition = s.MassVelocity = s.MassAccel = s.Force = s.PosError = s.VelError = 0;
    double time = 0, sumIn = 0, sumOut = 0, prevIn = 0, prevOut = 0, inCross = 0, outCross = 0;
    for (int cycle = 1; cycle <= last;) {
        s.Target = 200 * std::sin(2 * Pi * freq * time);
        StepSimulation(s);
        const double in = s.*input, out = s.*output;
        if (cycle >= first) {
            sumIn += in * in;
            sumOut += out * out;
        }
        if (cycle == last) {
            if (in < 0 && prevIn >= 0)
                inCross = time;
            if (out < 0 && prevOut >= 0)
                outCross = time;
            prevIn = in;
            prevOut = out;
        }
        time = time + s.TimeStep;
        if (freq * time >= 1)
            time = 0;
        if (time == 0)
            ++cycle;
    }
    return {std::sqrt(sumOut / sumIn), (outCross - inCross) * freq * 360};
}

// The loop as the sweep runs it for a chart.
TSimState ChartState(double posGain, double velGain, bool controlling, int chart)
{
    TSimState s{};
    s.PosGain = posGain;
    s.VelGain = velGain;
    s.Controlling = controlling;
    s.BaseMass = 0.2;
    s.LoadMass = TestPlants[chart].LoadMass;
    s.TotalMass = s.BaseMass + s.LoadMass;
    s.SpringRate = TestPlants[chart].SpringRate;
    s.DampingRate = TestPlants[chart].DampingRate;
    s.TimeStep = 0.0005;
    return s;
}

// The first cycle of a window long after the start-up: from cycle 9, or
// later where the slowest pole's time constant is long against 8 cycles (10
// time constants after the start).
int SettledCycle(const TSimState& s, double freq)
{
    const TContinuousModel m = ContinuousModel(ModelParametersOf(s));
    double slowest = 1e300;
    for (const std::complex<double>& pole : m.Poles)
        slowest = std::min(slowest, -pole.real());
    return std::max(9, 1 + static_cast<int>(std::ceil(10 / slowest * freq)));
}

struct TGains {
    const char* Name;
    const char* Sliders; // script lines that set them
    double PosGain, VelGain;
    double LagTolerance; // degrees between the simulation's steady state and the discrete model
};
const TGains Gains[] = {
    {"Defaults", "", 1.5, 75, 1},
    {"LowPositionGain", "slider Gain3 2\n", 0.2, 75, 1},
    // The test sinusoid restarts at a whole step each cycle: a jump of up to
    // 200 w dt in the target, which Kv Kp = 5000 turns into a kick of the
    // force that shifts its zero crossing by up to 1.8 degrees (error to
    // force, free mass, low frequencies), a sinusoid the discrete model
    // does not have.
    {"HighGains", "slider Gain3 100\nslider Gain2 100\n", 10, 500, 2},
};

class SweepSteadyState : public ::testing::TestWithParam<TGains> {};

// The discrete model is the simulation's steady state: for every path, plant
// and frequency, cycles 9-16 of the simulation (later cycles where the
// slowest pole is slow against them) give its gain within 0.5 % and its lag
// within 1 degree.
TEST_P(SweepSteadyState, TheDiscreteModelIsTheSimulationsCycles9To16)
{
    const TGains& g = GetParam();
    double worstGain = 0, worstLag = 0;
    for (const TSignalPath& path : SignalPaths)
        for (int chart = 0; chart < TestPlantCount; ++chart) {
            const TSimState s = ChartState(g.PosGain, g.VelGain, true, chart);
            const TModelParameters p = ModelParametersOf(s);
            for (double f : SweepFrequencies()) {
                const TFrequencyPoint model =
                    DiscreteFrequencyResponse(p, path.ModelInput, path.ModelOutput, 2 * Pi * f);
                ASSERT_TRUE(model.Exists) << path.Title << " " << chart << " " << f;
                const int first = SettledCycle(s, f);
                const TMeasured m = MeasureCycles(s, path.Input, path.Output, f, first, first + 7);
                const double gain = std::fabs(m.Gain / model.Gain - 1), lag = std::fabs(PhaseDifference(m.Lag, model.PhaseLag));
                EXPECT_LE(gain, 0.005) << path.Title << " " << TestPlants[chart].Title << " at " << 2 * Pi * f;
                EXPECT_LE(lag, g.LagTolerance) << path.Title << " " << TestPlants[chart].Title << " at " << 2 * Pi * f;
                worstGain = std::max(worstGain, gain);
                worstLag = std::max(worstLag, lag);
            }
        }
    RecordProperty("worst_gain_percent", std::to_string(100 * worstGain));
    RecordProperty("worst_lag_degrees", std::to_string(worstLag));
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepSteadyState, ::testing::ValuesIn(Gains),
                         [](const ::testing::TestParamInfo<TGains>& info) { return info.param.Name; });

struct TNotesCase {
    const TGains* Gains;
    int Path;
};

class SweepNotes : public ::testing::TestWithParam<TNotesCase> {};

// The notes are right: no note where the 8 cycles agree with the model
// within the tolerances; where they part, the reason holds: a note that the
// eighth cycle had no crossing where it had none, else a transient note
// where the simulation's steady state (a window of 8 cycles long after the
// start-up) does agree with the model, a time-step note where it does not.
TEST_P(SweepNotes, SayWhyTheEightCyclesPartFromTheModel)
{
    const TGains& g = *GetParam().Gains;
    const TSignalPath& path = SignalPaths[GetParam().Path];
    const TReplayResult r = Replay(std::string(g.Sliders) + "idle\nclick " + path.Button + "\nidle\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_TRUE(SweepRecord.Complete) << SweepRecord.Error;
    ASSERT_EQ(SweepRecord.Points.size(), 39u);
    const std::vector<double> freqs = SweepFrequencies();
    for (const TSweepPoint& p : SweepRecord.Points) {
        SCOPED_TRACE(std::string(TestPlants[p.Chart].Title) + " point " + std::to_string(p.Index) + ": " + p.NoteText);
        ASSERT_TRUE(p.ModelExists);
        const double gainOff = std::fabs(p.Gain - p.ModelGain) / p.ModelGain;
        const double lagOff = std::fabs(PhaseDifference(p.PhaseLag, p.ModelPhaseLag));
        const bool agree = gainOff <= SweepGainTolerance && lagOff <= SweepPhaseTolerance;
        EXPECT_EQ(p.Note == SweepNoteNone, agree) << gainOff << " " << lagOff;
        EXPECT_EQ(p.NoteText.empty(), agree);
        if (agree)
            continue;
        const TSimState s = ChartState(g.PosGain, g.VelGain, true, p.Chart);
        const double f = freqs[static_cast<std::size_t>(p.Index - 1)];
        const int first = SettledCycle(s, f);
        const TMeasured steady = MeasureCycles(s, path.Input, path.Output, f, first, first + 7);
        if (std::getenv("QUORVEL4_NOTES_TRACE"))
            std::printf("%s %d %d gain %.4f lag %.3f | steady %d gain %.4f lag %.3f | %s\n", path.Button, p.Chart,
                        p.Index, gainOff, lagOff, first, std::fabs(steady.Gain - p.ModelGain) / p.ModelGain,
                        std::fabs(PhaseDifference(steady.Lag, p.ModelPhaseLag)), p.NoteText.c_str());
        const bool steadyAgrees = std::fabs(steady.Gain - p.ModelGain) <= SweepGainTolerance * p.ModelGain &&
                                  std::fabs(PhaseDifference(steady.Lag, p.ModelPhaseLag)) <= SweepPhaseTolerance;
        if (!p.Crossed) {
            EXPECT_EQ(p.Note, SweepNoteNoCrossing);
        } else if (steadyAgrees) {
            EXPECT_EQ(p.Note, SweepNoteTransient);
            EXPECT_NE(p.NoteText.find("start-up transient"), std::string::npos);
        } else {
            EXPECT_EQ(p.Note, SweepNoteTimeStep);
        }
    }
}

std::vector<TNotesCase> NotesCases()
{
    std::vector<TNotesCase> cases;
    for (const TGains& g : Gains)
        for (int path = 0; path < SignalPathCount; ++path)
            cases.push_back({&g, path});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepNotes, ::testing::ValuesIn(NotesCases()),
                         [](const ::testing::TestParamInfo<TNotesCase>& info) {
                             return std::string(info.param.Gains->Name) + SignalPaths[info.param.Path].Button;
                         });

// The points the figures of a start-up transient came from: with the
// defaults, target to position of the free mass at 13 rad/s reads -24.55 dB
// against the model's -29.7, and error to position of the damper lags by
// several degrees more than the model; both say it is the transient.
TEST(SweepNotes, TheStartUpTransientIsNamedWithItsTimeConstant)
{
    ASSERT_EQ(Replay("idle\nclick TargetPos\nidle\n").Status, 0);
    const TSweepPoint freeMass = SweepRecord.Points.back();
    ASSERT_EQ(freeMass.Chart, 2);
    ASSERT_EQ(freeMass.Index, 13);
    EXPECT_NEAR(freeMass.GainDb, -24.55, 0.01);
    EXPECT_NEAR(freeMass.ModelGainDb, -29.7, 0.1);
    EXPECT_EQ(freeMass.Note, SweepNoteTransient);
    // m = 20.2, c + Kv = 75: the pair's real part -75 / 40.4, a time
    // constant of 0.539 s against 8 cycles of 2 pi / 13 s.
    EXPECT_NE(freeMass.NoteText.find("time constant 0.539 s; 8 cycles 3.87 s"), std::string::npos)
        << freeMass.NoteText;

    ASSERT_EQ(Replay("idle\nclick ErrPos\nidle\n").Status, 0);
    int transients = 0;
    for (const TSweepPoint& p : SweepRecord.Points)
        if (p.Chart == 1 && p.Note == SweepNoteTransient)
            ++transients;
    EXPECT_GT(transients, 0);
}

// The cells of a CSV without quotes, by row, and a column by its name.
std::vector<std::vector<std::string>> CsvCells(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitLines(text)) {
        rows.emplace_back(1);
        for (char c : line)
            if (c == ',')
                rows.back().emplace_back();
            else
                rows.back().back() += c;
    }
    return rows;
}
std::size_t Column(const std::vector<std::string>& header, const std::string& name)
{
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return static_cast<std::size_t>(at - header.begin());
}

struct TSaid {
    std::string Csv, Text, Description;
};
TSaid SweepAfter(const std::string& script)
{
    const TReplayResult r = Replay(script);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return {CurrentDataCsv(), CurrentMeasurementsText(), PlotDescription()};
}

class OpenLoopErrorPaths : public ::testing::TestWithParam<const char*> {};

// With the controller off the error is not updated: the charts show the
// response to the value it kept from the last controlled step, which
// depends on what ran before. The table keeps those numbers (what the chart
// draws) beside empty model cells; the text and the words give no number
// but the note, the same whatever ran before.
TEST_P(OpenLoopErrorPaths, SayThereIsNoErrorSignalWhateverRanBefore)
{
    const std::string button = GetParam();
    const TSaid a = SweepAfter("slider Gain3 40\nidle\nclick Button3\nslider Gain3 15\nclick " + button + "\nidle\n");
    ASSERT_TRUE(SweepRecord.Complete) << SweepRecord.Error;
    for (const TSweepPoint& p : SweepRecord.Points) {
        EXPECT_EQ(p.Note, SweepNoteNoErrorSignal);
        EXPECT_FALSE(p.ModelExists);
    }
    const TSaid b = SweepAfter("slider Gain2 30\nidle\nidle\nclick Button3\nslider Gain2 15\nclick " + button + "\nidle\n");
    ASSERT_TRUE(SweepRecord.Complete) << SweepRecord.Error;
    EXPECT_NE(a.Csv, b.Csv) << "the measured numbers come from the kept error";
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_NE(a.Text.find("no error signal with the controller off"), std::string::npos) << a.Text;
    EXPECT_EQ(a.Description.rfind("No error signal with the controller off", 0), 0u) << a.Description;

    const auto rows = CsvCells(a.Csv);
    ASSERT_EQ(rows.size(), 40u);
    const std::size_t gain = Column(rows[0], "gain: output RMS / input RMS over cycles 1-8 from rest (ratio)");
    const std::size_t model = Column(rows[0], "model gain: continuous model in steady state (ratio)");
    const std::size_t note = Column(rows[0], "note");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i][gain].empty());
        EXPECT_EQ(rows[i][model], "");
        EXPECT_EQ(rows[i][note].rfind("no error signal with the controller off", 0), 0u) << rows[i][note];
    }

    // Before any controlled step the kept error is 0: the sweep stops at its
    // first point, and its row says so and why.
    const TSaid c = SweepAfter("click Button3\nclick " + button + "\nidle\n");
    ASSERT_FALSE(SweepRecord.Complete);
    const auto failed = CsvCells(c.Csv);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1][Column(failed[0], "Complete (1 yes)")], "0");
    EXPECT_EQ(failed[1][Column(failed[0], "Error")], "Floating point division by zero");
    EXPECT_EQ(failed[1][note],
              "not measured: Floating point division by zero; no error signal with the controller off (the error "
              "keeps its value from the last controlled step)");
    EXPECT_EQ(c.Description.rfind("No error signal with the controller off", 0), 0u) << c.Description;
    EXPECT_NE(c.Description.find("The sweep stopped: Floating point division by zero"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sweep, OpenLoopErrorPaths, ::testing::Values("ErrForce", "ErrPos"));

// Target to position with the controller off: the spring is undamped (and
// the simulation's oscillation grows), the damper integrates, the free mass
// integrates twice. No point has a model value to stand beside; each says
// why instead.
TEST(SweepNotes, TheOpenLoopPlantsHaveNoSteadyState)
{
    const std::string why[] = {
        "no steady state: the loop is undamped (poles on the imaginary axis) and its start-up oscillation never "
        "decays; the simulated output grows",
        "no steady state: the loop integrates (a pole at 0) and keeps the offset of its start-up",
        "no steady state: the loop integrates twice (both poles at 0) and the output drifts away",
    };
    const TSaid said = SweepAfter("idle\nclick Button3\nclick TargetPos\nidle\n");
    ASSERT_TRUE(SweepRecord.Complete) << SweepRecord.Error;
    ASSERT_EQ(SweepRecord.Points.size(), 39u);
    for (const TSweepPoint& p : SweepRecord.Points) {
        EXPECT_FALSE(p.ModelExists);
        EXPECT_EQ(p.Note, SweepNoteNoSteadyState);
        EXPECT_EQ(p.NoteText, why[p.Chart]) << p.Chart << " " << p.Index;
    }
    EXPECT_NE(said.Description.find("(model none), lag"), std::string::npos) << said.Description;
    EXPECT_NE(said.Description.find("note: " + why[2]), std::string::npos) << said.Description;
}

// The nominal frequencies: 0.1 * 130^((k - 1) / 12) to 3 significant
// digits, each the double nearest its decimal; the record holds them beside
// the frequencies the sweep ran at.
TEST(SweepRecord, NominalFrequenciesAreTheDecimalsToThreeDigits)
{
    const double nominal[] = {0.1, 0.15, 0.225, 0.338, 0.507, 0.76, 1.14, 1.71, 2.57, 3.85, 5.78, 8.67, 13};
    for (int k = 1; k <= 13; ++k)
        EXPECT_EQ(NominalSweepFrequency(k), nominal[k - 1]) << k;
    ASSERT_EQ(Replay("idle\nclick TargetPos\nidle\n").Status, 0);
    for (const TSweepPoint& p : SweepRecord.Points) {
        EXPECT_EQ(p.NominalFrequency, nominal[p.Index - 1]);
        EXPECT_NEAR(p.AngularFrequency / p.NominalFrequency, 1, 0.005); // half a unit of the third digit
        EXPECT_EQ(p.TotalMass, 0.2 + TestPlants[p.Chart].LoadMass);
    }
    EXPECT_NE(SweepRecord.Points.front().AngularFrequency, 0.1) << "the double run at is kept as it is";
}

} // namespace
