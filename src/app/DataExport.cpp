/*
 * Turns the run record or the sweep record into delimited tables, readable text and a file stem.
 * ShowingSweep decides which record counts, and the functions for the current plot ask it, so that
 * the table, the measurements and the offered name agree. TimePlotTable and SweepTable assemble
 * rows of TCell and leave delimiters and the decimal separator to TTable. The records are only
 * read here.
 */
#include "app/DataExport.h"

#include <vector>

#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"
#include "timeplot/StepMeasures.h"

namespace {

// One cell: a number (its decimal point replaced for the clipboard) or text.
struct TCell {
    std::string Text;
    // Only cells marked as numbers have their point replaced, so a full stop in an error message
    // or note stays a full stop.
    bool Number;
};

TCell Num(double v) { return {NumberText(v), true}; }
TCell Flag(bool b) { return {b ? "1" : "0", true}; }
TCell Text(std::string s) { return {std::move(s), false}; }

class TTable {
public:
    // Decimal is kept as a view, not a copy: the caller's text must outlive the table. It must
    // also differ from the delimiter, or a number would spread over two columns.
    TTable(char delimiter, std::string_view decimal) : Delimiter(delimiter), Decimal(decimal) {}
    void Header(const std::vector<const char*>& names)
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                Out += Delimiter;
            Out += names[i];
        }
        Out += '\n';
    }
    void Row(const std::vector<TCell>& cells)
    {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                Out += Delimiter;
            // With "," as separator 0.25 goes out as 0,25. The separator is appended as a string
            // because in UTF-8 it can take more than one byte.
            if (!cells[i].Number || Decimal == ".") {
                Out += cells[i].Text;
                continue;
            }
            for (char c : cells[i].Text) {
                if (c == '.')
                    Out += Decimal;
                else
                    Out += c;
            }
        }
        Out += '\n';
    }
    std::string Out;

private:
    char Delimiter;
    std::string_view Decimal;
};

// The cells of a measurement that does not exist stay empty; the reasons go
// into the notes column, "; " between them.
void AddMeasures(std::vector<TCell>& cells, const TStepMeasures& m)
{
    std::string notes = m.Note;
    for (const TMeasureRow& row : StepMeasureRows) {
        const TMeasure& x = m.*row.Field;
        // A cell is added whether or not the measurement exists, which keeps the later columns in
        // place. The order of StepMeasureRows must therefore match the header in TimePlotTable,
        // from "final value (px)" to "settling time after step (s)".
        cells.push_back(x.Exists ? Num(x.Value) : Text(""));
        if (!x.Exists) {
            if (!notes.empty())
                notes += "; ";
            notes += std::string(row.Name) + ": " + x.Missing;
        }
    }
    cells.push_back(Text(notes));
}

} // namespace

std::string NumberText(double v) { return ShortestText(v); }

std::string TimePlotTable(const TRunRecord& record, char delimiter, std::string_view decimal)
{
    TTable t(delimiter, decimal);
    t.Header({"time (s)", "Target (px)", "MassPosition (px)", "MassVelocity (px/s)", "Force (model units)",
              "PosGain", "VelGain", "LoadMass", "TotalMass", "SpringRate", "DampingRate", "StepHeight (px)",
              "Controlling (1 on)", "Complete (1 yes)", "Error", "final value (px)", "steady-state error (% of step)",
              "rise time (s)", "peak value (px)", "peak time after step (s)", "overshoot (% of final value)",
              "settling time after step (s)", "measurement notes"});
    // Without samples there is nothing to measure or repeat, so the header stands alone.
    if (record.Samples.empty())
        return t.Out;
    const TRunParameters& p = record.Parameters;
    // These cells are the same for the whole run, so they are built once, measurements included,
    // and appended to each sample. Five sample cells, these ten, seven measurements and the notes
    // make the header's 23 columns; a new column needs its cell at the same place.
    std::vector<TCell> fixed = {Num(p.PosGain),     Num(p.VelGain),       Num(p.LoadMass),
                                Num(p.TotalMass),   Num(p.SpringRate),    Num(p.DampingRate),
                                Num(p.StepHeight),  Flag(p.Controlling),  Flag(record.Complete),
                                Text(record.Error)};
    AddMeasures(fixed, MeasureStep(record));
    std::vector<TCell> row;
    for (const TRunSample& s : record.Samples) {
        row = {Num(s.Time()), Num(TargetOf(record, s)), Num(s.MassPosition), Num(s.MassVelocity), Num(s.Force)};
        row.insert(row.end(), fixed.begin(), fixed.end());
        t.Row(row);
    }
    return t.Out;
}

std::string SweepTable(const TSweepRecord& record, char delimiter, std::string_view decimal)
{
    TTable t(delimiter, decimal);
    t.Header({"signal path", "chart", "SpringRate", "DampingRate", "LoadMass", "angular frequency (rad/s)",
              "gain (ratio)", "gain (dB)", "phase lag (deg; positive = output behind input)", "PosGain", "VelGain",
              "Controlling (1 on)", "Complete (1 yes)", "Error"});
    for (const TSweepPoint& pt : record.Points) {
        // Chart indexes TestPlants unchecked, so a recorded point must carry a valid plant index.
        const TTestPlant& plant = TestPlants[pt.Chart];
        t.Row({Text(record.PathTitle), Text(plant.Title), Num(plant.SpringRate), Num(plant.DampingRate),
               Num(plant.LoadMass), Num(pt.AngularFrequency), Num(pt.Gain), Num(pt.GainDb), Num(pt.PhaseLag),
               Num(record.PosGain), Num(record.VelGain), Flag(record.Controlling), Flag(record.Complete),
               Text(record.Error)});
    }
    return t.Out;
}

// The range check on Selection is also what allows CurrentFileStem and PlotName to index
// SignalPaths with it once this returns true.
bool ShowingSweep()
{
    // The charts of a sweep stay until the user goes back to the time plot,
    // also those of a sweep that failed.
    return (DisplayMode == DisplaySweepPending || DisplayMode == DisplaySweepFinished) && Selection >= 0 &&
           Selection < SignalPathCount;
}

std::string CurrentDataCsv() { return ShowingSweep() ? SweepTable(SweepRecord) : TimePlotTable(TimePlotRecord); }

std::string CurrentDataTsv(std::string_view decimal)
{
    return ShowingSweep() ? SweepTable(SweepRecord, '\t', decimal) : TimePlotTable(TimePlotRecord, '\t', decimal);
}

std::string CurrentFileStem()
{
    std::string what = ShowingSweep() ? SignalPaths[Selection].Title : "time plot";
    // Spaces become hyphens and ASCII capitals become small, independent of the locale: "time
    // plot" gives "quorvel4-time-plot".
    for (char& c : what)
        c = c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return "quorvel4-" + what;
}

std::string SweepText(const TSweepRecord& r)
{
    if (!r.Started)
        return "no sweep yet\n";
    std::string t = r.PathTitle + "\n";
    if (!r.Complete)
        t += "stopped: " + r.Error + "\n";
    t += "phase lag in degrees: positive when the output follows the input\n";
    // No chart has index -1, so the first point opens a heading. A heading appears whenever the
    // chart changes, which relies on the points being grouped by chart.
    int chart = -1;
    for (const TSweepPoint& p : r.Points) {
        if (p.Chart != chart) {
            chart = p.Chart;
            t += std::string("\n") + TestPlants[chart].Title + "\n";
            t += "  w (rad/s)        gain      gain (dB)   phase lag (deg)\n";
        }
        std::string line;
        // Pads on the left to align the columns: 12.5 with 3 digits and width 11 is "12.500" after
        // five spaces. A number wider than its column is not cut; it pushes the rest of the line
        // to the right.
        auto put = [&line](double v, int digits, std::size_t width) {
            const std::string num = FixedText(v, digits);
            if (num.size() < width)
                line.append(width - num.size(), ' ');
            line += num;
        };
        put(p.AngularFrequency, 3, 11);
        put(p.Gain, 4, 12);
        put(p.GainDb, 2, 15);
        put(p.PhaseLag, 1, 18);
        t += line + "\n";
    }
    return t;
}

std::string CurrentMeasurementsText()
{
    if (ShowingSweep())
        return SweepText(SweepRecord);
    return StepMeasuresText(MeasureStep(TimePlotRecord));
}
