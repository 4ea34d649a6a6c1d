/*
 * Writes a session down as the lines of a replay script, and writes, reads and applies the
 * script's "state" line. The end of a TStartUpScope notes where the start-up left the controls;
 * Start compares the form with that and writes the lines that lead from there to the present
 * settings. After that the Note functions pass operations through SessionRecording to Add, until
 * Stop hands over the text. StateLine, ReadStateWords and CarryOutState share the StateFields
 * table, and a field's index in it links the reading to the applying.
 */
#include "app/SessionRecord.h"

#include <cmath>
#include <cstdio>

#include "app/Challenge.h"
#include "app/ControlTable.h"
#include "app/Quorvel4.h"
#include "app/RecordingCanvas.h"
#include "app/Replay.h"
#include "app/Setup.h"
#include "common/Application.h"
#include "common/PlainNumber.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/KeptSweep.h"
#include "frequency/SignalPaths.h"
#include "model/SimState.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/Palettes.h"

// While this is null the Note functions do nothing. Start and Stop do not set it.
TSessionRecord* SessionRecording = nullptr;

namespace {

// A start-up is going on, or a pause; what a start-up left, for the
// recording's first lines.
bool StartingUp = false;
// A count rather than a flag, so that nested pauses end with the outermost one.
int Paused = 0;
// The pointers serve as keys, compared by address, and must not outlive the form's controls.
std::vector<std::pair<const TControl*, int>> StartPositions;
std::vector<std::pair<const TControl*, std::string>> StartCaptions;

// The fields of a "state" line: the model's values, then the settings of the
// surface the plot is drawn on, which carry from one run to the next (a
// sweep leaves its font colour to the time plot's captions).
enum TFieldKind { ModelValue, PenColour, PenWidth, BrushColour, FontColour, Font };
// Member is null for every kind but ModelValue, so look at Kind before using it.
struct TStateField {
    const char* Name;
    TFieldKind Kind;
    double TSimState::*Member;
};
// The order here is the order of the settings in a "state" line. TStateValues holds indexes into
// this table, so its values mean something only together with it.
constexpr TStateField StateFields[] = {
    {"mass-position", ModelValue, &TSimState::MassPosition},
    {"mass-velocity", ModelValue, &TSimState::MassVelocity},
    {"mass-accel", ModelValue, &TSimState::MassAccel},
    {"force", ModelValue, &TSimState::Force},
    {"pos-error", ModelValue, &TSimState::PosError},
    {"vel-error", ModelValue, &TSimState::VelError},
    {"target", ModelValue, &TSimState::Target},
    {"ref-level", ModelValue, &TSimState::RefLevel},
    {"pos-gain", ModelValue, &TSimState::PosGain},
    {"vel-gain", ModelValue, &TSimState::VelGain},
    {"base-mass", ModelValue, &TSimState::BaseMass},
    {"load-mass", ModelValue, &TSimState::LoadMass},
    {"total-mass", ModelValue, &TSimState::TotalMass},
    {"spring-rate", ModelValue, &TSimState::SpringRate},
    {"damping-rate", ModelValue, &TSimState::DampingRate},
    {"time-step", ModelValue, &TSimState::TimeStep},
    {"pen", PenColour, nullptr},
    {"pen-width", PenWidth, nullptr},
    {"brush", BrushColour, nullptr},
    {"font", FontColour, nullptr},
    {"font-size", Font, nullptr},
};
constexpr int StateFieldCount = static_cast<int>(sizeof StateFields / sizeof StateFields[0]);

// Takes #WINDOW or six hex digits in either case, read as one number: #0000FF gives 255. On
// failure value is left as it was.
bool ReadColour(const std::string& text, double& value)
{
    if (text == "#WINDOW") {
        value = clWindowColor;
        return true;
    }
    if (text.size() != 7 || text[0] != '#')
        return false;
    int v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        v = v * 16 + digit;
    }
    value = v;
    return true;
}

// A whole number from 1 to 1000.
bool ReadSmall(const std::string& text, int& value)
{
    // At most four digits, so v cannot pass 9999 before the range test. Leading zeros are
    // accepted: 0012 is 12.
    if (text.empty() || text.size() > 4)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 1000)
        return false;
    value = v;
    return true;
}

// Null for a control the start-up did not note, which Start treats as changed. The pointer goes
// stale when the next start-up refills the list.
template <class T>
const T* StartOf(const std::vector<std::pair<const TControl*, T>>& list, const TControl& control)
{
    for (const auto& [c, v] : list)
        if (c == &control)
            return &v;
    return nullptr;
}

} // namespace

// Start asks this too, so the reason a user reads and the actual refusal cannot differ. An empty
// text means a recording can start.
std::string TSessionRecord::CannotStart()
{
    if (!Quorvel4 || DisplayMode == DisplayNothing)
        return "The program has not started.";
    if (Selection != TimePlotSelection || DisplayMode != DisplayTimePlot)
        return "A recording starts on the time plot: go back to it first (the sweep shown comes from runs before "
               "the recording, which it does not hold).";
    if (!KeptRuns.Runs.empty() || KeptSweep.Kept)
        return "A recording starts with nothing kept: clear the kept runs first (Clear Kept Runs), as they come from "
               "runs before the recording, which it does not hold.";
    return "";
}

// When refused, returns before touching anything, so a recording already held keeps its text.
bool TSessionRecord::Start(const TQuorvel4& form)
{
    if (!CannotStart().empty())
        return false;
    Text.clear();
    Count = 0;
    IsFull = false;
    On = true;
    // Writes past Add, so the opening lines are not subject to a pause or to the limit, but they
    // do count towards it.
    auto line = [this](const std::string& l) {
        Text.append(l).append(1, '\n');
        ++Count;
    };
    line("# Quorvel4 session: replay with quorvel4-replay --client " + std::to_string(PlotGeometry.SavedClientWidth) +
         "x" + std::to_string(PlotGeometry.SavedClientHeight));
    line("resize " + std::to_string(PlotGeometry.SavedClientWidth) + "x" +
         std::to_string(PlotGeometry.SavedClientHeight));
    // Left out for palette 0, so the script relies on a replay starting with that one.
    if (TracePaletteIndex != 0)
        line(std::string("palette ") + CurrentTracePalette().Key);
    for (const TControl* c : form.Controls) {
        const auto* bar = dynamic_cast<const TTrackBar*>(c);
        if (!bar)
            continue;
        const int* start = StartOf(StartPositions, *bar);
        // A track bar without a noted position counts as moved.
        bool differs = !start || *start != bar->Position();
        // A track bar moved from 5 to 8 and back to 5 stands where it started, but the caption of
        // its readout may have changed on the way. Such a bar gets its line too, so that the
        // replay sets it as well.
        const TSliderRow* row = FindSliderRow(bar->Name);
        if (row && row->Readout)
            for (const TControl* r : form.Controls)
                if (r->Name == row->Readout) {
                    const std::string* caption = StartOf(StartCaptions, *r);
                    // The cast is not checked: a Readout named in the slider table must be a
                    // TButton.
                    differs = differs || !caption || *caption != static_cast<const TButton*>(r)->Caption();
                }
        // A hidden one is placed by the challenge's setup line, its position
        // written hidden.
        if (differs && !Challenge.IsHidden(bar->Name))
            line("slider " + bar->Name + " " + std::to_string(bar->Position()));
    }
    // The challenge: its setup line (which locks and hides, and places the
    // hidden track bars), and its live check counting runs from here, in the
    // window as in the replay.
    if (Challenge.Active()) {
        line("setup " + ChallengeLink(const_cast<TQuorvel4&>(form)));
        ChallengeRuns = TChallengeRuns{};
    }
    // The switches: the controller, and the response buttons' captions (the
    // time plot is shown, so each is off).
    for (const TControl* c : form.Controls) {
        const auto* button = dynamic_cast<const TButton*>(c);
        // Buttons without a handler, such as those that only show a value, have nothing to click.
        if (!button || !button->OnClick)
            continue;
        const std::string* caption = StartOf(StartCaptions, *button);
        // One click takes the controller from on, as the script expects it at the start, to off.
        // Any other button whose caption has changed gets two clicks, there and back: its state
        // ends where it began, while its handler has run and written the caption.
        const bool off = button == &form.Button3 && !SimState.Controlling;
        if (off)
            line("click " + button->Name);
        else if (!caption || *caption != button->Caption())
            for (int twice = 0; twice < 2; ++twice)
                line("click " + button->Name);
    }
    // Comes after the sliders, the setup and the clicks, since replaying those can change the same
    // values; this line then sets them exactly.
    line(StateLine());
    line("# the session from here");
    return true;
}

// Also gives the text of a recording that hit the limit. With nothing recorded the script is
// empty.
std::string TSessionRecord::Stop()
{
    On = false;
    IsFull = false;
    std::string script = std::move(Text);
    // A moved-from string has no particular content, so it is cleared explicitly.
    Text.clear();
    Count = 0;
    return script;
}

void TSessionRecord::Add(const std::string& line)
{
    // Start-up and pauses drop the line for good; nothing is held back for later.
    if (!On || IsFull || StartingUp || Paused)
        return;
    if (Count >= MaxLines) {
        // Set before OnLimit is called, so that a line the callback might cause is dropped and the
        // note is given once per recording. The line that met the limit is not stored.
        IsFull = true;
        const std::string note = "The recording has reached its limit of " + std::to_string(MaxLines) +
                                 " lines and records nothing more: choose Record Session again to save it.";
        if (OnLimit)
            OnLimit(note);
        return;
    }
    // Each call counts as one line, so line must not contain a line break.
    Text.append(line).append(1, '\n');
    ++Count;
}

// A track bar the challenge hides has its position written through HiddenPositionText, so the
// script does not show it plainly. A control that is neither a track bar nor a button leaves no
// line.
void TSessionRecord::Operated(const TControl& control)
{
    if (const auto* bar = dynamic_cast<const TTrackBar*>(&control))
        Add("slider " + bar->Name + " " +
            (Challenge.IsHidden(bar->Name) ? HiddenPositionText(bar->Name, bar->Position())
                                           : std::to_string(bar->Position())));
    else if (dynamic_cast<const TButton*>(&control))
        Add("click " + control.Name);
}

void TSessionRecord::Run() { Add("idle"); }

void NoteOperation(const TControl& control)
{
    if (SessionRecording)
        SessionRecording->Operated(control);
}

void NoteRun()
{
    if (SessionRecording)
        SessionRecording->Run();
}

void NoteLine(const std::string& line)
{
    if (SessionRecording)
        SessionRecording->Add(line);
}

TRecordPause::TRecordPause() { ++Paused; }
TRecordPause::~TRecordPause() { --Paused; }

// A flag, not a count: start-up scopes must not be nested, as the end of the inner one would end
// the outer one too. The form is held by reference and has to outlive the scope.
TStartUpScope::TStartUpScope(const TQuorvel4& form) : Form(form) { StartingUp = true; }

// Notes the controls at the end of the start-up, when it has finished setting them. Clearing first
// makes a second start-up replace the notes of the first.
TStartUpScope::~TStartUpScope()
{
    StartingUp = false;
    StartPositions.clear();
    StartCaptions.clear();
    for (const TControl* c : Form.Controls) {
        if (const auto* bar = dynamic_cast<const TTrackBar*>(c))
            StartPositions.emplace_back(c, bar->Position());
        if (const auto* button = dynamic_cast<const TButton*>(c))
            StartCaptions.emplace_back(c, button->Caption());
    }
}

// Without a canvas the surface settings stay empty and are left out, so the line then has the
// model's values only.
std::string StateLine()
{
    std::string line = "state";
    const TCanvas* canvas = FormCanvas;
    for (const TStateField& f : StateFields) {
        std::string value;
        switch (f.Kind) {
        case ModelValue:
            value = ShortestText(SimState.*f.Member);
            break;
        case PenColour:
            value = canvas ? ColorName(canvas->PenColor) : "";
            break;
        case PenWidth:
            value = canvas ? std::to_string(canvas->PenWidth) : "";
            break;
        case BrushColour:
            value = canvas ? ColorName(canvas->BrushColor) : "";
            break;
        case FontColour:
            value = canvas ? ColorName(canvas->FontColor) : "";
            break;
        case Font:
            // The prefix keeps the unit: pt12 for a size in points, px12 for one in pixels.
            value = canvas ? std::string(canvas->FontInPoints ? "pt" : "px") + std::to_string(canvas->FontSize) : "";
            break;
        }
        if (!value.empty())
            line += std::string(" ") + f.Name + "=" + value;
    }
    return line;
}

// Returns an empty text on success, otherwise the complaint. After a failure values may already
// hold the settings before the bad one, so apply it only when the text is empty. The first word is
// taken to be the command and is not checked.
std::string ReadStateWords(const std::vector<std::string>& words, TStateValues& values)
{
    values.Values.clear();
    if (words.size() < 2)
        return "state needs NAME=VALUE settings";
    bool seen[StateFieldCount] = {};
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Splits at the first equals sign; a later one belongs to the value and is left to the
        // reader of that kind.
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "state setting " + QuotedWord(word) + " is not NAME=VALUE";
        const std::string name = word.substr(0, eq), text = word.substr(eq + 1);
        int field = -1;
        for (int k = 0; k < StateFieldCount; ++k)
            if (name == StateFields[k].Name)
                field = k;
        if (field < 0)
            return "unknown state setting " + QuotedWord(name);
        if (seen[field])
            return "state setting " + name + " given twice";
        seen[field] = true;
        // One double carries every kind; colours, widths and sizes are whole numbers small enough
        // to be exact in it.
        double value = 0;
        bool good = false;
        switch (StateFields[field].Kind) {
        case ModelValue:
            good = ReadPlainNumber(text, value);
            break;
        case PenColour:
        case BrushColour:
        case FontColour:
            good = ReadColour(text, value);
            break;
        case PenWidth: {
            int width = 0;
            good = ReadSmall(text, width);
            value = width;
            break;
        }
        case Font: {
            int size = 0;
            const bool points = text.compare(0, 2, "pt") == 0, pixels = text.compare(0, 2, "px") == 0;
            // The prefix is tested first, so substr is not reached for a text shorter than two
            // characters.
            good = (points || pixels) && ReadSmall(text.substr(2), size);
            // The sign carries the unit: pt12 becomes 12 and px16 becomes -16. ReadSmall refuses
            // zero, so the sign is always clear.
            value = points ? size : -size;
            break;
        }
        }
        if (!good)
            return "state setting " + name + " has a bad value " + QuotedWord(text);
        values.Values.emplace_back(field, value);
    }
    return "";
}

// Works on a line already read in full, so a bad setting can be refused before anything changes.
// Fields the line does not name keep their values, and without a canvas the surface settings are
// skipped while the model's are still applied.
void CarryOutState(const TStateValues& values)
{
    TCanvas* canvas = FormCanvas;
    for (const auto& [field, value] : values.Values) {
        const TStateField& f = StateFields[field];
        switch (f.Kind) {
        case ModelValue:
            SimState.*f.Member = value;
            break;
        case PenColour:
            if (canvas)
                canvas->PenColor = static_cast<TColor>(value);
            break;
        case PenWidth:
            if (canvas)
                canvas->PenWidth = static_cast<int>(value);
            break;
        case BrushColour:
            if (canvas)
                canvas->BrushColor = static_cast<TColor>(value);
            break;
        case FontColour:
            if (canvas)
                canvas->FontColor = static_cast<TColor>(value);
            break;
        case Font:
            if (canvas) {
                // Undoes the sign from ReadStateWords: above zero is a size in points, below zero
                // a height in pixels.
                if (value > 0)
                    canvas->SetFontSize(static_cast<int>(value));
                else
                    canvas->SetFontHeight(static_cast<int>(-value));
            }
            break;
        }
    }
}
