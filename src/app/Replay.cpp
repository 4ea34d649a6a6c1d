/*
 * Drives the program's start-up, controls and run loop from a text script and logs what happens to
 * a stream. RunReplayScript feeds each line to TReplaySession::Execute, which has ReadScriptLine
 * turn it into a TScriptStep and then carries the step out or returns the reason it was refused.
 * The session owns an application with a simulated clock, a host of fixed size, the form and the
 * surfaces it draws on; a resize replaces them all. Start has to run before Execute, and
 * ReplayFigure and ReplaySetup take effect only if they are set before Start.
 */
#include "app/Replay.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/Challenge.h"
#include "app/Comparison.h"
#include "app/RecordingCanvas.h"
#include "app/Setup.h"
#include "app/Startup.h"
#include "common/Application.h"
#include "common/Figure.h"
#include "timeplot/Palettes.h"

namespace {

// The toolkit as the replay sees it: a clock that jumps to whatever time the
// run loop waits for, no window messages, and an error box that is logged.
class TReplayApplication : public TApplication {
public:
    explicit TReplayApplication(std::ostream& out) : Out(out) {}
    // The time changes only in ProcessMessages, so a replay's times do not depend on the speed of
    // the machine.
    long long QueryPerformanceCounter() override { return Tick; }
    // A billion ticks a second: one tick is a nanosecond.
    long long QueryPerformanceFrequency() override { return 1000000000LL; }
    void ProcessMessages(long long untilTick) override
    {
        // The clock never goes back. With Tick at 500, a wait until 800 sets it to 800 and a wait
        // until 300 leaves it alone.
        if (Tick < untilTick)
            Tick = untilTick;
    }
    void ShowException(const std::string& text) override { Out << "error \"" << text << "\"\n"; }
    void ShowNotice(const std::string& text, bool) override { Out << "notice \"" << text << "\"\n"; }

private:
    std::ostream& Out;
    long long Tick = 0;
};

// Logs a button's caption change, then passes it on to the observer the button had before. A
// control holds a single Observer pointer, so the log takes that place and does the forwarding
// itself.
class TCaptionLog : public TControlObserver {
public:
    explicit TCaptionLog(std::ostream& out) : Out(out) {}
    void CaptionChanged(TControl& control) override
    {
        // The cast holds because Start attaches the log to buttons only.
        Out << "caption " << control.Name << " \"" << static_cast<TButton&>(control).Caption() << "\"\n";
        for (const auto& [c, next] : Next)
            if (c == &control)
                next->CaptionChanged(control);
    }
    // The observers a window attached before the log, which still hear of
    // every change.
    std::vector<std::pair<TControl*, TControlObserver*>> Next;

private:
    std::ostream& Out;
};

// A word of the script as it may appear in a message: printable, short.
std::string Printable(const std::string& word)
{
    std::string out;
    std::size_t n = 0;
    // Read as unsigned char so that a byte from 0x80 up prints as two hex digits, 0xE9 as \xE9; a
    // negative char would be widened to eight.
    for (unsigned char c : word) {
        // The limit counts bytes of the word, not of the result: 41 letters give the first 40 and
        // "...", while 40 escaped bytes take 160 characters.
        if (++n > 40) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string Quoted(const std::string& word) { return QuotedWord(word); }

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // A carriage return separates words too, so a script with CRLF line ends reads the same as
        // one without.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before more
            // characters are added.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// A decimal integer with an optional sign; values beyond a trillion are held
// at a trillion, which is out of every range.
bool ParseInt(const std::string& text, long long& value)
{
    // Skips one sign. A text that is empty or nothing but a sign has no digits left and is
    // refused.
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    const long long cap = 1000000000000LL;
    long long v = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
        v = v * 10 + (text[j] - '0');
        // Capping after every digit keeps v from overflowing however long the text is: the line
        // above never gets past ten trillion and nine.
        if (v > cap)
            v = cap;
    }
    // Reached only when every character was a digit, so a refused text leaves value as it was.
    value = text[0] == '-' ? -v : v;
    return true;
}

} // namespace

std::string QuotedWord(const std::string& word) { return "\"" + Printable(word) + "\""; }

void (*OnReplaySessionEnd)(int clientWidth, int clientHeight, const std::string& script) = nullptr;
TFigureCanvas* ReplayFigure = nullptr;
std::string ReplaySetup;

// What one start-up needs, held together so that Restart can drop and rebuild it at once. Members
// are destroyed in reverse order of declaration, so the form goes before the caption log its
// buttons point to, and the tees go before the recording canvases they refer to. Keep that order
// when adding members.
struct TReplaySession::TParts {
    TParts(int w, int h, std::ostream& out)
        : App(out), Host(w, h), FormCanvas(out, ""), ImageCanvas(out, "image "), Captions(out) {}
    TReplayApplication App;
    TFixedSizeHost Host;
    TRecordingCanvas FormCanvas;
    TRecordingCanvas ImageCanvas;
    TCaptionLog Captions;
    std::unique_ptr<TTeeCanvas> FormTee, ImageTee;
    TNullCanvas NoImage;
    TQuorvel4 Form;
    // The size the session began with, as handed to OnReplaySessionEnd. The current size is
    // Host's, which may differ after a resize.
    int ClientWidth, ClientHeight;
    TSurfaces Surfaces = TSurfaces::Drawn;
    TNullCanvas NoForm;
    std::string Script; // kept only for OnReplaySessionEnd
};

TReplaySession::TReplaySession(int clientWidth, int clientHeight, std::ostream& out, TSurfaces surfaces)
    : Parts(std::make_unique<TParts>(clientWidth, clientHeight, out)), Out(out)
{
    Parts->ClientWidth = clientWidth;
    Parts->ClientHeight = clientHeight;
    Parts->Surfaces = surfaces;
}

TReplaySession::~TReplaySession()
{
    // Called while Parts still holds the script and the first size.
    if (OnReplaySessionEnd)
        OnReplaySessionEnd(Parts->ClientWidth, Parts->ClientHeight, Parts->Script);
    // The globals are cleared only if they point at this session's objects, which are about to be
    // destroyed; those of another session stay.
    if (Quorvel4 == &Parts->Form)
        Quorvel4 = nullptr;
    if (Application == &Parts->App)
        Application = nullptr;
}

TQuorvel4& TReplaySession::Form() { return Parts->Form; }

void TReplaySession::Start(TCanvas* formView, TCanvas* imageView)
{
    // Kept as passed in, before ReplayFigure can take formView's place below, so that Restart can
    // call Start with the same views and Execute can tell whether a window shows the session.
    FormView = formView;
    ImageView = imageView;
    for (TControl* c : Parts->Form.Controls) {
        // A button the log already observes is skipped. Otherwise a second Start would enter the
        // log in its own Next, and a caption change would make it call itself without end.
        if (!dynamic_cast<TButton*>(c) || c->Observer == &Parts->Captions)
            continue;
        if (c->Observer)
            Parts->Captions.Next.emplace_back(c, c->Observer);
        c->Observer = &Parts->Captions;
    }
    const bool drawn = Parts->Surfaces == TSurfaces::Drawn;
    TCanvas* formCanvas = drawn ? static_cast<TCanvas*>(&Parts->FormCanvas) : &Parts->NoForm;
    TCanvas* imageCanvas = drawn ? static_cast<TCanvas*>(&Parts->ImageCanvas) : &Parts->NoImage;
    // The figure stands in for the window's form surface and is handed that surface, which is null
    // when no window shows the session. The tees below need both views, so a missing image view is
    // replaced by a null canvas.
    if (ReplayFigure && drawn) {
        ReplayFigure->PassTo(formView);
        ReplayFigure->SetSurfaceSize(Parts->Host.ClientWidth(), Parts->Host.ClientHeight());
        formView = ReplayFigure;
        if (!imageView)
            imageView = &Parts->NoImage;
    }
    if (formView && imageView && drawn) {
        // The recording canvas is the first of each pair, so the tee starts with its settings and
        // an operation is logged before it reaches the view.
        Parts->FormTee = std::make_unique<TTeeCanvas>(Parts->FormCanvas, *formView);
        Parts->ImageTee = std::make_unique<TTeeCanvas>(Parts->ImageCanvas, *imageView);
        formCanvas = Parts->FormTee.get();
        imageCanvas = Parts->ImageTee.get();
    }
    StartProgram(Parts->Form, Parts->App, Parts->Host, *formCanvas, *imageCanvas);
    // Comes after StartProgram because the setup is read against the form and carried out on the
    // started program.
    if (!ReplaySetup.empty())
        ApplySetupText(ReplaySetup);
}

void TReplaySession::Restart(int clientWidth, int clientHeight)
{
    // The session's first size and its script stay: the script starts
    // afresh itself.
    NoteLine("resize " + std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
    std::string script = std::move(Parts->Script);
    const int firstWidth = Parts->ClientWidth, firstHeight = Parts->ClientHeight;
    // The globals must not be left pointing at the old form and application, which Parts.reset()
    // destroys.
    if (Quorvel4 == &Parts->Form)
        Quorvel4 = nullptr;
    if (Application == &Parts->App)
        Application = nullptr;
    // The old parts are gone before the new ones are built, so the session never has two forms at
    // once.
    Parts.reset();
    Parts = std::make_unique<TParts>(clientWidth, clientHeight, Out);
    Parts->ClientWidth = firstWidth;
    Parts->ClientHeight = firstHeight;
    Parts->Script = std::move(script);
    // A new start, not the replay's: the setup it started from (--setup) is
    // not carried out again; the script's lines after the resize say what
    // the new start carries.
    std::string setup;
    std::swap(setup, ReplaySetup);
    Start(FormView, ImageView);
    std::swap(setup, ReplaySetup);
}

// Checks a line completely before anything acts on it. The step is reset first, and Kind is set
// only after all checks of its command have passed, so a refused line leaves it at Nothing. Blank
// lines and comments also leave Nothing, but with an empty reason. A new command should keep to
// this order, since Execute relies on it to do nothing for a bad line.
std::string ReadScriptLine(const std::string& line, TQuorvel4& form, TScriptStep& step)
{
    step = TScriptStep{};
    if (line.size() > MaxScriptLine)
        return "line too long (more than " + std::to_string(MaxScriptLine) + " characters)";
    const std::vector<std::string> words = Words(line);
    // Words never returns an empty word, so words[0][0] exists once the list is not empty.
    if (words.empty() || words[0][0] == '#')
        return "";
    const std::string& command = words[0];

    if (command == "idle") {
        if (words.size() > 1)
            return "extra words after idle";
        step.Kind = TScriptStep::Idle;
        return "";
    }
    if (command == "slider") {
        if (words.size() < 3)
            return "slider needs a track bar name and a position";
        if (words.size() > 3)
            return "extra words after slider " + Printable(words[1]) + " " + Printable(words[2]);
        TTrackBar* bar = form.FindTrackBar(words[1]);
        if (!bar)
            return "unknown track bar " + Quoted(words[1]);
        long long pos = 0;
        // A hidden track bar's position as the recording writes it.
        const bool hidden = Challenge.IsHidden(bar->Name) && ReadHiddenPositionText(bar->Name, words[2], pos);
        // A text not accepted as a hidden position must be a plain integer; either way the
        // position goes through the same range check below.
        if (!hidden && !ParseInt(words[2], pos))
            return "position " + Quoted(words[2]) + " is not an integer";
        // Compared as long long before the narrowing to int, so a huge number, which ParseInt
        // holds at a trillion, is refused here and cannot wrap round into the range.
        if (pos < bar->Min || pos > bar->Max)
            return "position " + Printable(words[2]) + " outside " + bar->Name + "'s range " + std::to_string(bar->Min) + ".." +
                   std::to_string(bar->Max);
        if (bar->Locked())
            return "track bar " + bar->Name + " is locked";
        step.Kind = TScriptStep::Slider;
        step.Bar = bar;
        step.Position = static_cast<int>(pos);
        return "";
    }
    if (command == "click") {
        if (words.size() < 2)
            return "click needs a button name";
        if (words.size() > 2)
            return "extra words after click " + Printable(words[1]);
        TButton* button = form.FindButton(words[1]);
        if (!button)
            return "unknown button " + Quoted(words[1]);
        step.Kind = TScriptStep::Click;
        step.Button = button;
        return "";
    }
    if (command == "keep" || command == "clear-kept") {
        if (words.size() > 1)
            return "extra words after " + command;
        step.Kind = command == "keep" ? TScriptStep::Keep : TScriptStep::ClearKept;
        return "";
    }
    if (command == "remove-kept") {
        if (words.size() < 2)
            return "remove-kept needs the number of a kept run";
        if (words.size() > 2)
            return "extra words after remove-kept " + Printable(words[1]);
        long long number = 0;
        if (!ParseInt(words[1], number))
            return "kept run " + Quoted(words[1]) + " is not an integer";
        // The upper bound is the limit MaxKeptRuns, not the number of runs kept at the moment, so
        // an accepted line can still name a run that does not exist.
        if (number < 1 || number > MaxKeptRuns)
            return "kept run " + Printable(words[1]) + " outside 1.." + std::to_string(MaxKeptRuns);
        step.Kind = TScriptStep::RemoveKept;
        step.Number = static_cast<int>(number);
        return "";
    }
    if (command == "resize") {
        if (words.size() < 2)
            return "resize needs WIDTHxHEIGHT";
        if (words.size() > 2)
            return "extra words after resize " + Printable(words[1]);
        if (!ParseClientSize(words[1], step.Width, step.Height))
            return "resize needs WIDTHxHEIGHT with two positive integers, not " + Quoted(words[1]);
        step.Kind = TScriptStep::Resize;
        return "";
    }
    if (command == "palette") {
        if (words.size() < 2)
            return "palette needs design or distinct";
        if (words.size() > 2)
            return "extra words after palette " + Printable(words[1]);
        const int index = FindTracePalette(words[1].c_str());
        if (index < 0)
            return "unknown palette " + Quoted(words[1]) + " (design or distinct)";
        step.Kind = TScriptStep::Palette;
        step.Number = index;
        return "";
    }
    if (command == "state") {
        if (std::string reason = ReadStateWords(words, step.Values); !reason.empty())
            return reason;
        step.Kind = TScriptStep::State;
        return "";
    }
    if (command == "setup") {
        if (words.size() < 2)
            return "setup needs a link or its fragment";
        if (words.size() > 2)
            return "extra words after setup: a link has no spaces (%20 is one)";
        step.Kind = TScriptStep::Setup;
        // Stored unread. ReadSetup parses it when the step is carried out, so what the link holds
        // cannot make this function refuse the line.
        step.Text = words[1];
        return "";
    }
    return "unknown command " + Quoted(command);
}

bool CarryOutSettingStep(const TScriptStep& step)
{
    switch (step.Kind) {
    case TScriptStep::Palette:
        UseTracePalette(step.Number);
        return true;
    case TScriptStep::State:
        CarryOutState(step.Values);
        // Noted after the values are set, so the line is made from the resulting state and not
        // from the script's words.
        NoteLine(StateLine());
        return true;
    default:
        return false;
    }
}

bool CarryOutKeptRunsStep(const TScriptStep& step)
{
    switch (step.Kind) {
    case TScriptStep::Keep:
        KeepThisRun();
        return true;
    case TScriptStep::RemoveKept:
        RemoveKeptRunNumber(step.Number);
        return true;
    case TScriptStep::ClearKept:
        ClearAllKeptRuns();
        return true;
    default:
        return false;
    }
}

bool CarryOutUserStep(const TScriptStep& step)
{
    switch (step.Kind) {
    case TScriptStep::Slider:
        step.Bar->UserChange(step.Position);
        return true;
    case TScriptStep::Click:
        step.Button->Click();
        return true;
    case TScriptStep::Palette:
    case TScriptStep::State:
        return CarryOutSettingStep(step);
    default:
        // Idle, Setup, Resize and Nothing end up here as well and come back false, which leaves
        // them to the caller.
        return CarryOutKeptRunsStep(step);
    }
}

namespace {

// Serves script lines and also the steps of a setup: ApplySetup passes it on as a callback, so
// while a Setup step is being carried out this function is entered again for the steps inside it.
void CarryOutStep(TReplaySession& session, TApplication& app, const TScriptStep& step)
{
    if (CarryOutUserStep(step))
        return;
    switch (step.Kind) {
    case TScriptStep::Idle:
        app.DoIdle();
        break;
    case TScriptStep::Setup: {
        // Recorded as the line itself, not as the operations it makes.
        NoteLine("setup " + step.Text);
        // Lasts to the end of this block. The note above has to come before it, or the setup line
        // itself would fall into the pause.
        const TRecordPause pause;
        session.ApplySetupText(step.Text);
        break;
    }
    default: // Resize: the session's own (Execute); no setup holds one
        break;
    }
}

} // namespace

std::string TReplaySession::Execute(const std::string& line)
{
    if (OnReplaySessionEnd)
        Parts->Script.append(line).append(1, '\n');
    TScriptStep step;
    std::string reason = ReadScriptLine(line, Parts->Form, step);
    if (!reason.empty())
        return reason;
    // Remembers the state from before this line, because Operated is set just below. A resize
    // counts as an operation too: in a session of 800x600, "resize 800x600" does nothing as the
    // first operation, but a second one starts the program afresh.
    const bool first = !Operated;
    if (step.Kind != TScriptStep::Nothing)
        Operated = true;
    if (step.Kind == TScriptStep::Resize) {
        if (first && step.Width == Parts->Host.ClientWidth() && step.Height == Parts->Host.ClientHeight())
            return "";
        // A window shows this session's controls: it keeps them, and its size.
        if (FormView) {
            // A refused resize does not count as an operation, so Operated goes back to what it
            // was before the line.
            Operated = !first;
            return "resize " + std::to_string(step.Width) + "x" + std::to_string(step.Height) +
                   ": a picture is drawn at the client size it starts with (--client " +
                   std::to_string(step.Width) + "x" + std::to_string(step.Height) + " draws this one)";
        }
        Restart(step.Width, step.Height);
        return "";
    }
    CarryOutStep(*this, Parts->App, step);
    return "";
}

void TReplaySession::ApplySetupText(const std::string& text) { ApplySetup(ReadSetup(text, Parts->Form)); }

void TReplaySession::ApplySetup(const TSetup& setup)
{
    // The :: picks the free function; without it the name would find this member. Each step of the
    // setup comes back through the callback to CarryOutStep, the same way as a script line's.
    std::string note;
    ::ApplySetup(setup, Parts->App, [this](const TScriptStep& step) { CarryOutStep(*this, Parts->App, step); }, false,
               note);
    std::size_t start = 0;
    while (start < setup.Ignored.size()) {
        const std::size_t end = setup.Ignored.find('\n', start);
        Parts->App.ShowNotice("ignored in the setup: " + setup.Ignored.substr(start, end - start), false);
        start = end + 1;
    }
    if (setup.IgnoredCount > ShownIgnored)
        Parts->App.ShowNotice("ignored in the setup: " + std::to_string(setup.IgnoredCount - ShownIgnored) +
                                  " more", false);
    if (!note.empty())
        Parts->App.ShowNotice(note, false);
}

int RunReplayScript(int clientWidth, int clientHeight, std::istream& script, std::ostream& out, std::ostream& err)
{
    TReplaySession session(clientWidth, clientHeight, out);
    session.Start();
    return RunReplayScript(session, script, out, err);
}

int RunReplayScript(TReplaySession& session, std::istream& script, std::ostream& out, std::ostream& err)
{
    std::string line;
    long long number = 0;
    bool any = false;
    // Lines are read a character at a time so that an overlong one is
    // refused the moment it passes the limit.
    while (out) {
        line.clear();
        bool tooLong = false;
        bool gotLine = false;
        char c;
        while (script.get(c)) {
            // Tells an empty line from the end of the script. A last line without a newline still
            // counts and is carried out.
            gotLine = true;
            if (c == '\n')
                break;
            // Tested after the newline and before the character is added: a line of exactly 1000
            // characters passes, and the 1001st is refused. A carriage return or a byte order mark
            // counts towards the limit.
            if (line.size() == MaxScriptLine) {
                tooLong = true;
                break;
            }
            line += c;
        }
        if (script.bad()) {
            // A read error: the part of a line read so far is not carried out.
            out.flush();
            return out ? ReplayBadScript : ReplayOutputFailed;
        }
        if (!gotLine)
            break;
        any = true;
        ++number;
        // The byte order mark some editors put at the start of a UTF-8
        // file: not part of the first line's command.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        std::string reason = tooLong ? "line too long (more than " + std::to_string(MaxScriptLine) + " characters)"
                                     : session.Execute(line);
        if (!reason.empty()) {
            // Flushed first, so that the log of the lines before the bad one is out ahead of the
            // message. If the output has failed, that result takes the place of the bad line's.
            if (!out.flush())
                return ReplayOutputFailed;
            err << "line " << number << ": " << reason << '\n';
            return ReplayBadScript;
        }
    }
    // The loop also ends when out has failed. The flush then reports failure too, and this is
    // returned before the test for an empty script.
    if (!out.flush())
        return ReplayOutputFailed;
    // Blank lines and comments set any as well, so only a script without a single character is
    // called empty.
    if (!any) {
        err << "line 1: empty script\n";
        return ReplayBadScript;
    }
    return ReplayDone;
}

bool ParseClientSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    long long w = 0, h = 0;
    const std::string ws = text.substr(0, x), hs = text.substr(x + 1);
    // ParseInt accepts a sign, so signs are refused here. A second x needs no test of its own:
    // "640x480x2" leaves "480x2" as the height, and ParseInt refuses the x.
    if (ws.empty() || hs.empty() || ws[0] == '+' || ws[0] == '-' || hs[0] == '+' || hs[0] == '-')
        return false;
    if (!ParseInt(ws, w) || !ParseInt(hs, h) || w <= 0 || h <= 0 || w > 100000 || h > 100000)
        return false;
    // Written only when both numbers are valid; on failure the caller's values stay as they were.
    // The limit of 100000 makes the narrowing exact.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::string ShownName(const std::string& name)
{
    std::string shown;
    for (const char c : name) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character, so UTF-8 names would be escaped.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            shown += '\\';
            // The three octal digits are the top two bits, the middle three and the low three: a
            // newline, 10, gives 0, 1, 2 and so \012; an escape, 27, gives \033.
            shown += static_cast<char>('0' + (b >> 6));
            shown += static_cast<char>('0' + ((b >> 3) & 7));
            shown += static_cast<char>('0' + (b & 7));
        } else {
            shown += c;
        }
    }
    return shown;
}
