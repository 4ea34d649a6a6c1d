#include "app/web/WebPlatform.h"

#include "app/web/GlyphTable.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>

// The page's side of each call is in page.js, on the object Q4Page.
EM_JS(void, PageFlush, (int canvasId, const void* pixels, int deviceWidth, int deviceHeight, int left, int top, int right, int bottom), {
    Q4Page.flush(canvasId, pixels, deviceWidth, deviceHeight, left, top, right, bottom);
});
EM_JS(void, PageRenderText, (void* pixels, int deviceWidth, int deviceHeight, double ratio, int x, int y, const char* text, int inPoints, int size, int fontRgb, int brushRgb, int* box), {
    Q4Page.renderText(pixels, deviceWidth, deviceHeight, ratio, x, y, UTF8ToString(text), inPoints, size, fontRgb, brushRgb, box);
});
EM_JS(void, PageShowError, (const char* title, const char* text), {
    Q4Page.showError(UTF8ToString(title), UTF8ToString(text));
});
EM_JS(void, PageSchedule, (double milliseconds), {
    Q4Page.schedule(milliseconds);
});

TWebCanvas::TWebCanvas(int canvasId, int width, int height, double devicePixelRatio, TColor windowColor, TColor fill)
    : TPixelCanvas(width, height, devicePixelRatio, TPixelFormat::Rgba8888, windowColor, fill), CanvasId(canvasId)
{
}

void TWebCanvas::Flush()
{
    const TPixelRect area = EndFrame();
    if (area.Empty() || !Pixels())
        return;
    const double r = DevicePixelRatio();
    auto device = [](double v, int limit) { return std::max(0, std::min(limit, static_cast<int>(v))); };
    PageFlush(CanvasId, Pixels(), DeviceWidth(), DeviceHeight(), device(std::floor(area.Left * r), DeviceWidth()),
              device(std::floor(area.Top * r), DeviceHeight()), device(std::ceil(area.Right * r), DeviceWidth()),
              device(std::ceil(area.Bottom * r), DeviceHeight()));
}

void TWebCanvas::FlushAll()
{
    EndFrame();
    if (Pixels())
        PageFlush(CanvasId, Pixels(), DeviceWidth(), DeviceHeight(), 0, 0, DeviceWidth(), DeviceHeight());
}

TPixelRect TWebCanvas::RenderText(int x, int y, const std::string& text)
{
    int box[2] = {0, 0}; // width and height in the program's pixels
    // The desktop's glyphs where the table has them; else the browser's.
    const TGlyphTarget target{Pixels(), DeviceWidth(), DeviceHeight(), DevicePixelRatio()};
    if (!Pixels() || !DrawGlyphText(WindowGlyphs, target, FontInPoints, FontSize, x, y, text, PixelOf(FontColor),
                                    PixelOf(BrushColor), box[0], box[1]))
        PageRenderText(Pixels(), DeviceWidth(), DeviceHeight(), DevicePixelRatio(), x, y, text.c_str(), FontInPoints,
                       FontSize, Resolve(FontColor), Resolve(BrushColor), box);
    // A pixel around the box for glyphs that reach over its edge.
    const TPixelRect area{x - 1, y - 1, x + box[0] + 1, y + box[1] + 1};
    if (KeepTextBoxes)
        TextBoxes.push_back(area);
    return area;
}

long long TWebApplication::QueryPerformanceCounter()
{
    // performance.now() in milliseconds, as nanoseconds.
    return static_cast<long long>(emscripten_get_now() * 1e6);
}

void TWebApplication::ShowException(const std::string& text)
{
    if (FlushSurfaces)
        FlushSurfaces();
    ErrorOpen = true;
    PageShowError(Title.c_str(), text.c_str());
}

void TWebApplication::WaitAfterRun(long long start, long long period)
{
    Wait = {start, period};
    Waiting = true;
}

void TWebApplication::Schedule(double milliseconds)
{
    Scheduled = true;
    PageSchedule(milliseconds);
}

void TWebApplication::ArmIdle()
{
    // A wait that nothing goes on with (after a run outside the run loop, a
    // link's at start-up) goes on from the next step; a step put off while
    // hidden is taken when the page is shown.
    if (!Stopped && !Scheduled && !ErrorOpen && !PutOff)
        Schedule(0);
}

void TWebApplication::ContinueWait()
{
    // One message pass of the wait: the browser's, until the end of the period
    // or, when this pass is the last, until what is pending has been handled.
    const long long now = QueryPerformanceCounter();
    if (Wait.LastPass(now)) {
        Waiting = false;
        Schedule(0);
    } else {
        Schedule(std::ceil(static_cast<double>(Wait.Until() - now) / 1e6));
    }
}

void TWebApplication::Tick()
{
    ++Steps;
    Scheduled = false;
    if (Stopped || ErrorOpen)
        return;
    if (Hidden) {
        PutOff = true;
        return;
    }
    if (Waiting) {
        ContinueWait();
        return;
    }
    const bool done = DoIdle();
    if (FlushSurfaces)
        FlushSurfaces();
    if (Stopped || ErrorOpen)
        return; // closing the box goes on
    if (Waiting) {
        ++Runs;
        ContinueWait();
    } else if (!done)
        Schedule(0);
}

void TWebApplication::ErrorClosed()
{
    ErrorOpen = false;
    // As after the desktop's box: the idle call that failed reported Done =
    // false, so the next one follows.
    Waiting = false;
    if (!Stopped && !Scheduled)
        Schedule(0);
}

void TWebApplication::Stop()
{
    Stopped = true;
    Waiting = false;
}

void TWebApplication::SetHidden(bool hidden)
{
    Hidden = hidden;
    if (!hidden && PutOff) {
        PutOff = false;
        if (!Scheduled)
            Schedule(0);
    }
}

const char* TWebApplication::State() const
{
    if (Stopped)
        return "stopped";
    if (PutOff)
        return "hidden";
    if (ErrorOpen)
        return "error";
    if (Waiting)
        return "waiting";
    return Scheduled ? "due" : "asleep";
}
