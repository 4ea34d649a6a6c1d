/*
 * Drives a replay session one script line at a time and returns the first broken rule as text, or
 * an empty string. Step records the line, executes it, checks the drawing output, then the errors
 * printed, and last the model and form through CheckState. Out holds the output of the latest line
 * only, while Lines, ErrorLines, SweepCount and Operated build up over the session.
 */
#include "support/CheckedSession.h"

#include <cstdlib>

#include "app/ControlTable.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "model/SimState.h"

namespace {

// Coordinates far beyond any screen mean a wrapped integer or a value gone wild.
constexpr long long CoordinateLimit = 1LL << 30;

std::string CheckDrawing(const std::string& output)
{
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "image")
            words >> kind;
        int numbers = kind == "line" ? 4 : kind == "fill" ? 4 : kind == "text" ? 2 : 0;
        for (int i = 0; i < numbers; ++i) {
            std::string w;
            words >> w;
            char* end = nullptr;
            // strtoll stops at the first character that is no digit, so "12a" is refused, and a
            // number too large for it is clamped and then caught by the limit.
            const long long v = std::strtoll(w.c_str(), &end, 10);
            if (w.empty() || *end != '\0')
                return "not a number in: " + line;
            if (v > CoordinateLimit || v < -CoordinateLimit)
                return "coordinate out of range in: " + line;
        }
    }
    return "";
}

} // namespace

// Session writes into Out, so Out has to stay declared before it in the class.
TCheckedSession::TCheckedSession(int width, int height) : Session(width, height, Out)
{
    Session.Start();
}

std::string TCheckedSession::Script() const
{
    std::string s;
    for (const std::string& l : Lines)
        s += l + "\n";
    return s;
}

std::string TCheckedSession::Step(const std::string& line)
{
    Lines.push_back(line);
    // Taken before Execute, which may change Running and DisplayMode; only an idle line that was
    // due to sweep may print errors.
    const bool sweepDue = line == "idle" && Running && DisplayMode == 2;
    Out.str("");
    const std::string bad = Session.Execute(line);
    if (!bad.empty())
        return "the script line was refused: " + bad;
    if (sweepDue)
        ++SweepCount;
    // The space after the name keeps a slider whose name begins with another's from matching.
    // Operated is indexed by table row, so its six starting values must follow the order of
    // SliderRows.
    for (int i = 0; i < SliderRowCount; ++i)
        if (line.rfind(std::string("slider ") + SliderRows[i].Design.Name + " ", 0) == 0)
            Operated[i] = true;

    const std::string output = Out.str();
    if (const std::string drawing = CheckDrawing(output); !drawing.empty())
        return drawing;
    std::size_t at = 0;
    while ((at = output.find("error \"", at)) != std::string::npos) {
        // On a last line without a newline, end is npos: substr then takes the rest, and the next
        // find ends the loop.
        const std::size_t end = output.find('\n', at);
        const std::string error = output.substr(at, end - at);
        if (!sweepDue)
            return "an error outside a sweep: " + error;
        if (error != "error \"Floating point division by zero.\"" &&
            error != "error \"Invalid floating point operation.\"" && error != "error \"Floating point overflow.\"")
            return "an unexpected error: " + error;
        ErrorLines.push_back(error);
        at = end;
    }
    return CheckState();
}

std::string TCheckedSession::CheckState() const
{
    if (SimState.TotalMass != SimState.BaseMass + SimState.LoadMass)
        return "TotalMass is not BaseMass + LoadMass";
    // Selection 3 is legal only with a running time plot. Selections 0 to 2 may have a sweep
    // pending, running or not, or a finished one that no longer runs.
    const bool timePlot = Selection == 3 && DisplayMode == DisplayTimePlot && Running;
    const bool pending = Selection >= 0 && Selection <= 2 && DisplayMode == DisplaySweepPending && Running;
    const bool failed = Selection >= 0 && Selection <= 2 && DisplayMode == DisplaySweepPending && !Running;
    const bool finished = Selection >= 0 && Selection <= 2 && DisplayMode == DisplaySweepFinished && !Running;
    if (!(timePlot || pending || failed || finished))
        return "illegal run-loop state: Selection " + std::to_string(Selection) + ", DisplayMode " +
               std::to_string(DisplayMode) + ", Running " + (Running ? "on" : "off");

    TQuorvel4& f = const_cast<TReplaySession&>(Session).Form();
    for (int i = 0; i < SliderRowCount; ++i) {
        const TSliderRow& row = SliderRows[i];
        if (!row.Parameter)
            continue;
        const TTrackBar& bar = *f.FindTrackBar(row.Design.Name);
        const TButton& readout = *f.FindButton(row.Readout);
        // A read-out shows its design caption until its slider is first operated, and the text for
        // the position from then on. The parameter below must match the position in both cases.
        const std::string expected =
            Operated[i] ? ReadoutText(row, bar.Position()) : FindButtonRow(row.Readout)->Design.Caption;
        if (readout.Caption() != expected)
            return readout.Name + " shows \"" + readout.Caption() + "\" for " + bar.Name + " at " +
                   std::to_string(bar.Position()) + ", not \"" + expected + "\"";
        if (SimState.*row.Parameter != row.Value(bar.Position()))
            return std::string(row.Design.Name) + "'s parameter differs from its slider";
    }
    if (SimState.RefLevel != StepLevel(f.Stepreference.Position(), PlotGeometry.HalfFormHeight))
        return "RefLevel differs from Stepreference";
    return "";
}
