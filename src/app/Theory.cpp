/*
 * Works out what the continuous model predicts for a set of parameters and turns it into text, CSV
 * and three drawn views: pole map, root locus and exact frequency response. TheoryOf and RootLocus
 * produce plain results, and the text and view functions format them without going back to the
 * global simulation state, apart from BodeView, which also reads SweepRecord. The functions named
 * Current... supply SimState and TheoryChoice. While TheoryWithheld holds, the frame and the
 * figure return a view without charts and CurrentLocus returns no points. A view carries its
 * drawing operations, a spoken description and its charts, whose axes the Nearest... functions use
 * to map a pointer back to data.
 */
#include "app/Theory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/Challenge.h"
#include "app/ControlTable.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/ReportFigure.h"
#include "common/PlainNumber.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "timeplot/Palettes.h"

// Which pole, slider and signal path the views show. Only the functions that read the current
// state use it; the view builders get their choice as arguments.
TTheoryChoice TheoryChoice;

namespace {

// In curve data a NaN pair marks a gap, so one curve can hold several separate strokes.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Pi = std::numbers::pi;
constexpr TColor PoleColour = RGB(0xD5, 0x5E, 0x00);
constexpr TColor SimulationColour = RGB(0x1A, 0x1A, 0xCC);
constexpr TColor GuideColour = RGB(0x80, 0x80, 0x80);
constexpr TColor ChangeColour = RGB(0x33, 0x99, 0x99);
constexpr TColor NoteColour = RGB(0xB0, 0x00, 0x00);
constexpr int Margin = 16, ChartLeft = 70;

// A number as a reader wants it beside a chart: three significant digits,
// fixed notation from 0.001 to 99999, a minus sign, whatever the locale.
std::string Num(double v, int digits = 3)
{
    // Not a number, infinity and zero are answered first because the logarithm below has no usable
    // value for them.
    if (std::isnan(v))
        return "none";
    if (std::isinf(v))
        return v > 0 ? "infinite" : "\u2212infinite";
    if (v == 0)
        return "0";
    const double a = std::fabs(v);
    std::string s;
    // Rounds to the wanted digits before printing: 123456 has exponent 5, so unit is 10^(5-2) =
    // 1000 and the value becomes 123 * 1000 = 123000.
    if (a >= 1e5 || a < 1e-3) {
        const double unit = std::pow(10.0, std::floor(std::log10(a)) - (digits - 1));
        s = ShortestText(std::round(a / unit) * unit);
    } else {
        // The number of decimals falls as the value grows: 0.05 has exponent -2 and gets 4
        // decimals, 12.3 gets 1. From 100 up it is 0, so 12345 keeps its five digits rather than
        // being cut to three.
        s = FixedText(a, std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(a)))));
    }
    // No trailing zeros after the point.
    if (s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
        // Reached only for text with a point, so "0.0500" becomes "0.05" while a plain "100" keeps
        // its zeros.
        s.erase(s.find_last_not_of('0') + 1);
        // When all the decimals were zeros the point is left at the end and goes too: "2.00"
        // becomes "2." and then "2".
        if (s.back() == '.')
            s.pop_back();
    }
    // The text was made from the absolute value, so the sign is put back here, as a true minus
    // sign rather than a hyphen.
    return (v < 0 ? "\u2212" : "") + s;
}

std::string ComplexText(std::complex<double> s)
{
    // A real pole is written without an imaginary part. Otherwise the sign goes between the parts
    // and the imaginary part is printed as a magnitude, so -2 - 3j does not come out with two
    // signs.
    if (s.imag() == 0)
        return Num(s.real());
    return Num(s.real()) + (s.imag() < 0 ? " \u2212 " : " + ") + Num(std::fabs(s.imag())) + "j";
}

bool Finite(std::complex<double> s) { return std::isfinite(s.real()) && std::isfinite(s.imag()); }

const TTracePalette& Palette()
{
    // Falls back to the first palette if the name is not found, so the reference returned is to an
    // existing entry.
    const int i = FindTracePalette("distinct");
    return TracePalettes[i >= 0 ? i : 0];
}

// The parameter slider's name in text: "position gain".
std::string SliderName(int slider)
{
    std::string s = SliderRows[slider].AccessibleName;
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // byte above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The unwrapped lag of L at w, near `near` (degrees).
double Unwrapped(double lag, double near)
{
    // Adds or takes off whole turns until the lag is within 180 degrees of `near`: -170 near 175
    // becomes 190. A NaN fails both tests and is returned as it is.
    while (lag - near > 180)
        lag -= 360;
    while (near - lag > 180)
        lag += 360;
    return lag;
}

TFrequencyPoint LoopPoint(const TModelParameters& p, double w)
{
    // The loop gain is read as error to position, which takes in the inner velocity loop already
    // closed. OuterLoopMargins and its halving steps go through here, so they judge the same L.
    return ContinuousFrequencyResponse(p, ModelPosError, ModelPosition, w);
}

// Marks in the view's pixels.
void AddPolyline(std::vector<TFigureOp>& ops, std::vector<double> points, TColor colour, int width,
                 std::vector<double> dash = {})
{
    // The points are a flat list of x, y, x, y, so its length must be even. Both vectors are moved
    // into the operation.
    ops.push_back({TFigureOp::TKind::Polyline, 0, 0, 0, 0, colour, 0, width, false, {}, std::move(points),
                   std::move(dash)});
}
bool Inside(const TReportChart& c, double x, double y)
{
    // The half pixel keeps a mark whose centre lies on the frame. A NaN coordinate fails the
    // comparisons, so a mark without a finite place is left out.
    return x >= c.Left - 0.5 && x <= c.Left + c.Width + 0.5 && y >= c.Top - 0.5 && y <= c.Top + c.Height + 0.5;
}
void Cross(std::vector<TFigureOp>& ops, const TReportChart& c, double x, double y, TColor colour, double r = 5)
{
    // Only the centre is tested, here and in the other marks, so the arms of a mark near the edge
    // can reach past the frame.
    if (!Inside(c, x, y))
        return;
    AddPolyline(ops, {x - r, y - r, x + r, y + r}, colour, 2);
    AddPolyline(ops, {x - r, y + r, x + r, y - r}, colour, 2);
}
void Square(std::vector<TFigureOp>& ops, const TReportChart& c, double x, double y, TColor colour, double r = 4)
{
    if (!Inside(c, x, y))
        return;
    // The first corner is repeated as the fifth point to close the outline.
    AddPolyline(ops, {x - r, y - r, x + r, y - r, x + r, y + r, x - r, y + r, x - r, y - r}, colour, 1);
}
void Diamond(std::vector<TFigureOp>& ops, const TReportChart& c, double x, double y, TColor colour, double r = 6)
{
    if (!Inside(c, x, y))
        return;
    AddPolyline(ops, {x, y - r, x + r, y, x, y + r, x - r, y, x, y - r}, colour, 2);
}
void Ring(std::vector<TFigureOp>& ops, const TReportChart& c, double x, double y, TColor colour, double r = 10)
{
    if (!Inside(c, x, y))
        return;
    std::vector<double> pts;
    // Runs to 24 inclusive: the 25th point falls on the first one again and closes the ring, in
    // steps of 15 degrees.
    for (int i = 0; i <= 24; ++i) {
        const double a = 2 * Pi * i / 24;
        pts.push_back(x + r * std::cos(a));
        pts.push_back(y + r * std::sin(a));
    }
    AddPolyline(ops, std::move(pts), colour, 2);
}

// Points of a curve outside the chart's axes break it, so that nothing is
// drawn beyond the frame.
void ClipToAxes(TReportChart& c)
{
    const auto outside = [](const TReportAxis& a, double v) {
        if (!std::isfinite(v))
            return true;
        // The ends are sorted first, so an axis whose Min is above its Max is tested correctly as
        // well.
        const double lo = std::min(a.Min, a.Max), hi = std::max(a.Min, a.Max);
        // A tiny allowance for rounding at the ends of a linear axis: from -10 to 10 it is 20 *
        // 1e-9. A logarithmic axis gets none.
        const double slack = (a.Log ? 0 : (hi - lo) * 1e-9);
        return v < lo - slack || v > hi + slack;
    };
    // Changes the curves in place, so it has to run before the chart is drawn. Both numbers of a
    // pair are overwritten, which keeps x and y in step, and pairs that were already gaps stay
    // gaps.
    for (TReportCurve& k : c.Curves)
        for (std::size_t i = 0; i + 1 < k.Data.size(); i += 2)
            if (outside(c.X, k.Data[i]) || outside(c.Y, k.Data[i + 1]))
                k.Data[i] = k.Data[i + 1] = NaN;
}

// An s-plane chart around the points, the imaginary axis in view.
TReportChart SPlaneChart(const std::vector<std::complex<double>>& points, int top)
{
    // Starting from 0 keeps the origin, and with it the imaginary axis, in view however far left
    // the poles lie. Points that are not finite are passed over, as they would ruin the range.
    double xlo = 0, xhi = 0, ylim = 0;
    for (const std::complex<double>& s : points)
        if (Finite(s)) {
            xlo = std::min(xlo, s.real());
            xhi = std::max(xhi, s.real());
            ylim = std::max(ylim, std::fabs(s.imag()));
        }
    // For poles at -2 + 3j and -2 - 3j the span is max(2, 3) = 3, so the real axis is asked to run
    // from -2.3 to 0.3 and the imaginary one from -3.3 to 3.3.
    double span = std::max(xhi - xlo, ylim);
    // With no points, or with all of them at the origin, the span is 0 and the axes would have no
    // width; 1 stands in for it.
    if (!(span > 0))
        span = 1;
    xlo -= 0.1 * span;
    xhi += 0.1 * span;
    // Real poles have no imaginary part, so the height is at least 0.3 of the span each way.
    ylim = std::max(ylim * 1.1, 0.3 * span);
    TReportChart c;
    c.Left = ChartLeft;
    // The 100 pixels above the frame hold the heading, at 10 and 32, and the legend, at 52.
    c.Top = top + 100;
    c.Width = 470;
    c.Height = 350;
    c.X = NiceAxis(xlo, xhi, 8, "real part \u03C3 (1/s)");
    c.Y = NiceAxis(-ylim, ylim, 8, "imaginary part \u03C9 (rad/s)");
    return c;
}

// The guides of constant damping ratio (rays from 0) and natural frequency
// (half circles), labelled.
void DrawGuides(TReportChart& c, std::vector<TFigureOp>& ops, const TTextMeasure& measure)
{
    // Label places are kept in data units and turned into pixels only after the chart is drawn, so
    // that the labels are added on top of it.
    std::vector<std::pair<double, double>> labels; // data places
    std::vector<std::string> texts;
    TReportCurve zeta{"constant \u03B6", GuideColour, 1, {4, 3}, {}};
    for (const double z : {0.2, 0.4, 0.6, 0.8}) {
        // A pole of damping ratio z lies at cosine -z from the positive real axis, so this is the
        // unit vector of its ray: for 0.6 it is (-0.6, 0.8).
        const double dx = -z, dy = std::sqrt(1 - z * z);
        // The length at which the ray meets the left or the top edge, whichever comes first. With
        // X.Min -3 and Y.Max 2, the ray for 0.6 could run 5 to the left edge but only 2.5 to the
        // top, so it ends at (-1.5, 2).
        const double t = std::min(c.X.Min < 0 ? c.X.Min / dx : 0.0, c.Y.Max / dy);
        if (!(t > 0))
            continue;
        // One stroke from the lower ray's end through the origin to the upper ray's end, then a
        // gap before the next ratio.
        zeta.Data.insert(zeta.Data.end(), {t * dx, -t * dy, 0, 0, t * dx, t * dy, NaN, NaN});
        labels.emplace_back(0.9 * t * dx, 0.9 * t * dy);
        texts.push_back("\u03B6 " + Num(z));
    }
    TReportCurve wn{"constant \u03C9n", GuideColour, 1, {1, 3}, {}};
    int drawn = 0;
    for (const TReportTick& tick : c.X.Ticks) {
        // Circles are taken from the ticks left of the origin, so each meets the real axis at a
        // labelled value. Five at most keeps the chart readable.
        if (!(tick.Value < 0) || drawn >= 5)
            continue;
        const double r = -tick.Value;
        for (int i = 0; i <= 48; ++i) {
            // From 90 to 270 degrees, the left half plane, where a stable pole lies.
            const double a = Pi / 2 + Pi * i / 48;
            wn.Data.insert(wn.Data.end(), {r * std::cos(a), r * std::sin(a)});
        }
        wn.Data.insert(wn.Data.end(), {NaN, NaN});
        // About 112 degrees, a little left of the imaginary axis on the upper half. The labels of
        // the circles line up along that direction.
        const double a = Pi * 0.62;
        labels.emplace_back(r * std::cos(a), r * std::sin(a));
        texts.push_back("\u03C9n " + Num(r));
        ++drawn;
    }
    // The guides go in front of the curves the caller has already put in the chart, and the
    // clipping below then covers both. A caller therefore fills c.Curves before calling this and
    // adds its marks afterwards.
    c.Curves.insert(c.Curves.begin(), {zeta, wn});
    ClipToAxes(c);
    DrawReportChart(c, measure, ops);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double x = ChartX(c, labels[i].first), y = ChartY(c, labels[i].second);
        const TTextBox box = measure(texts[i], false, -11);
        // A label is dropped unless its top left and its bottom right corner are both inside the
        // frame.
        if (Inside(c, x, y) && Inside(c, x + box.Width, y + box.Height))
            ops.push_back({TFigureOp::TKind::Text, static_cast<int>(x), static_cast<int>(y), 0, 0, GuideColour,
                           clWhite, -11, false, texts[i]});
    }
}

void Heading(std::vector<TFigureOp>& ops, int top, const std::string& title, const std::string& line)
{
    AddReportText(ops, Margin, top + 10, title, ReportTitlePixels, clBlack);
    AddReportText(ops, Margin, top + 32, line, ReportTextPixels, clBlack);
}

// Lines of text in the column right of an s-plane chart.
void Column(std::vector<TFigureOp>& ops, int top, const std::vector<std::string>& lines, TColor colour = clBlack)
{
    // Level with the top of the chart. The text starts at x 560, clear of the s-plane frame, which
    // ends at 70 + 470 = 540.
    int y = top + 100;
    for (const std::string& l : lines) {
        if (!l.empty()) // an empty line is a gap
            AddReportText(ops, 560, y, l, ReportTextPixels, colour);
        y += 17;
    }
}

// What the Theory window shows while a challenge has it off: a heading that
// says so, no chart (nothing under the pointer).
TTheoryView OffView(int top, int height)
{
    // With no chart in the view, NearestPole and NearestLocusPoint answer -1 for it.
    TTheoryView v;
    v.Area = {0, top, TheoryViewWidth, height};
    Heading(v.Ops, top, "Theory", TheoryOffText);
    v.Description = TheoryOffText;
    return v;
}

std::string ParametersLine(const TModelParameters& p)
{
    // BodeView cuts this line at ", mass" to keep the two gains alone, so the gains must stay in
    // front and that wording must stay in step with it.
    return "position gain " + Num(p.PosGain) + ", velocity gain " + Num(p.VelGain) + ", mass " + Num(p.TotalMass) +
           ", spring " + Num(p.SpringRate) + ", damping " + Num(p.DampingRate) + ", controller " +
           (p.Controlling ? "on" : "off");
}

std::string ChangeName(int from, int to)
{
    // Undamped and unstable together stand for poles on or right of the imaginary axis. If just
    // one of the two shapes belongs there, the axis was crossed, and that name wins over any
    // change of damping.
    const auto axis = [](int s) { return s == ModelUnstable || s == ModelUndamped; };
    if (axis(from) != axis(to))
        return "imaginary axis";
    const auto real = [](int s) { return s == ModelOverdamped || s == ModelCriticallyDamped; };
    // Between two slider positions the exactly critical value is usually stepped over, so a direct
    // change between under-damped and over-damped counts as critical damping too. Leaving the
    // critical shape for the over-damped one matches no case here and is named by its two shapes.
    if ((from == ModelUnderdamped && real(to)) || (real(from) && to == ModelUnderdamped) ||
        to == ModelCriticallyDamped)
        return "critical damping";
    return ShapeName(from) + " to " + ShapeName(to);
}

std::string Dimensionless(const TModelValue& v, const char* unit)
{
    // The unit is appended as given, so it carries its own leading space; an empty one leaves the
    // bare number.
    return v.Exists ? Num(v.Value) + unit : "none";
}

} // namespace

std::string ShapeName(int shape)
{
    // LocusCsv writes these names unquoted as the last column, so none may contain a comma.
    // ModelDegenerate has no case of its own and gets the default text.
    switch (shape) {
    case ModelUnderdamped: return "under-damped";
    case ModelCriticallyDamped: return "critically damped";
    case ModelOverdamped: return "over-damped";
    case ModelUndamped: return "undamped";
    case ModelIntegrator: return "integrating";
    case ModelDoubleIntegrator: return "double integrating";
    case ModelUnstable: return "unstable";
    default: return "not second order";
    }
}

TLoopMargins OuterLoopMargins(const TModelParameters& p)
{
    // Walks the loop gain up in frequency, looks for a sample pair with a crossing between them,
    // then narrows that pair down. Exists tells whether there is a loop to speak of, not whether a
    // crossover was found: the two crossover flags say that, and Note explains what is absent.
    TLoopMargins m;
    if (!p.Controlling) {
        m.Note = "no loop: the controller is off";
        return m;
    }
    if (ContinuousModel(p).Shape == ModelDegenerate) {
        m.Note = "no model: the mass is not above 0";
        return m;
    }
    m.Exists = true;
    // With either gain at 0 the loop gain is 0 at all frequencies and has no finite value in
    // decibels, so the scan is skipped. If both are 0 the note names the velocity gain.
    if (p.PosGain == 0 || p.VelGain == 0) {
        m.Note = std::string("no gain crossover: the loop gain is 0 (") +
                 (p.VelGain == 0 ? "velocity" : "position") + " gain 0); no phase crossover";
        return m;
    }
    // Samples at 40 a decade, then each crossing halved down to rounding.
    constexpr int Steps = 320;
    // Sample k as a frequency: 320 steps over 8 decades, so w(0) is 0.001, w(160) is 10 and w(320)
    // is 100000 rad/s.
    const auto w = [](double k) { return std::pow(10.0, -3 + 8.0 * k / Steps); };
    // NaN means that there is no previous sample to compare with.
    double lastDb = NaN, lastLag = NaN;
    for (int k = 0; k <= Steps; ++k) {
        const TFrequencyPoint pt = LoopPoint(p, w(k));
        if (!std::isfinite(pt.GainDb) || !std::isfinite(pt.PhaseLag)) {
            // Forgetting the previous sample stops a crossing from being looked for across a gap
            // in the response.
            lastDb = lastLag = NaN;
            continue;
        }
        // Each lag is unwrapped against the one before, so the phase runs on continuously past 180
        // degrees instead of jumping by 360.
        const double lag = std::isnan(lastLag) ? pt.PhaseLag : Unwrapped(pt.PhaseLag, lastLag);
        // A crossing in either direction counts, and a later one overwrites an earlier one, so the
        // margin kept is that of the highest crossover frequency.
        if (!std::isnan(lastDb) && (lastDb > 0) != (pt.GainDb > 0)) {
            double lo = std::log10(w(k - 1)), hi = std::log10(w(k));
            const bool rising = pt.GainDb > 0;
            // Halves in the logarithm of the frequency. The half that still holds the change of
            // sign is kept: mid replaces hi if it is already on the far side, otherwise lo. The
            // bracket starts 1/40 decade wide, so 56 halvings take it below the rounding of a
            // double.
            for (int i = 0; i < 56; ++i) {
                const double mid = (lo + hi) / 2;
                ((LoopPoint(p, std::pow(10.0, mid)).GainDb > 0) == rising ? hi : lo) = mid;
            }
            const double wc = std::pow(10.0, (lo + hi) / 2);
            m.GainCrossover = true;
            m.GainCrossoverFrequency = wc;
            // What the lag still lacks to 180 degrees: a lag of 135 gives a margin of 45, a lag of
            // 200 gives -20. The lag at the crossover is unwrapped near the sample's so that both
            // are on the same turn.
            m.PhaseMargin = 180 - Unwrapped(LoopPoint(p, wc).PhaseLag, lag);
        }
        // Unlike the gain crossover, the first phase crossover found is kept.
        if (!m.PhaseCrossover && !std::isnan(lastLag)) {
            // The lag passing 180 degrees (or -180 + 360 k) upward.
            const double turn = 180 + 360 * std::floor((lag - 180) / 360);
            // With lags 175 and then 185, turn is 180 + 360 * floor(5 / 360) = 180, which lies
            // between them, so a crossing is recorded. With 95 and 100 turn is -180, which was
            // passed already, and nothing happens. A falling lag is not counted.
            if (lastLag < turn && lag >= turn && turn > lastLag - 180) {
                double lo = std::log10(w(k - 1)), hi = std::log10(w(k));
                for (int i = 0; i < 56; ++i) {
                    // The lag at mid is unwrapped near the lower sample's, so it can be compared
                    // with turn directly.
                    const double mid = (lo + hi) / 2;
                    (Unwrapped(LoopPoint(p, std::pow(10.0, mid)).PhaseLag, lastLag) >= turn ? hi : lo) = mid;
                }
                const double wp = std::pow(10.0, (lo + hi) / 2);
                m.PhaseCrossover = true;
                m.PhaseCrossoverFrequency = wp;
                // The gain that could still be added before L reaches 0 dB at this frequency: -12
                // dB here is a margin of 12 dB.
                m.GainMarginDb = -LoopPoint(p, wp).GainDb;
            }
        }
        lastDb = pt.GainDb;
        lastLag = lag;
    }
    std::vector<std::string> notes;
    if (!m.GainCrossover)
        notes.push_back(std::string("no gain crossover: |L| stays ") + (lastDb > 0 ? "above" : "below") +
                        " 0 dB from 0.001 to 100000 rad/s");
    if (!m.PhaseCrossover)
        notes.push_back("no phase crossover: the lag stays below 180\u00B0, so the gain margin has no bound");
    for (const std::string& n : notes)
        m.Note += (m.Note.empty() ? "" : "; ") + n;
    return m;
}

TModelParameters WithSliderAt(const TSimState& s, int slider, int position)
{
    // Works on a copy, so trying out slider positions does not touch the running simulation's
    // state.
    TSimState copy = s;
    const TSliderRow& row = SliderRows[std::clamp(slider, 0, 4)];
    copy.*row.Parameter = row.Value(position);
    // The total mass is a sum held beside its parts. Without this line, moving the load mass
    // slider would leave the model's mass as it was.
    if (row.Parameter == &TSimState::LoadMass)
        copy.TotalMass = copy.BaseMass + copy.LoadMass;
    return ModelParametersOf(copy);
}

TRootLocus RootLocus(const TSimState& s, int slider, int current)
{
    TRootLocus locus;
    locus.Slider = std::clamp(slider, 0, 4);
    const TSliderRow& row = SliderRows[locus.Slider];
    locus.Current = std::clamp(current, 0, row.Design.Max);
    locus.Points.reserve(static_cast<std::size_t>(row.Design.Max) + 1);
    // One point for each position from 0 up without holes, so an index into Points is also a
    // slider position. The text, the view and NearestLocusPoint rely on that.
    for (int position = 0; position <= row.Design.Max; ++position) {
        const TContinuousModel m = ContinuousModel(WithSliderAt(s, locus.Slider, position));
        locus.Points.push_back({position, row.Value(position), {m.Poles[0], m.Poles[1]}, m.Shape});
        // The new point is already in the list, so the one before it is at size - 2. A change is
        // stored as the first position with the new shape and is therefore at least 1, which lets
        // readers look at the point before it.
        if (position > 0 && locus.Points[locus.Points.size() - 2].Shape != m.Shape)
            locus.Changes.push_back(position);
    }
    return locus;
}

TTheory TheoryOf(const TSimState& s) { return TheoryOf(ModelParametersOf(s)); }

TTheory TheoryOf(const TModelParameters& p)
{
    TTheory t;
    t.Parameters = p;
    t.Model = ContinuousModel(t.Parameters);
    t.Simulation = DiscreteModel(t.Parameters);
    t.Departure = ModelDeparture(t.Parameters);
    t.Predicted = ContinuousStepMeasures(t.Model, 1.0);
    // A degenerate model leaves Poles empty, and otherwise there are exactly two entries. Readers
    // test for empty and then use indices 0 and 1 freely.
    if (t.Model.Shape != ModelDegenerate)
        for (int i = 0; i < 2; ++i) {
            TPoleReading r;
            r.Pole = t.Model.Poles[i];
            r.SimulationPole = t.Simulation.SPoles[i];
            const double size = std::abs(r.Pole);
            // The tolerance is relative to the pole's size but not below that of a pole of size 1,
            // so a pole near the origin is not called off for a tiny absolute difference. A
            // simulation pole that is not finite counts as off.
            r.SimulationParts = !Finite(r.SimulationPole) ||
                                std::abs(r.SimulationPole - r.Pole) > TheoryPoleTolerance * std::max(size, 1.0);
            r.NaturalFrequency = size;
            // The pole -3 + 4j has size 5 and so a damping ratio of 3 / 5 = 0.6. A pole to the
            // right of the axis gives a negative ratio, and one at the origin gets 0 instead of 0
            // / 0.
            r.Zeta = size > 0 ? -r.Pole.real() / size : 0;
            // Overshoot and settling time belong to the whole response, so both poles carry the
            // same two values.
            r.Overshoot = t.Predicted.Overshoot;
            r.SettlingTime = t.Predicted.SettlingTime;
            t.Poles.push_back(r);
        }
    t.Margins = OuterLoopMargins(t.Parameters);
    return t;
}

std::string PoleText(const TPoleReading& p)
{
    return ComplexText(p.Pole) + " 1/s: \u03B6 " + Num(p.Zeta) + ", \u03C9n " + Num(p.NaturalFrequency) +
           " rad/s; overshoot " + Dimensionless(p.Overshoot, " %") + ", settling " +
           Dimensionless(p.SettlingTime, " s");
}

std::string PoleMapDescription(const TTheory& t)
{
    if (t.Poles.empty())
        return "no poles: the mass is not above 0";
    const TPoleReading& a = t.Poles[0];
    const TPoleReading& b = t.Poles[1];
    std::string s;
    // Complex poles come as a conjugate pair, so the first one describes both. Equal real poles
    // are told apart from distinct ones by an exact comparison.
    if (a.Pole.imag() != 0) {
        s = "two complex poles at " + Num(a.Pole.real()) + " \u00B1 " + Num(std::fabs(a.Pole.imag())) + " j, \u03B6 " +
            Num(a.Zeta);
        if (a.Pole.real() < 0 && t.Predicted.Overshoot.Exists)
            s += ": about " + Num(t.Predicted.Overshoot.Value, 2) + " % overshoot expected";
        else if (a.Pole.real() == 0)
            s += ": a lasting oscillation at " + Num(std::fabs(a.Pole.imag())) + " rad/s";
        else
            s += ": a growing oscillation";
    } else if (a.Pole == b.Pole) {
        s = "a double real pole at " + Num(a.Pole.real()) +
            (a.Pole.real() < 0 ? ", critically damped: no overshoot" : a.Pole.real() == 0 ? ": the position drifts"
                                                                                            : ": unstable");
    } else {
        s = "two real poles at " + Num(a.Pole.real()) + " and " + Num(b.Pole.real()) + ", " + ShapeName(t.Model.Shape);
        if (t.Model.Shape == ModelOverdamped)
            s += ": no overshoot";
    }
    if (t.Predicted.SettlingTime.Exists)
        s += ", settling in " + Num(t.Predicted.SettlingTime.Value) + " s";
    // One note covers both poles, even if only one of them is off.
    bool parts = false;
    for (const TPoleReading& p : t.Poles)
        parts = parts || p.SimulationParts;
    if (parts)
        s += "; the simulation's poles lie elsewhere";
    return s;
}

std::string TheoryModelText(const TTheory& t)
{
    // Shared by the window's text and the measurements text, which each put their own heading
    // before it. Each entry ends its own line.
    std::string s;
    s += "parameters: " + ParametersLine(t.Parameters) + "\n";
    s += "shape: " + ShapeName(t.Model.Shape) + "\n";
    for (std::size_t i = 0; i < t.Poles.size(); ++i) {
        const TPoleReading& p = t.Poles[i];
        s += "pole " + std::to_string(i + 1) + ": " + ComplexText(p.Pole) + " 1/s, \u03B6 " + Num(p.Zeta) + ", \u03C9n " +
             Num(p.NaturalFrequency) + " rad/s; simulation " + ComplexText(p.SimulationPole) + " 1/s" +
             (p.SimulationParts ? " (off by more than 1 %)" : "") + "\n";
    }
    s += "damping ratio \u03B6 " + Num(t.Model.Zeta) + ", natural frequency \u03C9n " + Num(t.Model.NaturalFrequency) +
         " rad/s, DC gain " + Dimensionless(t.Model.DcGain, "") + "\n";
    const TModelStepMeasures& m = t.Predicted;
    s += "predicted for a unit step: final value " + Dimensionless(m.FinalValue, "") + ", rise time " +
         Dimensionless(m.RiseTime, " s") + ", peak time " + Dimensionless(m.PeakTime, " s") + ", overshoot " +
         Dimensionless(m.Overshoot, " %") + ", settling time " + Dimensionless(m.SettlingTime, " s") + "\n";
    s += "simulation: \u03B6 " + Num(t.Departure.SimulationZeta) + " against the model's " + Num(t.Departure.ModelZeta) +
         (t.Departure.Parts ? ", visibly different" : ", the same response to the eye") + "\n";
    // Joins whichever parts exist, with a separator only where something precedes. With no
    // crossover at all the note stands alone.
    const auto margins = [](const TLoopMargins& g) {
        std::string r;
        if (g.GainCrossover)
            r += "gain crossover " + Num(g.GainCrossoverFrequency) + " rad/s, phase margin " + Num(g.PhaseMargin) +
                 "\u00B0";
        if (g.PhaseCrossover)
            r += (r.empty() ? "" : ", ") + std::string("phase crossover ") + Num(g.PhaseCrossoverFrequency) +
                 " rad/s, gain margin " + Num(g.GainMarginDb) + " dB";
        if (!g.Note.empty())
            r += (r.empty() ? "" : "; ") + g.Note;
        return r;
    };
    s += "outer loop L(s) = X/E (error to position, inner loop closed): " + margins(t.Margins) + "\n";
    return s;
}

std::string TheoryText(const TTheory& t, const TRootLocus& locus)
{
    std::string s = "Theory: the continuous model beside the simulation\n" + TheoryModelText(t);
    const TSliderRow& row = SliderRows[locus.Slider];
    s += "root locus against " + SliderName(locus.Slider) + ": " + std::to_string(locus.Points.size()) +
         " positions, now " + Num(row.Value(locus.Current)) + " (position " + std::to_string(locus.Current) + ")\n";
    // Reading the point before c is in range because RootLocus starts recording changes at
    // position 1. A withheld locus has neither points nor changes, so the loop does not run.
    for (const int c : locus.Changes) {
        const TLocusPoint& p = locus.Points[static_cast<std::size_t>(c)];
        s += "  " + ChangeName(locus.Points[static_cast<std::size_t>(c) - 1].Shape, p.Shape) + " at " +
             SliderName(locus.Slider) + " " + Num(p.Value) + " (position " + std::to_string(p.Position) + "), " +
             ShapeName(p.Shape) + " from there\n";
    }
    return s;
}

std::string TheoryMeasurementsText(const TTheory& t, std::string_view decimal)
{
    std::string s = "theory (the continuous model of the run's parameters)\n" + TheoryModelText(t);
    // The numbers are written with a point already, so there is nothing to replace.
    if (decimal == ".")
        return s;
    // The locale's separator in the numbers, not in the words.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a point with a digit on both sides is taken as a decimal one: with a comma as
        // separator "0.25 rad/s" becomes "0,25 rad/s". The result is built in a second string
        // because the separator may be longer than one byte.
        const bool point = s[i] == '.' && i > 0 && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i - 1])) &&
                           std::isdigit(static_cast<unsigned char>(s[i + 1]));
        if (point)
            out += decimal;
        else
            out += s[i];
    }
    return out;
}

std::string LocusCsv(const TRootLocus& locus)
{
    // One row for each slider position under a single heading row; a locus without points gives
    // the heading alone. The two pole columns keep the model's order of the poles.
    std::string s = "position," + SliderName(locus.Slider) +
                    ",pole 1 real (1/s),pole 1 imaginary (rad/s),pole 2 real (1/s),pole 2 imaginary (rad/s),shape\n";
    for (const TLocusPoint& p : locus.Points)
        s += std::to_string(p.Position) + "," + NumberText(p.Value) + "," + NumberText(p.Poles[0].real()) + "," +
             NumberText(p.Poles[0].imag()) + "," + NumberText(p.Poles[1].real()) + "," +
             NumberText(p.Poles[1].imag()) + "," + ShapeName(p.Shape) + "\n";
    return s;
}

TTheoryView PoleMapView(const TTheory& t, int focused, const TTextMeasure& measure, int top)
{
    TTheoryView v;
    v.Area = {0, top, TheoryViewWidth, TheoryViewHeight};
    // These points only set the range of the axes. A simulation pole counts if its size is below
    // three times the model pole's plus 1, so below 7 for a pole of size 2; a more distant one
    // would squeeze the model's poles together.
    std::vector<std::complex<double>> points;
    for (const TPoleReading& p : t.Poles) {
        points.push_back(p.Pole);
        // The simulation's pole in view where it is near enough to show.
        if (p.SimulationParts && Finite(p.SimulationPole) && std::abs(p.SimulationPole) < 3 * std::abs(p.Pole) + 1)
            points.push_back(p.SimulationPole);
    }
    TReportChart c = SPlaneChart(points, top);
    Heading(v.Ops, top, "Pole map (" + ShapeName(t.Model.Shape) + ")", ParametersLine(t.Parameters));
    // This call draws the chart itself, so the crosses, ring and squares have to be added after
    // it.
    DrawGuides(c, v.Ops, measure);
    std::vector<std::string> lines;
    bool off = false;
    for (std::size_t i = 0; i < t.Poles.size(); ++i) {
        const TPoleReading& p = t.Poles[i];
        const double x = ChartX(c, p.Pole.real()), y = ChartY(c, p.Pole.imag());
        Cross(v.Ops, c, x, y, PoleColour);
        // A focus outside the poles, such as -1, rings nothing, and the column below then gives
        // the model's summary instead of one pole's reading.
        if (static_cast<int>(i) == focused)
            Ring(v.Ops, c, x, y, clBlack);
        if (p.SimulationParts) {
            off = true;
            if (Finite(p.SimulationPole))
                Square(v.Ops, c, ChartX(c, p.SimulationPole.real()), ChartY(c, p.SimulationPole.imag()),
                       SimulationColour);
        }
    }
    for (std::size_t i = 0; i < t.Poles.size(); ++i)
        lines.push_back("pole " + std::to_string(i + 1) + ": " + ComplexText(t.Poles[i].Pole) + " 1/s");
    if (focused >= 0 && focused < static_cast<int>(t.Poles.size())) {
        const TPoleReading& p = t.Poles[static_cast<std::size_t>(focused)];
        lines.push_back("");
        lines.push_back("pole " + std::to_string(focused + 1) + " (ringed):");
        lines.push_back("  " + ComplexText(p.Pole) + " 1/s");
        lines.push_back("  \u03B6 " + Num(p.Zeta) + ", \u03C9n " + Num(p.NaturalFrequency) + " rad/s");
        lines.push_back("  overshoot " + Dimensionless(p.Overshoot, " %"));
        lines.push_back("  settling (2 %) " + Dimensionless(p.SettlingTime, " s"));
        lines.push_back("  simulation " + ComplexText(p.SimulationPole));
    } else {
        lines.push_back("");
        lines.push_back("\u03B6 " + Num(t.Model.Zeta) + ", \u03C9n " + Num(t.Model.NaturalFrequency) + " rad/s");
        lines.push_back("overshoot " + Dimensionless(t.Predicted.Overshoot, " %"));
        lines.push_back("settling (2 %) " + Dimensionless(t.Predicted.SettlingTime, " s"));
        lines.push_back("DC gain " + Dimensionless(t.Model.DcGain, ""));
    }
    Column(v.Ops, top, lines);
    // Placed 240 pixels further down, which is 14 lines of 17. The longest list above has 9 lines,
    // so the two do not overlap.
    if (off)
        Column(v.Ops, top + 240,
               {"squares: the simulation's poles,", "more than 1 % away from the", "model's (its time step)"},
               SimulationColour);
    const std::vector<TReportCurve> legend = {
        {"model pole", PoleColour, 2, {}, {}},
        {"simulation pole (where off)", SimulationColour, 1, {}, {}},
        {"constant \u03B6", GuideColour, 1, {4, 3}, {}},
        {"constant \u03C9n", GuideColour, 1, {1, 3}, {}}};
    DrawReportLegend(legend, ChartLeft, top + 52, measure, v.Ops);
    v.Description = "Pole map: " + PoleMapDescription(t);
    if (focused >= 0 && focused < static_cast<int>(t.Poles.size()))
        v.Description += "; pole " + std::to_string(focused + 1) + " (ringed): " +
                         PoleText(t.Poles[static_cast<std::size_t>(focused)]);
    // The chart goes out with the view so that NearestPole can use the same axes. It is moved, so
    // c must not be used after this.
    v.Charts.push_back(std::move(c));
    return v;
}

TTheoryView RootLocusView(const TRootLocus& locus, const TTextMeasure& measure, int top)
{
    TTheoryView v;
    v.Area = {0, top, TheoryViewWidth, TheoryViewHeight};
    // The poles of all positions set the axes, so the frame stays put while the slider in question
    // moves along the locus.
    std::vector<std::complex<double>> points;
    for (const TLocusPoint& p : locus.Points)
        points.insert(points.end(), {p.Poles[0], p.Poles[1]});
    TReportChart c = SPlaneChart(points, top);
    const TSliderRow& row = SliderRows[locus.Slider];
    Heading(v.Ops, top, "Root locus against " + SliderName(locus.Slider),
            std::string(row.Description) + "; one point per slider position");
    const TTracePalette& palette = Palette();
    // The branches differ in dash as well as in colour, so they can be told apart without colour.
    TReportCurve branches[2] = {{"pole 1", palette.Colors[1], 2, {}, {}}, {"pole 2", palette.Colors[3], 2, {7, 4}, {}}};
    for (const TLocusPoint& p : locus.Points)
        for (int b = 0; b < 2; ++b)
            branches[b].Data.insert(branches[b].Data.end(), {p.Poles[b].real(), p.Poles[b].imag()});
    // Set before DrawGuides, which clips and draws whatever curves the chart holds. The chart gets
    // copies, and the branches stay as they are for the legend.
    c.Curves = {branches[0], branches[1]};
    DrawGuides(c, v.Ops, measure);
    std::vector<std::string> lines;
    lines.push_back("now " + Num(row.Value(locus.Current)) + " (position " + std::to_string(locus.Current) + " of " +
                    std::to_string(row.Design.Max) + ")");
    std::string words;
    // Guards the index: a locus without points has no current pair to ring or describe.
    if (!locus.Points.empty()) {
        const TLocusPoint& now = locus.Points[static_cast<std::size_t>(locus.Current)];
        for (int b = 0; b < 2; ++b)
            Ring(v.Ops, c, ChartX(c, now.Poles[b].real()), ChartY(c, now.Poles[b].imag()), clBlack, 7);
        lines.push_back("poles " + ComplexText(now.Poles[0]) + ", " + ComplexText(now.Poles[1]));
        lines.push_back(ShapeName(now.Shape));
        words = "at " + Num(now.Value) + " " + ShapeName(now.Shape) + ", poles " + ComplexText(now.Poles[0]) +
                " and " + ComplexText(now.Poles[1]);
    }
    lines.push_back("");
    if (!locus.Changes.empty())
        lines.push_back("changes of character (diamonds):");
    // Counts the lines in the column, which stop after eight for want of room. The diamonds and
    // the spoken description still cover all the changes.
    int shown = 0;
    for (const int i : locus.Changes) {
        const TLocusPoint& p = locus.Points[static_cast<std::size_t>(i)];
        for (int b = 0; b < 2; ++b)
            Diamond(v.Ops, c, ChartX(c, p.Poles[b].real()), ChartY(c, p.Poles[b].imag()), ChangeColour);
        const std::string name = ChangeName(locus.Points[static_cast<std::size_t>(i) - 1].Shape, p.Shape);
        words += "; " + name + " at " + Num(p.Value);
        if (shown++ < 8)
            lines.push_back("  " + name + " at " + Num(p.Value));
    }
    if (locus.Changes.empty())
        lines.push_back("the response keeps its character");
    Column(v.Ops, top, lines);
    const std::vector<TReportCurve> legend = {
        branches[0], branches[1], {"now (ringed)", clBlack, 2, {}, {}}, {"change of character", ChangeColour, 2, {}, {}}};
    DrawReportLegend(legend, ChartLeft, top + 52, measure, v.Ops);
    v.Description = "Root locus against " + SliderName(locus.Slider) + ": " + words;
    v.Charts.push_back(std::move(c));
    return v;
}

TTheoryView BodeView(const TSimState& s, int path, const TTextMeasure& measure, int top)
{
    TTheoryView v;
    v.Area = {0, top, TheoryViewWidth, TheoryViewHeight};
    path = std::clamp(path, 0, SignalPathCount - 1);
    const TSignalPath& sp = SignalPaths[path];
    // Margins belong to the error to position path alone. This flag switches on the margin search,
    // the crossover lines and the margin notes together.
    const bool loop = sp.ModelInput == ModelPosError && sp.ModelOutput == ModelPosition;
    const TTracePalette& palette = Palette();
    // Indexed by plant directly, unlike the colours, which wrap around after three. The number of
    // test plants must not go beyond the entries here.
    const std::vector<double> dashes[3] = {{}, {7, 4}, {2, 3}};
    TModelParameters plants[TestPlantCount];
    TLoopMargins margins[TestPlantCount];
    double lo = 0.1, hi = 13;
    for (int plant = 0; plant < TestPlantCount; ++plant) {
        // Takes the gains and controller setting from the current state and only the plant's
        // damping, load and spring from the table. The total mass has to be summed again after the
        // load changes.
        TSimState q = s;
        q.DampingRate = TestPlants[plant].DampingRate;
        q.LoadMass = TestPlants[plant].LoadMass;
        q.SpringRate = TestPlants[plant].SpringRate;
        q.TotalMass = q.BaseMass + q.LoadMass;
        plants[plant] = ModelParametersOf(q);
        if (loop) {
            margins[plant] = OuterLoopMargins(plants[plant]);
            // Widens the frequency range to a factor of 3 beyond each crossover: one at 30 rad/s
            // moves the upper end from 13 to 90. A frequency that is not above 0 is ignored.
            for (const double w : {margins[plant].GainCrossoverFrequency, margins[plant].PhaseCrossoverFrequency})
                if (w > 0) {
                    lo = std::min(lo, w / 3);
                    hi = std::max(hi, w * 3);
                }
        }
    }
    // Held to 0.001 to 100000 rad/s, the same range that OuterLoopMargins scans.
    const TReportAxis frequency =
        DecadeAxis(std::max(lo, 1e-3), std::min(hi, 1e5), "angular frequency (rad/s)");
    // A sweep of another path must not be laid over these curves, so the record counts only if its
    // path is the one shown.
    const bool measured = SweepRecord.Started && SweepRecord.Path == path;
    std::vector<TReportCurve> gains, lags;
    double gLow = NaN, gHigh = NaN, pLow = NaN, pHigh = NaN;
    // NaN stands for a range not yet begun: the first finite value sets both ends, and later ones
    // widen them.
    const auto extent = [](double& low, double& high, double y) {
        if (std::isfinite(y)) {
            low = std::isnan(low) ? y : std::min(low, y);
            high = std::isnan(high) ? y : std::max(high, y);
        }
    };
    std::string why;
    for (int plant = 0; plant < TestPlantCount; ++plant) {
        TReportCurve g{std::string(TestPlants[plant].Spoken) + " (exact)", palette.Colors[1 + plant % 3], 2,
                       dashes[plant], {}};
        // Copied while still without data, so the lag curve shares the gain curve's name, colour
        // and dash.
        TReportCurve l = g;
        double last = NaN;
        bool steady = true;
        for (int k = 0; k <= 160; ++k) {
            // Evenly spaced on the logarithmic axis: between 0.1 and 100, the middle sample k = 80
            // is 0.1 * 1000^0.5, about 3.16.
            const double w = frequency.Min * std::pow(frequency.Max / frequency.Min, k / 160.0);
            const TFrequencyPoint pt = ContinuousFrequencyResponse(plants[plant], sp.ModelInput, sp.ModelOutput, w);
            // Kept apart from ok: a response without a steady state still has a transfer function
            // to draw, and this only decides whether a note explains it.
            steady = steady && pt.Exists;
            // A gain of 0 has no finite value in decibels, so such a sample becomes a gap instead
            // of a point.
            const bool ok = pt.Gain > 0 && std::isfinite(pt.GainDb) && std::isfinite(pt.PhaseLag);
            double lag = ok ? pt.PhaseLag : NaN;
            // A wrap of the lag breaks the curve rather than crossing the chart.
            if (ok && std::isfinite(last) && std::fabs(lag - last) > 180)
                l.Data.insert(l.Data.end(), {NaN, NaN});
            // After a gap this is NaN, so the next lag is not tested for a wrap against a value
            // from before the gap.
            last = lag;
            g.Data.insert(g.Data.end(), {w, ok ? pt.GainDb : NaN});
            l.Data.insert(l.Data.end(), {w, lag});
            if (ok) {
                extent(gLow, gHigh, pt.GainDb);
                extent(pLow, pHigh, lag);
            }
        }
        // The first plant without a steady state supplies the note, so the explanation appears
        // once and not for each plant.
        if (!steady && why.empty())
            why = sp.ModelInput == ModelPosError && !s.Controlling
                      ? "with the controller off there is no error signal: no curve"
                      : "where a plant's loop has no steady state (a pole on or right of the axis) its curve is the "
                        "transfer function's, not a measurable response";
        gains.push_back(std::move(g));
        lags.push_back(std::move(l));
    }
    // Measured points widen the ranges as well, so that squares which differ from the exact curve
    // still find room.
    if (measured)
        for (const TSweepPoint& pt : SweepRecord.Points)
            if (pt.Measured) {
                extent(gLow, gHigh, pt.GainDb);
                extent(pLow, pHigh, pt.PhaseLag);
            }
    // A tail far below the rest (a free mass at high frequency) is cut off.
    if (std::isfinite(gHigh))
        gLow = std::max(gLow, gHigh - 120);
    // The gain chart takes top + 100 to 228 and the phase chart 258 to 386. They share one
    // frequency axis, so the upper chart leaves its labels out and the notes start below both, at
    // 428.
    TReportChart gc, pc;
    gc.Left = pc.Left = ChartLeft;
    gc.Width = pc.Width = 710;
    gc.Top = top + 100;
    pc.Top = top + 258;
    gc.Height = pc.Height = 128;
    gc.X = pc.X = frequency;
    gc.XLabels = false;
    gc.Y = NiceAxis(gLow, gHigh, 6, "gain (dB)");
    pc.Y = NiceAxis(pLow, pHigh, 6, "phase lag (deg; positive = output behind input)");
    gc.Curves = gains;
    pc.Curves = lags;
    // The crossovers, a vertical line through both charts.
    std::vector<std::string> notes;
    for (int plant = 0; plant < TestPlantCount && loop; ++plant) {
        const TLoopMargins& m = margins[plant];
        std::string n = std::string(TestPlants[plant].Spoken) + ": ";
        if (m.GainCrossover) {
            // Needs the final Y axes, as the line runs from Min to Max of each chart. It is added
            // to the charts and not to gains, which the legend is copied from, so it gets no
            // legend entry.
            for (TReportChart* c : {&gc, &pc})
                c->Curves.push_back({"", gains[static_cast<std::size_t>(plant)].Colour, 1, {3, 3},
                                     {m.GainCrossoverFrequency, c->Y.Min, m.GainCrossoverFrequency, c->Y.Max}});
            n += "gain crossover " + Num(m.GainCrossoverFrequency) + " rad/s, phase margin " + Num(m.PhaseMargin) +
                 "\u00B0";
        }
        if (m.PhaseCrossover)
            n += std::string(m.GainCrossover ? ", " : "") + "phase crossover " + Num(m.PhaseCrossoverFrequency) +
                 " rad/s, gain margin " + Num(m.GainMarginDb) + " dB";
        if (!m.Note.empty())
            n += (m.GainCrossover || m.PhaseCrossover ? "; " : "") + m.Note;
        notes.push_back(n);
    }
    if (!loop)
        notes.push_back(std::string("no margins on this path: they belong to the outer loop's gain L(s) = X/E, the "
                                    "error to position path; ") +
                        sp.Title + " is " + (sp.ModelInput == ModelTarget ? "the closed loop" : "the controller's part"));
    if (!why.empty())
        notes.push_back(why);
    if (!measured)
        notes.push_back("no sweep of this path measured yet: the exact curves alone");
    // Runs after all curves are in place and before either chart is drawn.
    ClipToAxes(gc);
    ClipToAxes(pc);
    // Cutting at ", mass" leaves the position and velocity gains, which the plants share. The rest
    // of the line would hold for the first plant only.
    Heading(v.Ops, top, std::string("Exact frequency response, ") + sp.Title,
            ParametersLine(plants[0]).substr(0, ParametersLine(plants[0]).find(", mass")) + ", controller " +
                (s.Controlling ? "on" : "off") + (loop ? "; margins of L(s) = X/E" : ""));
    DrawReportChart(gc, measure, v.Ops);
    DrawReportChart(pc, measure, v.Ops);
    if (measured)
        for (const TSweepPoint& pt : SweepRecord.Points)
            if (pt.Measured && pt.Chart >= 0 && pt.Chart < TestPlantCount) {
                // The point's chart number is also the index of its plant, so a square gets the
                // colour of the curve it is to be compared with.
                const TColor colour = gains[static_cast<std::size_t>(pt.Chart)].Colour;
                if (std::isfinite(pt.GainDb) && pt.GainDb >= gc.Y.Min && pt.GainDb <= gc.Y.Max)
                    Square(v.Ops, gc, ChartX(gc, pt.AngularFrequency), ChartY(gc, pt.GainDb), colour);
                if (std::isfinite(pt.PhaseLag) && pt.PhaseLag >= pc.Y.Min && pt.PhaseLag <= pc.Y.Max)
                    Square(v.Ops, pc, ChartX(pc, pt.AngularFrequency), ChartY(pc, pt.PhaseLag), colour);
            }
    int y = top + 428;
    for (const std::string& n : notes) {
        // The colour depends on the wording: a note that begins with "no " is set off, while one
        // beginning with a plant's name stays black even if it reports a missing crossover.
        AddReportText(v.Ops, Margin, y, n, 11, n.rfind("no ", 0) == 0 ? NoteColour : clBlack);
        y += 14;
    }
    std::vector<TReportCurve> legend = gains;
    if (measured)
        legend.push_back({"squares: measured by the sweep", clBlack, 1, {}, {}});
    DrawReportLegend(legend, ChartLeft, top + 52, measure, v.Ops);
    v.Description = std::string("Exact frequency response, ") + sp.Title + ": ";
    for (std::size_t i = 0; i < notes.size(); ++i)
        v.Description += (i ? "; " : "") + notes[i];
    v.Charts = {gc, pc};
    return v;
}

int NearestLocusPoint(const TTheoryView& view, const TRootLocus& locus, double x, double y)
{
    // The view must have been built from this same locus, with x and y in that view's pixels,
    // since distances are taken through its axes.
    if (view.Charts.empty())
        return -1;
    const TReportChart& c = view.Charts[0];
    int best = -1;
    // No limit on the distance, so any place in the view picks some position as long as the locus
    // has points with finite places. On a tie the lower position stays.
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < locus.Points.size(); ++i)
        for (const std::complex<double>& s : locus.Points[i].Poles) {
            const double dx = ChartX(c, s.real()) - x, dy = ChartY(c, s.imag()) - y, d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
    return best;
}

int NearestPole(const TTheoryView& view, const TTheory& t, double x, double y)
{
    if (view.Charts.empty())
        return -1;
    const TReportChart& c = view.Charts[0];
    int best = -1;
    // A pole is picked only within 12 pixels, compared as squares to avoid a root. An equal
    // distance also replaces the earlier find, so on a double pole the second of the two is
    // returned.
    double bestD = 12.0 * 12.0;
    for (std::size_t i = 0; i < t.Poles.size(); ++i) {
        const double dx = ChartX(c, t.Poles[i].Pole.real()) - x, dy = ChartY(c, t.Poles[i].Pole.imag()) - y;
        if (dx * dx + dy * dy <= bestD) {
            bestD = dx * dx + dy * dy;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Does not ask whether the theory is withheld. The frame and figure functions below check that
// before they call it.
TTheory CurrentTheory() { return TheoryOf(SimState); }

TRootLocus CurrentLocus()
{
    const int slider = std::clamp(TheoryChoice.LocusSlider, 0, 4);
    // The Theory window off: no points, and no position (the page's locus
    // slider would tell a hidden one).
    if (TheoryWithheld())
        return TRootLocus{slider, 0, {}, {}};
    // The position whose value the parameter has now (the slider's, as its
    // handler stored it).
    const TSliderRow& row = SliderRows[slider];
    // The state holds the parameter's value and not the slider's position, so the table is
    // searched for the closest value. The strict comparison keeps the lowest position on a tie.
    int current = 0;
    for (int p = 1; p <= row.Design.Max; ++p)
        if (std::fabs(row.Value(p) - SimState.*row.Parameter) < std::fabs(row.Value(current) - SimState.*row.Parameter))
            current = p;
    return RootLocus(SimState, slider, current);
}

TTheoryFrame CurrentTheoryFrame(int view, const TTextMeasure& measure)
{
    // Tested before anything is computed, so neither the drawing nor the text can give away the
    // model's values.
    if (TheoryWithheld())
        return {OffView(0, TheoryViewHeight), TheoryOffText};
    const TTheory t = CurrentTheory();
    const TRootLocus locus = CurrentLocus();
    TTheoryFrame f;
    // Any view number other than the first two gets the frequency response.
    f.View = view == TheoryPoleMap     ? PoleMapView(t, TheoryChoice.Pole, measure)
             : view == TheoryRootLocus ? RootLocusView(locus, measure)
                                       : BodeView(SimState, TheoryChoice.Path, measure);
    f.Text = TheoryText(t, locus);
    return f;
}

TTheoryStamp CurrentTheoryStamp(int view, double ratio)
{
    // Gathers what the views depend on, so that two stamps can be compared instead of two
    // drawings. A new input to a view has to be added here and in the comparison below.
    TTheoryStamp s;
    s.Parameters = ModelParametersOf(SimState);
    s.Choice = TheoryChoice;
    s.View = view;
    s.SweepStarted = SweepRecord.Started;
    s.SweepPath = SweepRecord.Path;
    s.SweepPoints = SweepRecord.Points.size();
    s.Ratio = ratio;
    s.Off = TheoryWithheld();
    return s;
}

bool operator==(const TTheoryStamp& a, const TTheoryStamp& b)
{
    // Exact comparison field by field; a NaN in any number makes two stamps differ.
    const TModelParameters &p = a.Parameters, &q = b.Parameters;
    return p.PosGain == q.PosGain && p.VelGain == q.VelGain && p.TotalMass == q.TotalMass &&
           p.SpringRate == q.SpringRate && p.DampingRate == q.DampingRate && p.TimeStep == q.TimeStep &&
           p.Controlling == q.Controlling && a.Choice.LocusSlider == b.Choice.LocusSlider &&
           a.Choice.Path == b.Choice.Path && a.Choice.Pole == b.Choice.Pole && a.View == b.View &&
           a.SweepStarted == b.SweepStarted && a.SweepPath == b.SweepPath && a.SweepPoints == b.SweepPoints &&
           a.Ratio == b.Ratio && a.Off == b.Off;
}

TTheoryView CurrentTheoryFigure(const TTextMeasure& measure, int path)
{
    // The same total height as the full figure, so a caller gets an area of one size either way.
    if (TheoryWithheld())
        return OffView(0, TheoryViewCount * TheoryViewHeight);
    // A path out of range means no choice: the sweep's own path is used if there is a valid one,
    // so that measured points show, and otherwise the one named here.
    if (path < 0 || path >= SignalPathCount)
        path = SweepRecord.Started && SweepRecord.Path >= 0 && SweepRecord.Path < SignalPathCount
                   ? SweepRecord.Path
                   : SignalPathOf("ErrPos");
    const TTheory t = CurrentTheory();
    // Each view is built at its own height in the figure, so the operations can be joined below
    // without shifting them.
    TTheoryView views[TheoryViewCount] = {PoleMapView(t, TheoryChoice.Pole, measure, 0),
                                          RootLocusView(CurrentLocus(), measure, TheoryViewHeight),
                                          BodeView(SimState, path, measure, 2 * TheoryViewHeight)};
    TTheoryView f;
    f.Area = {0, 0, TheoryViewWidth, TheoryViewCount * TheoryViewHeight};
    // Joined in the order pole map, root locus, gain, phase. The first chart of the result is
    // therefore the pole map's, and the root locus has the second.
    for (TTheoryView& v : views) {
        f.Ops.insert(f.Ops.end(), v.Ops.begin(), v.Ops.end());
        f.Charts.insert(f.Charts.end(), v.Charts.begin(), v.Charts.end());
        f.Description += (f.Description.empty() ? "" : ". ") + v.Description;
    }
    return f;
}

std::string CurrentTheoryBytes(int format, const TTextMeasure& measure, int path)
{
    // An unknown format, or one meant for another kind of output, gives an empty string.
    if (format < 0 || format >= OutputFormatCount || OutputFormats[format].Kind != OutputTheory)
        return {};
    // Goes through the figure function, so an export made while the theory is withheld holds only
    // the off notice.
    const TTheoryView f = CurrentTheoryFigure(measure, path);
    return OutputFormats[format].Figure(f.Ops, f.Area, ReportBackground(), measure);
}
