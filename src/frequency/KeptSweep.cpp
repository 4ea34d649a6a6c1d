/*
 * Holds one copied sweep record in a single global and turns it back into dashed curves and a
 * caption. Storing and clearing change that global; the drawing and caption functions only read
 * it, so they return early or empty until a sweep has been stored. Pixels are worked out afresh
 * from the recorded values at each draw.
 */
#include "frequency/KeptSweep.h"

#include <cmath>
#include <cstdlib>

#include "common/PlainNumber.h"
#include "common/PlotGeometry.h"
#include "common/Rounding.h"
#include "frequency/SignalPaths.h"
#include "model/HiddenValues.h"

TKeptSweep KeptSweep;

namespace {

// A line in dashes along its length, each dash from one point to another.
void DashedLine(TCanvas& canvas, int x0, int y0, int x1, int y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return;
    // Each dash is measured from the line's start, so rounding does not build up; a length of 25
    // gives 0-6, 10-16 and a last dash cut to 20-25.
    for (double at = 0; at < length; at += KeptSweepDashOn + KeptSweepDashOff) {
        const double end = std::min(length, at + KeptSweepDashOn);
        canvas.MoveTo(x0 + static_cast<int>(std::lround(dx * at / length)), y0 + static_cast<int>(std::lround(dy * at / length)));
        canvas.LineTo(x0 + static_cast<int>(std::lround(dx * end / length)), y0 + static_cast<int>(std::lround(dy * end / length)));
    }
}

} // namespace

std::string KeepSweep(const TSweepRecord& record)
{
    // A refusal comes before any change, so a sweep kept earlier survives it.
    if (!record.Started || !record.Complete || record.Points.empty() || record.Path < 0)
        return "Only a finished sweep is kept.";
    // Read before Kept is set below, or the message would report a replacement every time.
    const bool replaced = KeptSweep.Kept;
    KeptSweep.Record = record;
    KeptSweep.Kept = true;
    const THiddenValues& h = HiddenValues;
    return "Kept the sweep of " + record.PathTitle + " (position gain " +
           ShownValue(h.PosGain, ShortestText(record.PosGain)) + ", velocity gain " +
           ShownValue(h.VelGain, ShortestText(record.VelGain)) + "): the next sweeps of it draw it behind theirs" +
           (replaced ? ", in place of the sweep kept before." : ".");
}

bool ClearKeptSweep()
{
    const bool was = KeptSweep.Kept;
    KeptSweep = TKeptSweep{};
    return was;
}

void DrawKeptSweepRow(TCanvas& canvas, int path, int row)
{
    if (!KeptSweep.Kept || KeptSweep.Record.Path != path)
        return;
    // The pen stays grey on return, so whatever is drawn next must set its own.
    canvas.PenColor = KeptSweepColor;
    canvas.PenWidth = 1;
    bool first = true;
    int px = 0, py = 0, pp = 0;
    for (const TSweepPoint& p : KeptSweep.Record.Points) {
        // A skipped point leaves px, py and pp alone, so the next dash line bridges the gap.
        if (p.Chart != row || !p.Measured)
            continue;
        // As the sweep placed them (its frequency in Hz times 2 pi is the
        // angular frequency).
        const int x = RoundToInt(75 * std::log10(10 * p.AngularFrequency)) + 350;
        const int y = PixelSub(195 * row + 170, 2LL * RoundToInt(p.GainDb));
        // A lag of 90 degrees is 80 px, landing at 170 in row 0, the height of 0 dB.
        const int phase = PixelAdd(RoundToInt(p.PhaseLag * 320 / 360), 195 * row + 90);
        if (!first) {
            DashedLine(canvas, px, py, x, y);
            DashedLine(canvas, px, pp, x, phase);
        }
        first = false;
        px = x;
        py = y;
        pp = phase;
    }
}

std::string KeptSweepCaption()
{
    // Unlike the curves, the caption is not matched against a path.
    if (!KeptSweep.Kept)
        return "";
    const THiddenValues& h = HiddenValues;
    return "kept (grey): Kp " + (h.PosGain ? HiddenValueMark : ShortestText(KeptSweep.Record.PosGain)) + ", Kv " +
           (h.VelGain ? HiddenValueMark : ShortestText(KeptSweep.Record.VelGain));
}
