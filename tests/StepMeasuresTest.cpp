// The step measurements of a time-plot run against the textbook second-order
// system the controlled plant is: m x'' + (c + Kv) x' + (k + Kv Kp) x = Kv Kp r
// with the controller on, m x'' + c x' + k x = 100 r with it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/ControlTable.h"
#include "common/PlainNumber.h"
#include "model/ExactModel.h"
#include "support/ReplayRun.h"
#include "timeplot/RunRecord.h"
#include "timeplot/StepMeasures.h"

namespace {

// The continuous step response from rest, found from its closed form.
struct TSecondOrder {
    double M, A, B, G; // m x'' + a x' + b x = g r
    double R;          // the step

    double Final() const { return G * R / B; }
    double At(double t) const
    {
        const double disc = A * A - 4 * M * B;
        const double f = Final();
        if (disc < 0) {
            const double sigma = A / (2 * M), wd = std::sqrt(-disc) / (2 * M);
            return f * (1 - std::exp(-sigma * t) * (std::cos(wd * t) + sigma / wd * std::sin(wd * t)));
        }
        if (disc == 0) {
            const double w = A / (2 * M);
            return f * (1 - (1 + w * t) * std::exp(-w * t));
        }
        const double s1 = (-A + std::sqrt(disc)) / (2 * M), s2 = (-A - std::sqrt(disc)) / (2 * M);
        return f * (1 + (s2 * std::exp(s1 * t) - s1 * std::exp(s2 * t)) / (s1 - s2));
    }
    // Textbook peak time and overshoot of the under-damped case.
    bool UnderDamped() const { return A * A < 4 * M * B; }
    double PeakTime() const { return 2 * M * M_PI / std::sqrt(4 * M * B - A * A); }
    double Overshoot() const
    {
        const double zeta = A / (2 * std::sqrt(M * B));
        return 100 * std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta));
    }
    // The first time the response reaches the fraction p of its final value,
    // and the time from which it stays within 2 % of it, on a 10 us grid.
    double Reach(double p) const
    {
        for (double t = 0;; t += 1e-5)
            if (At(t) >= p * Final())
                return t;
    }
    double Settling(double until) const
    {
        double last = 0;
        for (double t = 0; t <= until; t += 1e-5)
            if (std::fabs(At(t) - Final()) > 0.02 * std::fabs(Final()))
                last = t;
        return last;
    }
};

struct TCase {
    const char* Name;
    const char* Script; // the sliders, then one run
    TSecondOrder Plant;
    const char* Missing; // the reason every number is missing, or nullptr
};

// Step height 120 px (the step-height slider at its middle), the window's
// height 480, a client 1280 wide: 5.145 s shown.
const TCase Cases[] = {
    {"UnderDamped", "slider Gain3 100\nslider Gain2 1\nslider Mass 10\n", {1.2, 5, 50, 50, 120}, nullptr},
    {"CriticallyDamped", "slider Gain3 50\nslider Gain2 2\nslider Mass 3\n", {0.5, 10, 50, 50, 120}, nullptr},
    {"OverDamped", "slider Gain3 20\nslider Gain2 4\n", {0.2, 20, 40, 40, 120}, nullptr},
    {"SpringLeavesAnError", "slider Gain3 100\nslider Gain2 1\nslider Spring 100\n", {0.2, 5, 100, 50, 120},
     nullptr},
    {"OpenLoopWithSpring", "click Button3\nslider Spring 400\nslider Damp 50\n", {0.2, 5, 200, 100, 120}, nullptr},
};

// The model runs in 0.5 ms steps with the force of each step computed after
// it (a delay of one step in the loop) and is sampled every 5 ms. A crossing
// interpolated between two samples is off by at most h^2/8 |x''| / |x'| of
// the 5 ms spacing h, well under a millisecond here, plus the one-step delay:
// times within 1.5 ms. The peak is the highest sample: up to half a spacing
// (2.5 ms) from the true one, plus the delay, 3 ms; its value then lies
// within x''(tp) (2.5 ms)^2 / 2 of the peak, under 0.1 % of the final value
// for these plants, and the delayed loop damps a little less than the
// continuous one: overshoot within 0.5 percentage points. The final value is
// the mean of a settled window: within 0.1 % of the closed form.
constexpr double TimeTol = 0.0015, PeakTimeTol = 0.003, OvershootTol = 0.5, FinalTol = 0.001;

class StepMeasures : public ::testing::TestWithParam<TCase> {};

TEST_P(StepMeasures, MatchTheClosedForm)
{
    const TCase& c = GetParam();
    const TReplayResult r = Replay(std::string(c.Script) + "idle\n", 1280, 800);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_TRUE(TimePlotRecord.Complete);
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    const TSecondOrder& p = c.Plant;
    EXPECT_EQ(m.StepHeight, p.R);
    ASSERT_TRUE(m.Settled) << StepMeasuresText(m);

    const double f = p.Final();
    ASSERT_TRUE(m.FinalValue.Exists);
    EXPECT_NEAR(m.FinalValue.Value, f, FinalTol * f);
    EXPECT_NEAR(m.SteadyStateError.Value, 100 * (p.R - f) / p.R, 100 * FinalTol);
    ASSERT_TRUE(m.RiseTime.Exists) << m.RiseTime.Missing;
    EXPECT_NEAR(m.RiseTime.Value, p.Reach(0.9) - p.Reach(0.1), TimeTol);
    ASSERT_TRUE(m.SettlingTime.Exists);
    EXPECT_NEAR(m.SettlingTime.Value, p.Settling(5.145 - StepTime), TimeTol) << StepMeasuresText(m);
    ASSERT_TRUE(m.Overshoot.Exists);
    if (p.UnderDamped()) {
        ASSERT_TRUE(m.PeakTime.Exists) << m.PeakTime.Missing;
        EXPECT_NEAR(m.PeakTime.Value, p.PeakTime(), PeakTimeTol);
        EXPECT_NEAR(m.Overshoot.Value, p.Overshoot(), OvershootTol);
        EXPECT_NEAR(m.PeakValue.Value, f * (1 + p.Overshoot() / 100), OvershootTol / 100 * f);
    } else {
        EXPECT_LT(m.Overshoot.Value, OvershootTol);
    }
    const bool spring = std::fabs(f - p.R) > 0.02 * f;
    EXPECT_EQ(m.Note.find("not the step") != std::string::npos, spring) << m.Note;
}

INSTANTIATE_TEST_SUITE_P(Cases, StepMeasures, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Where a measure does not exist, each says why and gives no number.
// The undamped spring at 250 in the open loop, on a client this wide, ends
// in a floating-point error before the end of the run.
constexpr int WideClient = 21225;

struct TMissingCase {
    const char* Name;
    const char* Script;
    int Width;
    const char* Why;       // in every missing measure's reason
    bool PeakGiven;        // a response that does not settle still has its peak
};
const TMissingCase MissingCases[] = {
    {"NoStep", "slider Stepreference 100\n", 1280, "no step (height 0)", false},
    {"VelocityGainZero", "slider Gain2 0\n", 1280, "no response to the step", false},
    {"DoesNotSettle", "click Button3\nslider Spring 200\n", 1280, "does not settle within the 5.1 s shown", true},
    {"TooShort", "", 350, "the run is too short", false},
    {"RunsAway", "slider Spring 500\nclick Button3\n", WideClient, "runs away", false},
};

class StepMeasuresMissing : public ::testing::TestWithParam<TMissingCase> {};

TEST_P(StepMeasuresMissing, SayWhy)
{
    const TMissingCase& c = GetParam();
    Replay(std::string(c.Script) + "idle\n", c.Width, 800);
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    const std::string text = StepMeasuresText(m);
    for (const TMeasureRow& row : StepMeasureRows) {
        const TMeasure& x = m.*row.Field;
        const bool peak = row.Field == &TStepMeasures::PeakValue || row.Field == &TStepMeasures::PeakTime;
        if (peak && c.PeakGiven) {
            EXPECT_TRUE(x.Exists) << row.Name;
            continue;
        }
        if (row.Field == &TStepMeasures::FinalValue || row.Field == &TStepMeasures::SteadyStateError) {
            // The position that stays at 0 has a final value: 0, an error of 100 %.
            if (std::string(c.Name) == "VelocityGainZero") {
                EXPECT_TRUE(x.Exists && (x.Value == 0 || x.Value == 100)) << row.Name;
                continue;
            }
        }
        EXPECT_FALSE(x.Exists) << row.Name << " = " << x.Value;
        EXPECT_NE(x.Missing.find(c.Why), std::string::npos) << row.Name << ": " << x.Missing;
        EXPECT_NE(text.find(std::string(row.Name) + ": " + x.Missing), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepMeasuresMissing, ::testing::ValuesIn(MissingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The settled rule and the peak's resolution against the exact continuous
// model: where a measure is given it is the model's within the sampling's
// tolerances (the final value within 0.1 %, times within 10 ms); a response
// the model says is still moving at the end of the run is not settled; a
// response the model says has no peak (critically and over-damped) has none,
// however the rounding of the simulation lies.
struct TExactCase {
    const char* Name;
    const char* Script;
    bool Settled;
    bool Peak;
    // s: the measured settling time's distance from the model's.
    double SettlingTolerance = 0.01;
};
const TExactCase ExactCases[] = {
    // Position gain 0.4 and 0.5, no spring: a type-1 loop creeping toward
    // the step with a time constant of 2.5 and 2 s (the model settles at
    // 9.77 and 7.82 s).
    {"SlowTypeOne04", "slider Gain3 4\n", false, false},
    {"SlowTypeOne05", "slider Gain3 5\n", false, false},
    {"CriticallyDamped", "slider Gain3 50\nslider Gain2 2\nslider Mass 3\n", true, false},
    {"OverDamped", "slider Gain3 20\nslider Gain2 4\n", true, false},
    {"UnderDamped", "slider Gain3 100\nslider Gain2 1\nslider Mass 10\n", true, true},
    {"SpringWithTheController", "slider Gain3 20\nslider Gain2 4\nslider Spring 100\n", true, false},
    {"OpenLoopWithSpring", "click Button3\nslider Spring 400\nslider Damp 50\n", true, true},
    {"OpenLoopFreeMass", "click Button3\n", false, false},
    // The start-up settings: over-damped, the last samples still creeping
    // up by a little more than the resolution past their mean, which lies
    // 0.08 % under the model's final value: the band, and the entry into it,
    // a little earlier.
    {"StartUp", "", true, false, 0.03},
};

class StepMeasuresExact : public ::testing::TestWithParam<TExactCase> {};

TEST_P(StepMeasuresExact, AgreeWithTheModel)
{
    const TExactCase& c = GetParam();
    ASSERT_EQ(Replay(std::string(c.Script) + "idle\n", 1280, 800).Status, 0);
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    const TModelStepMeasures x = ContinuousStepMeasures(ContinuousModel(ModelParametersOf(TimePlotRecord.Parameters)),
                                                         m.StepHeight);
    const std::string text = StepMeasuresText(m);
    EXPECT_EQ(m.Settled, c.Settled) << text;
    EXPECT_EQ(m.FinalValue.Exists, c.Settled) << text;
    EXPECT_EQ(m.PeakValue.Exists, c.Peak) << text;
    EXPECT_EQ(m.PeakTime.Exists, c.Peak) << text;
    if (m.FinalValue.Exists) {
        ASSERT_TRUE(x.FinalValue.Exists);
        EXPECT_NEAR(m.FinalValue.Value, x.FinalValue.Value, 0.001 * std::fabs(x.FinalValue.Value)) << text;
        EXPECT_NEAR(m.SteadyStateError.Value, x.SteadyStateError.Value, 0.1) << text;
        EXPECT_NEAR(m.RiseTime.Value, x.RiseTime.Value, 0.01) << text;
        ASSERT_TRUE(x.SettlingTime.Exists);
        EXPECT_NEAR(m.SettlingTime.Value, x.SettlingTime.Value, c.SettlingTolerance) << text;
    } else {
        // Not settled, and rightly: the model still moves at the end (or
        // never settles), and the reason is given for every number.
        EXPECT_TRUE(!x.SettlingTime.Exists || x.SettlingTime.Value > m.PlottedTime - StepTime) << text;
        EXPECT_FALSE(m.SteadyStateError.Exists || m.RiseTime.Exists || m.SettlingTime.Exists) << text;
        EXPECT_FALSE(m.FinalValue.Missing.empty());
    }
    if (c.Peak) {
        ASSERT_TRUE(x.PeakTime.Exists);
        EXPECT_NEAR(m.PeakTime.Value, x.PeakTime.Value, 0.01) << text;
        EXPECT_NEAR(m.Overshoot.Value, x.Overshoot.Value, 0.5) << text;
    } else if (m.Overshoot.Exists) {
        EXPECT_EQ(m.Overshoot.Value, 0) << text;
    }
    // Each measure with the model's beside it in the text.
    for (const TMeasureRow& row : StepMeasureRows) {
        const TModelValue& v = x.*row.ModelField;
        const std::string model = v.Exists ? " (model " + FixedText(v.Value, row.Digits) + " " + row.Unit + ")"
                                           : " (model: none)";
        EXPECT_NE(text.find(std::string(row.Name) + ": "), std::string::npos) << row.Name;
        EXPECT_NE(text.find(model + "\n"), std::string::npos) << row.Name << model << "\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepMeasuresExact, ::testing::ValuesIn(ExactCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The exact response of the run measured: the discrete model of the
// simulation's own step (its samples are the simulation's), at every step and
// 20 s beyond the run, and its exact final value (the continuous model's DC
// gain, which the discrete loop shares). The settling time is the last step
// outside the band of that final value. (Against the continuous model's
// settling time an oscillating response can differ by half a period where a
// peak grazes the band: the simulation's force comes a step late.)
struct TExactRun {
    bool Final = false;
    double FinalValue = 0;
    bool Settles = false; // within the run, for good
    double SettlingTime = 0;
};
TExactRun ExactRun(const TRunRecord& r)
{
    const TModelParameters p = ModelParametersOf(r.Parameters);
    const TDiscreteModel dm = DiscreteModel(p);
    TExactRun e;
    const double h = r.Parameters.StepHeight;
    if (!dm.DcGain.Exists)
        return e;
    const std::size_t runSteps = 10 * (r.Samples.size() - 1);
    std::vector<double> reference(runSteps + 40000, h);
    std::fill(reference.begin(), reference.begin() + 10 * StepColumn + 1, 0.0);
    const std::vector<TModelState> s = DiscreteResponse(dm, reference, r.Parameters.InitialForce);
    e.Final = true;
    e.FinalValue = dm.DcGain.Value * h;
    long long outside = -1;
    for (std::size_t n = 0; n < s.size(); ++n)
        if (!(std::fabs(s[n].Position - e.FinalValue) <= 0.02 * std::fabs(e.FinalValue)))
            outside = static_cast<long long>(n);
    e.Settles = outside + 1 <= static_cast<long long>(runSteps) && outside + 1 < static_cast<long long>(s.size());
    e.SettlingTime = static_cast<double>(outside + 1) * p.TimeStep - StepTime;
    return e;
}

// 400 seeded random settings of the five sliders and the step with the
// controller on: wherever a final value is given it is within 1 % of the
// exact one, and a settling time within 0.1 s of the exact one.
TEST(StepMeasuresProperty, RandomClosedLoopSettingsGiveOnlyTrueNumbers)
{
    std::mt19937 random(20240601);
    const auto position = [&random](const char* name) {
        for (const TSliderRow& row : SliderRows)
            if (std::string(row.Design.Name) == name)
                return std::uniform_int_distribution<int>(0, row.Design.Max)(random);
        return -1;
    };
    int given = 0;
    for (int i = 0; i < 400; ++i) {
        std::string script;
        for (const char* slider : {"Gain3", "Gain2", "Mass", "Spring", "Damp", "Stepreference"})
            script += std::string("slider ") + slider + " " + std::to_string(position(slider)) + "\n";
        ASSERT_EQ(Replay(script + "idle\n", 1280, 800).Status, 0) << script;
        const TStepMeasures m = MeasureStep(TimePlotRecord);
        const TExactRun e = ExactRun(TimePlotRecord);
        SCOPED_TRACE(script + StepMeasuresText(m));
        if (m.FinalValue.Exists) {
            ++given;
            ASSERT_TRUE(e.Final);
            EXPECT_LE(std::fabs(m.FinalValue.Value - e.FinalValue), 0.01 * std::fabs(e.FinalValue));
        }
        if (m.SettlingTime.Exists) {
            EXPECT_TRUE(e.Settles);
            EXPECT_NEAR(m.SettlingTime.Value, e.SettlingTime, 0.1);
        }
    }
    EXPECT_GT(given, 200); // the property is not met by giving no numbers
}

} // namespace
