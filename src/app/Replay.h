#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "app/Quorvel4.h"
#include "app/SessionRecord.h"

// One script line read against a window's controls: what it asks for, or
// nothing (a blank line or a comment).
struct TScriptStep {
    enum TKind { Nothing, Idle, Slider, Click, Keep, RemoveKept, ClearKept, Setup, Resize, Palette, State } Kind = Nothing;
    TTrackBar* Bar = nullptr;   // Slider
    int Position = 0;           // Slider, within the track bar's range
    TButton* Button = nullptr;  // Click
    int Number = 0;             // RemoveKept: the kept run's number, from 1; Palette: its index
    std::string Text;           // Setup: the setup's link or fragment
    int Width = 0, Height = 0;  // Resize: the new client size
    TStateValues Values;        // State
};
// Carries out a kept-runs step (Keep, RemoveKept, ClearKept) as the user's
// command; false for any other kind.
bool CarryOutKeptRunsStep(const TScriptStep& step);
// Carries out a Palette or State step as the program does; false for any
// other kind.
bool CarryOutSettingStep(const TScriptStep& step);
// Carries out a step that is one of the user's operations or settings
// (Slider, Click, the kept-runs steps, Palette, State) as the user's; false
// for the others (Idle, Setup, Resize, Nothing), which each caller carries out
// in its own way.
bool CarryOutUserStep(const TScriptStep& step);
// The one reader of script lines (the replay and the page both use it):
// returns the reason a line is refused, else an empty string with step set.
std::string ReadScriptLine(const std::string& line, TQuorvel4& form, TScriptStep& step);

// The program's start-up, handlers, run loop and drawing code driven by a
// script against recording surfaces. Script lines:
//   slider NAME POS   a user operation of a track bar ending at POS
//   click NAME        a user click on a button
//   idle              one call of the idle handler, its 200 ms wait skipped
//   keep              Keep This Run: the time plot's last run is kept
//   remove-kept N     removes kept run N (1 the oldest)
//   clear-kept        Clear Kept Runs
//   setup LINK        a setup (app/Setup.h) carried out as a link's: a link
//                     or its fragment, one word (what it ignored is logged as
//                     notice "…")
//   palette KEY       the traces' palette chosen: design or distinct
//   resize WxH        the program starts afresh at that client size, as the
//                     page does when it is laid out anew; before any other
//                     operation, at the size the session has, nothing
//   state NAME=VALUE… the model's values and the plot surface's settings
//                     set (app/SessionRecord.h: the first lines of a
//                     recorded session)
// (what a kept-runs command did is logged as notice "…")
// Blank lines and lines starting with # are ignored.
struct TSetup;
class TReplaySession {
public:
    // Drawn: every drawing operation is logged to out. Discarded: the window
    // draws into surfaces that keep nothing and only the other events are
    // logged (the runs and their records are the same).
    enum class TSurfaces { Drawn, Discarded };
    TReplaySession(int clientWidth, int clientHeight, std::ostream& out, TSurfaces surfaces = TSurfaces::Drawn);
    ~TReplaySession();
    TReplaySession(const TReplaySession&) = delete;
    TReplaySession& operator=(const TReplaySession&) = delete;

    // Start-up: the window from its design and FormCreate. A window that shows
    // the session as well gives its two surfaces: they receive every drawing
    // operation the log records, and the buttons keep the observers the window
    // gave them.
    void Start(TCanvas* formView = nullptr, TCanvas* imageView = nullptr);
    // One script line; returns the reason when the line is bad (nothing of it
    // is then carried out), else an empty string.
    std::string Execute(const std::string& line);
    // A setup's text (a link, a fragment or a setup file's) carried out as
    // the page carries out its link; what it ignored is logged as notices.
    void ApplySetupText(const std::string& text);
    // The same for a setup read against this session's window.
    void ApplySetup(const TSetup& setup);

    TQuorvel4& Form();

private:
    // A new start-up at another client size (resize).
    void Restart(int clientWidth, int clientHeight);
    struct TParts;
    std::unique_ptr<TParts> Parts;
    std::ostream& Out;
    TCanvas* FormView = nullptr;
    TCanvas* ImageView = nullptr;
    bool Operated = false; // a line other than a comment carried out since the start-up
};

// When set, every session started afterwards keeps the main window's drawing
// operations in it as well (for a vector figure of what the window shows).
class TFigureCanvas;
extern TFigureCanvas* ReplayFigure;

// When not empty, every session started afterwards carries out this setup
// (a link, a fragment or a setup file's text) right after its start-up.
extern std::string ReplaySetup;

// When set, every session hands its client size and the script lines it
// carried out to this function when it ends; the test suite keeps them, to
// run the same scripts through other builds of the replay tool.
extern void (*OnReplaySessionEnd)(int clientWidth, int clientHeight, const std::string& script);

// A word of a script as a message quotes it: in double quotes, printable
// (a byte outside printable ASCII, a quote or a backslash as \xHH), its
// first 40 characters.
std::string QuotedWord(const std::string& word);

// Longest script line accepted.
constexpr std::size_t MaxScriptLine = 1000;

// How a replay ends.
enum : int {
    ReplayDone = 0,
    // A bad script line: "line N: reason" on err. Also a script stream that
    // fails while being read; the stream's owner knows why and says so.
    ReplayBadScript = 2,
    // The output stream failed (a write or a flush); nothing is printed for
    // it, the stream's owner knows why and says so.
    ReplayOutputFailed = 3,
};

// The whole replay: start-up, then the script line by line, stopping at the
// first bad line. A line longer than MaxScriptLine is refused as soon as its
// limit is passed, without reading on to its end (there may be none).
int RunReplayScript(int clientWidth, int clientHeight, std::istream& script, std::ostream& out, std::ostream& err);
// The same on a session already started.
int RunReplayScript(TReplaySession& session, std::istream& script, std::ostream& out, std::ostream& err);

// Parses "WIDTHxHEIGHT"; false when it is not two positive integers.
bool ParseClientSize(const std::string& text, int& width, int& height);

// A file name as the replay's messages show it: its bytes as given, but a
// control character (a newline, an escape) as a backslash and three octal
// digits, so that a message stays one line and cannot drive the terminal.
std::string ShownName(const std::string& name);
