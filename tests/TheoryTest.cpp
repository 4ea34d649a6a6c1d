// The theory beside the simulation (app/Theory.h): poles and margins against
// cases worked by hand, the root locus against the exact model at every
// slider position, the predicted overshoot against what the simulation
// measures, and the figure's words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "app/ControlTable.h"
#include "app/DataExport.h"
#include "app/Theory.h"
#include "common/NumberFormat.h"
#include "support/ReplayRun.h"
#include "support/TempDir.h"
#include "timeplot/RunRecord.h"
#include "timeplot/StepMeasures.h"

namespace {

constexpr double Deg = 180 / std::numbers::pi;

TSimState StateOf(double mass, double damping, double spring, double kv, double kp, bool on)
{
    TSimState s{};
    s.BaseMass = mass;
    s.TotalMass = mass;
    s.DampingRate = damping;
    s.SpringRate = spring;
    s.VelGain = kv;
    s.PosGain = kp;
    s.TimeStep = 0.0005;
    s.Controlling = on;
    return s;
}

// The gain crossover of L(s) = K / (m s^2 + D s + k) worked by hand: |L| = 1
// where m^2 u^2 + (D^2 - 2 m k) u + k^2 - K^2 = 0 with u = w^2, and the lag
// there atan2(D w, k - m w^2).
struct THandCrossover {
    double W, PhaseMargin;
};
THandCrossover HandCrossover(double m, double d, double k, double gain)
{
    const double b = d * d - 2 * m * k, c = k * k - gain * gain;
    const double u = (-b + std::sqrt(b * b - 4 * m * m * c)) / (2 * m * m);
    const double w = std::sqrt(u);
    return {w, 180 - std::atan2(d * w, k - m * w * w) * Deg};
}

struct TPoleCase {
    const char* Name;
    double Mass, Damping, Spring, VelGain, PosGain;
    bool Controlling;
    double Re0, Im0, Re1, Im1; // the poles, the slower or the upper first
    int Shape;
    bool Margins;         // a gain crossover to compare with the hand's
    const char* Words;    // in the description
    const char* Note;     // in the margins' note ("" for none)
};
const TPoleCase PoleCases[] = {
    // s^2 + 2 s + 10: -1 +- 3j; L = 10 / (s (s + 2)).
    {"UnderDamped", 1, 0, 0, 2, 5, true, -1, 3, -1, -3, ModelUnderdamped, true,
     "two complex poles at \u22121 \u00B1 3 j, \u03B6 0.316: about 35 % overshoot expected", "no phase crossover"},
    // (s + 2)^2; L = 4 / (s (s + 4)).
    {"CriticallyDamped", 1, 0, 0, 4, 1, true, -2, 0, -2, 0, ModelCriticallyDamped, true,
     "a double real pole at \u22122, critically damped: no overshoot", "no phase crossover"},
    // (s + 1)(s + 4); L = 4 / (s (s + 5)).
    {"OverDamped", 1, 0, 0, 5, 0.8, true, -1, 0, -4, 0, ModelOverdamped, true,
     "two real poles at \u22121 and \u22124, over-damped: no overshoot", "no phase crossover"},
    // A spring under control: s^2 + s + 14; L = 10 / (s^2 + s + 4) peaks
    // above 1 and crosses once, at 3.65 rad/s.
    {"Spring", 1, 0, 4, 1, 10, true, -0.5, std::sqrt(13.75), -0.5, -std::sqrt(13.75), ModelUnderdamped, true,
     "two complex poles at \u22120.5 \u00B1 3.71 j, \u03B6 0.134", "no phase crossover"},
    // The spring alone, open loop: +-2j.
    {"OpenLoopSpring", 1, 0, 4, 0, 0, false, 0, 2, 0, -2, ModelUndamped, false,
     "two complex poles at 0 \u00B1 2 j, \u03B6 0: a lasting oscillation at 2 rad/s", "no loop: the controller is off"},
    // The free mass, open loop: a double pole at 0.
    {"FreeMass", 1, 0, 0, 0, 0, false, 0, 0, 0, 0, ModelDoubleIntegrator, false,
     "a double real pole at 0: the position drifts", "no loop: the controller is off"},
    // Open loop with spring and damper: (s + 1)(s + 2).
    {"OpenLoopDamped", 1, 3, 2, 0, 0, false, -1, 0, -2, 0, ModelOverdamped, false,
     "two real poles at \u22121 and \u22122, over-damped", "no loop: the controller is off"},
    // Velocity gain 0: the damper alone, s (s + 1), and no loop gain.
    {"VelocityGainZero", 1, 1, 0, 0, 3, true, 0, 0, -1, 0, ModelIntegrator, false, "two real poles at 0 and \u22121",
     "the loop gain is 0 (velocity gain 0)"},
};

class TheoryPoles : public ::testing::TestWithParam<TPoleCase> {};

TEST_P(TheoryPoles, AndMarginsAreTheHandWorkedOnes)
{
    const TPoleCase& c = GetParam();
    const TTheory t = TheoryOf(StateOf(c.Mass, c.Damping, c.Spring, c.VelGain, c.PosGain, c.Controlling));
    ASSERT_EQ(t.Poles.size(), 2u);
    EXPECT_EQ(t.Model.Shape, c.Shape) << ShapeName(t.Model.Shape);
    const double re[2] = {c.Re0, c.Re1}, im[2] = {c.Im0, c.Im1};
    for (int i = 0; i < 2; ++i) {
        const std::complex<double> s = t.Poles[static_cast<std::size_t>(i)].Pole;
        EXPECT_NEAR(s.real(), re[i], 1e-9) << i;
        EXPECT_NEAR(s.imag(), im[i], 1e-9) << i;
        // The pole's own damping ratio and natural frequency: -Re s / |s|, |s|.
        const double size = std::hypot(re[i], im[i]);
        EXPECT_NEAR(t.Poles[static_cast<std::size_t>(i)].NaturalFrequency, size, 1e-9);
        EXPECT_NEAR(t.Poles[static_cast<std::size_t>(i)].Zeta, size > 0 ? -re[i] / size : 0, 1e-9);
    }
    EXPECT_NE(PoleMapDescription(t).find(c.Words), std::string::npos) << PoleMapDescription(t);
    EXPECT_NE(t.Margins.Note.find(c.Note), std::string::npos) << t.Margins.Note;
    EXPECT_EQ(t.Margins.GainCrossover, c.Margins) << t.Margins.Note;
    if (c.Margins) {
        const THandCrossover h = HandCrossover(c.Mass, c.Damping + c.VelGain, c.Spring, c.VelGain * c.PosGain);
        EXPECT_NEAR(t.Margins.GainCrossoverFrequency, h.W, 1e-9 * h.W);
        EXPECT_NEAR(t.Margins.PhaseMargin, h.PhaseMargin, 1e-6);
        // A second-order loop never lags 180 degrees: no gain margin.
        EXPECT_FALSE(t.Margins.PhaseCrossover);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TheoryPoles, ::testing::ValuesIn(PoleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The worked numbers themselves, so that a slip in the formula above shows.
TEST(TheoryPoles, TheHandFormulaGivesTheTextbookCrossover)
{
    // L = 10 / (s (s + 2)): w^4 + 4 w^2 - 100 = 0, w = 2.8632, margin 34.935 degrees.
    const THandCrossover h = HandCrossover(1, 2, 0, 10);
    EXPECT_NEAR(h.W, 2.86322, 1e-5);
    EXPECT_NEAR(h.PhaseMargin, 34.935, 1e-3);
}

// The locus: at every position of every parameter slider the exact model's
// poles with the parameter as the slider's handler sets it, and the
// changes of character where the shape changes.
TEST(TheoryLocus, EveryPointIsTheExactModelAtThatSliderPosition)
{
    const TSimState base = StateOf(0.2, 1, 10, 5, 1.5, true);
    for (int slider = 0; slider < 5; ++slider) {
        SCOPED_TRACE(SliderRows[slider].AccessibleName);
        const TRootLocus locus = RootLocus(base, slider, 7);
        ASSERT_EQ(locus.Points.size(), static_cast<std::size_t>(SliderRows[slider].Design.Max) + 1);
        EXPECT_EQ(locus.Current, 7);
        std::vector<int> changes;
        for (const TLocusPoint& p : locus.Points) {
            TSimState s = base;
            // The handler's arithmetic, written out.
            const double v = slider == 0   ? p.Position / 10.0
                             : slider == 1 ? p.Position * 5.0
                             : slider == 2 ? p.Position / 10.0
                             : slider == 3 ? p.Position / 2.0
                                           : p.Position / 10.0;
            (slider == 0 ? s.PosGain : slider == 1 ? s.VelGain : slider == 2 ? s.LoadMass : slider == 3 ? s.SpringRate : s.DampingRate) = v;
            s.TotalMass = s.BaseMass + s.LoadMass;
            const TContinuousModel m = ContinuousModel(ModelParametersOf(s));
            EXPECT_EQ(p.Value, v);
            EXPECT_EQ(p.Poles[0], m.Poles[0]) << p.Position;
            EXPECT_EQ(p.Poles[1], m.Poles[1]) << p.Position;
            EXPECT_EQ(p.Shape, m.Shape) << p.Position;
            if (p.Position > 0 && locus.Points[static_cast<std::size_t>(p.Position) - 1].Shape != p.Shape)
                changes.push_back(p.Position);
        }
        EXPECT_EQ(locus.Changes, changes);
    }
}

// Where the response changes character: critical damping between 6.2 and
// 6.3 of position gain (0.2 s^2 + 5 s + 5 Kp: 25 = 4 Kp), the imaginary axis
// as the damping leaves 0 with the controller off.
TEST(TheoryLocus, MarksCriticalDampingAndTheImaginaryAxis)
{
    const TRootLocus gain = RootLocus(StateOf(0.2, 0, 0, 5, 1, true), 0, 10);
    EXPECT_EQ(gain.Changes, (std::vector<int>{1, 63}));
    EXPECT_EQ(gain.Points[62].Shape, ModelOverdamped);
    EXPECT_EQ(gain.Points[63].Shape, ModelUnderdamped);
    const std::string text = TheoryText(TheoryOf(StateOf(0.2, 0, 0, 5, 1, true)), gain);
    EXPECT_NE(text.find("critical damping at position gain 6.3 (position 63)"), std::string::npos) << text;

    const TRootLocus damping = RootLocus(StateOf(0.2, 0, 10, 0, 0, false), 4, 0);
    ASSERT_FALSE(damping.Changes.empty());
    EXPECT_EQ(damping.Changes.front(), 1);
    const TTheoryView view = RootLocusView(damping, EstimateTextBox);
    EXPECT_NE(view.Description.find("imaginary axis at 0.1"), std::string::npos) << view.Description;
}

// The locus's points as CSV: a header and a row per position, each
// reading back as the point's numbers.
TEST(TheoryLocus, ItsCsvHasARowPerPosition)
{
    const TRootLocus locus = RootLocus(StateOf(0.2, 0, 0, 5, 1, true), 0, 10);
    const std::vector<std::string> lines = SplitLines(LocusCsv(locus));
    ASSERT_EQ(lines.size(), locus.Points.size() + 1);
    EXPECT_EQ(lines[0].rfind("position,position gain,pole 1 real (1/s)", 0), 0u) << lines[0];
    const TLocusPoint& p = locus.Points[70];
    double pos, value, re0, im0;
    ASSERT_EQ(std::sscanf(lines[71].c_str(), "%lf,%lf,%lf,%lf", &pos, &value, &re0, &im0), 4) << lines[71];
    EXPECT_EQ(pos, 70);
    EXPECT_EQ(value, p.Value);
    EXPECT_EQ(re0, p.Poles[0].real());
    EXPECT_EQ(im0, p.Poles[0].imag());
}

// The predicted overshoot and settling of the state the sliders set, against
// what the simulation measures where it settles.
struct TPredictionCase {
    const char* Name;
    const char* Script;
};
const TPredictionCase PredictionCases[] = {
    {"UnderDamped", "slider Gain3 100\nslider Gain2 1\nslider Mass 10\n"},
    {"OpenLoopWithSpring", "click Button3\nslider Spring 400\nslider Damp 50\n"},
    {"SpringUnderControl", "slider Gain3 80\nslider Gain2 2\nslider Spring 60\nslider Mass 5\n"},
};
class TheoryPrediction : public ::testing::TestWithParam<TPredictionCase> {};

TEST_P(TheoryPrediction, OvershootIsWhatTheSimulationMeasures)
{
    ASSERT_EQ(Replay(std::string(GetParam().Script) + "idle\n", 1280, 800).Status, 0);
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    ASSERT_TRUE(m.Settled) << StepMeasuresText(m);
    const TTheory t = CurrentTheory();
    ASSERT_TRUE(t.Predicted.Overshoot.Exists);
    ASSERT_TRUE(m.Overshoot.Exists);
    EXPECT_NEAR(t.Predicted.Overshoot.Value, m.Overshoot.Value, 0.5);
    EXPECT_NEAR(t.Predicted.SettlingTime.Value, m.SettlingTime.Value, 0.01);
    // The words say the same number.
    const std::string words = PoleMapDescription(t);
    EXPECT_NE(words.find("about "), std::string::npos) << words;
    EXPECT_NEAR(std::stod(words.substr(words.find("about ") + 6)), m.Overshoot.Value, 0.5 + 0.05 * m.Overshoot.Value)
        << words;
}

INSTANTIATE_TEST_SUITE_P(Cases, TheoryPrediction, ::testing::ValuesIn(PredictionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The Measurements text keeps the step measurements as they were and ends
// with a theory section of the same run, its numbers in the locale's
// separator and its words untouched.
TEST(TheoryMeasurements, EndWithATheorySectionInTheLocalesSeparator)
{
    ASSERT_EQ(Replay("slider Gain3 100\nslider Gain2 1\nslider Mass 10\nidle\n", 1280, 800).Status, 0);
    const std::string saved = DecimalSeparator;
    DecimalSeparator = ",";
    const std::string text = CurrentMeasurementsText();
    const std::string steps = StepMeasuresText(MeasureStep(TimePlotRecord), ",");
    DecimalSeparator = saved;
    ASSERT_EQ(text.rfind(steps, 0), 0u) << "the step measurements first, unchanged";
    const std::string theory = text.substr(steps.size());
    EXPECT_EQ(theory.rfind("\ntheory (the continuous model of the run's parameters)\n", 0), 0u) << theory;
    for (const char* t : {"pole 1: \u22122,08 + 6,11j 1/s, \u03B6 0,323, \u03C9n 6,45 rad/s", "overshoot 34,3 %",
                          "settling time 1,73 s", "phase margin 35,6\u00B0", "L(s) = X/E"})
        EXPECT_NE(theory.find(t), std::string::npos) << t << "\n" << theory;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of an SVG's <text> nodes, in order.
std::vector<std::string> SvgTexts(const std::string& svg)
{
    std::vector<std::string> texts;
    for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const std::size_t open = svg.find('>', at), close = svg.find("</text>", at);
        if (open == std::string::npos || close == std::string::npos)
            break;
        std::string t = svg.substr(open + 1, close - open - 1);
        for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}})
            for (std::size_t e = t.find(entity); e != std::string::npos; e = t.find(entity, e))
                t.replace(e, entity.size(), c);
        texts.push_back(t);
    }
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& t)
{
    for (const std::string& s : texts)
        if (s.find(t) != std::string::npos)
            return true;
    return false;
}

// The replay's theory figure after a sweep of the error to position path:
// the three views with their axes and units, the margins, the sweep's
// points; real polylines for the curves.
TEST(TheoryFigure, TheReplaysSvgNamesItsAxesUnitsAndMargins)
{
    TTempDir dir;
    const std::string path = dir.File("theory.svg");
    const TReplayResult r = ReplayProgram("slider Gain3 30\nslider Gain2 4\nidle\nclick ErrPos\nidle\n",
                                          {"--client", "800x600", "--theory-svg", path});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string svg = ReadAll(path);
    const std::vector<std::string> texts = SvgTexts(svg);
    for (const char* t : {"Pole map (over-damped)", "real part \u03C3 (1/s)", "imaginary part \u03C9 (rad/s)",
                          "\u03B6 0.4", "Root locus against position gain", "now 3 (position 30 of 100)",
                          "Exact frequency response, ERROR TO POSITION", "gain (dB)",
                          "angular frequency (rad/s)", "phase lag (deg", "phase margin", "squares: measured by the sweep",
                          "Spring (exact)", "Free mass (exact)"})
        EXPECT_TRUE(Has(texts, t)) << t;
    // The curves: the locus's two branches, the guides, three gain and three
    // lag curves at least.
    std::size_t polylines = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++polylines;
    EXPECT_GT(polylines, 20u);
    EXPECT_EQ(svg.find("nan"), std::string::npos) << "no point of a curve is NaN";
}

} // namespace
