// The program in a browser page: start-up and the functions the page calls.
#include <emscripten.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Quorvel4.h"
#include "app/Startup.h"
#include "app/web/WebPlatform.h"
#include "common/MathError.h"
#include "common/NumberFormat.h"

namespace {

EM_JS(void, PageCreateControl, (int index, int kind, const char* name, int left, int top, int width, int height, int max, int position, int vertical, const char* caption, int fontPixels, int fontRgb, int backRgb, int centred), {
    Q4Page.createControl(index, kind, UTF8ToString(name), left, top, width, height, max, position, vertical,
                         UTF8ToString(caption), fontPixels, fontRgb, backRgb, centred);
});
EM_JS(void, PageSetCaption, (int index, const char* text), { Q4Page.setCaption(index, UTF8ToString(text)); });
EM_JS(void, PageSetPosition, (int index, int position), { Q4Page.setPosition(index, position); });


enum { KindTrackBar = 0, KindButton = 1, KindLabel = 2, KindImage = 3 };

// Shows the controls' changes from code in their elements.
class TElementView : public TControlObserver {
public:
    explicit TElementView(int index) : Index(index) {}
    void CaptionChanged(TControl& control) override
    {
        PageSetCaption(Index, static_cast<TButton&>(control).Caption().c_str());
    }
    void PositionChanged(TControl& control) override
    {
        PageSetPosition(Index, static_cast<TTrackBar&>(control).Position());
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
    }
    TWebApplication App;
    TQuorvel4 Form;
    TFixedSizeHost Host; // the browser window's inner size at load
    TWebCanvas FormCanvas;
    TWebCanvas ImageCanvas;
    std::vector<std::unique_ptr<TElementView>> Views;
};
TPageProgram* Program = nullptr;

void FlushSurfaces()
{
    Program->FormCanvas.Flush();
    Program->ImageCanvas.Flush();
}

int IndexOf(const TControl& control)
{
    const std::vector<TControl*>& controls = Program->Form.Controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == &control)
            return static_cast<int>(i);
    return -1;
}

void CreateElement(TControl& c)
{
    const int index = IndexOf(c);
    const int fontPixels = c.FontHeight < 0 ? -c.FontHeight : c.FontHeight;
    const TColor back = c.Color == TSysColor::Default ? clWindowColor : SystemColorRgb(c.Color);
    if (auto* bar = dynamic_cast<TTrackBar*>(&c)) {
        PageCreateControl(index, KindTrackBar, c.Name.c_str(), c.Left, c.Top, c.Width, c.Height, bar->Max,
                          bar->Position(), bar->Vertical, "", fontPixels, SystemColorRgb(c.FontColor), back, 0);
    } else if (auto* button = dynamic_cast<TButton*>(&c)) {
        PageCreateControl(index, KindButton, c.Name.c_str(), c.Left, c.Top, c.Width, c.Height, 0, 0, 0,
                          button->Caption().c_str(), fontPixels, SystemColorRgb(c.FontColor), back, 0);
    } else if (auto* label = dynamic_cast<TLabel*>(&c)) {
        PageCreateControl(index, KindLabel, c.Name.c_str(), c.Left, c.Top, c.Width, c.Height, 0, 0, 0,
                          label->Caption.c_str(), fontPixels, SystemColorRgb(c.FontColor), back,
                          label->CenterVertically);
    } else if (dynamic_cast<TImage*>(&c)) {
        PageCreateControl(index, KindImage, c.Name.c_str(), c.Left, c.Top, c.Width, c.Height, 0, 0, 0, "", 0, 0, 0,
                          0);
    } else {
        return;
    }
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

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

extern "C" {

// Start-up at the page's client size and device pixel ratio, with the
// browser locale's decimal separator; the run loop starts unless the page
// replays a script instead.
EMSCRIPTEN_KEEPALIVE void q4_start(int width, int height, double ratio, const char* separator, int runLoop)
{
    if (Program)
        return;
    DecimalSeparator = *separator ? separator : ".";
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
    StartProgram(form, Program->App, Program->Host, Program->FormCanvas, Program->ImageCanvas);
    Program->FormCanvas.FlushAll();
    Program->ImageCanvas.FlushAll();
    if (runLoop)
        Program->App.ArmIdle();
    else
        Program->App.Stop();
}

// A track bar's operation by the user, ending at position.
EMSCRIPTEN_KEEPALIVE void q4_slider(int index, int position)
{
    UserOperation([&] {
        if (auto* bar = dynamic_cast<TTrackBar*>(Program->Form.Controls.at(index)))
            bar->UserChange(position);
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

// Carries out replay script lines (slider NAME POS, click NAME, idle) in the
// page, on its own surfaces and elements, with each idle call's wait
// skipped; the page must have started without its run loop. Returns an empty
// string or the first refused line. The opaque text boxes drawn are kept for
// q4_text_boxes.
EMSCRIPTEN_KEEPALIVE const char* q4_replay(const char* script)
{
    static std::string result;
    result.clear();
    if (!Program)
        return "not started";
    TQuorvel4& form = Program->Form;
    Program->FormCanvas.KeepTextBoxes = true;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "idle" && w.size() == 1) {
            // The wait that follows the run is dropped; an error box stays
            // shown, and the script goes on as the replay tool's does.
            Program->App.DoIdle();
            Program->App.ErrorClosed();
            FlushSurfaces(); // each idle call's frame, as the run loop shows it
        } else if (w[0] == "slider" && w.size() == 3 && form.FindTrackBar(w[1])) {
            form.FindTrackBar(w[1])->UserChange(std::stoi(w[2]));
        } else if (w[0] == "click" && w.size() == 2 && form.FindButton(w[1])) {
            form.FindButton(w[1])->Click();
        } else {
            result = "refused: " + line;
            break;
        }
    }
    FlushSurfaces();
    return result.c_str();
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
