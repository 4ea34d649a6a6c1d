#include "timeplot/StepMeasures.h"

#include "common/PlainNumber.h"
#include "model/HiddenValues.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Samples per 0.5 s, and the window's count with both ends.
constexpr int WindowColumns = 100;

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

// Whether the response has stopped moving toward another value over the
// window (the rule in StepMeasures.h): the means of the last 99 samples'
// three thirds, and where a decaying exponential through them ends.
bool Flat(const TSampleList& s, long long last, double mean)
{
    double third[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        for (long long i = last - 98 + 33 * k; i < last - 98 + 33 * (k + 1); ++i)
            third[k] += s[static_cast<std::size_t>(i)].MassPosition;
        third[k] /= 33;
    }
    const double d1 = third[1] - third[0], d2 = third[2] - third[1];
    const double size = std::fabs(mean);
    if (std::fabs(d1) <= SettledStill * size && std::fabs(d2) <= SettledStill * size)
        return true;
    if ((d1 < 0) != (d2 < 0) && d1 != 0 && d2 != 0) {
        // A swing about the mean: settled where it stays within +-0.2 % (the
        // mean of such a swing is within 0.2 % of its centre).
        for (long long i = last - WindowColumns; i <= last; ++i)
            if (!(std::fabs(s[static_cast<std::size_t>(i)].MassPosition - mean) <= SettledSwing * size))
                return false;
        return true;
    }
    if (!(std::fabs(d2) < std::fabs(d1)))
        return false; // moving on as fast or faster: a ramp, an acceleration
    const double r = d2 / d1;
    // The rest of the geometric series d2 r + d2 r^2 + ...
    const double end = third[2] + d2 * r / (1 - r);
    return std::fabs(end - mean) <= SettledStillToGo * size;
}

// Where the simulation departs from the continuous model, in words without
// commas or semicolons (they go into the data table's notes as they are).
std::string DepartureText(const TModelDeparture& d)
{
    if (!d.Parts)
        return {};
    std::string t = "the simulation departs from the continuous model: damping ratio " + Fixed(d.SimulationZeta, 3) +
                    " simulated against " + Fixed(d.ModelZeta, 3) + " in the model";
    if (d.StepRatio > 0)
        t += " (Kv dt/m = " + Fixed(d.StepRatio, 3) + ")";
    if (d.StepRatio > 1)
        t += " - the 0.5 ms time step is too coarse for this velocity gain and mass";
    else if (d.SimulationZeta < 0)
        t += " - the integrator's numbers make the simulated oscillation grow";
    else if (d.SimulationZeta < d.ModelZeta)
        t += " - the one-step delay of the force damps the simulation less";
    return t;
}

} // namespace

TModelParameters ModelParametersOf(const TRunParameters& p)
{
    TModelParameters m;
    m.PosGain = p.PosGain;
    m.VelGain = p.VelGain;
    m.TotalMass = p.TotalMass;
    m.SpringRate = p.SpringRate;
    m.DampingRate = p.DampingRate;
    m.TimeStep = p.TimeStep;
    m.Controlling = p.Controlling;
    return m;
}

TStepMeasures MeasureStep(const TRunRecord& record)
{
    TStepMeasures m;
    m.Parameters = record.Parameters;
    m.StepHeight = record.Parameters.StepHeight;
    m.PlottedTime = record.Parameters.PlottedTime;
    const TSampleList& s = record.Samples;
    const std::string shown = "the " + Fixed(m.PlottedTime, 1) + " s shown";
    if (record.Started) {
        const TModelParameters model = ModelParametersOf(record.Parameters);
        m.Model = ContinuousModel(model);
        m.ModelMeasures = ContinuousStepMeasures(m.Model, m.StepHeight);
        m.Departure = ModelDeparture(model);
        m.DepartureNote = DepartureText(m.Departure);
    }

    if (!record.Started)
        return SetAll(m, "no run yet"), m;
    if (m.StepHeight == 0)
        return SetAll(m, "no step (height 0)"), m;
    if (!record.Complete)
        return SetAll(m, "the response runs away (" + (record.Error.empty() ? std::string("the run is under way")
                                                                             : record.Error) + ")"),
               m;
    const long long last = static_cast<long long>(s.size()) - 1;
    if (last - WindowColumns < StepColumn)
        return SetAll(m, "the run is too short: " + shown + " end less than 0.5 s after the step"), m;

    const auto at = [&s](long long i) { return s[static_cast<std::size_t>(i)].MassPosition; };
    double sum = 0;
    for (long long i = last - WindowColumns; i <= last; ++i)
        sum += at(i);
    const double final = sum / (WindowColumns + 1);
    if (!std::isfinite(final))
        return SetAll(m, "the response runs away"), m;
    const double band = SettledBand * std::fabs(final);
    bool inBand = true;
    for (long long i = last - WindowColumns; i <= last; ++i)
        if (std::fabs(at(i) - final) > band)
            inBand = false;
    const bool flat = inBand && Flat(s, last, final);
    m.Settled = inBand && flat;

    // The peak: the highest sample from the step on, in the direction of the
    // step, where the response falls back after it and it stands out by more
    // than the resolution: above the final value of a settled response, above
    // the end of one that is not. The last sample is no peak: a response
    // highest at the end is still rising there.
    const double dir = m.StepHeight > 0 ? 1 : -1;
    std::size_t peak = StepColumn;
    for (std::size_t i = StepColumn; i < s.size(); ++i)
        if (s[i].MassPosition * dir > s[peak].MassPosition * dir)
            peak = i;
    const double top = s[peak].MassPosition * dir;
    const double below = m.Settled ? final * dir : at(last) * dir;
    const bool hasPeak = top > 0 && static_cast<long long>(peak) < last && top - below > PeakResolution * top;
    if (hasPeak) {
        m.PeakValue = Number(s[peak].MassPosition);
        m.PeakTime = Number(s[peak].Time() - StepTime);
    } else {
        const std::string why = top <= 0                       ? "no response to the step"
                                : m.Settled                    ? "no peak: the response does not overshoot its final value"
                                : static_cast<long long>(peak) == last ? "no peak: still rising at the end of " + shown
                                                               : "no peak: the response does not fall back by the end of " +
                                                                     shown;
        m.PeakValue = m.PeakTime = None(why);
    }

    if (!m.Settled) {
        const std::string why = inBand ? "still moving at the end of " + shown + " (the final value is not known to 0.1 %)"
                                       : "does not settle within " + shown;
        m.FinalValue = m.SteadyStateError = m.RiseTime = m.Overshoot = m.SettlingTime = None(why);
        return m;
    }
    m.FinalValue = Number(final);
    m.SteadyStateError = Number((m.StepHeight - final) / m.StepHeight * 100);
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

    m.Overshoot = Number(hasPeak ? (s[peak].MassPosition * scale - 1) * 100 : 0);

    // The last sample outside the band; the response enters it for good
    // between that one and the next.
    long long outside = -1;
    for (long long i = StepColumn; i <= last; ++i)
        if (std::fabs(at(i) - final) > band)
            outside = i;
    if (outside < 0) {
        m.SettlingTime = Number(0);
    } else {
        const TRunSample& a = s[static_cast<std::size_t>(outside)];
        const TRunSample& b = s[static_cast<std::size_t>(outside + 1)];
        const double da = a.MassPosition - final, db = b.MassPosition - final;
        const double edge = da > 0 ? band : -band;
        const double f = da == db ? 1 : (edge - da) / (db - da);
        m.SettlingTime = Number(a.Time() + f * (b.Time() - a.Time()) - StepTime);
    }
    return m;
}

std::string StepMeasuresText(const TStepMeasures& m, std::string_view decimal)
{
    const auto number = [decimal](std::string text) {
        for (std::size_t p; decimal != "." && (p = text.find('.')) != std::string::npos;)
            text.replace(p, 1, decimal);
        return text;
    };
    const auto plain = [&number](double v) { return number(ShortestText(v)); };
    // Every decimal point between digits, also those in the reasons and
    // definitions ("the 5.1 s shown", "0.01 %").
    const auto localised = [decimal](const std::string& text) {
        if (decimal == ".")
            return text;
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool point = text[i] == '.' && i > 0 && i + 1 < text.size() && text[i - 1] >= '0' &&
                               text[i - 1] <= '9' && text[i + 1] >= '0' && text[i + 1] <= '9';
            if (point)
                out += decimal;
            else
                out += text[i];
        }
        return out;
    };
    const TRunParameters& p = m.Parameters;
    const THiddenValues& h = HiddenValues;
    std::string t = std::string("step response, controller ") + (p.Controlling ? "on" : "off") + "\n";
    t += "position gain: " + ShownValue(h.PosGain, plain(p.PosGain)) + "\n";
    t += "velocity gain: " + ShownValue(h.VelGain, plain(p.VelGain)) + "\n";
    t += h.LoadMass ? std::string("mass: ") + HiddenValueText + "\n"
                    : "mass: " + plain(p.TotalMass) + " (load " + plain(p.LoadMass) + " and the base mass)\n";
    t += "spring rate: " + ShownValue(h.SpringRate, plain(p.SpringRate)) + "\n";
    t += "damping rate: " + ShownValue(h.DampingRate, plain(p.DampingRate)) + "\n";
    t += "step height: " + (h.StepHeight ? std::string(HiddenValueText) : number(Fixed(m.StepHeight, 0)) + " px") + "\n";
    t += "force carried into the run: " + plain(p.InitialForce) + " model units (the previous run's last force)\n";
    if (!m.Note.empty())
        t += "note: " + m.Note + "\n";
    if (h.Model())
        t += "note: the model's values are hidden in this challenge (they would tell the hidden values)\n";
    else if (!m.DepartureNote.empty())
        t += "note: " + number(m.DepartureNote) + "\n";
    t += "\n";
    for (const TMeasureRow& row : StepMeasureRows) {
        const TMeasure& x = m.*row.Field;
        const TModelValue& model = m.ModelMeasures.*row.ModelField;
        t += row.Name;
        t += ": ";
        if (x.Exists) {
            t += number(Fixed(x.Value, row.Digits));
            t += ' ';
            t += row.Unit;
        } else {
            t += x.Missing;
        }
        if (!h.Model())
            t += model.Exists ? " (model " + number(Fixed(model.Value, row.Digits)) + " " + row.Unit + ")"
                              : " (model: none)";
        t += '\n';
    }
    t += "\nhow they are measured, from the position every 5 ms\n";
    t += std::string("settled: ") + SettledRule + "\n";
    for (const TMeasureRow& row : StepMeasureRows)
        t += std::string(row.Name) + ": " + row.Definition + "\n";
    t += "times are from the step at 0.15 s\n";
    t += "model: the continuous textbook model of the same loop, m x'' + (c + Kv) x' + (k + Kv Kp) x = Kv Kp r with "
         "the controller on, m x'' + c x' + k x = 100 r with it off\n";
    return localised(t);
}
