// Benchmarks of the model, the sweep against its floor, and the time plot.
// Besides Google Benchmark's table it prints the ratios that count: each
// sweep against the bare-loop floor measured in the same run, and one time
// plot at 1920 x 1080 as a share of the 200 ms period.
#include <benchmark/benchmark.h>

#ifdef QUORVEL4_BENCH_QT
#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "app/qt/FigureExport.h"
#include "app/qt/QtCanvas.h"
#include "app/qt/TheoryWindow.h"
#endif
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "SweepFloor.h"
#include "app/Replay.h"
#include "app/SessionRecord.h"
#include "app/Startup.h"
#include "app/Theory.h"
#include "common/Figure.h"
#include "common/PixelCanvas.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/SignalPaths.h"
#include "frequency/TestPlants.h"
#include "model/ExactModel.h"
#include "model/SimState.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/RunRecord.h"
#include "timeplot/TimeResponse.h"

namespace {

class TBenchApplication : public TApplication {
public:
    long long QueryPerformanceCounter() override
    {
        return std::chrono::steady_clock::now().time_since_epoch().count();
    }
    long long QueryPerformanceFrequency() override { return 1000000000LL; }
    void ProcessMessages(long long) override {}
    void ShowException(const std::string&) override {}
};

// The program started on a surface of the caller's choosing.
struct TBenchProgram {
    TBenchProgram(TCanvas& canvas, int w = 1920, int h = 1080) : Host(w, h)
    {
        StartProgram(Form, App, Host, canvas, Image);
    }
    TBenchApplication App;
    TFixedSizeHost Host;
    TNullCanvas Image;
    TQuorvel4 Form;
};

void BM_StepSimulation(benchmark::State& state)
{
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    ResetRun();
    SimState.Target = 120;
    for (auto _ : state) {
        StepSimulation();
        benchmark::DoNotOptimize(SimState);
    }
}
BENCHMARK(BM_StepSimulation);

// The whole exact model from the sliders, as a note beside the plots needs
// it: the continuous model, its step measures, the discrete model, the
// departure, and the sweep's 39 points (3 test plants, 13 frequencies) of the
// selected path, continuous and discrete. Arg: the path.
void BM_ExactModel(benchmark::State& state)
{
    const TSignalPath& path = SignalPaths[state.range(0)];
    TSimState s{};
    s.PosGain = 1.5;
    s.VelGain = 75;
    s.TotalMass = 0.2;
    s.TimeStep = 0.0005;
    s.Controlling = true;
    const double Factor = std::exp(std::log(130.0) / 12); // the sweep's step from 0.1 to 13 rad/s
    for (auto _ : state) {
        const TModelParameters p = ModelParametersOf(s);
        const TContinuousModel c = ContinuousModel(p);
        benchmark::DoNotOptimize(ContinuousStepMeasures(c, 120));
        benchmark::DoNotOptimize(DiscreteModel(p));
        benchmark::DoNotOptimize(ModelDeparture(p));
        for (const TTestPlant& plant : TestPlants) {
            TModelParameters q = p;
            q.DampingRate = plant.DampingRate;
            q.SpringRate = plant.SpringRate;
            q.TotalMass = 0.2 + plant.LoadMass;
            double w = 0.1;
            for (int k = 0; k < 13; ++k, w *= Factor) {
                benchmark::DoNotOptimize(ContinuousFrequencyResponse(q, path.ModelInput, path.ModelOutput, w));
                benchmark::DoNotOptimize(DiscreteFrequencyResponse(q, path.ModelInput, path.ModelOutput, w));
            }
        }
        s.PosGain = s.PosGain == 1.5 ? 0.5 : 1.5; // a slider moved: under- and over-damped in turn
    }
}
BENCHMARK(BM_ExactModel)->DenseRange(0, SignalPathCount - 1);

// A full sweep and its floor in turn, from the same start, so that both see
// the same moments of a noisy machine. The benchmark's time is the sweep's;
// the counters give the fastest of each and their ratio, the figure that
// counts. After every sweep the floor must end in bit for bit the same state.
void BM_Sweep(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    const int selection = static_cast<int>(state.range(0));
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    RunTimeResponse(); // as in the program: a time plot runs before the sweep
    double bestSweep = 1e300, bestFloor = 1e300;
    bool same = true;
    for (auto _ : state) {
        Selection = selection;
        ResetRun();
        const TSimState start = SimState;
        const auto t0 = Clock::now();
        RunFrequencySweep(SignalPaths[selection].Input, SignalPaths[selection].Output);
        const auto t1 = Clock::now();
        const TFloorResult floor = SweepFloor(selection, start.PosGain, start.VelGain, start.Force, start.PosError);
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        same = same && floor.Force == SimState.Force && floor.Position == SimState.MassPosition &&
               floor.Velocity == SimState.MassVelocity;
        bestSweep = std::min(bestSweep, Ms(t1 - t0).count());
        bestFloor = std::min(bestFloor, Ms(t2 - t1).count());
    }
    if (!same)
        state.SkipWithError("the sweep and its floor did not end bit for bit the same");
    state.counters["sweep_ms"] = bestSweep;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = bestSweep / bestFloor;
    state.SetLabel(SignalPaths[selection].Button);
}
BENCHMARK(BM_Sweep)->DenseRange(0, SignalPathCount - 1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TimeResponseDiscard(benchmark::State& state)
{
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    for (auto _ : state)
        RunTimeResponse();
}
BENCHMARK(BM_TimeResponseDiscard)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The time plot with its run record kept and without, in turn, on the
// discarding surface, so that both see the same moments of a noisy machine:
// the counters give the fastest of each and their ratio, what keeping the
// record costs.
void BM_TimeResponseRecord(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    double bestOn = 1e300, bestOff = 1e300;
    bool onFirst = true;
    for (auto _ : state) {
        // Which goes first alternates, so that neither always follows the other.
        double times[2];
        for (bool keep : {onFirst, !onFirst}) {
            KeepTimePlotRecord = keep;
            const auto t0 = Clock::now();
            RunTimeResponse();
            times[keep] = Ms(Clock::now() - t0).count();
        }
        onFirst = !onFirst;
        state.SetIterationTime(times[1] / 1000);
        bestOn = std::min(bestOn, times[1]);
        bestOff = std::min(bestOff, times[0]);
    }
    KeepTimePlotRecord = true;
    state.counters["record_ms"] = bestOn;
    state.counters["bare_ms"] = bestOff;
}
BENCHMARK(BM_TimeResponseRecord)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Record Session to its limit: the cost of a recorded line in the first
// tenth of a full recording and in the last, which stay alike (the text
// grows by appending; nothing is kept per line besides it).
void BM_SessionRecording(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::ostringstream out;
    TReplaySession session(1280, 800, out);
    session.Start();
    const long lines = TSessionRecord::DefaultMaxLines;
    double first = 0, last = 0;
    for (auto _ : state) {
        TSessionRecord recorder;
        recorder.Start(session.Form());
        const long tenth = (lines - recorder.Lines()) / 10;
        for (int part = 0; part < 10; ++part) {
            const auto t0 = Clock::now();
            for (long i = 0; i < tenth; ++i)
                if (i % 3 == 0)
                    recorder.Operated(session.Form().Gain3);
                else
                    recorder.Run();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / tenth;
            if (part == 0)
                first = ns;
            if (part == 9)
                last = ns;
        }
        benchmark::DoNotOptimize(recorder.Script().size());
        state.counters["script_MB"] = recorder.Script().size() / 1e6;
    }
    state.counters["first_tenth_ns_per_line"] = first;
    state.counters["last_tenth_ns_per_line"] = last;
}
BENCHMARK(BM_SessionRecording)->Iterations(3)->Unit(benchmark::kMillisecond);

// The time plot drawn through the figure canvas the window keeps for its
// vector figures, in turn with the bare discarding surface.
void BM_TimeResponseFigure(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    TNullCanvas canvas;
    TFigureCanvas figure(&canvas);
    TBenchProgram program(canvas);
    double bestFigure = 1e300, bestBare = 1e300;
    for (auto _ : state) {
        FormCanvas = &figure;
        const auto t0 = Clock::now();
        RunTimeResponse();
        const auto t1 = Clock::now();
        FormCanvas = &canvas;
        RunTimeResponse();
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        bestFigure = std::min(bestFigure, Ms(t1 - t0).count());
        bestBare = std::min(bestBare, Ms(t2 - t1).count());
    }
    state.counters["figure_ms"] = bestFigure;
    state.counters["bare_ms"] = bestBare;
    state.counters["ops"] = static_cast<double>(figure.Ops().size());
}
BENCHMARK(BM_TimeResponseFigure)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The root locus over a slider's whole range: the damping slider's 1,001
// positions, each the exact model's poles.
void BM_RootLocus(benchmark::State& state)
{
    TSimState s{};
    s.PosGain = 1.5;
    s.VelGain = 75;
    s.BaseMass = s.TotalMass = 0.2;
    s.TimeStep = 0.0005;
    s.Controlling = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(RootLocus(s, 4, 0));
}
BENCHMARK(BM_RootLocus)->Unit(benchmark::kMillisecond)->Repetitions(5);

// One time plot with the Theory window closed, and with it open, in turn (which
// goes first alternates). Open, what is left in the run's path is what the
// window does at the end of a run: with the GUI it compares what its view was
// drawn from with the state now and, where that changed, arms its single-shot
// zero timer (not again while it is pending). The window's update itself
// then comes from the event loop, between runs: here after the timed run, as
// the timer's firing would, timed apart. It compares what its view was drawn
// from with the state now, and where that changed draws the frame anew: the
// model, the root locus against the damping slider (1,001 points), its view as
// figure operations and the table's text, and with the GUI the view painted
// into the window's image. Arg 0: at rest (the runs of the run loop with no
// slider moved, where nothing is drawn anew); 1: a slider moved before every
// run (a drag), where every run draws the frame anew. The time plot goes into
// the window's surface with the GUI, else into the discarding one, at 1920 x
// 1080. The counters give the fastest of each, and of the update.
void BM_TheoryWindow(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
#ifdef QUORVEL4_BENCH_QT
    TQtCanvas canvas(nullptr, QSize(1920, 1080), 1, QColor(180, 180, 180), QColor(180, 180, 180));
    const TTextMeasure measure = TheoryTextBox;
    QImage image(TheoryViewWidth, TheoryViewHeight, QImage::Format_RGB32);
    QTimer later;
    later.setSingleShot(true);
    later.setInterval(0);
#else
    TNullCanvas canvas;
    const TTextMeasure measure = EstimateTextBox;
#endif
    TBenchProgram program(canvas);
    TheoryChoice.LocusSlider = 4;
    double bestOpen = 1e300, bestClosed = 1e300, bestUpdate = 1e300;
    bool openFirst = true;
    const bool moving = state.range(0) == 1;
    int i = 0;
    std::optional<TTheoryStamp> drawn;
    for (auto _ : state) {
        double times[2];
        for (bool open : {openFirst, !openFirst}) {
            if (moving)
                program.Form.Gain3.UserChange(++i % 2 ? 16 : 15);
            const auto t0 = Clock::now();
            RunTimeResponse();
#ifdef QUORVEL4_BENCH_QT
            canvas.Flush();
            if (open && !later.isActive() && !(drawn && *drawn == CurrentTheoryStamp(TheoryRootLocus, 1)))
                later.start();
#endif
            times[open] = Ms(Clock::now() - t0).count();
            if (!open)
                continue;
            // The deferred update, as the timer's firing does it.
            const auto t1 = Clock::now();
#ifdef QUORVEL4_BENCH_QT
            later.stop();
#endif
            const TTheoryStamp stamp = CurrentTheoryStamp(TheoryRootLocus, 1);
            if (!(drawn && *drawn == stamp)) {
                drawn = stamp;
                const TTheoryFrame frame = CurrentTheoryFrame(TheoryRootLocus, measure);
                benchmark::DoNotOptimize(frame.Text.data());
#ifdef QUORVEL4_BENCH_QT
                image.fill(Qt::white);
                QPainter p(&image);
                PaintFigureOps(p, frame.View.Ops, 0);
#endif
            }
            bestUpdate = std::min(bestUpdate, Ms(Clock::now() - t1).count());
        }
        openFirst = !openFirst;
        state.SetIterationTime(times[1] / 1000);
        bestOpen = std::min(bestOpen, times[1]);
        bestClosed = std::min(bestClosed, times[0]);
    }
    TheoryChoice = {};
    state.counters["theory_open_ms"] = bestOpen;
    state.counters["theory_closed_ms"] = bestClosed;
    state.counters["theory_update_ms"] = bestUpdate;
    state.SetLabel(moving ? "a slider moved before each run" : "at rest");
}
BENCHMARK(BM_TheoryWindow)->DenseRange(0, 1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef QUORVEL4_BENCH_QT
// The parts of the Theory window's update after a run: the frame (the model,
// the locus, the view's operations and the text) measured with the window's
// fonts, and the view painted into the window's image.
void BM_TheoryFrameQt(benchmark::State& state)
{
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    TheoryChoice.LocusSlider = 4;
    for (auto _ : state)
        benchmark::DoNotOptimize(CurrentTheoryFrame(static_cast<int>(state.range(0)), TheoryTextBox));
    TheoryChoice = {};
}
BENCHMARK(BM_TheoryFrameQt)->DenseRange(0, TheoryViewCount - 1)->Unit(benchmark::kMillisecond);

void BM_TheoryPaintQt(benchmark::State& state)
{
    TNullCanvas canvas;
    TBenchProgram program(canvas);
    TheoryChoice.LocusSlider = 4;
    const TTheoryFrame frame = CurrentTheoryFrame(static_cast<int>(state.range(0)), WindowTextBox);
    QImage image(TheoryViewWidth, TheoryViewHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        PaintFigureOps(p, frame.View.Ops, 0);
    }
    TheoryChoice = {};
}
BENCHMARK(BM_TheoryPaintQt)->DenseRange(0, TheoryViewCount - 1)->Unit(benchmark::kMillisecond);
#endif

// A stream that keeps nothing, for the draw log no one reads.
class TDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The figure the window keeps for its vector figures, with the controller off
// (the traces run far off the surface and start elsewhere each run): one run
// after `runs` open-loop runs, or after `runs` toggles of the controller (the
// second argument 1), at 1920 x 1080. Flat from 10 to 1,000 runs, and the
// same after toggles, means nothing kept grows with the runs.
void BM_FigureOpenLoop(benchmark::State& state)
{
    const long runs = state.range(0);
    const bool toggles = state.range(1) != 0;
    TDiscard discard;
    std::ostream out(&discard);
    TFigureCanvas figure;
    ReplayFigure = &figure;
    {
        TReplaySession session(1920, 1080, out);
        session.Start();
        if (!toggles)
            session.Execute("click Button3"); // off
        for (long i = 0; i < runs; ++i) {
            if (toggles) {
                session.Execute("click Button3"); // off
                session.Execute("idle");
                session.Execute("click Button3"); // on
            }
            session.Execute("idle");
        }
        if (toggles)
            session.Execute("click Button3");
        for (auto _ : state)
            session.Execute("idle");
        state.counters["ops"] = static_cast<double>(figure.Ops().size());
    }
    ReplayFigure = nullptr;
}
BENCHMARK(BM_FigureOpenLoop)
    ->ArgNames({"runs", "toggles"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

#ifdef QUORVEL4_BENCH_QT
// A time plot into the real Qt surface (the off-screen image the window
// shows), its frame ended as the window ends it. Arguments: the device pixel
// ratio (a 1920 x 1080 client: 3840 x 2160 device pixels at 2) and how the
// frames go: 0 at rest (every run draws the same picture, which the surface
// finds the same and does not draw again), 1 moving (the reference slider
// alternates, so every run draws a new picture and compares it), 2 moving with
// the comparison off (every run drawn at once, no comparison). The cost of
// the comparison is 1 against 2.
void BM_TimeResponseQt(benchmark::State& state)
{
    const qreal dpr = static_cast<qreal>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    TQtCanvas canvas(nullptr, QSize(1920, 1080), dpr, QColor(180, 180, 180), QColor(180, 180, 180));
    if (mode == 2)
        canvas.CompareFrames(false);
    TBenchProgram program(canvas);
    int i = 0;
    for (auto _ : state) {
        if (mode != 0)
            program.Form.Stepreference.UserChange(++i % 2 ? 51 : 50);
        RunTimeResponse();
        canvas.Flush();
    }
    state.SetLabel(mode == 0 ? "at rest" : mode == 1 ? "moving" : "moving, no comparison");
}
BENCHMARK(BM_TimeResponseQt)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// One time plot into the window's Qt surface at 1920 x 1080 with no kept run
// and with eight (each of its own position gain, so each trace and label is
// drawn), in turn, the reference slider alternating so that every run draws
// a new picture: the counters give the fastest of each, their ratio, and the
// memory the eight kept runs hold.
void BM_TimeResponseKeptRuns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    TQtCanvas canvas(nullptr, QSize(1920, 1080), 1, QColor(180, 180, 180), QColor(180, 180, 180));
    TBenchProgram program(canvas);
    for (int i = 0; i < MaxKeptRuns; ++i) {
        program.Form.Gain3.UserChange(10 + 10 * i);
        RunTimeResponse();
        KeepRun(TimePlotRecord);
    }
    program.Form.Gain3.UserChange(15);
    std::size_t bytes = sizeof(TKeptRuns) + KeptRuns.Runs.capacity() * sizeof(KeptRuns.Runs[0]);
    for (const auto& k : KeptRuns.Runs)
        bytes += sizeof(TKeptRun) + k->Record.Samples.size() * sizeof(TRunSample) + k->Measures.Note.capacity() +
                 k->Measures.DepartureNote.capacity();
    std::vector<std::unique_ptr<TKeptRun>> eight = std::move(KeptRuns.Runs), none;
    double best[2] = {1e300, 1e300};
    bool keptFirst = true;
    int i = 0;
    for (auto _ : state) {
        double times[2];
        for (bool kept : {keptFirst, !keptFirst}) {
            KeptRuns.Runs = std::move(kept ? eight : none);
            program.Form.Stepreference.UserChange(++i % 2 ? 51 : 50);
            const auto t0 = Clock::now();
            RunTimeResponse();
            canvas.Flush();
            times[kept] = Ms(Clock::now() - t0).count();
            (kept ? eight : none) = std::move(KeptRuns.Runs);
        }
        keptFirst = !keptFirst;
        state.SetIterationTime(times[1] / 1000);
        best[0] = std::min(best[0], times[0]);
        best[1] = std::min(best[1], times[1]);
    }
    KeptRuns.Runs.clear();
    state.counters["kept_ms"] = best[1];
    state.counters["none_ms"] = best[0];
    state.counters["kept_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TimeResponseKeptRuns)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// One segment of a trace, one column to the right and a few pixels down,
// with a 2-pixel pen, through the toolkit's painter.
void BM_SegmentQPainter(benchmark::State& state)
{
    QImage image(QSize(1920, 1080), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    int x = 250;
    for (auto _ : state) {
        p.drawLine(x, 300, x + 1, 303);
        x = x < 1900 ? x + 1 : 250;
    }
}
BENCHMARK(BM_SegmentQPainter);
#endif

// The same segment through the surface's own rasteriser (drawn at once, as
// with the comparison off).
class TNoTextCanvas : public TPixelCanvas {
public:
    using TPixelCanvas::TPixelCanvas;

protected:
    TPixelRect RenderText(int, int, const std::string&) override { return {}; }
};

void BM_SegmentPixelCanvas(benchmark::State& state)
{
    TNoTextCanvas canvas(1920, 1080, 1.0, TPixelFormat::Xrgb32, clWhite, clWhite);
    canvas.CompareFrames(false);
    canvas.PenColor = clRed;
    canvas.PenWidth = 2;
    int x = 250;
    for (auto _ : state) {
        canvas.MoveTo(x, 300);
        canvas.LineTo(x + 1, 303);
        x = x < 1900 ? x + 1 : 250;
    }
    canvas.EndFrame();
}
BENCHMARK(BM_SegmentPixelCanvas);

// Whether a run ended early: Google Benchmark 1.7 (Debian 12) has
// Run::error_occurred, 1.8 and later (Debian 13: 1.9) Run::skipped instead.
template <class TRun>
bool RunEndedEarly(const TRun& r)
{
    if constexpr (requires { r.error_occurred; })
        return r.error_occurred;
    else
        return r.skipped != decltype(r.skipped){};
}

// Collects the time per iteration of every repetition, by benchmark name.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !RunEndedEarly(r) && r.iterations > 0)
                Times[r.benchmark_name()].push_back(r.GetAdjustedRealTime() * ToMs(r.time_unit));
            if (r.counters.count("figure_ms"))
                Figure = {r.counters.at("figure_ms").value, r.counters.at("bare_ms").value};
            if (r.counters.count("theory_open_ms"))
                Theory[r.report_label] = {r.counters.at("theory_open_ms").value, r.counters.at("theory_closed_ms").value};
            if (r.counters.count("record_ms"))
                Record = {r.counters.at("record_ms").value, r.counters.at("bare_ms").value};
            if (r.counters.count("kept_ms"))
                Kept = {r.counters.at("kept_ms").value, r.counters.at("none_ms").value,
                        r.counters.at("kept_bytes").value};
            if (r.counters.count("ratio"))
                Interleaved[r.benchmark_name()] = {r.counters.at("sweep_ms").value, r.counters.at("floor_ms").value};
        }
    }
    double Min(const std::string& name) const
    {
        auto it = Times.find(name);
        return it == Times.end() ? 0 : *std::min_element(it->second.begin(), it->second.end());
    }
    double Median(const std::string& name) const
    {
        auto it = Times.find(name);
        if (it == Times.end())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    static double ToMs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        default:
            return 1000;
        }
    }
    std::map<std::string, std::vector<double>> Times;

public:
    std::map<std::string, std::pair<double, double>> Interleaved;
    std::pair<double, double> Record{0, 0};
    std::pair<double, double> Figure{0, 0};
    struct {
        double KeptMs, NoneMs, Bytes;
    } Kept{0, 0, 0};
    std::map<std::string, std::pair<double, double>> Theory;
};

} // namespace

int main(int argc, char** argv)
{
#ifdef QUORVEL4_BENCH_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nSweep / floor, run in turn from the same start (fastest of 10 each):\n");
    for (int s = 0; s < SignalPathCount; ++s) {
        const auto it = reporter.Interleaved.find("BM_Sweep/" + std::to_string(s) + "/iterations:10/manual_time");
        if (it != reporter.Interleaved.end())
            std::printf("  %-9s %.3f  [%.1f ms vs %.1f ms]\n", SignalPaths[s].Button, it->second.first / it->second.second,
                        it->second.first, it->second.second);
    }
    std::printf("Time plot at 1920x1080 (fastest of 5, median in brackets), as a share of the 200 ms period:\n");
    for (int dpr : {1, 2}) {
        const char* const modes[3] = {"at rest", "moving", "moving, no comparison"};
        for (int mode = 0; mode < 3; ++mode) {
            const std::string name =
                "BM_TimeResponseQt/" + std::to_string(dpr) + "/" + std::to_string(mode) + "/repeats:5";
            if (reporter.Min(name) > 0)
                std::printf("  into the Qt surface, ratio %d, %-22s %.2f ms = %.2f %% (%.2f %%)\n", dpr, modes[mode],
                            reporter.Min(name), reporter.Min(name) / 2.0, reporter.Median(name) / 2.0);
        }
    }
    const std::string null = "BM_TimeResponseDiscard/repeats:5";
    if (reporter.Min(null) > 0)
        std::printf("  into the discarding surface:                 %.2f ms = %.2f %%\n", reporter.Min(null),
                    reporter.Min(null) / 2.0);
    if (reporter.Record.second > 0)
        std::printf("Time plot with its run record / without, in turn (fastest of 2000 each): %.3f  [%.3f ms vs %.3f ms]\n",
                    reporter.Record.first / reporter.Record.second, reporter.Record.first, reporter.Record.second);
    if (reporter.Figure.second > 0)
        std::printf("Time plot through the window's figure canvas / without (fastest of 200 each): %.3f  [%.3f ms vs "
                    "%.3f ms]\n",
                    reporter.Figure.first / reporter.Figure.second, reporter.Figure.first, reporter.Figure.second);
    if (reporter.Kept.NoneMs > 0)
        std::printf("Time plot into the Qt surface with 8 kept runs / none, in turn (fastest of 200 each): %.3f  [%.3f ms "
                    "vs %.3f ms]; the 8 kept runs hold %.0f kB\n",
                    reporter.Kept.KeptMs / reporter.Kept.NoneMs, reporter.Kept.KeptMs, reporter.Kept.NoneMs,
                    reporter.Kept.Bytes / 1024);
    for (const auto& [label, t] : reporter.Theory)
        std::printf("Time plot with the Theory window open / closed, %s, in turn (fastest of 200 each): %.3f  [%.3f "
                    "ms vs %.3f ms]\n",
                    label.c_str(), t.first / t.second, t.first, t.second);
    if (reporter.Min("BM_RootLocus/repeats:5") > 0)
        std::printf("Root locus of 1,001 points (fastest of 5, median in brackets): %.3f ms (%.3f ms)\n",
                    reporter.Min("BM_RootLocus/repeats:5"), reporter.Median("BM_RootLocus/repeats:5"));
    benchmark::Shutdown();
    return 0;
}
