// The data tables (CSV for files, TSV for the clipboard) and the replay's
// --csv, --svg and --pdf: contents, statuses and what they leave on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/DataExport.h"
#include "app/Replay.h"
#include "common/Figure.h"
#include "common/PixelCanvas.h"
#include "common/PlainNumber.h"
#include "frequency/SweepRecord.h"
#include "support/ProcessRun.h"
#include "support/ReplayRun.h"
#include "timeplot/RunRecord.h"

namespace {

std::vector<std::vector<std::string>> Cells(const std::string& text, char delimiter)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitLines(text)) {
        std::vector<std::string> row(1);
        for (char c : line) {
            if (c == delimiter)
                row.emplace_back();
            else
                row.back() += c;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(PlainNumber, ShortestTextReadsBackTheSameDouble)
{
    const double values[] = {0, 0.005, 0.015, 1.0 / 3, 120, 1e-5, -2.5e-300, 1e300, 161.20571466928837, 12345678,
                             -0.1, 5e15, 0.1 + 0.2};
    for (double v : values) {
        const std::string t = ShortestText(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        EXPECT_EQ(t.find(','), std::string::npos) << t;
    }
    EXPECT_EQ(ShortestText(0.005), "0.005");
    EXPECT_EQ(ShortestText(120), "120");
    EXPECT_EQ(ShortestText(1e-5), "1e-05");
    EXPECT_EQ(FixedText(5.145, 1), "5.1");
}

// Every cell of the time plot's table is the kept value, exactly; the
// parameters and measurements are columns of their own on every row.
TEST(DataExport, TheTimePlotTableHoldsTheRecord)
{
    const TReplayResult r = Replay("slider Gain3 100\nslider Gain2 1\nslider Mass 10\nidle\n", 700, 560);
    ASSERT_EQ(r.Status, 0);
    const auto rows = Cells(CurrentDataCsv(), ',');
    ASSERT_EQ(rows.size(), TimePlotRecord.Samples.size() + 1);
    const std::vector<std::string>& head = rows[0];
    EXPECT_EQ(head[0], "time (s)");
    EXPECT_EQ(head[2], "MassPosition (px)");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), head.size());
        const TRunSample& s = TimePlotRecord.Samples[i - 1];
        const double values[] = {s.Time(), TargetOf(TimePlotRecord, s), s.MassPosition, s.MassVelocity, s.Force};
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ(std::strtod(rows[i][static_cast<std::size_t>(c)].c_str(), nullptr), values[c]) << i << " " << c;
        EXPECT_EQ(rows[i][5], "10");   // PosGain
        EXPECT_EQ(rows[i][12], "1");   // Controlling
        EXPECT_EQ(rows[i][13], "1");   // Complete
    }
    EXPECT_EQ(CurrentFileStem(), "quorvel4-time-plot");
}

// Each run starts with the previous run's last force, which the table shows:
// the first row (the state after the first step, from rest) has
// m v = F dt with that force, and where no force acts after it (the free
// mass in the open loop before the step) the velocity stays; the free mass
// reaches the step at 30 px/s and 4.5 px, not at rest.
TEST(DataExport, TheForceCarriedIntoTheRunExplainsTheFirstRows)
{
    const struct {
        const char* Script;
        bool FreeMass;
    } cases[] = {
        {"click Button3\nidle\nidle\n", true},
        {"slider Gain3 20\nslider Gain2 4\nslider Spring 100\nslider Damp 30\nidle\nidle\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        ASSERT_EQ(Replay(c.Script, 1280, 800).Status, 0);
        const auto rows = Cells(CurrentDataCsv(), ',');
        const auto column = [&rows](const std::string& name) {
            const auto at = std::find(rows[0].begin(), rows[0].end(), name);
            EXPECT_NE(at, rows[0].end()) << name;
            return static_cast<std::size_t>(at - rows[0].begin());
        };
        const auto value = [&](std::size_t row, const char* name) {
            return std::strtod(rows[row][column(name)].c_str(), nullptr);
        };
        const double carried = value(1, "force carried into the run (model units)");
        EXPECT_EQ(carried, TimePlotRecord.Parameters.InitialForce);
        EXPECT_NE(carried, 0);
        const double m = value(1, "TotalMass"), dt = 0.0005;
        EXPECT_NEAR(m * value(1, "MassVelocity (px/s)"), carried * dt, 1e-12 * std::fabs(carried));
        EXPECT_NEAR(m * value(1, "MassPosition (px)"), carried * dt * dt / 2, 1e-12 * std::fabs(carried));
        if (c.FreeMass) {
            for (std::size_t r = 1; r <= StepColumn + 1; ++r) {
                EXPECT_EQ(value(r, "Force (model units)"), 0) << r;
                EXPECT_NEAR(value(r, "MassVelocity (px/s)"), 30, 1e-9) << r;
            }
            EXPECT_NEAR(value(StepColumn + 1, "MassPosition (px)"), 4.5, 0.01);
            EXPECT_NE(rows[1].back().find("previous run's last force (12000 model units)"), std::string::npos)
                << rows[1].back();
        }
    }
}

// The clipboard's table: tabs, the locale's separator in numbers only, the
// same digits.
TEST(DataExport, TheClipboardTableUsesTheLocaleSeparator)
{
    Replay("idle\nclick ErrPos\nidle\n", 700, 560);
    EXPECT_EQ(CurrentFileStem(), "quorvel4-error-to-position");
    const std::string csv = CurrentDataCsv();
    for (const std::string sep : {",", "\xD9\xAB"}) { // a comma; U+066B ARABIC DECIMAL SEPARATOR
        const auto a = Cells(csv, ','), b = Cells(CurrentDataTsv(sep), '\t');
        ASSERT_EQ(a.size(), 40u);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a[0], b[0]);
        for (std::size_t i = 1; i < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size());
            EXPECT_EQ(b[i][0], "ERROR TO POSITION");
            for (std::size_t c = 2; c < a[i].size() - 1; ++c) {
                std::string expected = a[i][c];
                for (std::size_t p; (p = expected.find('.')) != std::string::npos;)
                    expected.replace(p, 1, sep);
                EXPECT_EQ(b[i][c], expected);
            }
        }
    }
}

// quorvel4-replay's files: written after the script, nothing added to the
// draw log; a script with no run gives the header alone.
TEST(ReplayData, WritesTheFilesAndTheSameDrawLog)
{
    TTempDir dir;
    const std::string script = "idle\nclick TargetPos\nidle\n";
    const std::string csv = dir.File("caf\xe9.csv"), svg = dir.File("f.svg"), pdf = dir.File("f.pdf");
    const TReplayResult with = ReplayProgram(script, {"--client", "700x560", "--csv", csv, "--svg", svg, "--pdf", pdf});
    ASSERT_EQ(with.Status, 0) << with.Err;
    EXPECT_EQ(with.Err, "");
    EXPECT_EQ(with.Out, ReplayProgram(script, std::vector<std::string>{"--client", "700x560"}).Out);
    const std::string data = ReadFile(csv);
    EXPECT_EQ(data.rfind("signal path,chart,", 0), 0u);
    EXPECT_EQ(SplitLines(data).size(), 40u);
    EXPECT_NE(ReadFile(svg).find("shape-rendering=\"crispEdges\""), std::string::npos);
    EXPECT_NE(ReadFile(svg).find(">TARGET TO POSITION</text>"), std::string::npos);
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF-1.4", 0), 0u);
    // The text in the embedded subset of the window's face (read back by
    // pdftotext in DataExport.Figures).
    EXPECT_NE(ReadFile(pdf).find("/FontFile2"), std::string::npos);
    EXPECT_NE(ReadFile(pdf).find("/ToUnicode"), std::string::npos);

    const std::string empty = dir.File("none.csv");
    ASSERT_EQ(ReplayProgram("# no run\n", {"--client", "700x560", "--csv", empty}).Status, 0);
    EXPECT_EQ(SplitLines(ReadFile(empty)).size(), 1u);
    EXPECT_EQ(ReadFile(empty).rfind("time (s),Target (px),", 0), 0u);
}

TEST(ReplayData, AFileThatCannotBeCreatedIsRefusedBeforeAnythingRuns)
{
    TTempDir dir;
    const std::string missing = dir.File("no/such/folder/x.csv");
    for (const char* option : {"--csv", "--svg", "--pdf"}) {
        const TReplayResult r = ReplayProgram("idle\n", {"--client", "640x480", option, missing});
        EXPECT_EQ(r.Status, 2) << option;
        EXPECT_EQ(r.Out, "") << option;
        EXPECT_EQ(r.Err.rfind("quorvel4-replay: cannot create " + missing + ": ", 0), 0u) << r.Err;
        const TReplayResult noName = ReplayProgram("idle\n", {"--client", "640x480", option});
        EXPECT_EQ(noName.Status, 2);
        EXPECT_NE(noName.Err.find(std::string(option) + " needs a FILE"), std::string::npos) << noName.Err;
    }
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

// A write that fails midway (a limit on file sizes) says so, gives status 3
// and leaves neither the file nor its temporary beside it; a bad script
// leaves nothing either.
TEST(ReplayData, AFailedWriteLeavesNothing)
{
    for (const char* option : {"--csv", "--svg", "--pdf"}) {
        TTempDir dir;
        const std::string path = dir.File("out");
        TProcessRun run;
        run.Args = {QUORVEL4_REPLAY, "--client", "1280x800", option, path};
        run.InputText = "idle\n";
        run.Output = TProcessRun::TOutput::File;
        run.OutputFile = "/dev/null";
        run.FileSizeLimit = 4096; // each file is larger
        const TProcessResult r = RunProcess(run);
        EXPECT_TRUE(r.Exited);
        EXPECT_EQ(r.Status, 3) << option << r.Err;
        EXPECT_EQ(r.Err.rfind("quorvel4-replay: cannot write " + path + ": ", 0), 0u) << r.Err;
        EXPECT_TRUE(Entries(dir.Path()).empty()) << option;

        const TReplayResult bad = ReplayProgram("bogus\n", {"--client", "640x480", option, path});
        EXPECT_EQ(bad.Status, 2);
        EXPECT_TRUE(Entries(dir.Path()).empty()) << option;
    }
}

} // namespace

namespace {

// The figure keeps what the window shows, not the history: however many runs
// the window has drawn, the same picture keeps the same operations.
TEST(FigureCanvas, KeepsWhatIsShownNotEveryRun)
{
    TFigureCanvas figure;
    ReplayFigure = &figure;
    Replay("idle\n", 700, 560);
    const std::size_t once = figure.Ops().size();
    TFigureCanvas again;
    ReplayFigure = &again;
    Replay("idle\nidle\nidle\nidle\nidle\n", 700, 560);
    ReplayFigure = nullptr;
    EXPECT_GT(once, 4u * 400);
    EXPECT_EQ(again.Ops().size(), once);
}

// A surface that draws no text (the fixture below has none).
class TLinesOnlyCanvas : public TPixelCanvas {
public:
    TLinesOnlyCanvas(int w, int h) : TPixelCanvas(w, h, 1.0, TPixelFormat::Xrgb32, clWhite, clWhite) {}

protected:
    TPixelRect RenderText(int, int, const std::string&) override { return {}; }
};

// Draws what the figure kept onto a fresh surface.
void DrawKept(const std::vector<TFigureOp>& ops, TCanvas& canvas)
{
    for (const TFigureOp& op : ops) {
        if (op.Kind == TFigureOp::TKind::Fill) {
            canvas.BrushColor = op.Colour;
            canvas.FillRect(op.A, op.B, op.C, op.D);
        } else if (op.Kind == TFigureOp::TKind::Line) {
            canvas.PenColor = op.Colour;
            canvas.PenWidth = op.Size;
            canvas.MoveTo(op.A, op.B);
            canvas.LineTo(op.C, op.D);
        }
    }
}

// A small world of "runs": each clears the plot area right of column 8 and
// draws traces of random pens from its left edge, far off the surface and
// back, with the first segment somewhere else each time (as the open loop's
// traces start where the last run left them). What the figure keeps draws
// exactly the surface's pixels, and after a thousand runs it keeps no more
// than the picture needs: the pixels left of the plot area are few.
TEST(FigureCanvas, KeepsExactlyWhatTheSurfaceShowsAndNoMore)
{
    constexpr int W = 40, H = 24, Left = 8;
    TLinesOnlyCanvas screen(W, H);
    TFigureCanvas figure(&screen);
    figure.SetSurfaceSize(W, H);
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const TColor colours[] = {clBlack, clRed, clGreen, clBlue};
    std::size_t most = 0;
    for (int run = 0; run < 1000; ++run) {
        figure.BrushColor = clWhite;
        figure.FillRect(Left, 0, W + 25, H);
        for (TColor colour : colours) {
            figure.PenColor = colour;
            figure.PenWidth = pick(1, 3);
            int x = Left, y = pick(-30, H + 30);
            figure.MoveTo(x, H / 2);
            while (x < W + 5) {
                figure.LineTo(x, y);
                x += pick(0, 4);
                y += pick(-20, 20);
            }
        }
        screen.EndFrame();
        most = std::max(most, figure.Ops().size());
        if (run == 10 || run == 999) {
            TLinesOnlyCanvas again(W, H);
            DrawKept(figure.Ops(), again);
            again.EndFrame();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(again.Pixel(x, y), screen.Pixel(x, y)) << "run " << run << " at " << x << "," << y;
        }
    }
    // One run's traces (about 4 x 12 segments), its fill, and what the left
    // edge shows: at most one rectangle per pixel there.
    EXPECT_LE(most, 4u * 20 + 1 + static_cast<std::size_t>(Left * H));
}

// Whatever the mode, what is kept stays what one picture needs: the
// operations kept after many cycles of a session are no more than after a
// few (with the controller off the traces run far off the surface and start
// somewhere else each run; toggling, slider moves and sweeps change the
// picture in between).
struct TFigureSoak {
    const char* Start;
    const char* Cycle;
    int Few, Many; // cycles
};
class FigureSoak : public ::testing::TestWithParam<TFigureSoak> {};

TEST_P(FigureSoak, KeepsNoMoreAfterManyCyclesThanAfterAFew)
{
    auto keptAfter = [](int cycles) {
        std::string script = GetParam().Start;
        for (int i = 0; i < cycles; ++i) {
            std::string cycle = GetParam().Cycle;
            // "%" is the cycle's number counted round the few: positions
            // that differ each cycle, and the same at the end.
            for (std::size_t at; (at = cycle.find('%')) != std::string::npos;)
                cycle.replace(at, 1, std::to_string(i % GetParam().Few));
            script += cycle;
        }
        TFigureCanvas figure;
        ReplayFigure = &figure;
        const TReplayResult r = Replay(script, 1280, 779);
        ReplayFigure = nullptr;
        EXPECT_EQ(r.Status, 0) << r.Err;
        return figure.Ops().size();
    };
    const std::size_t few = keptAfter(GetParam().Few), many = keptAfter(GetParam().Many);
    EXPECT_GT(few, 0u);
    EXPECT_LE(many, few) << "after " << GetParam().Few << " cycles " << few << ", after " << GetParam().Many << " " << many;
}

INSTANTIATE_TEST_SUITE_P(Modes, FigureSoak,
                         ::testing::Values(TFigureSoak{"click Button3\n", "idle\nidle\n", 5, 100},
                                           TFigureSoak{"", "click Button3\nidle\nidle\nclick Button3\nidle\n", 5, 100},
                                           TFigureSoak{"click Button3\n", "slider Gain3 %\nidle\nslider Spring 4%\nidle\n", 5, 100},
                                           TFigureSoak{"", "slider Mass 1%\nidle\nclick ErrPos\nidle\nclick ErrPos\nidle\n", 3, 15},
                                           TFigureSoak{"click Button3\n", "slider Damp 1%\nidle\nclick TargetPos\nidle\nclick TargetPos\nidle\n", 3, 15},
                                           TFigureSoak{"click Button3\n", "slider Damp 1%\nidle\nclick ErrForce\nidle\nclick ErrForce\nidle\n", 5, 60},
                                           TFigureSoak{"", "slider Gain2 1%\nclick Button3\nidle\nclick Button3\nidle\n", 5, 100}));

} // namespace
