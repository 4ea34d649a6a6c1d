/*
 * Keeps a keyboard cursor on the plot and turns its place into words, read-out lines and a marker
 * column. Move decides whether the place counts a run's samples or a sweep's frequencies and notes
 * it in OnSweep; Words, ReadoutLines and MarkerX then read the source noted there. No values are
 * kept: they come from TimePlotRecord or SweepRecord at each call, so a new run changes the words
 * while Place stays. Callers ask Visible before showing anything.
 */
#include "app/TraceCursor.h"

#include <algorithm>
#include <cmath>

#include "app/DataExport.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "timeplot/RunRecord.h"

int MoveCursor(int index, int count, int page, TCursorMove move)
{
    // std::clamp needs its low bound no higher than its high one, so an empty list has to leave
    // before count - 1 becomes -1.
    if (count <= 0)
        return -1;
    int to = index;
    switch (move) {
    case TCursorMove::Previous: to = index - 1; break;
    case TCursorMove::Next: to = index + 1; break;
    case TCursorMove::PageBack: to = index - page; break;
    case TCursorMove::PageForward: to = index + page; break;
    case TCursorMove::First: to = 0; break;
    case TCursorMove::Last: to = count - 1; break;
    }
    return std::clamp(to, 0, count - 1);
}

std::string CursorNumber(double v)
{
    const double a = std::fabs(v);
    if (a < 0.0005)
        return FloatToStrF(0, 15, 0); // no "-0.000"
    // The exponent of the leading digit once rounded to three digits.
    int e = static_cast<int>(std::floor(std::log10(a)));
    // 9.996 has e = 0 but rounds to 1000 hundredths, so e becomes 1 and it reads "10.0", not
    // "10.00".
    if (std::round(a / std::pow(10.0, e - 2)) >= 1000)
        ++e;
    return FloatToStrF(v, 15, std::max(0, 2 - e));
}

std::string RunCursorWords(const TRunRecord& run, int index)
{
    if (!run.Started || run.Samples.empty())
        return "No run yet.";
    // An index left from a longer run falls on the last sample.
    const TRunSample& s = run.Samples[static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(run.Samples.size()) - 1))];
    return "t " + FloatToStrF(s.Time(), 15, 3) + " s: position " + CursorNumber(s.MassPosition) + " px, velocity " +
           CursorNumber(s.MassVelocity) + " px/s, force " + CursorNumber(s.Force);
}

std::string SweepCursorWords(const TSweepRecord& sweep, int index)
{
    // Places count from 0, the sweep's points from 1: place 0 is k = 1, place 12 is k = 13.
    const int k = std::clamp(index, 0, SweepFrequencyCount - 1) + 1;
    std::string t = CursorNumber(NominalSweepFrequency(k)) + " rad/s: ";
    for (int chart = 0; chart < TestPlantCount; ++chart) {
        if (chart)
            t += "; ";
        t += TestPlants[chart].Spoken;
        // The search runs to the end, so of several points for one plant and frequency the latest
        // is told.
        const TSweepPoint* p = nullptr;
        for (const TSweepPoint& q : sweep.Points)
            if (q.Chart == chart && q.Index == k)
                p = &q;
        if (!p)
            t += " not measured";
        else if (!p->Measured || p->Note == SweepNoteNoErrorSignal)
            t += " " + (p->NoteText.empty() ? std::string("not measured") : p->NoteText);
        else
            t += " gain " + CursorNumber(p->Gain) + " (" + CursorNumber(p->GainDb) + " dB), lag " +
                 CursorNumber(p->PhaseLag) + "\u00b0";
    }
    return t;
}

int TTraceCursor::Places() const
{
    return ShowingSweep() ? SweepFrequencyCount : static_cast<int>(TimePlotRecord.Samples.size());
}

void TTraceCursor::Move(TCursorMove move)
{
    const bool sweep = ShowingSweep();
    // The move still applies after the reset: the first Next lands on place 1, the first Last on
    // the end.
    if (!Shown || sweep != OnSweep)
        Place = 0;
    OnSweep = sweep;
    const int count = Places();
    const int to = MoveCursor(Place, count, sweep ? CursorPageFrequencies : CursorPageSamples, move);
    // MoveCursor's -1 for an empty plot is not kept; Place stays a valid index and Shown turns
    // false instead.
    Place = std::max(0, to);
    Shown = count > 0;
}

bool TTraceCursor::Visible() const { return Shown && OnSweep == ShowingSweep(); }

std::string TTraceCursor::Words() const
{
    return OnSweep ? SweepCursorWords(SweepRecord, Place) : RunCursorWords(TimePlotRecord, Place);
}

std::vector<std::string> TTraceCursor::ReadoutLines() const
{
    std::vector<std::string> lines;
    const std::string w = Words();
    std::size_t from = 0;
    while (from <= w.size()) {
        std::size_t colon = w.find(": ", from), semi = w.find(OnSweep ? "; " : ", ", from);
        // Only the first ": " ends a line (the time or the frequency).
        if (!lines.empty())
            colon = std::string::npos;
        // npos is the largest value, so min picks the separator that was found. Both are two
        // characters long, hence the + 2 below.
        const std::size_t at = std::min(colon, semi);
        if (at == std::string::npos) {
            lines.push_back(w.substr(from));
            break;
        }
        lines.push_back(w.substr(from, at - from));
        from = at + 2;
    }
    return lines;
}

int TTraceCursor::MarkerX() const
{
    // Place 0 gives column 350, place 6 gives 79 + 350 = 429 and place 12 gives 159 + 350 = 509.
    if (OnSweep)
        // The sweep's column of the frequency, as it draws its points.
        return static_cast<int>(std::lround(75 * std::log10(std::pow(130.0, Place / 12.0)))) + 350;
    const TSampleList& s = TimePlotRecord.Samples;
    if (s.empty())
        return PlotLeft;
    return PlotLeft + s[static_cast<std::size_t>(std::min<int>(Place, static_cast<int>(s.size()) - 1))].Column;
}
