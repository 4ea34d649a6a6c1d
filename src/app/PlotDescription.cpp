#include "app/PlotDescription.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Comparison.h"
#include "app/ControlTable.h"
#include "app/DataExport.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "frequency/SweepRecord.h"
#include "frequency/TestPlants.h"
#include "model/HiddenValues.h"
#include "timeplot/RunRecord.h"
#include "timeplot/StepMeasures.h"

namespace {

// "ERROR TO FORCE" as "error to force".
std::string Lower(const std::string& text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Three significant digits at most (no exponent), so that the words change
// only with what can be seen, in the read-outs' decimal separator.
std::string Number(double v)
{
    const double a = std::fabs(v);
    if (a < 0.0005)
        return FloatToStrF(0, 15, 0); // no "-0.000"
    // Fewer decimals as the value grows: 0.1234 reads 0.123, 1.234 reads 1.23, 12.34 reads 12.3
    // and 123.4 reads 123. From 1000 up the whole part is still written in full.
    return FloatToStrF(v, 15, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

// The measures of a step, each with its unit and the continuous model's
// beside it: "rise time 1.45 s (model 1.45 s)". Those that do not exist are
// said after them, grouped by why: "no response to the step: no overshoot,
// rise time or settling time", the reason once.
struct TWordsOfMeasure {
    const char* Name;
    const TMeasure& Measured;
    const TModelValue& Model;
    const char* Unit;
};

std::string MeasuresWords(const std::vector<TWordsOfMeasure>& measures)
{
    const auto model = [](const TWordsOfMeasure& w) {
        return w.Model.Exists && !HiddenValues.Model() ? " (model " + Number(w.Model.Value) + w.Unit + ")" : std::string();
    };
    std::string t;
    for (const TWordsOfMeasure& w : measures)
        if (w.Measured.Exists)
            t += (t.empty() ? "" : ", ") + std::string(w.Name) + " " + Number(w.Measured.Value) + w.Unit + model(w);
    std::vector<std::string> reasons;
    for (const TWordsOfMeasure& w : measures)
        if (!w.Measured.Exists && std::find(reasons.begin(), reasons.end(), w.Measured.Missing) == reasons.end())
            reasons.push_back(w.Measured.Missing);
    for (const std::string& why : reasons) {
        std::vector<std::string> names;
        for (const TWordsOfMeasure& w : measures)
            if (!w.Measured.Exists && w.Measured.Missing == why)
                names.push_back(w.Name + model(w));
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i)
            list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
        t += (t.empty() ? "" : "; ") + why + ": no " + list;
    }
    return t;
}

std::string StepWords()
{
    const TRunRecord& r = TimePlotRecord;
    if (!r.Started)
        return "No run yet.";
    if (!r.Complete)
        return r.Error.empty() ? "Running." : "The run stopped: " + r.Error;
    const TStepMeasures m = MeasureStep(r);
    // The step as its slider reads, for the run the plot shows.
    std::string t = "Position after a step";
    const int reading = StepSliderReading(m.StepHeight, PlotGeometry.HalfFormHeight);
    if (!HiddenValues.StepHeight)
        t += " of " + Number(m.StepHeight) + " px";
    if (reading >= 0 && !HiddenValues.StepHeight)
        t += " (step slider " + std::to_string(reading) + ")";
    if (!r.Parameters.Controlling)
        t += ", controller off";
    const TModelStepMeasures& x = m.ModelMeasures;
    t += ": " +
         MeasuresWords({{"final value", m.FinalValue, x.FinalValue, " px"},
                        {"overshoot", m.Overshoot, x.Overshoot, " %"},
                        {"rise time", m.RiseTime, x.RiseTime, " s"},
                        {"settling time", m.SettlingTime, x.SettlingTime, " s"}}) +
         ".";
    if (!m.Note.empty())
        t += " " + m.Note + ".";
    if (HiddenValues.Model())
        t += " The model's values are hidden in this challenge.";
    else if (m.Departure.Parts)
        t += " The simulation departs from the continuous model: damping ratio " + Number(m.Departure.SimulationZeta) +
             " simulated against " + Number(m.Departure.ModelZeta) + " in the model.";
    const std::string compared = ComparisonWords(m);
    if (!compared.empty())
        t += " " + compared;
    return t;
}

// "gain 0.398 (model 0.400)": a measured value with the model's beside it.
std::string WithModel(const char* name, double measured, bool modelExists, double model, const char* unit)
{
    return std::string(name) + " " + Number(measured) + unit + " (model " + (modelExists ? Number(model) + unit : "none") +
           ")";
}

std::string PointWords(const TSweepPoint& p)
{
    std::string t = "at " + Number(p.NominalFrequency) + " rad/s ";
    if (p.Note == SweepNoteNoErrorSignal || !p.Measured)
        return t + p.NoteText;
    if (HiddenValues.Model())
        t += "gain " + Number(p.Gain) + ", lag " + Number(p.PhaseLag) + " degrees";
    else
        t += WithModel("gain", p.Gain, p.ModelExists, p.ModelGain, "") + ", " +
             WithModel("lag", p.PhaseLag, p.ModelExists, p.ModelPhaseLag, " degrees");
    if (const std::string note = SweepNoteShown(p); !note.empty())
        t += ", note: " + note;
    return t;
}

std::string SweepWords()
{
    const TSweepRecord& r = SweepRecord;
    // The record is the shown path's once its sweep has finished or failed.
    if (!r.Started || r.Path != Selection || (!r.Complete && r.Error.empty()))
        return "Measuring.";
    std::string t;
    if (!r.Controlling && SignalPaths[r.Path].Input == &TSimState::PosError) {
        // Whatever ran before: the charts show the error kept from the last
        // controlled step, which is no signal of this sweep.
        t = "No error signal with the controller off: the error keeps its value from the last controlled step, so "
            "nothing is measured.";
    } else {
        for (int chart = 0; chart < TestPlantCount; ++chart) {
            std::string row;
            for (const TSweepPoint& p : r.Points)
                if (p.Chart == chart && (p.Index == 1 || p.Index == 7 || p.Index == 13 || !p.Measured))
                    row += std::string(row.empty() ? "" : "; ") + PointWords(p);
            if (!row.empty())
                t += std::string(t.empty() ? "" : " ") + PlantName(TestPlants[chart]) + ": " + row + ".";
        }
    }
    if (!r.Complete)
        t += std::string(t.empty() ? "" : " ") + "The sweep stopped: " + r.Error;
    if (HiddenValues.Model())
        t += std::string(t.empty() ? "" : " ") + "The model's values are hidden in this challenge.";
    return t;
}

} // namespace

std::string PlotName()
{
    // ShowingSweep has checked Selection's range, so the title can be looked up directly.
    if (ShowingSweep())
        return "Frequency response, " + Lower(SignalPaths[Selection].Title);
    return "Step response";
}

std::string PlotDescription() { return ShowingSweep() ? SweepWords() : StepWords(); }
