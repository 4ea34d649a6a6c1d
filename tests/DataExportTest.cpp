// The data tables (CSV for files, TSV for the clipboard) and the replay's
// --csv, --svg and --pdf: contents, statuses and what they leave on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DataExport.h"
#include "app/Replay.h"
#include "common/Figure.h"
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
    EXPECT_NE(ReadFile(pdf).find("(TARGET TO POSITION) Tj"), std::string::npos);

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

} // namespace
