#pragma once
#include <string>

// The platform's application object: the idle callback, the message pass, a
// monotonic high-resolution clock and the error box.
class TApplication {
public:
    virtual ~TApplication() = default;

    using TIdleEvent = void (*)(bool& done);
    TIdleEvent OnIdle = nullptr;
    std::string Title = "quorvel4";

    virtual long long QueryPerformanceCounter() = 0;
    virtual long long QueryPerformanceFrequency() = 0;
    // Handles every pending window message; if none is left and the counter
    // has not reached untilTick, sleeps until a message arrives or it does.
    virtual void ProcessMessages(long long untilTick) = 0;
    // The modal error box with the given text.
    virtual void ShowException(const std::string& text) = 0;
    // A notice for the user that holds nothing up (what a command did, e.g.
    // with the kept runs); important: one the user must not miss. The
    // default tells no one.
    virtual void ShowNotice(const std::string& text, bool important) { (void)text; (void)important; }

    // The message passes that follow a run begun at tick start: they go on
    // until one begins more than period ticks after it, so at least one
    // follows every run and runs start at most once a period. This default
    // waits here, in ProcessMessages. A platform whose message pass cannot
    // wait (a browser page, which must return to the browser to get its
    // input) overrides it to note the wait and carries it out between idle
    // calls with the same test, TRunWait.
    virtual void WaitAfterRun(long long start, long long period);

    // One idle call as the platform makes it: a floating-point error that
    // leaves the handler is shown in the error box with a full stop appended
    // and the program goes on. Returns the handler's Done flag.
    bool DoIdle();
};

extern TApplication* Application;

// The end test of the wait after a run.
struct TRunWait {
    long long Start, Period;
    // The tick a message pass may sleep until.
    long long Until() const { return Start + Period + 1; }
    // True when the pass that begins at tick now is the last.
    bool LastPass(long long now) const { return now - Start > Period; }
};
