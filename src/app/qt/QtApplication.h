#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

#include "common/Application.h"

class QWidget;

// The application object on Qt. The idle handler is called whenever the event
// queue has been emptied, again and again while it reports Done = false; once
// it reports Done = true the program sleeps until the next user operation.
class TQtApplication : public QObject, public TApplication {
public:
    TQtApplication();

    long long QueryPerformanceCounter() override;
    long long QueryPerformanceFrequency() override { return 1000000000LL; }
    void ProcessMessages(long long untilTick) override;
    void ShowException(const std::string& text) override;
    // Hands the notice to OnNotice.
    void ShowNotice(const std::string& text, bool important) override;
    std::function<void(const std::string&, bool)> OnNotice;

    // Asks for an idle call once the events now queued are handled.
    void ArmIdle();
    // Whether an idle call (a run, or the message passes after it) is under way.
    bool Idling() const { return InIdle; }

    QWidget* MainWindow = nullptr;
    // Ends the painting of the off-screen surfaces before anything repaints.
    std::function<void()> FlushSurfaces;
    // The error box, for tests: receives it before it is shown.
    std::function<void(QWidget*)> OnErrorBox;

    // While a menu, dialog or message box that a command opened is up, its
    // nested event loop makes no idle call, so no run starts behind it and
    // the picture stays as it was; the idle call comes once the last closes.
    void Hold();
    void Release();
    // Called after every run, before its message pass, and after every idle
    // call: commands that waited for a sweep are carried out there.
    std::function<void()> AfterRun;

private:
    void Idle();
    QTimer IdleTimer;
    QTimer WakeTimer;
    bool InIdle = false;
    int Holds = 0;
    bool IdleWaiting = false;
};

// Holds the run loop for as long as it lives.
class TRunLoopHold {
public:
    explicit TRunLoopHold(TQtApplication& app) : App(app) { App.Hold(); }
    ~TRunLoopHold() { App.Release(); }
    TRunLoopHold(const TRunLoopHold&) = delete;
    TRunLoopHold& operator=(const TRunLoopHold&) = delete;

private:
    TQtApplication& App;
};
