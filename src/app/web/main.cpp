// The program in a browser page: start-up and the functions the page calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <emscripten.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Challenge.h"
#include "app/ChallengeScan.h"
#include "app/Commands.h"
#include "app/Comparison.h"
#include "app/OutputFormats.h"
#include "app/ReportFigure.h"
#include "app/DataExport.h"
#include "app/PlotDescription.h"
#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "app/SessionRecord.h"
#include "app/ResponseSound.h"
#include "app/Setup.h"
#include "app/Startup.h"
#include "app/Theory.h"
#include "app/TraceCursor.h"
#include "app/web/WebPlatform.h"
#include "common/Figure.h"
#include "common/MathError.h"
#include "common/NumberFormat.h"
#include "common/PlainNumber.h"
#include "common/FontTable.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "model/SimState.h"
#include "timeplot/Palettes.h"
#include "timeplot/Traces.h"

namespace {

// A control as a JSON object (see Q4Page.createControl).
EM_JS(void, PageCreateControl, (const char* json), { Q4Page.createControl(JSON.parse(UTF8ToString(json))); });
// A caption and, for a button with a row, its accessible name (null: none).
EM_JS(void, PageSetCaption, (int index, const char* text, const char* name),
      { Q4Page.setCaption(index, UTF8ToString(text), name ? UTF8ToString(name) : null); });
EM_JS(void, PageSetPressed, (int index, int on), { Q4Page.setPressed(index, on !== 0); });
EM_JS(void, PageSetPosition, (int index, int position), { Q4Page.setPosition(index, position); });
EM_JS(void, PageAfterFrame, (), { Q4Page.afterFrame(); });
// A note the user must not miss (the recording at its limit).
EM_JS(void, PageRecordNote, (const char* text), { Q4Page.recordNote(UTF8ToString(text)); });
EM_JS(void, PageSetValueText, (int index, const char* text), { Q4Page.setValueText(index, UTF8ToString(text)); });
// A track bar locked by the challenge or free again (see Q4Challenge.setLocked).
EM_JS(void, PageSetLocked, (const char* name, int locked),
      { Q4Challenge.setLocked(UTF8ToString(name), locked !== 0); });


// What a slider sets, as its read-out shows it; the step-height slider's
// height in % of its range, growing as the thumb rises. A screen reader hears
// this from the start, also while SPRING's and DAMPING's read-outs still show
// their design captions.
std::string ValueText(const TTrackBar& bar)
{
    if (ValueHidden(bar))
        return SliderValueWords(bar);
    const TSliderRow* row = FindSliderRow(bar.Name);
    if (row && row->Value)
        return ReadoutText(*row, bar.Position());
    return std::to_string(bar.Max - bar.Position()) + " %";
}

void UpdateValueText(int index, const TTrackBar& bar) { PageSetValueText(index, ValueText(bar).c_str()); }

// A read-out, part of its slider (a button of the table that shows a value).
bool IsReadout(const TButton& button)
{
    for (const TSliderRow& s : SliderRows)
        if (s.Readout && button.Name == s.Readout)
            return true;
    return false;
}
// A button's caption as its element shows it: the core's (a hidden track
// bar's read-out shows the hidden mark, as in the window).
std::string ShownCaption(const TButton& button) { return button.Caption(); }
// A button's accessible name as the window gives it; empty for a read-out
// and for a button without a row.
std::string AccessibleName(const TButton& button)
{
    const TButtonRow* row = FindButtonRow(button.Name);
    return row && !IsReadout(button) ? ButtonAccessibleName(*row, button.Caption()) : std::string();
}

// Shows the controls' changes from code in their elements.
class TElementView : public TControlObserver {
public:
    explicit TElementView(int index) : Index(index) {}
    void CaptionChanged(TControl& control) override
    {
        const TButton& button = static_cast<TButton&>(control);
        const std::string name = AccessibleName(button);
        PageSetCaption(Index, ShownCaption(button).c_str(), name.empty() ? nullptr : name.c_str());
        // A switch's caption changes with its state (and is set again when a
        // click changed nothing).
        if (const TButtonRow* row = FindButtonRow(control.Name); row && row->Switch != TSwitch::None)
            PageSetPressed(Index, ButtonOn(*row) ? 1 : 0);
    }
    void PositionChanged(TControl& control) override
    {
        PageSetPosition(Index, static_cast<TTrackBar&>(control).Position());
        UpdateValueText(Index, static_cast<TTrackBar&>(control));
    }
    void LockChanged(TControl& control) override
    {
        PageSetLocked(control.Name.c_str(), static_cast<TTrackBar&>(control).Locked() ? 1 : 0);
        // A hidden track bar's words follow the challenge that hides it.
        UpdateValueText(Index, static_cast<TTrackBar&>(control));
    }

private:
    int Index;
};

struct TPageProgram {
    TPageProgram(int width, int height, double ratio)
        : Host(width, height), FormCanvas(0, width, height, ratio, SystemColorRgb(TSysColor::ActiveBorder),
                                          SystemColorRgb(TSysColor::ActiveBorder)),
          ImageCanvas(1, Form.Image1.Width, Form.Image1.Height, ratio, clWhite, clWhite)
    {
        Figure.SetSurfaceSize(width, height);
    }
    TWebApplication App;
    TQuorvel4 Form;
    TFixedSizeHost Host; // the browser window's inner size at load
    TWebCanvas FormCanvas;
    TWebCanvas ImageCanvas;
    // What the client area shows as drawing operations, for the SVG figure;
    // the program draws through it into FormCanvas.
    TFigureCanvas Figure{&FormCanvas};
    std::vector<std::unique_ptr<TElementView>> Views;
    // Each track bar's position after start-up: a link names only those
    // that differ.
    TStartPositions Defaults;
};
TPageProgram* Program = nullptr;

void FlushSurfaces()
{
    Program->FormCanvas.Flush();
    Program->ImageCanvas.Flush();
    PageAfterFrame(); // the words and data beside the picture follow it
}

int IndexOf(const TControl& control)
{
    const std::vector<TControl*>& controls = Program->Form.Controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == &control)
            return static_cast<int>(i);
    return -1;
}

// Text as a JSON string.
std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
std::string Json(const char* text) { return text ? Json(std::string(text)) : "null"; }
std::string Json(int v) { return std::to_string(v); }
std::string Json(bool v) { return v ? "true" : "false"; }

TTheoryView TheoryShown;
int TheoryShownKind = TheoryPoleMap;

std::string JsonNumber(double v)
{
    if (!std::isfinite(v))
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v); // the page's pixels: a hundredth is plenty
    return buffer;
}


// Creates the page's element of a control: its design place and font, and
// from the control table its accessible name, description and the elements
// tied to it (a slider's label and read-out).
void CreateElement(TControl& c)
{
    const int index = IndexOf(c);
    const int fontPixels = c.FontHeight < 0 ? -c.FontHeight : c.FontHeight;
    const TColor back = c.Color == TSysColor::Default ? clWindowColor : SystemColorRgb(c.Color);
    std::string json = "{\"index\":" + Json(index) + ",\"name\":" + Json(c.Name) + ",\"left\":" + Json(c.Left) +
                       ",\"top\":" + Json(c.Top) + ",\"width\":" + Json(c.Width) + ",\"height\":" + Json(c.Height) +
                       ",\"font\":" + Json(fontPixels) + ",\"color\":" + Json(static_cast<int>(SystemColorRgb(c.FontColor))) +
                       ",\"back\":" + Json(static_cast<int>(back));
    auto field = [&](const char* key, const std::string& value) { json += std::string(",\"") + key + "\":" + value; };
    if (auto* bar = dynamic_cast<TTrackBar*>(&c)) {
        const TSliderRow* row = FindSliderRow(c.Name);
        field("kind", Json("slider"));
        field("max", Json(bar->Max));
        field("page", Json(TrackBarPageStep(*bar)));
        field("position", Json(bar->Position()));
        field("vertical", Json(bar->Vertical));
        field("accessibleName", Json(row ? row->AccessibleName : c.Name.c_str()));
        field("description", Json(row ? row->Description : nullptr));
        field("label", Json(row ? row->Label : nullptr));
        field("readout", Json(row ? row->Readout : nullptr));
        field("valueText", Json(ValueText(*bar)));
    } else if (auto* button = dynamic_cast<TButton*>(&c)) {
        const TButtonRow* row = FindButtonRow(c.Name);
        // A read-out shows its slider's value and does nothing when clicked.
        const TSliderRow* of = nullptr;
        for (const TSliderRow& s : SliderRows)
            if (s.Readout && c.Name == s.Readout)
                of = &s;
        field("kind", Json(of ? "readout" : "button"));
        field("caption", Json(ShownCaption(*button)));
        field("description", Json(row && !of ? row->Description : nullptr));
        // A switch: the table's name, which stays, and whether it is on.
        const bool toggle = row && row->Switch != TSwitch::None;
        const std::string name = AccessibleName(*button);
        field("accessibleName", name.empty() ? "null" : Json(name));
        field("pressed", toggle ? Json(ButtonOn(*row)) : std::string("null"));
        field("of", Json(of ? of->Design.Name : nullptr));
    } else if (auto* label = dynamic_cast<TLabel*>(&c)) {
        const TSliderRow* of = nullptr;
        for (const TSliderRow& s : SliderRows)
            if (s.Label && c.Name == s.Label)
                of = &s;
        field("kind", Json("label"));
        field("caption", Json(label->Caption));
        field("centred", Json(label->CenterVertically));
        field("for", Json(of ? of->Design.Name : nullptr));
    } else if (dynamic_cast<TImage*>(&c)) {
        std::string words = "Legend:";
        for (const TTrace& trace : Traces) {
            std::string text = trace.LegendText;
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            words += (words.back() == ':' ? " " : ", ") + text;
        }
        field("kind", Json("legend"));
        field("accessibleName", Json(words));
    } else {
        return;
    }
    PageCreateControl((json + "}").c_str());
    Program->Views.push_back(std::make_unique<TElementView>(index));
    c.Observer = Program->Views.back().get();
}

// A user operation: its handlers, then the run loop is asked for an idle call
// and what the handlers drew is shown.
template <class F>
void UserOperation(F&& operation)
{
    if (!Program)
        return;
    try {
        operation();
    } catch (const EMathError& e) {
        Program->App.ShowException(std::string(e.what()) + ".");
    }
    Program->App.ArmIdle();
    FlushSurfaces();
}

// The elements after a setup started its challenge: a hidden track bar's
// read-out and value words, which the setup's own steps showed before.
void ShowChallengeInElements()
{
    const std::vector<TControl*>& controls = Program->Form.Controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (auto* bar = dynamic_cast<TTrackBar*>(controls[i]))
            UpdateValueText(static_cast<int>(i), *bar);
        else if (auto* button = dynamic_cast<TButton*>(controls[i]); button && IsReadout(*button))
            PageSetCaption(static_cast<int>(i), ShownCaption(*button).c_str(), nullptr);
    }
}

// Carries out one script step read by the core's reader.
void CarryOut(const TScriptStep& step)
{
    if (CarryOutUserStep(step))
        return;
    if (step.Kind == TScriptStep::Setup) {
        // Recorded as the line itself, not as the operations it makes.
        NoteLine("setup " + step.Text);
        const TRecordPause pause;
        std::string note;
        ApplySetup(ReadSetup(step.Text, Program->Form), Program->App, CarryOut, false, note);
        ShowChallengeInElements();
    }
    // Idle and Resize: the page's replay keeps its layout (see q4_replay).
}

// The error signals of the program last ended (start-up clears the model):
// a new layout of its session goes on with them.
double KeptPosError = 0, KeptVelError = 0;
// Whether that program's challenge had been met: a new layout does not
// announce the success again.
bool KeptChallengeSucceeded = false;
// A link's setup, read and carried out by the core's reader (ReadSetup,
// ApplySetup) as the page's own user operations.
std::string ApplyLink(const std::string& link, bool sameSession, long& count, std::string& note)
{
    const TSetup setup = ReadSetup(link, Program->Form);
    count = setup.IgnoredCount;
    std::string ignored = ApplySetup(setup, Program->App, CarryOut, sameSession, note, [] {
        SimState.PosError = KeptPosError;
        SimState.VelError = KeptVelError;
    });
    if (sameSession)
        ChallengeSucceeded = ChallengeSucceeded || KeptChallengeSucceeded;
    return ignored;
}

// The setup as a link's fragment: the track bars away from their start-up
// positions, the controller when it is off, the response shown, the
// challenge.
std::string LinkOf() { return SetupLink(Program->Form, Program->Defaults); }

} // namespace

extern "C" {

// Start-up at the page's client size and device pixel ratio, with the
// browser locale's decimal separator; the run loop starts unless the page
// replays a script instead.
// A link's setup (see ApplyLink) is carried out after start-up; what of it
// was ignored is kept for q4_link_ignored.
// sameSession: the page starts again at a new size with the setup of the
// program it ended (see q4_shutdown), whose model the new one goes on with.
std::string LinkIgnored, LinkNote;
long LinkIgnoredCount = 0;
// The length of the last figure q4_figure made.
long FigureSize = 0;
// The last PDF figure's objects, until the page has compressed its streams.
TPdfDocument FigureDocument;

EMSCRIPTEN_KEEPALIVE void q4_start(int width, int height, double ratio, const char* separator, int runLoop,
                                   const char* link, int sameSession)
{
    if (Program)
        return;
    DecimalSeparator = *separator ? separator : ".";
    // A new layout while recording: the replay starts afresh at the new
    // size as well, and the link's lines follow.
    if (sameSession)
        NoteLine("resize " + std::to_string(width) + "x" + std::to_string(height));
    Program = new TPageProgram(width, height, ratio);
    TQuorvel4& form = Program->Form;
    // Focus order is the order of the elements: the tab order first.
    for (TControl* c : form.TabOrder)
        CreateElement(*c);
    for (TControl* c : form.Controls)
        if (!c->Observer)
            CreateElement(*c);
    Program->App.Title = "quorvel4";
    Program->App.FlushSurfaces = FlushSurfaces;
    StartProgram(form, Program->App, Program->Host, Program->Figure, Program->ImageCanvas);
    Program->Defaults = StartPositionsOf(form);
    LinkIgnored.clear();
    LinkIgnoredCount = 0;
    LinkNote.clear();
    if (runLoop && *link) {
        try {
            LinkIgnored = ApplyLink(link, sameSession != 0, LinkIgnoredCount, LinkNote);
            ShowChallengeInElements();
        } catch (const EMathError& e) {
            Program->App.ShowException(std::string(e.what()) + ".");
        }
    }
    // What the new layout carried over besides the link (the error signals).
    if (sameSession)
        NoteLine(StateLine());
    // The switches' states once the form has started (their elements were
    // made before it): later changes come with their captions.
    for (TControl* c : form.Controls)
        if (const TButtonRow* row = FindButtonRow(c->Name); row && row->Switch != TSwitch::None)
            PageSetPressed(IndexOf(*c), ButtonOn(*row) ? 1 : 0);
    Program->FormCanvas.FlushAll();
    Program->ImageCanvas.FlushAll();
    if (runLoop)
        Program->App.ArmIdle();
    else
        Program->App.Stop();
}

// Ends the program, for a start-up at a new size (the page passes the setup
// on in the link): its elements are the page's to remove.
EMSCRIPTEN_KEEPALIVE void q4_shutdown()
{
    if (!Program)
        return;
    Program->App.Stop();
    KeptPosError = SimState.PosError;
    KeptVelError = SimState.VelError;
    KeptChallengeSucceeded = ChallengeSucceeded;
    if (Quorvel4 == &Program->Form)
        Quorvel4 = nullptr;
    if (Application == &Program->App)
        Application = nullptr;
    delete Program;
    Program = nullptr;
}

// A track bar's operation by the user, ending at position.
EMSCRIPTEN_KEEPALIVE void q4_slider(int index, int position)
{
    UserOperation([&] {
        if (auto* bar = dynamic_cast<TTrackBar*>(Program->Form.Controls.at(index))) {
            bar->UserChange(position);
            UpdateValueText(index, *bar);
            if (bar->Locked()) // the element back where the locked bar stays
                PageSetPosition(index, bar->Position());
        }
    });
}

// A user's click on a button.
EMSCRIPTEN_KEEPALIVE void q4_click(int index)
{
    UserOperation([&] {
        if (auto* button = dynamic_cast<TButton*>(Program->Form.Controls.at(index)))
            button->Click();
    });
}

EMSCRIPTEN_KEEPALIVE void q4_tick()
{
    if (Program)
        Program->App.Tick();
}

EMSCRIPTEN_KEEPALIVE void q4_error_closed()
{
    if (Program)
        Program->App.ErrorClosed();
}

// Carries out replay script lines (slider NAME POS, click NAME, idle), read
// by the core's reader as the replay tool reads them, in the page, on its own
// surfaces and elements, with each idle call's wait skipped; the page must
// have started without its run loop. Returns an empty string or "line N:
// reason" for the first refused line, where it stops. The opaque text boxes
// drawn are kept for q4_text_boxes.
EMSCRIPTEN_KEEPALIVE const char* q4_replay(const char* script)
{
    static std::string result;
    result.clear();
    if (!Program)
        return "not started";
    Program->FormCanvas.KeepTextBoxes = true;
    std::istringstream in(script);
    long number = 0;
    bool operated = false; // a line other than a comment carried out
    for (std::string line; std::getline(in, line);) {
        ++number;
        TScriptStep step;
        const std::string reason = ReadScriptLine(line, Program->Form, step);
        if (!reason.empty()) {
            result = "line " + std::to_string(number) + ": " + reason;
            break;
        }
        const bool first = !operated;
        operated = operated || step.Kind != TScriptStep::Nothing;
        if (step.Kind == TScriptStep::Resize) {
            // The page's replay keeps the layout it was opened with: a
            // recording's first line names it; a new layout is
            // quorvel4-replay's.
            if (!first || step.Width != Program->Host.ClientWidth() || step.Height != Program->Host.ClientHeight()) {
                result = "line " + std::to_string(number) + ": the page replays at its client size " +
                         std::to_string(Program->Host.ClientWidth()) + "x" + std::to_string(Program->Host.ClientHeight()) +
                         " alone (quorvel4-replay replays a resize)";
                break;
            }
        } else if (step.Kind == TScriptStep::Idle) {
            // The wait that follows the run is dropped; an error box stays
            // shown, and the script goes on as the replay tool's does.
            Program->App.DoIdle();
            Program->App.ErrorClosed();
            FlushSurfaces(); // each idle call's frame, as the run loop shows it
        } else {
            CarryOut(step);
        }
    }
    FlushSurfaces();
    return result.c_str();
}

// The K-th of N interleaved shares of the scan of a setup's challenge
// (app/ChallengeScan.h) at a client size: the text of quorvel4-replay
// --scan-part K/N, or "error REASON". For a module of its own (the page's
// scan workers): its sessions take the process-wide state of the program,
// so never the module of a page that runs it.
EMSCRIPTEN_KEEPALIVE const char* q4_scan_part(const char* setup, int part, int parts, int width, int height)
{
    static std::string result;
    TScanPlan plan;
    std::string error;
    if (Program)
        result = "error the page's own program runs in this module";
    else if (part < 1 || parts < 1 || part > parts || parts > MaxScanShares)
        result = "error no share " + std::to_string(part) + "/" + std::to_string(parts);
    else if (width <= 0 || height <= 0 || width > 100000 || height > 100000)
        result = "error no client of " + std::to_string(width) + "x" + std::to_string(height);
    else if (!PlanScan(setup, width, height, {}, plan, error))
        result = "error " + error;
    else
        result = ScanShareText(plan, ScanShare(plan, part, parts), part, parts);
    return result.c_str();
}

// The setup as a link's fragment (without the "#").
EMSCRIPTEN_KEEPALIVE const char* q4_link()
{
    static std::string result;
    result = Program ? LinkOf() : "";
    return result.c_str();
}

// What the start-up's link asked for that was ignored: "ITEM: reason" lines
// for the first few, and how many items were ignored in all.
EMSCRIPTEN_KEEPALIVE const char* q4_link_ignored() { return LinkIgnored.c_str(); }
EMSCRIPTEN_KEEPALIVE long q4_link_ignored_count() { return LinkIgnoredCount; }
// Why the start-up's link did not show the response it names; empty when it did.
EMSCRIPTEN_KEEPALIVE const char* q4_link_note() { return LinkNote.c_str(); }

// What the plot area shows, in words: its name and its description.
// The window's typeface for the text the page draws itself (what the glyph
// table has no images for): the pixel size of a font setting, and the
// ascent and the height of a pixel size's cell.
EMSCRIPTEN_KEEPALIVE int q4_font_pixels(int inPoints, int size) { return WindowFontPixelsOf(inPoints != 0, size); }
EMSCRIPTEN_KEEPALIVE int q4_font_ascent(int pixels) { return WindowFontCell(pixels).Ascent; }
EMSCRIPTEN_KEEPALIVE int q4_font_height(int pixels) { return WindowFontCell(pixels).Height(); }

// Where the plot area starts: the control panel's width.
EMSCRIPTEN_KEEPALIVE int q4_plot_left() { return PlotLeft; }

EMSCRIPTEN_KEEPALIVE const char* q4_plot_name()
{
    static std::string result;
    result = Program ? PlotName() : "";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_plot_description()
{
    static std::string result;
    result = Program ? PlotDescription() : "";
    return result.c_str();
}

// The numbers behind what is shown: as CSV (a decimal point), as
// tab-separated text with the given decimal separator, the measurements as
// text, and the name a saved file is offered without its extension.
EMSCRIPTEN_KEEPALIVE const char* q4_data_csv()
{
    static std::string result;
    result = Program ? CurrentDataCsv() : "";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_data_tsv(const char* decimal)
{
    static std::string result;
    result = Program ? CurrentDataTsv(decimal) : "";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_measurements()
{
    static std::string result;
    result = Program ? CurrentMeasurementsText() : "";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_file_stem()
{
    static std::string result;
    result = CurrentFileStem();
    return result.c_str();
}

// What the client area shows (or its plot area alone) as a figure from its
// drawing operations, in a figure format of the output table (its code); the
// control panel's widgets, which have none, are left out (their place in the
// window's colour), the text boxes estimated from the window's face. The
// bytes are result's (a PDF holds no NUL, but may hold any other byte: the
// page reads them with q4_figure_size from q4_figure's address).
EMSCRIPTEN_KEEPALIVE const char* q4_figure(int plotAreaOnly, int format)
{
    static std::string result;
    result.clear();
    FigureSize = 0;
    if (!Program || format < 0 || format >= OutputFormatCount || OutputFormats[format].Kind != OutputFigure)
        return "";
    const int left = plotAreaOnly ? PlotLeft : 0;
    const TFigureArea area{left, 0, std::max(0, PlotGeometry.SavedClientWidth - left), PlotGeometry.SavedClientHeight};
    const TFigureBackground back{SystemColorRgb(TSysColor::ActiveBorder), {}, {}, 0};
    FigureDocument.clear();
    if (format == OutputPdf) {
        // Its streams stored as they are; the page may compress them
        // (q4_figure_stream, q4_figure_deflated, q4_figure_compressed).
        FigureDocument = FigurePdfDocument(Program->Figure.Ops(), area, back, EstimateTextBox);
        result = PdfFile(FigureDocument);
    } else {
        result = OutputFormats[format].Figure(Program->Figure.Ops(), area, back, EstimateTextBox);
    }
    FigureSize = static_cast<long>(result.size());
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE long q4_figure_size() { return FigureSize; }

// The report figure of what the plot area shows, from its record, in a
// report format of the output table (its code): the bytes quorvel4-replay's
// option of that format writes after the same session (the text boxes
// estimated from the window's face, as there). Read as q4_figure's.
EMSCRIPTEN_KEEPALIVE const char* q4_report_figure(int format)
{
    static std::string result;
    result.clear();
    FigureSize = 0;
    if (!Program || !IsReportFormat(format))
        return "";
    FigureDocument.clear();
    if (OutputFormats[format].Figure == FigurePdf) {
        // Its streams stored as they are; the page may compress them, as a
        // figure's.
        const TReportFigure f = CurrentReport(EstimateTextBox);
        FigureDocument = FigurePdfDocument(f.Ops, f.Area, ReportBackground(), EstimateTextBox);
        result = PdfFile(FigureDocument);
    } else {
        result = CurrentReportBytes(format, EstimateTextBox);
    }
    FigureSize = static_cast<long>(result.size());
    return result.c_str();
}

// The Theory panel: a view of the exact model drawn by the core
// (app/Theory.h) as figure operations, which the page paints on a canvas of
// its own outside the picture. q4_theory chooses (the view, the locus's
// slider as a row of SliderRows, the path, the pole) and returns the view as
// JSON: {ops, description, text, current, max, name}, each op
// {k: "f"|"l"|"t"|"p", ...} in the view's pixels.
EMSCRIPTEN_KEEPALIVE const char* q4_theory(int view, int slider, int path, int pole)
{
    static std::string result;
    static std::optional<TTheoryStamp> drawn;
    if (!Program || Challenge.TheoryOff)
        return "";
    TheoryChoice.LocusSlider = std::clamp(slider, 0, 4);
    TheoryChoice.Path = std::clamp(path, 0, SignalPathCount - 1);
    TheoryChoice.Pole = pole < 0 ? -1 : std::min(pole, 1);
    TheoryShownKind = std::clamp(view, 0, TheoryViewCount - 1);
    // Made anew only when what it shows changed (the page asks after every
    // frame).
    const TTheoryStamp stamp = CurrentTheoryStamp(TheoryShownKind, 1);
    if (drawn && *drawn == stamp && !result.empty())
        return result.c_str();
    drawn = stamp;
    result.clear();
    const TTheoryFrame frame = CurrentTheoryFrame(TheoryShownKind, EstimateTextBox);
    TheoryShown = frame.View;
    const TRootLocus locus = CurrentLocus();
    result = "{\"ops\":[";
    bool first = true;
    for (const TFigureOp& op : TheoryShown.Ops) {
        result += first ? "" : ",";
        first = false;
        switch (op.Kind) {
        case TFigureOp::TKind::Fill:
        case TFigureOp::TKind::Line:
            result += std::string("{\"k\":\"") + (op.Kind == TFigureOp::TKind::Fill ? "f" : "l") +
                      "\",\"a\":" + Json(op.A) + ",\"b\":" + Json(op.B) + ",\"c\":" + Json(op.C) +
                      ",\"d\":" + Json(op.D) + ",\"col\":" + Json(static_cast<int>(op.Colour)) +
                      ",\"w\":" + Json(op.Size) + "}";
            break;
        case TFigureOp::TKind::Text:
            result += "{\"k\":\"t\",\"a\":" + Json(op.A) + ",\"b\":" + Json(op.B) + ",\"px\":" +
                      Json(FigureFontPixels(op.FontInPoints, op.Size)) + ",\"col\":" +
                      Json(static_cast<int>(op.Colour)) + ",\"brush\":" + Json(static_cast<int>(op.Brush)) +
                      ",\"text\":" + Json(op.Text) + "}";
            break;
        case TFigureOp::TKind::Polyline: {
            result += "{\"k\":\"p\",\"col\":" + Json(static_cast<int>(op.Colour)) + ",\"w\":" + Json(op.Size) +
                      ",\"dash\":[";
            for (std::size_t i = 0; i < op.Dash.size(); ++i)
                result += (i ? "," : "") + JsonNumber(op.Dash[i]);
            result += "],\"pts\":[";
            for (std::size_t i = 0; i < op.Points.size(); ++i)
                result += (i ? "," : "") + JsonNumber(op.Points[i]);
            result += "]}";
            break;
        }
        }
    }
    const char* const names[TheoryViewCount] = {"Pole map", "Root locus", "Frequency response"};
    result += "],\"name\":" + Json(names[TheoryShownKind]) + ",\"description\":" + Json(TheoryShown.Description) +
              ",\"text\":" + Json(frame.Text) + ",\"current\":" + Json(locus.Current) +
              ",\"max\":" + Json(SliderRows[locus.Slider].Design.Max) + ",\"top\":" + Json(TheoryShown.Area.Top) +
              "}";
    return result.c_str();
}

// What the pointer is on in the view last returned: in the root locus the
// slider position of the nearest point, in the pole map the pole within
// reach (-1: none).
EMSCRIPTEN_KEEPALIVE int q4_theory_at(double x, double y)
{
    if (!Program)
        return -1;
    if (TheoryShownKind == TheoryRootLocus) {
        const TRootLocus locus = CurrentLocus();
        const int i = NearestLocusPoint(TheoryShown, locus, x, y);
        return i < 0 ? -1 : locus.Points[static_cast<std::size_t>(i)].Position;
    }
    if (TheoryShownKind == TheoryPoleMap)
        return NearestPole(TheoryShown, CurrentTheory(), x, y);
    return -1;
}

// Puts the locus's slider at a position through the slider's own path
// (q4_slider, which the page's slider calls): its handler, its read-out.
EMSCRIPTEN_KEEPALIVE void q4_slider(int index, int position);
EMSCRIPTEN_KEEPALIVE int q4_theory_move(int position)
{
    if (!Program || Challenge.TheoryOff)
        return -1;
    const char* name = SliderRows[std::clamp(TheoryChoice.LocusSlider, 0, 4)].Design.Name;
    for (std::size_t i = 0; i < Program->Form.Controls.size(); ++i)
        if (Program->Form.Controls[i]->Name == name) {
            const auto* bar = static_cast<const TTrackBar*>(Program->Form.Controls[i]);
            q4_slider(static_cast<int>(i), std::clamp(position, bar->Min, bar->Max));
            return static_cast<int>(i);
        }
    return -1;
}

// The three views as a figure in a theory format of the output table (its
// code), read as q4_figure's; and the locus's points as CSV.
EMSCRIPTEN_KEEPALIVE const char* q4_theory_figure(int format)
{
    static std::string result;
    result.clear();
    FigureSize = 0;
    if (!Program || Challenge.TheoryOff || !IsTheoryFormat(format))
        return "";
    FigureDocument.clear();
    if (OutputFormats[format].Figure == FigurePdf) {
        const TTheoryView f = CurrentTheoryFigure(EstimateTextBox, TheoryChoice.Path);
        FigureDocument = FigurePdfDocument(f.Ops, f.Area, ReportBackground(), EstimateTextBox);
        result = PdfFile(FigureDocument);
    } else {
        result = CurrentTheoryBytes(format, EstimateTextBox, TheoryChoice.Path);
    }
    FigureSize = static_cast<long>(result.size());
    return result.c_str();
}
// The names of the locus's sliders and of the paths, as JSON arrays.
EMSCRIPTEN_KEEPALIVE const char* q4_theory_sliders()
{
    static std::string result;
    result = "[";
    for (int i = 0; i < 5; ++i)
        result += std::string(i ? "," : "") + Json(SliderRows[i].AccessibleName);
    result += "]";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_theory_paths()
{
    static std::string result;
    result = "[";
    for (int i = 0; i < SignalPathCount; ++i)
        result += std::string(i ? "," : "") + Json(SignalPaths[i].Caption);
    result += "]";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_theory_locus_csv()
{
    static std::string result;
    result = Program && !Challenge.TheoryOff ? LocusCsv(CurrentLocus()) : "";
    return result.c_str();
}

// The streams of the last PDF figure, for the page to deflate them (the
// browser's CompressionStream, which answers asynchronously): how many, each
// one's bytes (address and length), its deflated bytes handed back (zlib's
// format, copied), and the file again with those. A stream given nothing
// stays stored as it is.
TPdfObject* FigureStream(int index)
{
    for (TPdfObject& o : FigureDocument)
        if (o.IsStream && index-- == 0)
            return &o;
    return nullptr;
}
EMSCRIPTEN_KEEPALIVE int q4_figure_streams()
{
    return static_cast<int>(std::count_if(FigureDocument.begin(), FigureDocument.end(),
                                          [](const TPdfObject& o) { return o.IsStream; }));
}
EMSCRIPTEN_KEEPALIVE const char* q4_figure_stream(int index)
{
    const TPdfObject* o = FigureStream(index);
    return o ? o->Data.data() : "";
}
EMSCRIPTEN_KEEPALIVE long q4_figure_stream_size(int index)
{
    const TPdfObject* o = FigureStream(index);
    return o ? static_cast<long>(o->Data.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE void q4_figure_deflated(int index, const char* bytes, long size)
{
    if (TPdfObject* o = FigureStream(index); o && bytes && size > 0)
        o->Deflated.assign(bytes, static_cast<std::size_t>(size));
}
EMSCRIPTEN_KEEPALIVE const char* q4_figure_compressed()
{
    static std::string result;
    result = PdfFile(FigureDocument);
    FigureSize = static_cast<long>(result.size());
    return result.c_str();
}

// Play Response's sound of the last time-plot run (app/ResponseSound.h),
// with or without the landmarks' ticks: its 16-bit samples at q4_sound's
// address (kept until the next call), how many, and their rate; and why the
// page does not play now (empty when it plays).
std::vector<std::int16_t> SoundSamples;
EMSCRIPTEN_KEEPALIVE const std::int16_t* q4_sound(int ticks)
{
    TSoundOptions options;
    options.Ticks = ticks != 0;
    SoundSamples = Program ? ResponseSound(TimePlotRecord, options).Samples : std::vector<std::int16_t>{};
    return SoundSamples.data();
}
EMSCRIPTEN_KEEPALIVE long q4_sound_length() { return static_cast<long>(SoundSamples.size()); }
EMSCRIPTEN_KEEPALIVE int q4_sound_rate() { return SoundRate; }
EMSCRIPTEN_KEEPALIVE const char* q4_sound_refusal()
{
    static std::string result;
    result = Program ? SoundRefusal() : "not started";
    return result.c_str();
}

// The output formats the page saves, from the output table, as a JSON array
// of {code, name, suffix, mime, kind} (kind: "picture", "figure", "data",
// "report", "sound" or "theory").
EMSCRIPTEN_KEEPALIVE const char* q4_output_formats()
{
    static std::string result;
    result = "[";
    for (const TOutputFormat& f : OutputFormats) {
        const char* kind = f.Kind == OutputPicture  ? "picture"
                           : f.Kind == OutputFigure ? "figure"
                           : f.Kind == OutputReport ? "report"
                           : f.Kind == OutputSound  ? "sound"
                           : f.Kind == OutputTheory ? "theory"
                                                    : "data";
        result += std::string(result.size() > 1 ? "," : "") + "{\"code\":" + std::to_string(f.Code) +
                  ",\"name\":" + Json(f.Name) + ",\"suffix\":" + Json(f.Suffix) + ",\"mime\":" + Json(f.Mime) +
                  ",\"kind\":" + Json(kind) + "}";
    }
    result += "]";
    return result.c_str();
}

// The user's commands the page carries out, from the command table, as a
// JSON array of {id, text, shortcut, description}.
EMSCRIPTEN_KEEPALIVE const char* q4_commands()
{
    static std::string result;
    result = "[";
    for (const TCommand& c : Commands)
        if ((c.Platforms & OnPage) && !(Challenge.TheoryOff && std::string_view(c.Id) == "theory"))
            result += std::string(result.size() > 1 ? "," : "") + "{\"id\":" + Json(c.Id) + ",\"text\":" + Json(c.MenuText) +
                  ",\"shortcut\":" + Json(c.Shortcut) + ",\"description\":" + Json(c.Description) + "}";
    result += "]";
    return result.c_str();
}

// The page's keyboard help from the command table, as a JSON array of
// [keys, what].
// The key that, on the plot, tells its words again.
EMSCRIPTEN_KEEPALIVE const char* q4_plot_words_key() { return PlotWordsKey; }

// The plot's cursor: a key's name (KeyboardEvent.key) moves it when it is
// one of CursorKeys (1) or does nothing (0); hidden when the plot loses the
// focus. While it is visible, the page draws its marker at q4_cursor_x (the
// window's column) and its read-out's lines (q4_cursor_readout, one a line)
// over the canvas, and the plot's value is q4_cursor_words (place
// q4_cursor_index of q4_cursor_places).
TTraceCursor PageCursor;
EMSCRIPTEN_KEEPALIVE int q4_cursor_key(const char* key)
{
    for (const TCursorKey& k : CursorKeys)
        if (std::string_view(key) == k.Page) {
            if (Program)
                PageCursor.Move(k.Move);
            return 1;
        }
    return 0;
}
EMSCRIPTEN_KEEPALIVE void q4_cursor_hide() { PageCursor.Hide(); }
EMSCRIPTEN_KEEPALIVE int q4_cursor_visible() { return Program && PageCursor.Visible() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int q4_cursor_x() { return PageCursor.MarkerX(); }
EMSCRIPTEN_KEEPALIVE int q4_cursor_index() { return PageCursor.Index(); }
EMSCRIPTEN_KEEPALIVE int q4_cursor_places() { return Program ? PageCursor.Places() : 0; }
EMSCRIPTEN_KEEPALIVE const char* q4_cursor_words()
{
    static std::string result;
    result = Program ? PageCursor.Words() : "";
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_cursor_readout()
{
    static std::string result;
    result.clear();
    if (Program)
        for (const std::string& line : PageCursor.ReadoutLines())
            result += (result.empty() ? "" : "\n") + line;
    return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* q4_key_help()
{
    static std::string result;
    result = "[";
    for (const auto& [keys, what] : KeyboardHelp(OnPage))
        if (!(Challenge.TheoryOff && keys == FindCommand("theory")->Shortcut))
            result += std::string(result.size() > 1 ? "," : "") + "[" + Json(keys.c_str()) + "," + Json(what.c_str()) + "]";
    result += "]";
    return result.c_str();
}

// The palette of the traces by its key ("design", "distinct"): the legend
// is drawn again at once, the time plot takes it with its next run.
EMSCRIPTEN_KEEPALIVE void q4_palette(const char* key)
{
    if (!Program)
        return;
    UseTracePalette(FindTracePalette(key));
    Program->ImageCanvas.Flush();
    Program->App.ArmIdle();
}

// A kept-runs command of the command table by its id ("keep-run",
// "remove-kept-run", "clear-kept-runs"); what it did, for the page's note,
// and (q4_kept_runs_important) whether the user must not miss it (a run let
// go, nothing to keep): such a note stays until the next.
static bool KeptRunsImportant = false;
EMSCRIPTEN_KEEPALIVE const char* q4_kept_runs(const char* id)
{
    static std::string result;
    result.clear();
    KeptRunsImportant = false;
    const std::string_view which = id ? id : "";
    UserOperation([which] {
        TKeptRunsNotice told;
        if (which == "keep-run")
            told = KeepThisRun();
        else if (which == "remove-kept-run")
            told = RemoveOldestKeptRun();
        else if (which == "clear-kept-runs")
            told = ClearAllKeptRuns();
        result = told.Text;
        KeptRunsImportant = told.Important;
    });
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE int q4_kept_runs_important() { return KeptRunsImportant ? 1 : 0; }

// The challenge in force and its live check, for the page's panel, its
// report to a host page and a course's SCORM run-time, as JSON:
// {active, title, targets: [{key, words, unit, sense, limit, judged,
// measured, value, missing, met, line}], judged, met, succeeded, judgedRuns,
// success, locked, hidden, theoryOff, reportOrigin}; a value without a
// number (no crossover) is null with measured true.
EMSCRIPTEN_KEEPALIVE const char* q4_challenge_json()
{
    static std::string result;
    const TChallenge& c = Challenge;
    const TChallengeState& state = ChallengeProgress;
    const std::vector<std::string> lines = ChallengeLines(c, state);
    auto names = [](const std::vector<std::string>& list) {
        std::string out = "[";
        for (const std::string& n : list)
            out += (out.size() > 1 ? "," : "") + Json(n);
        return out + "]";
    };
    auto number = [](double v) {
        if (!std::isfinite(v))
            return std::string("null");
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", v);
        return std::string(buffer);
    };
    result = "{\"active\":" + Json(c.Active()) + ",\"title\":" + Json(c.Title) + ",\"targets\":[";
    for (std::size_t i = 0; i < c.Targets.size(); ++i) {
        const TTargetRow& row = TargetRows[c.Targets[i].Row];
        const bool judged = state.Judged && i < state.Targets.size();
        const TTargetState t = judged ? state.Targets[i] : TTargetState{};
        result += std::string(i ? "," : "") + "{\"key\":" + Json(row.Key) + ",\"words\":" +
                  Json(TargetWords(c.Targets[i])) + ",\"unit\":" + Json(row.Unit) + ",\"sense\":" +
                  Json(row.Sense == TTargetSense::AtMost ? "at most" : "at least") +
                  ",\"limit\":" + number(c.Targets[i].Limit) + ",\"judged\":" + Json(judged) +
                  ",\"measured\":" + Json(t.Measured) + ",\"value\":" + (t.Measured ? number(t.Value) : "null") +
                  ",\"missing\":" + Json(t.Missing) + ",\"met\":" + Json(t.Met) + ",\"line\":" + Json(lines[i]) +
                  "}";
    }
    result += "],\"judged\":" + Json(state.Judged) + ",\"met\":" + Json(state.Met) + ",\"succeeded\":" +
              Json(ChallengeSucceeded) + ",\"judgedRuns\":" + std::to_string(ChallengeJudgedRuns) +
              ",\"success\":" + Json(ChallengeSuccessWords(c)) + ",\"locked\":" + names(c.Locked) +
              ",\"hidden\":" + names(c.Hidden) + ",\"theoryOff\":" + Json(c.TheoryOff) +
              ",\"reportOrigin\":" + Json(c.ReportOrigin) + "}";
    return result.c_str();
}
// How many runs the live check has judged (the panel reads the state anew
// when it changes).
EMSCRIPTEN_KEEPALIVE long q4_challenge_runs() { return ChallengeJudgedRuns; }
// Record Session: q4_record_start begins a recording (an empty string) or
// says why it cannot; q4_record_stop ends it and returns its script;
// q4_recording tells whether one is going on.
TSessionRecord PageRecording;
EMSCRIPTEN_KEEPALIVE const char* q4_record_start()
{
    static std::string result;
    result = Program ? TSessionRecord::CannotStart() : "not started";
    if (result.empty()) {
        PageRecording.OnLimit = [](const std::string& note) { PageRecordNote(note.c_str()); };
        PageRecording.Start(Program->Form);
        SessionRecording = &PageRecording;
    }
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_record_stop()
{
    static std::string result;
    SessionRecording = nullptr;
    result = PageRecording.Stop();
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE int q4_recording() { return PageRecording.Recording() ? 1 : 0; }

// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void q4_hidden(int hidden)
{
    if (Program)
        Program->App.SetHidden(hidden != 0);
}

// The run loop's state, its runs and its steps so far, as "STATE RUNS STEPS".
EMSCRIPTEN_KEEPALIVE const char* q4_run_loop()
{
    static std::string result;
    result = Program ? std::string(Program->App.State()) + " " + std::to_string(Program->App.Runs) + " " +
                               std::to_string(Program->App.Steps)
                         : "";
    return result.c_str();
}

// The text boxes drawn on the client area so far, as "L T R B" lines.
EMSCRIPTEN_KEEPALIVE const char* q4_text_boxes()
{
    static std::string result;
    result.clear();
    if (Program)
        for (const TPixelRect& r : Program->FormCanvas.TextBoxes)
            result += std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
                      std::to_string(r.Bottom) + "\n";
    return result.c_str();
}

} // extern "C"

// Setups and challenges on the page: Open Setup (a setup file's bytes carried
// out as the user's operations, the window as the file says and its defaults
// for the rest), Save Setup As (the window's setup as a file's text), and
// New Challenge (the targets and sliders it offers, a challenge made from
// the sliders' positions now as a link or a file, started).
namespace {

// A setup's result for the page as JSON: {ignored, count, note, error}:
// the "ITEM: reason" lines of what was ignored, how many in all, why the
// response it names is not shown, and why nothing was carried out.
std::string SetupResultJson(const std::string& ignored, long count, const std::string& note, const std::string& error)
{
    return "{\"ignored\":" + Json(ignored) + ",\"count\":" + std::to_string(count) + ",\"note\":" + Json(note) +
           ",\"error\":" + Json(error) + "}";
}

std::string ChallengeIgnored;
long ChallengeIgnoredCount = 0;
TChallenge ChallengeOfItems(const std::string& items)
{
    const TSetup chosen = ReadSetup(items, Program->Form);
    ChallengeIgnored = chosen.Ignored;
    ChallengeIgnoredCount = chosen.IgnoredCount;
    return chosen.Challenge;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE long q4_setup_max_size() { return static_cast<long>(MaxSetupSize); }

// A setup file's bytes (as many as size; a file larger than
// q4_setup_max_size or holding a NUL byte is no setup and changes nothing).
EMSCRIPTEN_KEEPALIVE const char* q4_open_setup(const char* bytes, long size)
{
    static std::string result;
    if (!Program)
        return "";
    const std::string text(bytes ? bytes : "", bytes && size > 0 ? static_cast<std::size_t>(size) : 0);
    if (text.size() > MaxSetupSize) {
        result = SetupResultJson("", 0, "", "larger than " + std::to_string(MaxSetupSize / 1024) + " KiB: not a setup");
        return result.c_str();
    }
    if (text.find('\0') != std::string::npos) {
        result = SetupResultJson("", 0, "", "not a text file");
        return result.c_str();
    }
    std::string ignored, note;
    long count = 0;
    UserOperation([&] {
        const TSetup setup = ReadSetup(text, Program->Form);
        count = setup.IgnoredCount;
        ignored = ApplyWholeSetup(setup, Program->App, CarryOut, Program->Defaults, note);
    });
    result = SetupResultJson(ignored, count, note, "");
    return result.c_str();
}

// The window's setup as a setup file's text.
EMSCRIPTEN_KEEPALIVE const char* q4_setup_file()
{
    static std::string result;
    result = Program ? SetupFileText(Program->Form, Program->Defaults) : "";
    return result.c_str();
}

// What New Challenge offers, as JSON: {title, targets: [{key, name, unit,
// sense, limit}], sliders: [{name, accessibleName, locked, hidden}]}, the
// targets one per row of TargetRows, the sliders in the tab order; the
// challenge in force fills them in (a target's limit null when it has none).
EMSCRIPTEN_KEEPALIVE const char* q4_challenge_choices()
{
    static std::string result;
    if (!Program)
        return "";
    result = "{\"title\":" + Json(Challenge.Title) + ",\"targets\":[";
    for (int row = 0; row < TargetRowCount; ++row) {
        const TTargetRow& r = TargetRows[row];
        std::string limit = "null";
        for (const TTarget& t : Challenge.Targets)
            if (t.Row == row)
                limit = ShortestText(t.Limit);
        result += std::string(row ? "," : "") + "{\"key\":" + Json(r.Key) + ",\"name\":" + Json(r.Name) +
                  ",\"unit\":" + Json(r.Unit) + ",\"sense\":" +
                  Json(r.Sense == TTargetSense::AtMost ? "at most" : "at least") + ",\"limit\":" + limit + "}";
    }
    result += "],\"sliders\":[";
    bool first = true;
    for (TControl* c : Program->Form.TabOrder)
        if (dynamic_cast<TTrackBar*>(c)) {
            const TSliderRow* row = FindSliderRow(c->Name);
            result += std::string(first ? "" : ",") + "{\"name\":" + Json(c->Name) + ",\"accessibleName\":" +
                      Json(row ? row->AccessibleName : c->Name.c_str()) +
                      ",\"locked\":" + Json(Challenge.IsLocked(c->Name)) +
                      ",\"hidden\":" + Json(Challenge.IsHidden(c->Name)) + "}";
            first = false;
        }
    result += "]}";
    return result.c_str();
}

// The challenge New Challenge makes: its items (title=, goal.KEY=, lock=,
// hide=, theory=, in a link's form) with the window's setup now, as a link's
// fragment (asFile 0) or a setup file's text (1); what of the items was
// ignored goes to q4_challenge_ignored. Anything but a challenge's items is
// left out.
EMSCRIPTEN_KEEPALIVE const char* q4_challenge_setup(const char* items, int asFile)
{
    static std::string result;
    if (!Program)
        return "";
    const TChallenge challenge = ChallengeOfItems(items ? items : "");
    result = asFile ? SetupFileText(Program->Form, Program->Defaults, challenge)
                    : SetupLink(Program->Form, Program->Defaults, challenge);
    return result.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* q4_challenge_ignored()
{
    static std::string result;
    result = SetupResultJson(ChallengeIgnored, ChallengeIgnoredCount, "", "");
    return result.c_str();
}

// Starts that challenge from the sliders' positions now: the window's setup
// with it carried out as an opened setup's. Returns the result as
// q4_open_setup's, of the challenge's items.
EMSCRIPTEN_KEEPALIVE const char* q4_start_challenge(const char* items)
{
    static std::string result;
    if (!Program)
        return "";
    const TChallenge challenge = ChallengeOfItems(items ? items : "");
    const std::string link = SetupLink(Program->Form, Program->Defaults, challenge);
    std::string note;
    UserOperation([&] { ApplyWholeSetup(ReadSetup(link, Program->Form), Program->App, CarryOut, Program->Defaults, note); });
    result = SetupResultJson(ChallengeIgnored, ChallengeIgnoredCount, note, "");
    return result.c_str();
}

} // extern "C"
