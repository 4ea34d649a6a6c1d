#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TControl;
class TQuorvel4;

// Record Session: what the user does from the moment it starts, written as a
// replay script (app/Replay.h) that brings quorvel4-replay to the same draw
// log, data and picture as the window. The core's handlers, its run loop and
// its commands tell the recorder in use (SessionRecording); the platforms
// only start it, stop it and save its text.
//
// The script begins with the lines that bring a fresh replay to the window
// as it is when the recording starts: "resize" with the client size,
// "palette distinct" when that palette is in use, a "slider" line for each
// track bar whose position or read-out differs from the start-up's, "click
// Button3" with the controller off, and a "state" line with the model's and
// the plot surface's settings exactly as the next run starts from them. Then
// "# the session from here" and the events: "idle" for each run the run
// loop makes, the user's slider and button operations, the kept-runs
// commands, the palette chosen and (on the page) each new layout.
class TSessionRecord {
public:
    // The longest recording, in lines: at a run every 200 ms, more than
    // thirteen hours of runs alone (a few MB of text).
    static constexpr long DefaultMaxLines = 250000;
    explicit TSessionRecord(long maxLines = DefaultMaxLines) : MaxLines(maxLines) {}

    // Why a recording cannot start now, or an empty string. It starts on the
    // time plot with nothing kept and no challenge: a sweep shown or pending,
    // the kept runs and a challenge's live check come from runs before it,
    // which the script does not hold.
    static std::string CannotStart();
    // Begins a recording of the window (the started program's form), after
    // what is recorded so far has been dropped; false (nothing begun) when
    // CannotStart says why.
    bool Start(const TQuorvel4& form);
    // Ends the recording; its script.
    std::string Stop();

    bool Recording() const { return On; }
    // The limit stopped it: it records nothing more until Stop.
    bool Full() const { return IsFull; }
    long Lines() const { return Count; }
    const std::string& Script() const { return Text; }

    // The events. Each is written only while recording and not during a
    // start-up (StartProgram's FormCreate is the replay's own).
    void Operated(const TControl& control); // "slider NAME POS" or "click NAME"
    void Run();                              // "idle"
    void Add(const std::string& line);       // any other line

    // Told once when the limit is reached, with the note for the user.
    std::function<void(const std::string&)> OnLimit;

private:
    long MaxLines;
    bool On = false, IsFull = false;
    long Count = 0;
    std::string Text;
};

// The recording the core's handlers tell, or none (a platform setting, kept
// across start-ups: the page starts the program again at a new layout).
extern TSessionRecord* SessionRecording;

// The core's side: each tells the recording in use, if any.
void NoteOperation(const TControl& control);
void NoteRun();
void NoteLine(const std::string& line);

// While it lives, nothing is recorded: a script line that makes operations
// of its own (setup) is recorded as itself.
class TRecordPause {
public:
    TRecordPause();
    ~TRecordPause();
    TRecordPause(const TRecordPause&) = delete;
    TRecordPause& operator=(const TRecordPause&) = delete;
};

// While it lives, a start-up is going on: nothing is recorded, and at its
// end the track bars' positions and the buttons' captions are noted as the
// start-up leaves them (what the recording's first lines compare with).
class TStartUpScope {
public:
    explicit TStartUpScope(const TQuorvel4& form);
    ~TStartUpScope();
    TStartUpScope(const TStartUpScope&) = delete;
    TStartUpScope& operator=(const TStartUpScope&) = delete;

private:
    const TQuorvel4& Form;
};

// The "state" line: the model's values and the plot surface's settings as
// they are now, each value printed so that it reads back as the same double.
std::string StateLine();

// A "state" line's settings, read but not yet carried out.
struct TStateValues {
    std::vector<std::pair<int, double>> Values; // a field's index, its value
};
// Reads the words after "state"; the reason when they are bad.
std::string ReadStateWords(const std::vector<std::string>& words, TStateValues& values);
// Sets them (the model's and FormCanvas's).
void CarryOutState(const TStateValues& values);
