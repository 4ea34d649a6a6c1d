// Record Session: a session recorded while it runs, from its start or from
// later on, replays to the same draw log after the recording's first lines
// and to the same data; what cannot be carried is refused; the recording is
// bounded.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/DataExport.h"
#include "app/Replay.h"
#include "app/SessionRecord.h"
#include "support/ReplayRun.h"
#include "timeplot/Palettes.h"

namespace {

constexpr char Marker[] = "# the session from here";

// What a session printed and its data, as the window showed them.
struct TShown {
    std::string Log; // from the start of the recording on
    std::string Csv;
    std::string Script;
};

// A session operated by the lines of before, then recorded while the lines
// of during run.
TShown Record(const std::string& before, const std::string& during, int width = 800, int height = 600)
{
    TracePaletteIndex = 0;
    TShown shown;
    std::ostringstream out;
    TSessionRecord recorder;
    {
        TReplaySession session(width, height, out);
        session.Start();
        EXPECT_EQ(RunLines(session, before), "");
        const std::string reason = TSessionRecord::CannotStart();
        EXPECT_EQ(reason, "");
        EXPECT_TRUE(recorder.Start(session.Form()));
        SessionRecording = &recorder;
        const std::size_t from = out.str().size();
        EXPECT_EQ(RunLines(session, during), "");
        SessionRecording = nullptr;
        shown.Log = out.str().substr(from);
        shown.Csv = CurrentDataCsv();
    }
    shown.Script = recorder.Stop();
    TracePaletteIndex = 0;
    return shown;
}

// The script replayed in a fresh session at another client size (its first
// line brings it to the recorded one): its whole log, and its data.
std::pair<std::string, std::string> Replayed(const std::string& script)
{
    TracePaletteIndex = 0;
    std::ostringstream out;
    std::string csv;
    {
        TReplaySession session(640, 480, out);
        session.Start();
        EXPECT_EQ(RunLines(session, script), "");
        csv = CurrentDataCsv();
    }
    TracePaletteIndex = 0;
    return {out.str(), csv};
}

struct TCase {
    const char* Name;
    const char* Before; // not recorded
    const char* During; // recorded
};
const TCase Cases[] = {
    {"from the start", "", "idle\nslider Gain3 20\nidle\nidle\nclick Button3\nidle\nidle\n"},
    {"after sliders and the controller off", "idle\nslider Gain3 25\nslider Spring 10\nidle\nclick Button3\nidle\nidle\n",
     "idle\nslider Damp 5\nidle\nclick Button3\nidle\n"},
    {"the controller on again", "idle\nclick Button3\nidle\nclick Button3\nidle\n", "idle\nidle\n"},
    {"after a sweep", "idle\nclick ErrPos\nidle\nclick ErrPos\nidle\n", "idle\nslider Mass 30\nidle\n"},
    {"a sweep in the recording", "idle\n", "idle\nclick TargetPos\nidle\nkeep\nclick TargetPos\nidle\nslider Gain2 40\n"
                                          "click TargetPos\nidle\nclick TargetPos\nidle\n"},
    {"the step height moved and back", "slider Stepreference 30\nidle\nslider Stepreference 50\nidle\n", "idle\n"},
    {"the palettes", "palette distinct\nidle\n", "idle\npalette design\nidle\npalette distinct\nidle\n"},
    {"kept runs", "", "idle\nkeep\nslider Gain3 30\nidle\nkeep\nidle\nremove-kept 1\nidle\nkeep\nidle\nclear-kept\nidle\n"},
    {"a new layout", "idle\nslider Gain3 20\nidle\n",
     "idle\nresize 900x640\nslider Gain3 20\nidle\nslider Mass 10\nidle\n"},
    {"a setup in the recording", "idle\n", "idle\nsetup Gain3=40&Spring=20&control=off\nidle\nidle\n"},
    {"a failing time plot", "slider Spring 500\nclick Button3\nidle\n", "idle\nidle\nslider Damp 0\nidle\n"},
    {"under a challenge", "setup Mass=37&Gain3=30&lock=Mass&hide=Mass,Spring&goal.overshoot=10\nidle\nslider Gain2 20\nidle\n",
     "idle\nslider Spring 40\nidle\nidle\nslider Gain3 50\nidle\nidle\nclick Button3\nidle\n"},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class SessionRecordCase : public ::testing::TestWithParam<TCase> {};

TEST_P(SessionRecordCase, ReplaysToTheSameLogAndData)
{
    const TCase& c = GetParam();
    const TShown shown = Record(c.Before, c.During);
    const std::size_t marker = shown.Script.find(Marker);
    ASSERT_NE(marker, std::string::npos) << shown.Script;
    const std::string preamble = shown.Script.substr(0, marker);
    // The recording's first lines alone, then the whole recording: the
    // events after them draw what the window drew.
    const std::string setUp = Replayed(preamble).first;
    const auto [log, csv] = Replayed(shown.Script);
    ASSERT_EQ(log.compare(0, setUp.size(), setUp), 0);
    EXPECT_EQ(log.substr(setUp.size()), shown.Log) << shown.Script;
    EXPECT_EQ(csv, shown.Csv);
    EXPECT_FALSE(shown.Log.empty());
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionRecordCase, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(SessionRecord, WritesTheEventsAndEachRun)
{
    const TShown shown = Record("", "idle\nslider Gain3 20\nclick Button1\nclick ErrForce\nidle\nclick ErrForce\nidle\n"
                                    "palette distinct\nkeep\nremove-kept 2\nclear-kept\n");
    const std::string events = shown.Script.substr(shown.Script.find(Marker) + sizeof Marker);
    // The read-out's click does nothing and is not written; the sweep's
    // idle call after it made one run, the time plot's after it another.
    EXPECT_EQ(events, "idle\nslider Gain3 20\nclick ErrForce\nidle\nclick ErrForce\nidle\npalette distinct\nkeep\n"
                      "remove-kept 2\nclear-kept\n");
}

TEST(SessionRecord, AnIdleCallWithoutARunIsNotWritten)
{
    // After a sweep the run loop has nothing to run until the user acts.
    const TShown shown = Record("", "click ErrPos\nidle\nidle\nidle\n");
    const std::string events = shown.Script.substr(shown.Script.find(Marker) + sizeof Marker);
    EXPECT_EQ(events, "click ErrPos\nidle\n");
}

TEST(SessionRecord, NothingIsRecordedUnlessAsked)
{
    TSessionRecord recorder;
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    EXPECT_EQ(RunLines(session, "idle\nslider Gain3 20\nidle\n"), "");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.Script(), "");
}

// Under a challenge the recording opens with its setup line, and a hidden
// slider's position is never written in the clear (the student saves the
// recording; it must not tell what the challenge hides).
TEST(SessionRecord, UnderAChallengeHiddenPositionsStayHidden)
{
    const TShown shown = Record("setup Mass=37&lock=Mass&hide=Mass,Spring&goal.overshoot=10\nidle\n",
                                "idle\nslider Spring 40\nidle\nidle\n");
    EXPECT_NE(shown.Script.find("\nsetup "), std::string::npos) << shown.Script;
    EXPECT_NE(shown.Script.find("lock=Mass"), std::string::npos) << shown.Script;
    for (const char* clear : {"Mass 37", "Mass=37", "Spring 40", "Spring=40"})
        EXPECT_EQ(shown.Script.find(clear), std::string::npos) << clear << " in\n" << shown.Script;
    EXPECT_NE(shown.Script.find("slider Spring x"), std::string::npos) << shown.Script;
}

TEST(SessionRecord, RefusesWhatItCannotCarry)
{
    struct {
        const char* Lines;
        const char* Reason;
    } const cases[] = {
        {"idle\nclick ErrPos\n", "time plot"},
        {"idle\nclick ErrPos\nidle\n", "time plot"},
        {"idle\nkeep\n", "clear the kept runs"},
        {"idle\nclick ErrPos\nidle\nkeep\nclick ErrPos\n", "clear the kept runs"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        TReplaySession session(800, 600, out);
        session.Start();
        ASSERT_EQ(RunLines(session, c.Lines), "");
        TSessionRecord recorder;
        EXPECT_NE(TSessionRecord::CannotStart().find(c.Reason), std::string::npos) << c.Lines;
        EXPECT_FALSE(recorder.Start(session.Form())) << c.Lines;
        EXPECT_FALSE(recorder.Recording());
    }
}

TEST(SessionRecord, StopsAtItsLimitAndSaysSoOnce)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    TSessionRecord recorder(40);
    std::vector<std::string> notes;
    recorder.OnLimit = [&](const std::string& note) { notes.push_back(note); };
    ASSERT_TRUE(recorder.Start(session.Form()));
    SessionRecording = &recorder;
    std::string script;
    for (int i = 0; i < 60; ++i)
        script += "idle\n";
    EXPECT_EQ(RunLines(session, script), "");
    SessionRecording = nullptr;
    EXPECT_TRUE(recorder.Full());
    EXPECT_EQ(recorder.Lines(), 40);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("limit of 40 lines"), std::string::npos);
    const std::string saved = recorder.Stop();
    EXPECT_EQ(SplitLines(saved).size(), 40u);
    EXPECT_FALSE(recorder.Full());
}

TEST(SessionRecord, TheStateLineReadsBackExactly)
{
    std::ostringstream out;
    TReplaySession session(800, 600, out);
    session.Start();
    ASSERT_EQ(RunLines(session, "idle\nslider Gain3 27\nclick Button3\nidle\nidle\n"), "");
    const std::string line = StateLine();
    ASSERT_EQ(RunLines(session, "slider Gain3 3\nclick Button3\nidle\n"), "");
    ASSERT_NE(StateLine(), line);
    // A bad setting leaves the others of its line undone.
    const std::string changed = StateLine();
    EXPECT_NE(RunLines(session, "state force=7 pen-width=0\n"), "");
    EXPECT_EQ(StateLine(), changed);
    ASSERT_EQ(RunLines(session, line + "\n"), "");
    EXPECT_EQ(StateLine(), line);
    EXPECT_LT(line.size(), MaxScriptLine);
}

} // namespace
