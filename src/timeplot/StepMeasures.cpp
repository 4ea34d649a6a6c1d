/*
 * Turns the position samples of a finished run into step-response figures, and those into text.
 * MeasureStep first turns away runs that cannot be measured, then averages the end of the run,
 * looks for the peak, and goes on to rise, overshoot and settling only for a settled response.
 * Whichever way it returns, every row holds a number or a reason, so StepMeasuresText can print
 * the table without knowing about the run.
 */
#include "timeplot/StepMeasures.h"

#include "common/PlainNumber.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Samples per 0.5 s, and the window's count with both ends.
constexpr int WindowColumns = 100;
constexpr double Band = 0.02;

std::string Fixed(double v, int digits) { return FixedText(v, digits); }

void SetAll(TStepMeasures& m, const std::string& why)
{
    // Goes by the row table, so a measurement added there gets the reason too.
    for (const TMeasureRow& row : StepMeasureRows) {
        TMeasure& x = m.*row.Field;
        x.Exists = false;
        x.Missing = why;
    }
}

TMeasure Number(double v) { return {true, v, {}}; }
TMeasure None(const std::string& why) { return {false, 0, why}; }

// The time at which the samples first reach level (upward in y), linearly
// between the two samples around it; negative when they never do.
double FirstReach(const TSampleList& s, std::size_t from, double scale, double level)
{
    for (std::size_t i = from; i < s.size(); ++i) {
        const double y = s[i].MassPosition * scale;
        if (y >= level) {
            // No sample before `from` is looked at, so there is nothing to interpolate with.
            if (i == from)
                return s[i].Time();
            const double y0 = s[i - 1].MassPosition * scale;
            // The previous sample was below level, so y - y0 is above 0. With 0.08 at 0.200 s and
            // 0.12 at 0.205 s, level 0.1 is reached at 0.2025 s.
            return s[i - 1].Time() + (level - y0) / (y - y0) * (s[i].Time() - s[i - 1].Time());
        }
    }
    return -1;
}

} // namespace

TStepMeasures MeasureStep(const TRunRecord& record)
{
    TStepMeasures m;
    m.StepHeight = record.Parameters.StepHeight;
    m.PlottedTime = record.Parameters.PlottedTime;
    const TSampleList& s = record.Samples;
    const std::string shown = "the " + Fixed(m.PlottedTime, 1) + " s shown";

    if (!record.Started)
        return SetAll(m, "no run yet"), m;
    if (m.StepHeight == 0)
        return SetAll(m, "no step (height 0)"), m;
    if (!record.Complete)
        return SetAll(m, "the response runs away (" + (record.Error.empty() ? std::string("the run is under way")
                                                                             : record.Error) + ")"),
               m;
    // Signed, so that an empty list gives -1 and falls out at the next check, which needs last to
    // be at least 130.
    const long long last = static_cast<long long>(s.size()) - 1;
    if (last - WindowColumns < StepColumn)
        return SetAll(m, "the run is too short: " + shown + " end less than 0.5 s after the step"), m;

    double sum = 0;
    for (long long i = last - WindowColumns; i <= last; ++i)
        sum += s[static_cast<std::size_t>(i)].MassPosition;
    const double final = sum / (WindowColumns + 1);
    // Must come before the band test: comparisons with NaN are false, so a NaN mean would pass for
    // settled.
    if (!std::isfinite(final))
        return SetAll(m, "the response runs away"), m;
    // A final value of 100 px gives 2 px either way; one of 0 gives no width at all, so only
    // samples of exactly 0 count as settled.
    const double band = Band * std::fabs(final);
    m.Settled = true;
    for (long long i = last - WindowColumns; i <= last; ++i)
        if (std::fabs(s[static_cast<std::size_t>(i)].MassPosition - final) > band)
            m.Settled = false;

    // The peak: the highest sample from the step on, in the direction of the
    // step, that the response falls back from.
    const double dir = m.StepHeight > 0 ? 1 : -1;
    // Multiplying by dir lets a downward step be searched like an upward one. The strict
    // comparison keeps the earliest of equal highest samples.
    std::size_t peak = StepColumn;
    for (std::size_t i = StepColumn; i < s.size(); ++i)
        if (s[i].MassPosition * dir > s[peak].MassPosition * dir)
            peak = i;
    const bool hasPeak = static_cast<long long>(peak) < last && s[peak].MassPosition * dir > 0;
    if (hasPeak) {
        m.PeakValue = Number(s[peak].MassPosition);
        m.PeakTime = Number(s[peak].Time() - StepTime);
    } else {
        m.PeakValue = m.PeakTime = None(s[peak].MassPosition * dir > 0 ? "no peak: still rising at the end of " + shown
                                                                        : "no response to the step");
    }

    if (!m.Settled) {
        const std::string why = "does not settle within " + shown;
        m.FinalValue = m.SteadyStateError = m.RiseTime = m.Overshoot = m.SettlingTime = None(why);
        return m;
    }
    m.FinalValue = Number(final);
    // A step of 100 px that ends at 80 gives 20 %; -100 ending at -80 gives 20 % as well.
    m.SteadyStateError = Number((m.StepHeight - final) / m.StepHeight * 100);
    // Has to return before the division by final below.
    if (final == 0) {
        m.RiseTime = m.Overshoot = m.SettlingTime = None("no response to the step");
        m.Note = "the position stays at 0";
        return m;
    }
    if (final * dir < 0)
        m.Note = "the final value is on the other side of zero from the step";
    else if (std::fabs(m.StepHeight - final) > band)
        m.Note = "the final value is not the step (overshoot is measured from the final value)";

    // Normalised to the final value, so that the response rises toward 1.
    const double scale = 1 / final;
    const double t10 = FirstReach(s, StepColumn, scale, 0.1), t90 = FirstReach(s, StepColumn, scale, 0.9);
    if (t10 < 0 || t90 < 0)
        m.RiseTime = None("no rise");
    else
        m.RiseTime = Number(t90 - t10);

    const double peakRatio = s[peak].MassPosition * scale;
    // A peak of 110 px over a final value of 100 gives 10 %. When the final value lies on the
    // other side of zero, the ratio is negative and the overshoot 0.
    m.Overshoot = Number(hasPeak && peakRatio > 1 ? (peakRatio - 1) * 100 : 0);

    // The last sample outside the band; the response enters it for good
    // between that one and the next.
    long long outside = -1;
    for (long long i = StepColumn; i <= last; ++i)
        if (std::fabs(s[static_cast<std::size_t>(i)].MassPosition - final) > band)
            outside = i;
    if (outside < 0) {
        m.SettlingTime = Number(0);
    } else {
        const TRunSample& a = s[static_cast<std::size_t>(outside)];
        // There is a next sample: the response is settled, so the last 101 samples are inside the
        // band and outside is less than last.
        const TRunSample& b = s[static_cast<std::size_t>(outside + 1)];
        const double da = a.MassPosition - final, db = b.MassPosition - final;
        const double edge = da > 0 ? band : -band;
        // With final 100 and band 2, samples 97 and 99 give da = -3, db = -1 and edge = -2, so f =
        // 0.5: halfway between the two.
        const double f = da == db ? 1 : (edge - da) / (db - da);
        m.SettlingTime = Number(a.Time() + f * (b.Time() - a.Time()) - StepTime);
    }
    return m;
}

std::string StepMeasuresText(const TStepMeasures& m)
{
    std::string t = "step height: " + Fixed(m.StepHeight, 0) + " px\n";
    if (!m.Note.empty())
        t += "note: " + m.Note + "\n";
    for (const TMeasureRow& row : StepMeasureRows) {
        const TMeasure& x = m.*row.Field;
        t += row.Name;
        t += ": ";
        if (x.Exists) {
            t += Fixed(x.Value, row.Digits);
            t += ' ';
            t += row.Unit;
        } else {
            t += x.Missing;
        }
        t += '\n';
    }
    return t;
}
