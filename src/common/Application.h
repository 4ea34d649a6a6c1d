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

    // One idle call as the platform makes it: a floating-point error that
    // leaves the handler is shown in the error box with a full stop appended
    // and the program goes on. Returns the handler's Done flag.
    bool DoIdle();
};

extern TApplication* Application;
