// The exact model of the loop: the continuous textbook model against
// hand-worked formulas, the discrete model against the simulation itself (a
// real time-plot run, and StepSimulation driven by a sinusoid).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"
#include "model/ExactModel.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"
#include "timeplot/RunRecord.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

TModelParameters Loop(double kp, double kv, double mass, double spring = 0, double damping = 0, bool on = true)
{
    TModelParameters p;
    p.PosGain = kp;
    p.VelGain = kv;
    p.TotalMass = mass;
    p.SpringRate = spring;
    p.DampingRate = damping;
    p.Controlling = on;
    return p;
}

// The textbook step response of m x'' + a x' + b x = g r from rest, its three
// forms written out, for times found by scanning (independent of the model's
// root finding): the first time it reaches a fraction of the final value and
// the time after which it stays within 2 %.
struct TTextbook {
    double M, A, B, G, R;
    double Final() const { return G * R / B; }
    double At(double t) const
    {
        const double disc = A * A - 4 * M * B, f = Final();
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
    // Scans on a grid of `step`, then halves the last interval down to 1e-12 s.
    template <class Pred>
    double FirstTime(Pred inside, double until, double step) const
    {
        double t = 0;
        while (t < until && !inside(t + step))
            t += step;
        double lo = t, hi = t + step;
        while (hi - lo > 1e-12) {
            const double mid = (lo + hi) / 2;
            (inside(mid) ? hi : lo) = mid;
        }
        return hi;
    }
    double Reach(double p) const
    {
        return FirstTime([&](double t) { return At(t) >= p * Final(); }, 100, 1e-4);
    }
    double Settling(double until) const
    {
        double last = 0;
        for (double t = 0; t <= until; t += 1e-4)
            if (std::fabs(At(t) - Final()) > 0.02 * std::fabs(Final()))
                last = t;
        const double f = Final();
        double lo = last, hi = last + 1e-4;
        while (hi - lo > 1e-12) {
            const double mid = (lo + hi) / 2;
            (std::fabs(At(mid) - f) > 0.02 * std::fabs(f) ? lo : hi) = mid;
        }
        return hi;
    }
};

struct TStepCase {
    const char* Name;
    TModelParameters Parameters;
    int Shape;
    TTextbook Textbook;
    double Settling; // s, a figure quoted for the case (0: none)
};

const TStepCase StepCases[] = {
    // 1.2 x'' + 5 x' + 50 x = 50 r: zeta 0.3227.
    {"UnderDamped", Loop(10, 5, 1.2), ModelUnderdamped, {1.2, 5, 50, 50, 120}, 0},
    // 0.5 x'' + 10 x' + 50 x = 50 r: a double pole at -10.
    {"CriticallyDamped", Loop(5, 10, 0.5), ModelCriticallyDamped, {0.5, 10, 50, 50, 120}, 0},
    {"OverDamped", Loop(2, 20, 0.2), ModelOverdamped, {0.2, 20, 40, 40, 120}, 0},
    // Type 1 (no spring): the final value is the step. Slider Gain3 at 5 and
    // 4, the velocity gain at its default.
    {"SlowNoSpring", Loop(0.5, 75, 0.2), ModelOverdamped, {0.2, 75, 37.5, 37.5, 120}, 7.816},
    {"SlowerNoSpring", Loop(0.4, 75, 0.2), ModelOverdamped, {0.2, 75, 30, 30, 120}, 9.77},
    // A spring: the final value Kv Kp / (k + Kv Kp) = 1/2 of the step.
    {"SpringLeavesAnError", Loop(10, 5, 0.2, 50), ModelUnderdamped, {0.2, 5, 100, 50, 120}, 0},
    // Controller off: the final value 100 r / k.
    {"OpenLoopWithSpring", Loop(1.5, 75, 0.2, 200, 5, false), ModelUnderdamped, {0.2, 5, 200, 100, 120}, 0},
};

class ExactStep : public ::testing::TestWithParam<TStepCase> {};

TEST_P(ExactStep, MeasuresAreTheTextbooksFormulas)
{
    const TStepCase& c = GetParam();
    const TTextbook& b = c.Textbook;
    const TContinuousModel m = ContinuousModel(c.Parameters);
    ASSERT_EQ(m.Shape, c.Shape);
    const double zeta = b.A / (2 * std::sqrt(b.M * b.B)), wn = std::sqrt(b.B / b.M);
    EXPECT_NEAR(m.Zeta, zeta, 1e-12 * zeta);
    EXPECT_NEAR(m.NaturalFrequency, wn, 1e-12 * wn);
    ASSERT_TRUE(m.DcGain.Exists);
    EXPECT_NEAR(m.DcGain.Value, b.G / b.B, 1e-15);
    for (double t : {0.01, 0.1, 0.5, 2.0})
        EXPECT_NEAR(ContinuousStepResponse(m, b.R, t), b.At(t), 1e-12 * b.R) << t;

    const TModelStepMeasures s = ContinuousStepMeasures(m, b.R);
    const double f = b.Final();
    ASSERT_TRUE(s.FinalValue.Exists && s.SteadyStateError.Exists);
    EXPECT_NEAR(s.FinalValue.Value, f, 1e-12 * f);
    EXPECT_NEAR(s.SteadyStateError.Value, 100 * (b.R - f) / b.R, 1e-10);
    ASSERT_TRUE(s.RiseTime.Exists && s.SettlingTime.Exists);
    EXPECT_NEAR(s.RiseTime.Value, b.Reach(0.9) - b.Reach(0.1), 1e-9);
    EXPECT_NEAR(s.SettlingTime.Value, b.Settling(40), 1e-9);
    if (c.Settling > 0) {
        EXPECT_NEAR(s.SettlingTime.Value, c.Settling, 0.005);
    }
    if (c.Shape == ModelUnderdamped) {
        const double wd = wn * std::sqrt(1 - zeta * zeta);
        const double mp = std::exp(-Pi * zeta / std::sqrt(1 - zeta * zeta));
        ASSERT_TRUE(s.PeakTime.Exists && s.PeakValue.Exists && s.Overshoot.Exists);
        EXPECT_NEAR(s.PeakTime.Value, Pi / wd, 1e-12);
        EXPECT_NEAR(s.Overshoot.Value, 100 * mp, 1e-10);
        EXPECT_NEAR(s.PeakValue.Value, f * (1 + mp), 1e-10 * f);
    } else {
        EXPECT_FALSE(s.PeakTime.Exists || s.PeakValue.Exists || s.Overshoot.Exists);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactStep, ::testing::ValuesIn(StepCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Just either side of critical damping the response and its measures meet the
// critical ones: no precision lost to the poles' small distance.
TEST(ExactStep, NearCriticalDampingKeepsItsPrecision)
{
    const TContinuousModel critical = ContinuousModel(Loop(5, 10, 0.5));
    ASSERT_EQ(critical.Shape, ModelCriticallyDamped);
    const TModelStepMeasures at = ContinuousStepMeasures(critical, 120);
    for (double rel : {-1e-13, -1e-9, -1e-6, 1e-13, 1e-9, 1e-6}) {
        // The plant's damping moves the loop's to 10 (1 + rel), the rest stays.
        const TContinuousModel near = ContinuousModel(Loop(5, 10, 0.5, 0, 10 * rel));
        ASSERT_EQ(near.Shape, rel < 0 ? ModelUnderdamped : ModelOverdamped) << rel;
        for (double t : {1e-3, 0.05, 0.3, 1.0, 3.0}) {
            // dx/dC is bounded: the response moves by about rel times its size.
            const double x0 = ContinuousStepResponse(critical, 120, t), x = ContinuousStepResponse(near, 120, t);
            EXPECT_NEAR(x, x0, 120 * (10 * std::fabs(rel) + 1e-14)) << rel << " t " << t;
        }
        const TModelStepMeasures s = ContinuousStepMeasures(near, 120);
        ASSERT_TRUE(s.RiseTime.Exists && s.SettlingTime.Exists);
        EXPECT_NEAR(s.RiseTime.Value, at.RiseTime.Value, 10 * std::fabs(rel) + 1e-12) << rel;
        EXPECT_NEAR(s.SettlingTime.Value, at.SettlingTime.Value, 10 * std::fabs(rel) + 1e-12) << rel;
    }
}

// Shapes without a final value, and responses that are 0 throughout.
TEST(ExactStep, ShapesWithoutAFinalValue)
{
    struct TCase {
        const char* Name;
        TModelParameters P;
        int Shape;
        bool Final, Peak;
    };
    const TCase cases[] = {
        {"Undamped", Loop(1.5, 75, 0.2, 250, 0, false), ModelUndamped, false, true},
        {"Damper", Loop(1.5, 75, 0.2, 0, 100, false), ModelIntegrator, false, false},
        {"FreeMass", Loop(1.5, 75, 20.2, 0, 0, false), ModelDoubleIntegrator, false, false},
        {"NoVelocityGain", Loop(1.5, 0, 0.2), ModelDoubleIntegrator, true, false},
    };
    for (const TCase& c : cases) {
        const TContinuousModel m = ContinuousModel(c.P);
        EXPECT_EQ(m.Shape, c.Shape) << c.Name;
        const TModelStepMeasures s = ContinuousStepMeasures(m, 120);
        EXPECT_EQ(s.FinalValue.Exists, c.Final) << c.Name;
        EXPECT_EQ(s.PeakTime.Exists, c.Peak) << c.Name;
        EXPECT_FALSE(s.RiseTime.Exists || s.SettlingTime.Exists || s.Overshoot.Exists) << c.Name;
    }
    // The undamped spring peaks at twice its centre after half a period.
    const TContinuousModel spring = ContinuousModel(Loop(1.5, 75, 0.2, 250, 0, false));
    const TModelStepMeasures s = ContinuousStepMeasures(spring, 120);
    EXPECT_NEAR(s.PeakTime.Value, Pi / std::sqrt(250 / 0.2), 1e-15);
    EXPECT_NEAR(s.PeakValue.Value, 2 * 100 * 120 / 250.0, 1e-12);
    // The damper's ramp: x = (100 r / c)(t - tau (1 - e^(-t/tau))), tau = m / c,
    // also for t far below tau.
    const TContinuousModel damper = ContinuousModel(Loop(1.5, 75, 0.2, 0, 100, false));
    for (double t : {1e-9, 1e-7, 1e-4, 2e-3, 1.0}) {
        const double tau = 0.002, u = t / tau;
        // Below 1e-6 s the closed form cancels to nothing: its series.
        const double exact = t < 1e-6 ? tau * (u * u / 2 - u * u * u / 6 + u * u * u * u / 24)
                                      : t - tau * (1 - std::exp(-t / tau));
        EXPECT_NEAR(ContinuousStepResponse(damper, 120, t), 120 * exact, (t < 1e-6 ? 1e-14 : 1e-10) * 120 * exact)
            << t;
    }
}

// The force each step computes from the state after it: the simulation's own
// samples of a time-plot run, replayed in this process.
struct TRunCase {
    const char* Name;
    const char* Script; // the sliders
};
const TRunCase RunCases[] = {
    {"Startup", ""},
    {"SlowNoSpring", "slider Gain3 5\n"},
    {"UnderDampedHeavy", "slider Gain3 100\nslider Gain2 1\nslider Mass 10\n"},
    {"SpringAndDamper", "slider Spring 300\nslider Damp 200\n"},
    {"RingsEveryStep", "slider Gain2 100\n"},
    {"OpenLoop", "click Button3\nslider Spring 400\nslider Damp 50\n"},
};

class ExactRun : public ::testing::TestWithParam<TRunCase> {};

TEST_P(ExactRun, DiscreteResponseIsTheTimePlotSampleForSample)
{
    std::ostringstream out;
    TReplaySession session(1280, 800, out);
    session.Start();
    // One run with the sliders set, then the one compared: it starts with the
    // force the first left (ResetRun keeps it).
    ASSERT_EQ(RunLines(session, std::string(GetParam().Script) + "idle\n"), "");
    const double carried = SimState.Force;
    ASSERT_EQ(RunLines(session, "idle\n"), "");
    const TRunRecord& record = TimePlotRecord;
    ASSERT_TRUE(record.Complete);
    ASSERT_GT(record.Samples.size(), 100u);

    const TModelParameters p = ModelParametersOf(SimState);
    EXPECT_EQ(p.TotalMass, record.Parameters.TotalMass);
    EXPECT_EQ(p.Controlling, record.Parameters.Controlling);
    // Step n reads the target set after step 10 c, c = (n - 1) / 10: the step
    // from step 10 StepColumn + 1 on.
    const std::size_t last = 10 * static_cast<std::size_t>(record.Samples[record.Samples.size() - 1].Column);
    std::vector<double> reference(last + 1);
    for (std::size_t n = 0; n <= last; ++n)
        reference[n] = n >= 10 * StepColumn + 1 ? record.Parameters.StepHeight : 0;
    const std::vector<TModelState> s = DiscreteResponse(DiscreteModel(p), reference, carried);
    double worst = 0;
    for (const TRunSample& sample : record.Samples) {
        const TModelState& x = s[10 * static_cast<std::size_t>(sample.Column)];
        ASSERT_EQ(x.Position, sample.MassPosition) << "column " << sample.Column;
        ASSERT_EQ(x.Velocity, sample.MassVelocity) << "column " << sample.Column;
        ASSERT_EQ(x.Force, sample.Force) << "column " << sample.Column;
        worst = std::fmax(worst, std::fabs(x.Position));
    }
    EXPECT_GT(worst, 1); // the run moved
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactRun, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// det(z I - A) at each pole the model found, against the size of the terms.
TEST(ExactDiscrete, PolesAreTheEigenvaluesOfTheStep)
{
    const TModelParameters cases[] = {
        Loop(1.5, 75, 0.2), Loop(0.5, 75, 0.2), Loop(10, 5, 1.2), Loop(1.5, 500, 0.2),
        Loop(1.5, 75, 0.2, 250, 0, false), Loop(1.5, 75, 0.2, 0, 100, false), Loop(10, 500, 20.2, 250, 100),
    };
    for (const TModelParameters& p : cases) {
        const TDiscreteModel d = DiscreteModel(p);
        const TContinuousModel c = ContinuousModel(p);
        for (const std::complex<double>& z : d.Poles) {
            std::complex<double> m[3][3];
            double scale = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    m[i][j] = (i == j ? z : 0.0) - d.A[i][j];
                    scale = std::fmax(scale, std::abs(m[i][j]));
                }
            const std::complex<double> det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                                             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                                             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            EXPECT_LT(std::abs(det), 1e-13 * scale * scale * scale) << "z " << z << " Kv " << p.VelGain;
        }
        // And ln z / dt is near the continuous pole where the step is small
        // against it (the slow pole of each case).
        if (d.Poles[0].real() > 0.9 && d.Poles[0].imag() == 0 && c.Poles[0].imag() == 0) {
            EXPECT_NEAR(d.SPoles[0].real(), c.Poles[0].real(), 0.01 * std::fabs(c.Poles[0].real()) + 1e-12);
        }
    }
}

// The sweep's reading of the simulation at a sinusoidal target: StepSimulation
// on a copy for as long as its slowest transient takes to vanish, then the
// input and output after each step fitted with a cos + b sin over whole
// periods (least squares, so a period of no whole number of steps is fine).
std::complex<double> Fit(const std::vector<double>& y, double w, double h, std::size_t from)
{
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (std::size_t n = from; n < y.size(); ++n) {
        const double c = std::cos(w * n * h), s = std::sin(w * n * h);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += y[n] * c;
        ys += y[n] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    return {a, -b}; // y = Re((a - j b) e^(j w n h))
}

struct TSimulatedPoint {
    double Gain, PhaseLag;
};

TSimulatedPoint Simulate(const TModelParameters& p, const TSignalPath& path, double w)
{
    TSimState s{};
    s.PosGain = p.PosGain;
    s.VelGain = p.VelGain;
    s.TotalMass = p.TotalMass;
    s.SpringRate = p.SpringRate;
    s.DampingRate = p.DampingRate;
    s.TimeStep = p.TimeStep;
    s.Controlling = p.Controlling;
    const double h = p.TimeStep;
    const double decay = -DiscreteModel(p).SPoles[0].real();
    const std::size_t settle = static_cast<std::size_t>(32 / decay / h);
    const std::size_t window = static_cast<std::size_t>(std::ceil(2 * 2 * Pi / w / h));
    std::vector<double> in(settle + window), out(settle + window);
    for (std::size_t n = 0; n < in.size(); ++n) {
        s.Target = 200 * std::sin(w * n * h);
        StepSimulation(s);
        in[n] = s.*path.Input;
        out[n] = s.*path.Output;
    }
    const std::complex<double> ratio = Fit(out, w, h, settle) / Fit(in, w, h, settle);
    double lag = -std::arg(ratio) * 180 / Pi;
    if (lag <= -180)
        lag += 360;
    return {std::abs(ratio), lag};
}

// The discrete frequency response is the simulation's steady state on every
// path of every test plant under the default gains.
TEST(ExactFrequency, DiscreteResponseIsTheSimulatedSteadyState)
{
    double worstGain = 0, worstPhase = 0;
    for (const TTestPlant& plant : TestPlants)
        for (const TSignalPath& path : SignalPaths)
            for (double w : {0.1, 1.3, 13.0}) {
                const TModelParameters p = Loop(1.5, 75, 0.2 + plant.LoadMass, plant.SpringRate, plant.DampingRate);
                const TFrequencyPoint f = DiscreteFrequencyResponse(p, path.ModelInput, path.ModelOutput, w);
                const std::string where = std::string(plant.Title) + " " + path.Title + " w " + std::to_string(w);
                ASSERT_TRUE(f.Exists) << where;
                const TSimulatedPoint s = Simulate(p, path, w);
                EXPECT_NEAR(f.Gain, s.Gain, 1e-7 * s.Gain) << where;
                EXPECT_NEAR(f.PhaseLag, s.PhaseLag, 1e-5) << where;
                EXPECT_NEAR(f.GainDb, 20 * std::log10(s.Gain), 1e-6) << where;
                worstGain = std::fmax(worstGain, std::fabs(f.Gain / s.Gain - 1));
                worstPhase = std::fmax(worstPhase, std::fabs(f.PhaseLag - s.PhaseLag));
            }
    // The controller off, on a damped spring (the test plants do not settle
    // then: see below).
    const TModelParameters open = Loop(1.5, 75, 0.2, 200, 5, false);
    for (double w : {0.1, 1.3, 13.0}) {
        const TFrequencyPoint f = DiscreteFrequencyResponse(open, ModelTarget, ModelPosition, w);
        ASSERT_TRUE(f.Exists);
        const TSimulatedPoint s = Simulate(open, SignalPaths[SignalPathOf("TargetPos")], w);
        EXPECT_NEAR(f.Gain, s.Gain, 1e-7 * s.Gain) << w;
        EXPECT_NEAR(f.PhaseLag, s.PhaseLag, 1e-5) << w;
    }
    std::printf("discrete frequency response against the simulation: gain within %.2g, phase within %.2g deg\n",
                worstGain, worstPhase);
}

// The textbook transfer functions at worked points.
TEST(ExactFrequency, ContinuousResponseAtWorkedPoints)
{
    struct TCase {
        const char* Name;
        TModelParameters P;
        int In, Out;
        double W, Gain, Lag;
    };
    const TCase cases[] = {
        // Kv Kp / (m s^2 + Kv s + Kv Kp), s = 1.3j: 112.5 / (112.162 + 97.5j).
        {"TargetPosFreeMass", Loop(1.5, 75, 0.2), ModelTarget, ModelPosition, 1.3, 0.7569870344084031,
         40.99972676003794},
        // Kv Kp / (m s^2 + Kv s + k), s = 13j: 112.5 / (216.2 + 975j).
        {"ErrPosSpring", Loop(1.5, 75, 0.2, 250), ModelPosError, ModelPosition, 13, 0.11264837451796866,
         77.49732803571287},
        // Kv Kp (m s^2 + c s) / (m s^2 + (c + Kv) s), s = 0.1j: the force leads a little.
        {"ErrForceDamper", Loop(1.5, 75, 0.2, 0, 100), ModelPosError, ModelForce, 0.1, 64.28571515160348,
         -0.004911066691127003},
        // 100 / (m s^2 + c s + k), s = 13j: 100 / (166.2 + 65j).
        {"OpenLoopDampedSpring", Loop(1.5, 75, 0.2, 200, 5, false), ModelTarget, ModelPosition, 13,
         0.5603543348677107, 21.360222817689877},
    };
    for (const TCase& c : cases) {
        const TFrequencyPoint f = ContinuousFrequencyResponse(c.P, c.In, c.Out, c.W);
        ASSERT_TRUE(f.Exists) << c.Name;
        EXPECT_NEAR(f.Gain, c.Gain, 1e-13 * c.Gain) << c.Name;
        EXPECT_NEAR(f.GainDb, 20 * std::log10(c.Gain), 1e-11) << c.Name;
        EXPECT_NEAR(f.PhaseLag, c.Lag, 1e-11) << c.Name;
        // The discrete response is near it at a frequency far below the step rate.
        const TFrequencyPoint d = DiscreteFrequencyResponse(c.P, c.In, c.Out, c.W);
        ASSERT_TRUE(d.Exists) << c.Name;
        EXPECT_NEAR(d.Gain, c.Gain, 0.01 * c.Gain) << c.Name;
        EXPECT_NEAR(d.PhaseLag, c.Lag, 1) << c.Name;
    }
}

// With the controller off the error is no signal, and none of the test plants
// settles into a sinusoid: the undamped spring (growing in the simulation),
// the damper (a pole at 0) and the free mass (a double pole at 0, though
// |H| = 100 / (m w^2) is finite).
TEST(ExactFrequency, OpenLoopTestPlantsHaveNoSteadyState)
{
    for (const TTestPlant& plant : TestPlants) {
        const TModelParameters p = Loop(1.5, 75, 0.2 + plant.LoadMass, plant.SpringRate, plant.DampingRate, false);
        for (const TSignalPath& path : SignalPaths)
            for (double w : {0.1, 1.3, 13.0}) {
                EXPECT_FALSE(ContinuousFrequencyResponse(p, path.ModelInput, path.ModelOutput, w).Exists)
                    << plant.Title << " " << path.Title;
                EXPECT_FALSE(DiscreteFrequencyResponse(p, path.ModelInput, path.ModelOutput, w).Exists)
                    << plant.Title << " " << path.Title;
            }
    }
    const TFrequencyPoint free = ContinuousFrequencyResponse(Loop(1.5, 75, 20.2, 0, 0, false), ModelTarget,
                                                             ModelPosition, 13);
    EXPECT_NEAR(free.Gain, 100 / (20.2 * 169), 1e-15);
    EXPECT_EQ(free.PhaseLag, 180);
    EXPECT_EQ(ContinuousFrequencyResponse(Loop(1.5, 75, 20.2, 0, 0, false), ModelPosError, ModelPosition, 13).Gain,
              0);
}

TEST(ExactDeparture, TheSimulationPartsWhereItVisiblyDiffers)
{
    struct TCase {
        const char* Name;
        TModelParameters P;
        bool Parts;
        double StepRatio, ModelZeta, SimulationZeta, ZetaTol;
    };
    // The undamped spring's pair: |z|^2 = 1 + k dt^2 / (2 m), angle about
    // sqrt(k / m) dt, so zeta = -ln|z| / |ln z| = -0.0044194.
    const double grow = 0.5 * std::log1p(250 * 0.0005 * 0.0005 / 0.4);
    // w = z - 1 solves w^2 + a w + b = 0 with a = k dt^2 / (2 m), b = k dt^2 / m.
    const double a = 250 * 0.0005 * 0.0005 / 0.4, b = 2 * a;
    const double angle = std::atan(std::sqrt(b - a * a / 4) / (1 - a / 2));
    const TCase cases[] = {
        // Kv dt / m = 1.25: the pole near z = 1 - 1.25 rings every step.
        {"VelocityGain500", Loop(1.5, 500, 0.2), true, 1.25, 500 / (2 * std::sqrt(0.2 * 750)),
         std::log(4.0) / std::hypot(std::log(4.0), Pi), 0.01},
        {"Default", Loop(1.5, 75, 0.2), false, 0.1875, 75 / (2 * std::sqrt(0.2 * 112.5)), 0, -1},
        {"UnderDamped", Loop(10, 5, 1.2), false, 5 * 0.0005 / 1.2, 5 / (2 * std::sqrt(1.2 * 50)), 0, -1},
        {"UndampedSpringOpenLoop", Loop(1.5, 75, 0.2, 250, 0, false), true, 0, 0, -grow / std::hypot(grow, angle),
         1e-9},
        // c = 0.1: the model decays at 0.25 /s, the simulation at 0.094 /s.
        {"LightlyDampedSpring", Loop(1.5, 75, 0.2, 250, 0.1, false), true, 0, 0.1 / (2 * std::sqrt(50)), 0, -1},
    };
    for (const TCase& c : cases) {
        const TModelDeparture d = ModelDeparture(c.P);
        EXPECT_EQ(d.Parts, c.Parts) << c.Name;
        EXPECT_NEAR(d.StepRatio, c.StepRatio, 1e-15) << c.Name;
        EXPECT_NEAR(d.ModelZeta, c.ModelZeta, 1e-12) << c.Name;
        if (c.ZetaTol > 0) {
            EXPECT_NEAR(d.SimulationZeta, c.SimulationZeta, c.ZetaTol) << c.Name << " " << d.SimulationZeta;
        }
    }
    EXPECT_NEAR(ModelDeparture(Loop(1.5, 75, 0.2, 250, 0, false)).SimulationZeta, -0.0044, 0.00005);
}

} // namespace
