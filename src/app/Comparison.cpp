/*
 * Carries out the commands that keep, remove and clear runs, and puts the kept runs beside the
 * live one as text. Each command first notes itself in the session record, then changes the kept
 * runs or the kept sweep, and sends the resulting sentence through Told, which shows it and hands
 * it back. ComparisonText lists every kept run with all measures, while ComparisonWords tells the
 * newest one's main differences in a sentence. Both only read the kept runs and return an empty
 * string when there are none.
 */
#include "app/Comparison.h"

#include <cmath>

#include "app/DataExport.h"
#include "app/SessionRecord.h"
#include "common/Application.h"
#include "common/NumberFormat.h"
#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "frequency/KeptSweep.h"
#include "timeplot/RunRecord.h"

namespace {

// Without an Application nothing is shown, but the caller still gets the notice. The text is moved
// only after it has been shown.
TKeptRunsNotice Told(std::string text, bool important)
{
    if (Application)
        Application->ShowNotice(text, important);
    return {std::move(text), important};
}

// While a sweep is shown, "keep" keeps the sweep.
bool OnlyTimePlot(TKeptRunsNotice& instead)
{
    if (!ShowingSweep())
        return true;
    // A finished sweep counts only if it belongs to the signal path now selected.
    const bool finished = DisplayMode == DisplaySweepFinished && SweepRecord.Path == Selection;
    const std::string text = finished ? KeepSweep(SweepRecord) : "Only a finished sweep is kept.";
    // KeptSweep is looked at after KeepSweep has run, so a sweep that was finished but not kept
    // also makes the notice important.
    instead = Told(text, !finished || !KeptSweep.Kept);
    return false;
}

// A number in fixed notation with the row's digits and the given decimal
// separator.
std::string Fixed(double v, int digits, std::string_view decimal)
{
    std::string text = FixedText(v, digits);
    // Only signs, zeros and points left means the value rounded to zero: -0.004 with two digits
    // becomes "0.00".
    if (text.find_first_not_of("-0.") == std::string::npos)
        text = FixedText(0, digits); // no "-0.00"
    // Steps past the inserted separator, so the search never meets its own replacement.
    for (std::size_t at = 0; decimal != "." && (at = text.find('.', at)) != std::string::npos; at += decimal.size())
        text.replace(at, 1, decimal);
    return text;
}

std::string Localised(std::string text, std::string_view decimal)
{
    for (std::size_t at = 0; decimal != "." && (at = text.find('.', at)) != std::string::npos; at += decimal.size())
        text.replace(at, 1, decimal);
    return text;
}

// Only the first character counts; ShortUnit then cuts a longer percent unit down to the bare
// sign.
bool Percent(const TMeasureRow& row) { return row.Unit[0] == '%'; }
std::string ShortUnit(const TMeasureRow& row) { return Percent(row) ? "%" : row.Unit; }

// "12.40 %", or the reason there is no number.
std::string MeasureText(const TMeasure& m, const TMeasureRow& row, std::string_view decimal)
{
    return m.Exists ? Fixed(m.Value, row.Digits, decimal) + " " + ShortUnit(row) : m.Missing;
}

// Three significant digits at most, as the plot's words give them.
std::string Spoken(double v)
{
    const double a = std::fabs(v);
    // Such values would round to zero at three decimals anyway, so a plain zero is given, without
    // a sign.
    if (a < 0.0005)
        return FloatToStrF(0, 15, 0);
    return FloatToStrF(v, 15, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

// Only the kept run's values are named. Two changes are joined by "and", three read "a, b and c".
std::string ChangesInWords(const TRunParameters& kept, const TRunParameters& live)
{
    const std::vector<TParameterChange> changes = ParameterChanges(kept, live);
    if (changes.empty())
        return "with the same parameters";
    std::string t = "at ";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i)
            t += i + 1 == changes.size() ? " and " : ", ";
        t += std::string(changes[i].Spoken) + " " + changes[i].Kept;
    }
    return t;
}

} // namespace

TKeptRunsNotice KeepThisRun()
{
    // Noted before the check below, so a keep that is refused or goes to the sweep is in the
    // record too.
    NoteLine("keep");
    TKeptRunsNotice refused;
    if (!OnlyTimePlot(refused))
        return refused;
    // Taken before the run is kept: in a full list the oldest makes room, the size stays the same,
    // and comparing sizes alone would look like a refusal.
    const bool full = static_cast<int>(KeptRuns.Runs.size()) == MaxKeptRuns;
    const std::size_t before = KeptRuns.Runs.size();
    std::string text = KeepRun(TimePlotRecord);
    const bool kept = KeptRuns.Runs.size() != before || full;
    // Important when nothing was kept, and also when the list was full.
    return Told(std::move(text), full || !kept);
}

TKeptRunsNotice RemoveKeptRunNumber(int number)
{
    NoteLine("remove-kept " + std::to_string(number));
    // Numbers count from 1. Checked before the removal, which shortens the list: afterwards the
    // number of the last run would look out of range.
    const bool there = number >= 1 && number <= static_cast<int>(KeptRuns.Runs.size());
    return Told(RemoveKeptRun(number), !there);
}

TKeptRunsNotice RemoveOldestKeptRun() { return RemoveKeptRunNumber(1); }

TKeptRunsNotice ClearAllKeptRuns()
{
    NoteLine("clear-kept");
    // Read before the runs are cleared, as it decides the wording and whether the notice is
    // important.
    const bool any = !KeptRuns.Runs.empty();
    std::string text = ClearKeptRuns();
    if (ClearKeptSweep())
        return Told(any ? text.substr(0, text.size() - 1) + " and the kept sweep." : "Cleared the kept sweep.", false);
    return Told(std::move(text), !any);
}

// True means the id belongs here, not that the command changed anything; false leaves it to the
// caller.
bool CarryOutKeptRunsCommand(std::string_view id)
{
    if (id == "keep-run")
        KeepThisRun();
    else if (id == "remove-kept-run")
        RemoveOldestKeptRun();
    else if (id == "clear-kept-runs")
        ClearAllKeptRuns();
    else
        return false;
    return true;
}

std::string ComparisonText(const TStepMeasures& live, std::string_view decimal)
{
    if (KeptRuns.Runs.empty())
        return "";
    std::string t = "\nkept runs against the live run (run 0), each measure kept \u2192 live and the difference:\n";
    t += "run 0 (live):";
    // The rows name the measures by pointer to member, so this line and the ones for kept runs
    // share one order. Comparing addresses finds the first row, which gets no semicolon.
    for (const TMeasureRow& row : StepMeasureRows)
        t += std::string(&row == StepMeasureRows ? " " : "; ") + row.Name + " " +
             MeasureText(live.*row.Field, row, decimal);
    t += "\n";
    for (std::size_t i = 0; i < KeptRuns.Runs.size(); ++i) {
        const TKeptRun& k = *KeptRuns.Runs[i];
        t += "run " + std::to_string(i + 1) + " (" + KeptRunDashes[i].Name + "): ";
        const std::vector<TParameterChange> changes = ParameterChanges(k.Record.Parameters, live.Parameters);
        if (changes.empty())
            t += "same parameters";
        for (std::size_t c = 0; c < changes.size(); ++c)
            t += std::string(c ? ", " : "") + changes[c].Spoken + " " + Localised(changes[c].Kept, decimal) + " \u2192 " +
                 Localised(changes[c].Live, decimal);
        for (const TMeasureRow& row : StepMeasureRows) {
            const TMeasure& a = k.Measures.*row.Field;
            const TMeasure& b = live.*row.Field;
            t += std::string("; ") + row.Name + " " + MeasureText(a, row, decimal) + " \u2192 " +
                 MeasureText(b, row, decimal);
            if (a.Exists && b.Exists) {
                // Live minus kept, from the unrounded values, so it may not match the rounded
                // numbers beside it: 1.04 and 1.06 show as 1.0 and 1.1 with one digit, yet differ
                // by ±0.0.
                const double d = b.Value - a.Value;
                const std::string magnitude = Fixed(std::fabs(d), row.Digits, decimal);
                // Compared as text, so a difference that rounds to zero gets ± and not a
                // misleading direction.
                const bool zero = magnitude == Fixed(0, row.Digits, decimal);
                t += std::string(", ") + (zero ? "\u00B1" : d < 0 ? "\u2212" : "+") + magnitude + " " +
                     (Percent(row) ? "points" : row.Unit);
            }
        }
        t += "\n";
    }
    // Every decimal point between digits in the separator, also those in
    // the reasons ("the 5.1 s shown").
    if (decimal == ".")
        return t;
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Looks at the neighbours in t while writing to out, so a separator of another length
        // shifts nothing. "5.1 s" becomes "5,1 s" with a comma, while a point that ends a sentence
        // stays.
        const bool point = t[i] == '.' && i > 0 && i + 1 < t.size() && t[i - 1] >= '0' && t[i - 1] <= '9' &&
                           t[i + 1] >= '0' && t[i + 1] <= '9';
        out += point ? std::string(decimal) : std::string(1, t[i]);
    }
    return out;
}

std::string ComparisonWords(const TStepMeasures& live)
{
    if (KeptRuns.Runs.empty())
        return "";
    // The last element is the run kept most recently; removing the oldest takes the first.
    const TKeptRun& k = *KeptRuns.Runs.back();
    const TStepMeasures& kept = k.Measures;
    std::string t = "Compared with the kept run " + ChangesInWords(k.Record.Parameters, live.Parameters) + ": ";
    // The overshoot.
    const TMeasure &oa = kept.Overshoot, &ob = live.Overshoot;
    if (oa.Exists && ob.Exists) {
        const std::string a = Spoken(oa.Value), b = Spoken(ob.Value);
        // Judged as spoken, so 12.31 and 12.34 are both 12.3 and called the same; otherwise the
        // direction comes from the full values.
        if (a == b)
            t += "overshoot the same, " + a + " %";
        else
            t += std::string("overshoot ") + (ob.Value < oa.Value ? "down" : "up") + " from " + a + " % to " + b + " %";
    } else {
        t += "overshoot " + (oa.Exists ? Spoken(oa.Value) + " %" : oa.Missing) + " before, " +
             (ob.Exists ? Spoken(ob.Value) + " %" : ob.Missing) + " now";
    }
    // The settling time.
    const TMeasure &sa = kept.SettlingTime, &sb = live.SettlingTime;
    if (sa.Exists && sb.Exists) {
        const double d = sb.Value - sa.Value;
        const std::string by = Spoken(std::fabs(d));
        // A difference under 0.0005 s is spoken as zero and so counts as none.
        if (by == Spoken(0))
            t += ", settling at the same time";
        else
            t += ", settling " + by + " s " + (d < 0 ? "sooner" : "later");
    } else if (sa.Exists != sb.Exists) {
        // Reached when just one of the two settled; if neither did, settling is not mentioned.
        t += sb.Exists ? ", settling within " + Spoken(sb.Value) + " s, which the kept run did not"
                       : ", no longer settling within the time shown";
    }
    // The final value, where it moved.
    const TMeasure &fa = kept.FinalValue, &fb = live.FinalValue;
    // Compared as spoken, so the sentence never says the value moved from a number to the same
    // number.
    if (fa.Exists && fb.Exists && Spoken(fa.Value) != Spoken(fb.Value))
        t += ", final value from " + Spoken(fa.Value) + " px to " + Spoken(fb.Value) + " px";
    return t + ".";
}
