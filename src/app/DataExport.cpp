#include "app/DataExport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/Challenge.h"
#include "app/Theory.h"
#include "common/NumberFormat.h"
#include "common/PlainNumber.h"
#include "app/Comparison.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"
#include "model/HiddenValues.h"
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

// What a challenge hides, for the notes: "hidden in this challenge: LoadMass
// TotalMass and the model's values".
std::string HiddenNote()
{
    const THiddenValues& h = HiddenValues;
    std::string names;
    for (const auto& [hidden, name] : {std::pair{h.PosGain, "PosGain"}, std::pair{h.VelGain, "VelGain"},
                                       std::pair{h.LoadMass, "LoadMass TotalMass"}, std::pair{h.SpringRate, "SpringRate"},
                                       std::pair{h.DampingRate, "DampingRate"}, std::pair{h.StepHeight, "StepHeight"}})
        if (hidden)
            names += std::string(names.empty() ? "" : " ") + name;
    return "hidden in this challenge: " + names + " and the model's values";
}

// A measurement that does not exist is NaN; its reason goes into the notes.
void AddMeasures(std::vector<TCell>& cells, const TStepMeasures& m)
{
    const bool model = !HiddenValues.Model();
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
        const TModelValue& modelValue = m.ModelMeasures.*row.ModelField;
        cells.push_back(x.Exists ? Num(x.Value) : NoNumber());
        cells.push_back(model && modelValue.Exists ? Num(modelValue.Value) : NoNumber());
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
    if (model)
        AddNote(notes, m.DepartureNote);
    else
        AddNote(notes, HiddenNote());
    cells.push_back(Flag(m.Settled));
    const auto ofModel = [model](TCell c) { return model ? c : NoNumber(); };
    cells.push_back(ofModel(Num(m.Departure.ModelZeta)));
    cells.push_back(ofModel(Num(m.Departure.SimulationZeta)));
    cells.push_back(ofModel(Num(m.Departure.StepRatio)));
    cells.push_back(ofModel(Flag(m.Departure.Parts)));
    cells.push_back(Text(notes));
}

} // namespace

std::string NumberText(double v) { return ShortestText(v); }

std::string SweepNoteShown(const TSweepPoint& point)
{
    // The numbers of these two come from the model of the loop.
    if (HiddenValues.Model() && (point.Note == SweepNoteTimeStep || point.Note == SweepNoteTransient))
        return point.NoteText.substr(0, point.NoteText.find(" ("));
    return point.NoteText;
}

namespace {

// The rows of one run, each after the run's number when numbered.
void RunRows(TTable& t, const TRunRecord& record, const TStepMeasures& measures, int number, bool numbered)
{
    const TRunParameters& p = record.Parameters;
    const THiddenValues& h = HiddenValues;
    // A hidden value's cell has no number (the notes say why).
    const auto shown = [](bool hidden, double v) { return hidden ? NoNumber() : Num(v); };
    std::vector<TCell> fixed = {shown(h.PosGain, p.PosGain),         shown(h.VelGain, p.VelGain),
                                shown(h.LoadMass, p.LoadMass),       shown(h.LoadMass, p.TotalMass),
                                shown(h.SpringRate, p.SpringRate),   shown(h.DampingRate, p.DampingRate),
                                shown(h.StepHeight, p.StepHeight),   Flag(p.Controlling),  Flag(record.Complete),
                                Text(record.Error),     Num(p.InitialForce)};
    AddMeasures(fixed, measures);
    std::vector<TCell> row;
    for (const TRunSample& s : record.Samples) {
        row.clear();
        if (numbered)
            row.push_back(Num(number));
        for (TCell& c : std::vector<TCell>{Num(s.Time()), Num(TargetOf(record, s)), Num(s.MassPosition),
                                           Num(s.MassVelocity), Num(s.Force)})
            row.push_back(std::move(c));
        row.insert(row.end(), fixed.begin(), fixed.end());
        t.Row(row);
    }
}

std::string RunsTable(const TRunRecord& record, bool withKept, char delimiter, std::string_view decimal)
{
    TTable t(delimiter, decimal);
    const bool numbered = withKept && !KeptRuns.Runs.empty();
    std::vector<const char*> names;
    if (numbered)
        names.push_back("run");
    names.insert(names.end(), {"time (s)", "Target (px)", "MassPosition (px)", "MassVelocity (px/s)", "Force (model units)",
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
    if (!record.Samples.empty())
        RunRows(t, record, MeasureStep(record), 0, numbered);
    if (numbered)
        for (std::size_t i = 0; i < KeptRuns.Runs.size(); ++i)
            RunRows(t, KeptRuns.Runs[i]->Record, KeptRuns.Runs[i]->Measures, static_cast<int>(i + 1), true);
    return t.Out;
}

} // namespace

std::string TimePlotTable(const TRunRecord& record, char delimiter, std::string_view decimal)
{
    return RunsTable(record, false, delimiter, decimal);
}

std::string TimePlotTableWithKeptRuns(const TRunRecord& record, char delimiter, std::string_view decimal)
{
    return RunsTable(record, true, delimiter, decimal);
}

std::string SweepTable(const TSweepRecord& record, char delimiter, std::string_view decimal)
{
    TTable t(delimiter, decimal);
    t.Header({"signal path", "chart", "SpringRate", "DampingRate", "BaseMass", "LoadMass", "TotalMass", "point (1-13)",
              "nominal angular frequency to 3 significant digits (rad/s)", "angular frequency (rad/s)",
              "gain: output RMS / input RMS over cycles 1-8 from rest (ratio)", "gain: 20 log10 of the ratio (dB)",
              "phase lag: output's last downward zero crossing in cycle 8 after the input's (deg: positive = output "
              "behind input)",
              "model gain: continuous model in steady state (ratio)", "model gain (dB)",
              "model phase lag (deg: positive = output behind input)", "PosGain", "VelGain", "Controlling (1 on)",
              "Complete (1 yes)", "Error", "note code (0 none)", "note"});
    // The model's values that do not exist, and the measured ones of the
    // point that failed, leave their cells empty, as the time plot's
    // measurements do; the note says why.
    auto value = [](bool exists, double v) { return exists ? Num(v) : NoNumber(); };
    const THiddenValues& h = HiddenValues;
    const bool model = !h.Model();
    for (const TSweepPoint& pt : record.Points) {
        const TTestPlant& plant = TestPlants[pt.Chart];
        t.Row({Text(record.PathTitle), Text(plant.Title), Num(plant.SpringRate), Num(plant.DampingRate),
               Num(record.BaseMass), Num(plant.LoadMass), Num(pt.TotalMass), Num(pt.Index), Num(pt.NominalFrequency),
               Num(pt.AngularFrequency), value(pt.Measured, pt.Gain), value(pt.Measured, pt.GainDb),
               value(pt.Measured, pt.PhaseLag), value(model && pt.ModelExists, pt.ModelGain),
               value(model && pt.ModelExists, pt.ModelGainDb), value(model && pt.ModelExists, pt.ModelPhaseLag),
               value(!h.PosGain, record.PosGain), value(!h.VelGain, record.VelGain), Flag(record.Controlling),
               Flag(record.Complete), Text(record.Error), Num(pt.Note),
               Text(model ? pt.NoteText : SweepNoteShown(pt) + (SweepNoteShown(pt).empty() ? "" : " / ") + HiddenNote())});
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

std::string CurrentDataCsv() { return ShowingSweep() ? SweepTable(SweepRecord) : TimePlotTableWithKeptRuns(TimePlotRecord); }

std::string CurrentDataTsv(std::string_view decimal)
{
    return ShowingSweep() ? SweepTable(SweepRecord, '\t', decimal)
                          : TimePlotTableWithKeptRuns(TimePlotRecord, '\t', decimal);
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

namespace {

// A number of the sweep's text: fixed notation with the given decimals, an
// exponent from a million on (a loop that runs away).
std::string SweepNumber(double v, int digits)
{
    if (!(std::fabs(v) >= 1e6) || !std::isfinite(v))
        return FixedText(v, digits);
    int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    double mantissa = v / std::pow(10.0, e);
    if (std::fabs(mantissa) >= 9.9995) { // rounds up to 10.000
        mantissa /= 10;
        ++e;
    }
    return FixedText(mantissa, 3) + "e" + std::to_string(e);
}

} // namespace

std::string SweepText(const TSweepRecord& r, std::string_view decimal)
{
    // Numbers in the given decimal separator, as in the clipboard's table.
    const auto number = [decimal](std::string text) {
        for (std::size_t at = 0; decimal != "." && (at = text.find('.', at)) != std::string::npos; at += decimal.size())
            text.replace(at, 1, decimal);
        return text;
    };
    const auto ShortestText = [&number](double v) { return number(::ShortestText(v)); };
    if (!r.Started)
        return "no sweep yet\n";
    std::string t = r.PathTitle + "\n";
    if (!r.Complete)
        t += "stopped: " + r.Error + "\n";
    const THiddenValues& h = HiddenValues;
    t += std::string(r.Controlling ? "controller on" : "controller off") + ": position gain " +
         ShownValue(h.PosGain, ShortestText(r.PosGain)) + ", velocity gain " +
         ShownValue(h.VelGain, ShortestText(r.VelGain)) + "\n";
    t += "gain: output RMS / input RMS over cycles 1-8 of the test sinusoid from rest\n"
         "phase lag in degrees: positive when the output follows the input\n"
         "model: the continuous model in steady state; a note where the measurement parts from it by more than " +
         ShortestText(100 * SweepGainTolerance) + " % in gain or " + ShortestText(SweepPhaseTolerance) +
         " degrees in phase\n";
    if (h.Model())
        t += "the model's values are hidden in this challenge (they would tell the hidden values)\n";
    int chart = -1;
    for (const TSweepPoint& p : r.Points) {
        if (p.Chart != chart) {
            chart = p.Chart;
            const TTestPlant& plant = TestPlants[chart];
            t += "\n" + PlantName(plant) + ": spring rate " + ShortestText(plant.SpringRate) +
                 ", damping rate " + ShortestText(plant.DampingRate) + ", mass " + ShortestText(p.TotalMass) +
                 " (base " + ShortestText(r.BaseMass) + " + load " + ShortestText(plant.LoadMass) + ")\n";
            t += "  w (rad/s)      gain     model   gain (dB)     model   lag (deg)     model\n";
        }
        std::string line;
        auto put = [&line, &number](const std::string& text, std::size_t width) {
            const std::string cell = number(text);
            // Columns of characters, not bytes: the separator may be more
            // than one byte of UTF-8.
            std::size_t chars = 0;
            for (char c : cell)
                chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (chars < width)
                line.append(width - chars, ' ');
            line += cell;
        };
        put(::ShortestText(p.NominalFrequency), 11);
        if (p.Note == SweepNoteNoErrorSignal) {
            // No numbers: what the charts show comes from the error kept
            // from an earlier run.
            t += line + "   " + p.NoteText + "\n";
            continue;
        }
        const std::string none = "-";
        const auto model = [&](double v, int digits) {
            return h.Model() ? std::string(HiddenValueMark) : p.ModelExists ? SweepNumber(v, digits) : none;
        };
        put(p.Measured ? SweepNumber(p.Gain, 4) : none, 10);
        put(model(p.ModelGain, 4), 10);
        put(p.Measured ? SweepNumber(p.GainDb, 2) : none, 12);
        put(model(p.ModelGainDb, 2), 10);
        put(p.Measured ? SweepNumber(p.PhaseLag, 1) : none, 12);
        put(model(p.ModelPhaseLag, 1), 10);
        t += line + "\n";
        if (const std::string note = SweepNoteShown(p); !note.empty())
            t += "             note: " + note + "\n";
    }
    return t;
}

std::string CurrentMeasurementsText()
{
    if (ShowingSweep())
        return SweepText(SweepRecord, DecimalSeparator);
    // The step measurements and the comparison with the kept runs, then what
    // the exact model predicts for the same run, in a section of its own.
    const TStepMeasures live = MeasureStep(TimePlotRecord);
    std::string text = StepMeasuresText(live, DecimalSeparator) + ComparisonText(live, DecimalSeparator);
    if (TimePlotRecord.Started && TheoryWithheld())
        text += std::string("\ntheory: ") + TheoryOffText + "\n";
    else if (TimePlotRecord.Started)
        text += "\n" + TheoryMeasurementsText(TheoryOf(ModelParametersOf(TimePlotRecord.Parameters)), DecimalSeparator);
    return text;
}
