// The traces' palettes: the design's unchanged, and the distinct one legible
// on white and told apart under simulated colour vision deficiencies
// (Machado, Oliveira and Fernandes 2009, severity 1, on linear sRGB),
// measured with CIEDE2000 (Sharma, Wu and Dalal 2005).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/RecordingCanvas.h"
#include "app/Replay.h"
#include "common/PixelCanvas.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/Palettes.h"

namespace {

// In CIELAB white has L 100 and black L 0, and greys have a and b near 0.
struct TLab {
    double L, a, b;
};
using TMatrix = double[3][3];

// Undoes the sRGB transfer curve, from 0..255 to 0..1. Channels up to 10 fall on the straight
// piece, since 10 / 255 = 0.039.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Reads the colour as 0xRRGGBB and ignores higher bits.
void LinearRgb(TColor c, double out[3])
{
    out[0] = Linear((c >> 16) & 0xFF);
    out[1] = Linear((c >> 8) & 0xFF);
    out[2] = Linear(c & 0xFF);
}

// Needs linear channels; the weights sum to 1, so white gives 1.
double Luminance(const double rgb[3]) { return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]; }

// The WCAG contrast ratio, (lighter + 0.05) / (darker + 0.05), with white's luminance 1 as the
// lighter.
double ContrastOnWhite(TColor c)
{
    double rgb[3];
    LinearRgb(c, rgb);
    return 1.05 / (Luminance(rgb) + 0.05);
}

// The identity, so that normal vision takes the same path as the simulations.
const TMatrix Normal = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// In this matrix and the two below each row sums to 1 within rounding, so white and greys stay as
// they are.
const TMatrix Protanopia = {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216},
                            {-0.003882, -0.048116, 1.051998}};
const TMatrix Deuteranopia = {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413},
                              {-0.011820, 0.042940, 0.968881}};
const TMatrix Tritanopia = {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602},
                            {0.004733, 0.691367, 0.303900}};

// The colour as seen through a simulation, in CIELAB (D65).
TLab Seen(TColor c, const TMatrix& m)
{
    double rgb[3], s[3];
    LinearRgb(c, rgb);
    // Negative entries can leave the range: pure blue under protanopia gives red -0.2, which is
    // cut to 0.
    for (int i = 0; i < 3; ++i)
        s[i] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0, 1.0);
    const double X = 0.4124564 * s[0] + 0.3575761 * s[1] + 0.1804375 * s[2];
    const double Y = 0.2126729 * s[0] + 0.7151522 * s[1] + 0.0721750 * s[2];
    const double Z = 0.0193339 * s[0] + 0.1191920 * s[1] + 0.9503041 * s[2];
    // The straight piece near zero makes black come out as L = 116 x 16 / 116 - 16 = 0.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    // The divisors are the row sums of the matrix above, so white gets L 100 and a and b of about
    // 0.
    const double fx = f(X / 0.95047), fy = f(Y / 1.0), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Degrees(double rad) { return rad * 180 / M_PI; }
double Radians(double deg) { return deg * M_PI / 180; }

// Gives the same result with p and q swapped. Hues are in degrees throughout and turned into
// radians only inside the sines and cosines.
double CieDe2000(const TLab& p, const TLab& q)
{
    const double C1 = std::hypot(p.a, p.b), C2 = std::hypot(q.a, q.b), Cb = (C1 + C2) / 2;
    // Stretches the a axis for dull colours: the factor 1 + G is 1.5 at grey and nears 1 as chroma
    // grows.
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cb, 7) / (std::pow(Cb, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + G) * p.a, a2 = (1 + G) * q.a;
    const double C1p = std::hypot(a1, p.b), C2p = std::hypot(a2, q.b);
    // A grey has no hue and gets 0; the mean hue below relies on that.
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = Degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = C2p - C1p;
    double dh = 0;
    // Takes the short way round the circle: from 350 to 10 is -340, which becomes 20. With a grey
    // on either side the difference stays 0.
    if (C1p * C2p != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(C1p * C2p) * std::sin(Radians(dh / 2));
    const double Lb = (p.L + q.L) / 2, Cbp = (C1p + C2p) / 2;
    // If one colour is grey its hue is 0, so the plain sum is already the other's hue. Otherwise
    // the mean lies on the shorter arc: 350 and 10 give (360 - 360) / 2 = 0, not 180.
    double hb = h1 + h2;
    if (C1p * C2p != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hb = (h1 + h2) / 2;
        else
            hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(Radians(hb - 30)) + 0.24 * std::cos(Radians(2 * hb)) +
                     0.32 * std::cos(Radians(3 * hb + 6)) - 0.20 * std::cos(Radians(4 * hb - 63));
    // Peaks at hue 275, so the rotation term RT counts mainly for saturated blues.
    const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    const double RC = 2 * std::sqrt(std::pow(Cbp, 7) / (std::pow(Cbp, 7) + std::pow(25.0, 7)));
    const double SL = 1 + 0.015 * std::pow(Lb - 50, 2) / std::sqrt(20 + std::pow(Lb - 50, 2));
    const double SC = 1 + 0.045 * Cbp, SH = 1 + 0.015 * Cbp * T;
    const double RT = -std::sin(Radians(2 * dTheta)) * RC;
    return std::sqrt(std::pow(dL / SL, 2) + std::pow(dC / SC, 2) + std::pow(dH / SH, 2) + RT * (dC / SC) * (dH / SH));
}

// The smallest difference between any two of the colours under any of the
// simulations (and normal vision), and where it is.
double SmallestDifference(const TColor* colours, int n, std::string& where)
{
    const struct {
        const char* Name;
        const TMatrix& M;
    } views[] = {{"normal", Normal}, {"protanopia", Protanopia}, {"deuteranopia", Deuteranopia}, {"tritanopia", Tritanopia}};
    // Above any real difference, so the first pair replaces it. With fewer than two colours it is
    // returned as it is and where stays untouched.
    double least = 1e9;
    for (const auto& v : views)
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const double d = CieDe2000(Seen(colours[i], v.M), Seen(colours[j], v.M));
                if (d < least) {
                    least = d;
                    where = std::string(v.Name) + ", traces " + std::to_string(i) + " and " + std::to_string(j);
                }
            }
    return least;
}

TEST(Palette, TheColourDifferenceIsCieDe2000)
{
    // Pairs from Sharma, Wu and Dalal's test data.
    const struct {
        TLab P, Q;
        double DeltaE;
    } pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const auto& p : pairs) {
        EXPECT_NEAR(CieDe2000(p.P, p.Q), p.DeltaE, 1e-4);
        // The swapped order catches a sign slip in the hue difference or the mean hue.
        EXPECT_NEAR(CieDe2000(p.Q, p.P), p.DeltaE, 1e-4);
    }
    // Black has luminance 0, so 1.05 / 0.05 = 21; full green has 0.7152, so 1.05 / 0.7652 = 1.37.
    EXPECT_NEAR(ContrastOnWhite(clBlack), 21, 1e-9);
    EXPECT_NEAR(ContrastOnWhite(clGreen), 1.37, 0.005);
}

TEST(Palette, TheDesignsIsTheDefaultAndDrawsAsBefore)
{
    EXPECT_EQ(TracePaletteIndex, 0);
    EXPECT_STREQ(CurrentTracePalette().Key, "design");
    for (int t = RefTrace; t <= ForceTrace; ++t) {
        EXPECT_EQ(TracePalettes[0].Colors[t], Traces[t].Color);
        EXPECT_EQ(TracePalettes[0].Widths[t], 2);
    }
    std::string where;
    EXPECT_LT(SmallestDifference(TracePalettes[0].Colors, 4, where), 20) << "the green and the red";
    EXPECT_LT(ContrastOnWhite(TracePalettes[0].Colors[VelocityTrace]), 3) << "the green";
    // The frequency charts keep the design's grid, whose light red comes
    // close to the red gain for a deuteranope.
    EXPECT_EQ(TracePalettes[0].Grid.Major, clLightRed);
    EXPECT_EQ(TracePalettes[0].Grid.Minor, clPaleRed);
    const TColor gainOnGrid[] = {clRed, clLightRed};
    EXPECT_LT(SmallestDifference(gainOnGrid, 2, where), 20) << where;
}

TEST(Palette, DistinctTracesAreLegibleAndApartForEveryColourVision)
{
    const int i = FindTracePalette("distinct");
    ASSERT_GE(i, 0);
    const TTracePalette& p = TracePalettes[i];
    for (int t = RefTrace; t <= ForceTrace; ++t)
        EXPECT_GE(ContrastOnWhite(p.Colors[t]), 3.0) << Traces[t].LegendText;
    std::string where;
    const double least = SmallestDifference(p.Colors, 4, where);
    // What the README states: at least 29, the least 29.16 (black and blue
    // under tritanopia, the simulated colours clipped to the sRGB gamut).
    EXPECT_GE(least, 29) << where;
    EXPECT_NEAR(least, 29.16, 0.005) << where;
    EXPECT_EQ(where, "tritanopia, traces 0 and 3");
    std::printf("smallest CIEDE2000 difference of the distinct palette: %.2f (%s)\n", least, where.c_str());
    // The cue that is not colour: a width of its own for each trace.
    for (int a = RefTrace; a <= ForceTrace; ++a)
        for (int b = a + 1; b <= ForceTrace; ++b)
            EXPECT_NE(p.Widths[a], p.Widths[b]);
    // The frequency charts' gain and phase in every palette.
    const TColor sweep[] = {clRed, clBlue};
    EXPECT_GE(SmallestDifference(sweep, 2, where), 20) << where;
    EXPECT_GE(ContrastOnWhite(clRed), 3.0);
    // Their grid in the distinct palette: apart from the gain and the phase.
    for (const TColor grid : {p.Grid.Major, p.Grid.Minor})
        for (const TColor curve : sweep) {
            const TColor pair[] = {curve, grid};
            EXPECT_GE(SmallestDifference(pair, 2, where), 20) << where << " " << std::hex << grid;
        }
    EXPECT_FALSE(FindTracePalette("no such") >= 0);
    EXPECT_FALSE(FindTracePalette(nullptr) >= 0);
}

// The legend: the design's calls exactly; the distinct one adds the widths.
TEST(Palette, TheLegendDrawsEachWidthUnderItsName)
{
    std::ostringstream design, distinct;
    TRecordingCanvas a(design, ""), b(distinct, "");
    DrawTraceLegend(a, false);
    // Without the flag the legend logs no line strokes at all.
    EXPECT_EQ(design.str().find("line"), std::string::npos);
    TracePaletteIndex = FindTracePalette("distinct");
    DrawTraceLegend(b, true);
    // Put back before the checks, because the palette index is shared with the other tests.
    TracePaletteIndex = 0;
    const std::string log = distinct.str();
    // Searching backwards from position 0 can match only at the start, so the log has to begin
    // with this fill.
    EXPECT_EQ(log.rfind("fill 0 0 117 108 #FFFFFF", 0), 0u) << log;
    for (const char* line : {"#000000 5", "#D55E00 3", "#339999 2", "#1A1ACC 1"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

} // namespace

namespace {

// The kept runs in every palette: their colour (traces, leaders) at least
// 4.5:1 on white, so that it reads as well as their black labels; told
// apart by a dash pattern each, no two alike.
TEST(Palette, KeptRunsAreLegibleInEveryPaletteAndDashedEachTheirOwnWay)
{
    for (const TTracePalette& p : TracePalettes) {
        EXPECT_GE(ContrastOnWhite(p.KeptColor), 4.5) << p.Key;
        EXPECT_GE(p.KeptWidth, 1) << p.Key;
    }
    for (int a = 0; a < MaxKeptRuns; ++a) {
        const TDashPattern& x = KeptRunDashes[a];
        EXPECT_EQ(x.Count % 2, 0) << x.Name;
        for (int b = a + 1; b < MaxKeptRuns; ++b) {
            const TDashPattern& y = KeptRunDashes[b];
            // Different over a period of both: some column drawn in one and not the other.
            bool differ = false;
            for (int c = 0; c < 400 && !differ; ++c)
                differ = DashOn(x, c) != DashOn(y, c);
            EXPECT_TRUE(differ) << x.Name << " and " << y.Name;
            EXPECT_STRNE(x.Name, y.Name);
        }
    }
}

} // namespace

namespace {

// A surface that draws the lines and fills and no text.
class TLinesOnly : public TPixelCanvas {
public:
    TLinesOnly(int w, int h) : TPixelCanvas(w, h, 1.0, TPixelFormat::Xrgb32, clWhite, clWhite) {}

protected:
    TPixelRect RenderText(int, int, const std::string&) override { return {}; }
};

// Where the traces have settled (the position on the reference, the velocity
// and the force on the zero line) each of them still shows: a thinner trace
// lies over a thicker one, none is covered by the others.
TEST(Palette, DistinctTracesAllShowWhereTheySettle)
{
    constexpr int W = 1280, H = 800, X = 900;
    TracePaletteIndex = FindTracePalette("distinct");
    TLinesOnly form(W, H), image(W, H);
    {
        std::ostringstream out;
        TReplaySession session(W, H, out);
        session.Start(&form, &image);
        EXPECT_EQ(session.Execute("idle"), "");
        form.EndFrame();
    }
    TracePaletteIndex = 0;
    const TTracePalette& p = TracePalettes[FindTracePalette("distinct")];
    std::set<std::uint32_t> column;
    for (int y = 0; y < H; ++y)
        column.insert(form.Pixel(X, y));
    for (int t = RefTrace; t <= ForceTrace; ++t)
        EXPECT_EQ(column.count(form.PixelOf(p.Colors[t])), 1u) << Traces[t].LegendText << " at x = " << X;
}

// The design's traces go on being drawn column by column, each column in
// Traces' order, all four of them in the width of 2.
TEST(Palette, TheDesignsTracesAreDrawnColumnByColumnInTheirOrder)
{
    std::ostringstream out;
    {
        TReplaySession session(700, 560, out);
        session.Start();
        out.str("");
        EXPECT_EQ(session.Execute("idle"), "");
    }
    std::vector<std::string> traces;
    std::istringstream log(out.str());
    for (std::string line; std::getline(log, line);)
        if (line.rfind("line ", 0) == 0 && line.find(" 2", line.size() - 2) != std::string::npos)
            for (const char* c : {"#000000", "#FF0000", "#00FF00", "#0000FF"})
                if (line.find(c) != std::string::npos)
                    traces.push_back(c);
    // The zero line first, then the four traces in turn to the last column.
    ASSERT_GT(traces.size(), 4u * 400);
    const std::vector<std::string> order = {"#000000", "#FF0000", "#00FF00", "#0000FF"};
    for (std::size_t i = traces.size() - 4 * 400; i < traces.size(); ++i)
        ASSERT_EQ(traces[i], order[(i - (traces.size() % 4)) % 4]) << "line " << i;
}

// A sweep's grid: the palette's, in the distinct one grey, apart from the
// red gain; the design's light and pale red otherwise.
std::string SweepLog(const char* palette)
{
    TracePaletteIndex = FindTracePalette(palette);
    std::ostringstream out;
    {
        TReplaySession session(800, 600, out);
        session.Start();
        out.str("");
        for (const char* line : {"click ErrForce", "idle", "idle"})
            EXPECT_EQ(session.Execute(line), "") << line;
    }
    TracePaletteIndex = 0;
    return out.str();
}

TEST(Palette, TheSweepsGridIsThePalettes)
{
    const std::string design = SweepLog("design"), distinct = SweepLog("distinct");
    EXPECT_NE(design.find("#FF9696"), std::string::npos);
    EXPECT_NE(design.find("#FFDCDC"), std::string::npos);
    EXPECT_NE(distinct.find("#C0C0C0"), std::string::npos);
    EXPECT_NE(distinct.find("#E4E4E4"), std::string::npos);
    EXPECT_EQ(distinct.find("#FF9696"), std::string::npos);
    EXPECT_EQ(distinct.find("#FFDCDC"), std::string::npos);
}

} // namespace
