#include "app/DataExport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/NumberFormat.h"
#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"
#include "timeplot/StepMeasures.h"

namespace {

// One cell: a number (its decimal point replaced for the clipboard) or text.
struct TCell {
    std::string Text;
    bool Number;
};

TCell Num(double v) { return {NumberText(v), true}; }
// A number that does not exist: NaN, which every reader takes for a missing
// number (an empty cell reads as 0 in Octave's csvread and dlmread).
TCell NoNumber() { return {"NaN", true}; }
TCell Flag(bool b) { return {b ? "1" : "0", true}; }
TCell Text(std::string s) { return {std::move(s), false}; }

// A text cell or a column name as written: in double quotes, with any quote
// doubled (RFC 4180), where it holds a character some reader splits at or
// ends a row at: a comma, a semicolon, a tab, a quote or a line break.
// Readers that ignore quotes (Octave) still split there, so the program's
// own texts hold none of them. An empty text cell is two quotes: Octave's
// readers drop an empty field at the end of a row (importdata then fails, and
// csvread reads a column fewer), an empty text column often is the last.
void PutText(std::string& out, std::string_view text)
{
    if (!text.empty() && text.find_first_of(",;\t\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

class TTable {
public:
    TTable(char delimiter, std::string_view decimal) : Delimiter(delimiter), Decimal(decimal) {}
    void Header(const std::vector<const char*>& names)
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                Out += Delimiter;
            PutText(Out, names[i]);
        }
        Out += '\n';
    }
    void Row(const std::vector<TCell>& cells)
    {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                Out += Delimiter;
            if (!cells[i].Number) {
                PutText(Out, cells[i].Text);
                continue;
            }
            if (Decimal == ".") {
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

// Notes for a text cell: the items joined by " / ", with no character a
// reader could split the row at (see PutText).
void AddNote(std::string& notes, const std::string& item)
{
    if (item.empty())
        return;
    if (!notes.empty())
        notes += " / ";
    for (char c : item)
        notes += c == ',' || c == ';' || c == '\t' || c == '\r' || c == '\n' || c == '"' ? ' ' : c;
}

// A measurement that does not exist is NaN; its reason goes into the notes.
void AddMeasures(std::vector<TCell>& cells, const TStepMeasures& m)
{
    std::string notes;
    AddNote(notes, m.Note);
    if (m.Parameters.InitialForce != 0)
        AddNote(notes, "the run starts with the previous run's last force (" + NumberText(m.Parameters.InitialForce) +
                           " model units)");
    // The measures missing for one reason together: "final value & rise
    // time: does not settle within the 5.1 s shown".
    std::vector<std::pair<std::string, std::string>> missing; // reason, names
    for (const TMeasureRow& row : StepMeasureRows) {
        const TMeasure& x = m.*row.Field;
        const TModelValue& model = m.ModelMeasures.*row.ModelField;
        cells.push_back(x.Exists ? Num(x.Value) : NoNumber());
        cells.push_back(model.Exists ? Num(model.Value) : NoNumber());
        if (x.Exists)
            continue;
        auto same = std::find_if(missing.begin(), missing.end(), [&x](const auto& r) { return r.first == x.Missing; });
        if (same == missing.end())
            missing.emplace_back(x.Missing, row.Name);
        else
            same->second += std::string(" & ") + row.Name;
    }
    for (const auto& [reason, names] : missing)
        AddNote(notes, names + ": " + reason);
    AddNote(notes, m.DepartureNote);
    cells.push_back(Flag(m.Settled));
    cells.push_back(Num(m.Departure.ModelZeta));
    cells.push_back(Num(m.Departure.SimulationZeta));
    cells.push_back(Num(m.Departure.StepRatio));
    cells.push_back(Flag(m.Departure.Parts));
    cells.push_back(Text(notes));
}

} // namespace

std::string NumberText(double v) { return ShortestText(v); }

std::string TimePlotTable(const TRunRecord& record, char delimiter, std::string_view decimal)
{
    TTable t(delimiter, decimal);
    std::vector<const char*> names({"time (s)", "Target (px)", "MassPosition (px)", "MassVelocity (px/s)", "Force (model units)",
              "PosGain", "VelGain", "LoadMass", "TotalMass", "SpringRate", "DampingRate", "StepHeight (px)",
              "Controlling (1 on)", "Complete (1 yes)", "Error", "force carried into the run (model units)"});
    for (const TMeasureRow& row : StepMeasureRows) {
        names.push_back(row.Column);
        names.push_back(row.ModelColumn);
    }
    for (const char* name : {"settled (1 yes)", "model damping ratio", "simulation damping ratio",
                             "Kv dt/m (controller on)", "simulation departs from the model (1 yes)",
                             "measurement notes"})
        names.push_back(name);
    t.Header(names);
    if (record.Samples.empty())
        return t.Out;
    const TRunParameters& p = record.Parameters;
    std::vector<TCell> fixed = {Num(p.PosGain),     Num(p.VelGain),       Num(p.LoadMass),
                                Num(p.TotalMass),   Num(p.SpringRate),    Num(p.DampingRate),
                                Num(p.StepHeight),  Flag(p.Controlling),  Flag(record.Complete),
                                Text(record.Error),     Num(p.InitialForce)};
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
        const TTestPlant& plant = TestPlants[pt.Chart];
        t.Row({Text(record.PathTitle), Text(plant.Title), Num(plant.SpringRate), Num(plant.DampingRate),
               Num(plant.LoadMass), Num(pt.AngularFrequency), Num(pt.Gain), Num(pt.GainDb), Num(pt.PhaseLag),
               Num(record.PosGain), Num(record.VelGain), Flag(record.Controlling), Flag(record.Complete),
               Text(record.Error)});
    }
    return t.Out;
}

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
    int chart = -1;
    for (const TSweepPoint& p : r.Points) {
        if (p.Chart != chart) {
            chart = p.Chart;
            t += std::string("\n") + TestPlants[chart].Title + "\n";
            t += "  w (rad/s)        gain      gain (dB)   phase lag (deg)\n";
        }
        std::string line;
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
    return StepMeasuresText(MeasureStep(TimePlotRecord), DecimalSeparator);
}
