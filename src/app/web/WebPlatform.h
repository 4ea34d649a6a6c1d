#pragma once
#include <vector>

#include "app/Form.h"
#include "common/Application.h"
#include "common/PixelCanvas.h"

// The program in a browser page. The page's script (page.js) shows the
// controls as HTML elements over one canvas for the client area, renders text
// with the window's font and calls back in through the functions exported by
// main.cpp.

// A surface over RGBA pixels that the page copies into an HTML canvas. Text
// is drawn one opaque box at a time into the same pixels from the glyphs the
// desktop's surface drew at build time (GlyphTable.h); what the table has no
// glyphs for, the page renders with the browser's font renderer.
class TWebCanvas : public TPixelCanvas {
public:
    // canvasId: the page's canvas that shows it (0 the client area, 1 the
    // legend).
    TWebCanvas(int canvasId, int width, int height, double devicePixelRatio, TColor windowColor, TColor fill);
    // Copies what changed since the last call into the page's canvas.
    void Flush();
    // Copies all of it (the first picture).
    void FlushAll();

    // The opaque text boxes drawn, with the pixel around them that glyphs may
    // reach, when asked to keep them (the browser test compares the pixels
    // outside them exactly).
    bool KeepTextBoxes = false;
    std::vector<TPixelRect> TextBoxes;

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override;

private:
    int CanvasId;
};

// The run loop on the browser's event loop. A call cannot wait inside the
// page, so the idle handler's wait after a run is noted (WaitAfterRun) and
// carried out by returning to the browser, which handles the user's input in
// the meantime, until a timer at the end of the period. An idle call that
// reports Done = false is followed by the next one right after the browser
// has handled what is pending; Done = true leaves the page asleep until the
// next user operation. The error box is a modal dialog of the page; the run
// loop goes on when it is closed. (Splitting the wait rather than letting the
// message pass yield with emscripten's Asyncify keeps the core's code free of
// Asyncify's instrumentation, so the sweep runs as fast as the native one,
// and leaves the desktop's message passes exactly as they were.)
class TWebApplication : public TApplication {
public:
    long long QueryPerformanceCounter() override;
    long long QueryPerformanceFrequency() override { return 1000000000LL; }
    // The browser hands the page its messages between calls: nothing is
    // pending inside one.
    void ProcessMessages(long long) override {}
    void ShowException(const std::string& text) override;
    void WaitAfterRun(long long start, long long period) override;

    // Asks for an idle call unless one is due already (or the wait after a
    // run, when it is not going on).
    void ArmIdle();
    // The page's timer: the next step of the run loop.
    void Tick();
    // The error box was closed.
    void ErrorClosed();
    // No more idle calls of the run loop (the replay of a script in the page).
    void Stop();
    // While the page is hidden the run loop's step that falls due is put
    // off, and taken when the page is shown again: a hidden page runs
    // nothing and goes on where it was.
    void SetHidden(bool hidden);

    // Copies the surfaces into the page; set by start-up.
    void (*FlushSurfaces)() = nullptr;

    // For the browser test: the runs and the steps (timer calls) so far, and
    // what the run loop does now
    // ("asleep" until a user operation, "waiting" after a run, "due" for the
    // next idle call, "error" while the error box is open, "stopped",
    // "hidden" while a step is put off until the page is shown).
    long Runs = 0, Steps = 0;
    const char* State() const;

private:
    void Schedule(double milliseconds);
    void ContinueWait();

    bool Stopped = false;
    bool Scheduled = false;
    bool Waiting = false;
    bool ErrorOpen = false;
    bool Hidden = false;
    bool PutOff = false; // a step fell due while hidden
    TRunWait Wait{0, 0};
};
