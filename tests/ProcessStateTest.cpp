// The process-wide state between sessions: a second session in the same
// process starts as the program does, with nothing of the first one, and
// every process-wide variable is either started afresh or a setting kept.
#include <gtest/gtest.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/DataExport.h"
#include "app/Replay.h"
#include "app/Startup.h"
#include "common/RunLoop.h"
#include "frequency/FrequencySweep.h"
#include "frequency/SweepRecord.h"
#include "timeplot/RunRecord.h"
#include "timeplot/TimeResponse.h"

namespace {

void RunSession(const std::string& script)
{
    std::ostringstream out;
    TReplaySession session(700, 560, out);
    session.Start();
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        ASSERT_EQ(session.Execute(line), "") << line;
}

struct TFirstSession {
    const char* What;
    const char* Script;
};

// The first sessions: time plots, a sweep, a sweep and back to the time plot.
const TFirstSession FirstSessions[] = {
    {"time plots", "idle\nslider Mass 50\nidle\nidle\n"},
    {"a sweep", "idle\nclick TargetPos\nidle\n"},
    {"a sweep, then time plots", "idle\nclick ErrForce\nidle\nslider Mass 40\nidle\nidle\n"},
};

class ProcessState : public testing::TestWithParam<TFirstSession> {};

TEST_P(ProcessState, ASecondSessionStartsWithNoneOfTheFirst)
{
    RunSession(GetParam().Script);
    ASSERT_TRUE(TimePlotRecord.Started || SweepRecord.Started) << "the first session kept nothing";

    std::ostringstream out;
    TReplaySession second(700, 560, out);
    second.Start();
    EXPECT_FALSE(TimePlotRecord.Started);
    EXPECT_TRUE(TimePlotRecord.Samples.empty()) << TimePlotRecord.Samples.size() << " samples of the first session";
    EXPECT_FALSE(SweepRecord.Started);
    EXPECT_TRUE(SweepRecord.Points.empty()) << SweepRecord.Points.size() << " points of the first session";
    EXPECT_EQ(SweepRecord.Path, -1);
    EXPECT_EQ(SweepFreq, 0);
    EXPECT_EQ(SweepTime, 0);
    EXPECT_EQ(PrevColumn, 0);
    const std::string csv = CurrentDataCsv();
    EXPECT_EQ(csv.find('\n'), csv.size() - 1) << "the table holds more than its header:\n" << csv.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ProcessState, testing::ValuesIn(FirstSessions));

// Every variable the core's headers declare extern (not const) is in the
// table InitProcessState walks or among the settings kept, so a variable
// added to the program cannot be left out of the reset unnoticed.
// The name a header's line declares as a variable of the process ("extern
// T Name;", "extern T Name[N];", "extern R (*Name)(...);"), or none: not a
// declaration, a constant, a C linkage block. (Read by hand: GCC 12 warns
// inside std::regex in the sanitizer build.)
std::string ExternVariableName(const std::string& line)
{
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 7, "extern ") != 0)
        return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] == '"' || (line.compare(at, 6, "const ") == 0))
        return {};
    const std::size_t end = line.find(';', at);
    if (end == std::string::npos)
        return {};
    std::string d = line.substr(at, end - at);
    // A pointer to a function: the name after "(*".
    if (const std::size_t open = d.find('('); open != std::string::npos) {
        std::size_t p = d.find_first_not_of(" \t", open + 1);
        if (p == std::string::npos || d[p] != '*')
            return {};
        p = d.find_first_not_of(" \t", p + 1);
        std::size_t q = p;
        while (q < d.size() && ident(d[q]))
            ++q;
        return p == std::string::npos ? std::string() : d.substr(p, q - p);
    }
    // An array's bounds, then the last word.
    if (const std::size_t bracket = d.find('['); bracket != std::string::npos)
        d.erase(bracket);
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
        d.pop_back();
    std::size_t q = d.size();
    while (q > 0 && ident(d[q - 1]))
        --q;
    return q < d.size() && q > 0 ? d.substr(q) : std::string();
}

TEST(ProcessStateTable, EveryVariableIsStartedOrKept)
{
    std::set<std::string> listed;
    for (int i = 0; i < ProcessVariableCount; ++i)
        EXPECT_TRUE(listed.insert(ProcessVariables[i].Name).second) << ProcessVariables[i].Name << " twice";
    for (int i = 0; i < ProcessSettingCount; ++i)
        EXPECT_TRUE(listed.insert(ProcessSettings[i]).second) << ProcessSettings[i] << " twice";

    int found = 0;
    const std::filesystem::path src = QUORVEL4_SOURCE_DIR "/src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const std::string name = ExternVariableName(line);
            if (name.empty())
                continue;
            ++found;
            EXPECT_TRUE(listed.count(name)) << name << " (" << std::filesystem::relative(entry.path(), src).string()
                                            << ") is neither started afresh by InitProcessState nor a setting kept";
        }
    }
    EXPECT_GE(found, ProcessVariableCount + ProcessSettingCount) << "the scan of the headers found too few";
}

// A variable of the table that a session changed is value-initialised.
TEST(ProcessStateTable, InitProcessStateStartsEachVariable)
{
    RunSession("idle\nclick ErrPos\nidle\n");
    Running = true;
    TimePlotHeld = true;
    PrevColumn = 7;
    TraceLines[2].LastY = 9;
    InitProcessState();
    EXPECT_FALSE(Running);
    EXPECT_FALSE(TimePlotHeld);
    EXPECT_EQ(DisplayMode, DisplayNothing);
    EXPECT_EQ(PrevColumn, 0);
    EXPECT_EQ(TraceLines[2].LastY, 0);
    EXPECT_FALSE(TimePlotRecord.Started);
    EXPECT_FALSE(SweepRecord.Started);
}

} // namespace
