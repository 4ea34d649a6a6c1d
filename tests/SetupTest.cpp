// Setups and challenges: one reader for links, fragments and setup files;
// what a bad item does (ignored, with its reason, the rest still used); the
// link written back reads as the same setup; locks; the live check of a
// challenge against the measurements of the judged run.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Challenge.h"
#include "app/Replay.h"
#include "app/Setup.h"
#include "common/Application.h"
#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"
#include "support/TempDir.h"
#include "timeplot/RunRecord.h"
#include "timeplot/StepMeasures.h"

namespace {

// A session started at 1280x800 (5.1 s shown) whose draw log is dropped.
struct TSession {
    std::ostringstream Log;
    TReplaySession Session{1280, 800, Log};
    TSession() { Session.Start(); }
};

struct TReadCase {
    const char* Text;
    const char* Bars;     // the positions the setup moves, "NAME=POS " each, in reading order
    const char* Control;  // "off" or ""
    const char* Show;     // the response button, or ""
    const char* Ignored;  // the reasons given, "|" between them
    long IgnoredCount;
};

const TReadCase ReadCases[] = {
    // A fragment, a whole link and a file say the same.
    {"Gain3=40&Mass=30&control=off&show=TargetPos", "Gain3=40 Mass=30 ", "off", "TargetPos", "", 0},
    {"https://example.org/q/quorvel4.html?x=1#Gain3=40&Mass=30&control=off&show=TargetPos", "Gain3=40 Mass=30 ",
     "off", "TargetPos", "", 0},
    {"file:///home/s/quorvel4.html#Gain3=40", "Gain3=40 ", "", "", "", 0},
    {"# Quorvel4 setup: one KEY=VALUE a line\r\nGain3=40\r\n\r\n  Mass=30  \ncontrol=off\nshow=TargetPos\n",
     "Gain3=40 Mass=30 ", "off", "TargetPos", "", 0},
    {"\xEF\xBB\xBFGain3=40\n", "Gain3=40 ", "", "", "", 0},
    {"#Gain3=40&Damp=1000", "Gain3=40 Damp=1000 ", "", "", "", 0},
    // The last of a repeated key counts; percent-encoding and "+" decoded.
    {"Gain3=40&Gain3=%35%30&title=Lab+3%3A+tune", "Gain3=50 ", "", "", "", 0},
    // Bad items are ignored with their reasons; the good ones still count.
    {"Gain3=abc&Mass=30", "Mass=30 ", "", "", "position \"abc\" is not an integer", 1},
    {"Gain3=101&Spring=-1", "", "", "", "position 101 outside Gain3's range 0..100|position -1 outside Spring's range 0..500", 2},
    {"Colour=red&Gain3", "", "", "", "unknown setting|not KEY=VALUE", 2},
    {"control=maybe&show=Bode", "", "", "", "control is on or off|show is time or a response button's name", 2},
    {"Gain3=%4&Mass=30", "Mass=30 ", "", "", "a % not followed by two hex digits", 1},
    {"goal.overshoot=ten&goal.speed=1&goal.rise=nan&goal.error=0x10", "", "", "",
     "a target's limit is a number|no target is called speed|a target's limit is a number|a target's limit is a number", 4},
    {"lock=Mass,Colour&hide=Gain9&theory=maybe", "", "", "",
     "no track bar is called Colour|no track bar is called Gain9|theory is on or off", 3},
    {"report=javascript:alert(1)&report=https://a.example/path&report=https://a.example:123456", "", "", "",
     "report is an origin (http or https, a host and an optional port)|report is an origin (http or https, a host and "
     "an optional port)|report is an origin (http or https, a host and an optional port)",
     3},
    // Only the first few reasons are kept; all are counted.
    {"a=1&b=2&c=3&d=4&e=5&f=6&g=7", "", "", "", "unknown setting|unknown setting|unknown setting|unknown setting|unknown setting", 7},
    // Binary garbage and a title that is not one line.
    {"\x01\x02=\x03&title=a%0Ab", "", "", "", "unknown setting|a title is one line of text", 2},
};

class SetupRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(SetupRead, ReadsWhatItCanAndSaysWhatItIgnored)
{
    const TReadCase& c = GetParam();
    TSession s;
    const TSetup setup = ReadSetup(c.Text, s.Session.Form());
    std::string bars;
    for (const TScriptStep& step : setup.Bars)
        bars += step.Bar->Name + "=" + std::to_string(step.Position) + " ";
    EXPECT_EQ(bars, c.Bars);
    EXPECT_EQ(setup.Control.empty() ? "" : "off", std::string(c.Control));
    EXPECT_EQ(setup.Show.empty() ? std::string() : setup.Show.front().Button->Name, c.Show);
    std::string reasons;
    std::istringstream in(setup.Ignored);
    for (std::string line; std::getline(in, line);)
        reasons += (reasons.empty() ? "" : "|") + line.substr(line.rfind(": ") + 2);
    EXPECT_EQ(reasons, c.Ignored) << setup.Ignored;
    EXPECT_EQ(setup.IgnoredCount, c.IgnoredCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupRead, ::testing::ValuesIn(ReadCases));

TEST(Setup, AChallengeReadsAndIsWrittenBackAsTheSameSetup)
{
    TSession s;
    TQuorvel4& form = s.Session.Form();
    const TStartPositions start = StartPositionsOf(form);
    const std::string text = "Gain3=30&Mass=50&title=Lab%203%3A%20under%2010%20%25&goal.overshoot=10&goal.settling=1.5"
                             "&goal.phase-margin=45&lock=Mass&hide=Mass,Spring&report=http://localhost:8123";
    const TSetup setup = ReadSetup(text, form);
    EXPECT_EQ(setup.IgnoredCount, 0) << setup.Ignored;
    const TChallenge& c = setup.Challenge;
    EXPECT_EQ(c.Title, "Lab 3: under 10 %");
    ASSERT_EQ(c.Targets.size(), 3u);
    EXPECT_EQ(TargetWords(c.Targets[1]), "settling time \u00B12 % at most 1.5 s");
    EXPECT_EQ(c.Locked, std::vector<std::string>{"Mass"});
    EXPECT_EQ(c.Hidden, (std::vector<std::string>{"Mass", "Spring"}));
    EXPECT_TRUE(c.TheoryOff) << "a hidden value would show in the poles";
    EXPECT_EQ(c.ReportOrigin, "http://localhost:8123");

    std::string note;
    ApplySetup(setup, *Application, [](const TScriptStep& step) {
        if (step.Kind == TScriptStep::Slider)
            step.Bar->UserChange(step.Position);
        else if (step.Kind == TScriptStep::Click)
            step.Button->Click();
    }, false, note);
    EXPECT_EQ(form.Mass.Position(), 50);
    EXPECT_TRUE(form.Mass.Locked());
    EXPECT_FALSE(form.Gain3.Locked());

    // The link written back holds no hidden value in the clear, and reads
    // as the same setup.
    const std::string link = SetupLink(form, start);
    EXPECT_EQ(link.find("Mass=50"), std::string::npos) << link;
    EXPECT_NE(link.find("Spring="), std::string::npos) << "a hidden track bar is always written: " << link;
    for (const std::string& again : {link, SetupFileText(form, start)}) {
        TSession t;
        const TSetup back = ReadSetup(again, t.Session.Form());
        EXPECT_EQ(back.IgnoredCount, 0) << back.Ignored;
        std::string bars;
        for (const TScriptStep& step : back.Bars)
            bars += step.Bar->Name + "=" + std::to_string(step.Position) + " ";
        EXPECT_EQ(bars, "Gain3=30 Mass=50 Spring=" + std::to_string(form.Spring.Position()) + " ");
        EXPECT_EQ(back.Challenge.Title, c.Title);
        EXPECT_EQ(back.Challenge.Targets.size(), 3u);
        EXPECT_EQ(back.Challenge.Hidden, c.Hidden);
        EXPECT_EQ(back.Challenge.ReportOrigin, c.ReportOrigin);
    }
}

TEST(Setup, ALockedTrackBarRefusesTheUserButNotANewSetup)
{
    TSession s;
    TQuorvel4& form = s.Session.Form();
    EXPECT_EQ(s.Session.Execute("setup Mass=30&lock=Mass"), "");
    EXPECT_EQ(form.Mass.Position(), 30);
    EXPECT_EQ(s.Session.Execute("slider Mass 40"), "track bar Mass is locked");
    form.Mass.UserChange(40);
    EXPECT_EQ(form.Mass.Position(), 30) << "a user's operation of a locked track bar does nothing";
    EXPECT_EQ(s.Session.Execute("slider Gain3 20"), "");
    // A setup without the lock frees it, and may move it.
    EXPECT_EQ(s.Session.Execute("setup Mass=60"), "");
    EXPECT_EQ(form.Mass.Position(), 60);
    EXPECT_FALSE(form.Mass.Locked());
    EXPECT_EQ(s.Session.Execute("slider Mass 40"), "");
}

// A setup opened in a window that has been used ends as the setup says:
// what it does not name at the defaults, a switch it names on or off as it
// says whatever it was before (a click toggles it), a lock of the challenge
// before gone.
TEST(Setup, AWholeSetupOnAUsedWindowEndsAsTheSetupSays)
{
    const struct {
        std::vector<std::string> Before; // script lines
        std::string Setup, Link;
    } cases[] = {
        {{"slider Gain3 40", "slider Mass 30", "click Button3", "idle", "click ErrPos"}, "Gain2=20&control=off",
         "Gain2=20&control=off"},
        {{"click Button3", "idle"}, "Mass=10", "Mass=10"},
        {{"slider Gain3 40", "click TargetPos"}, "Gain3=50&show=TargetPos", "Gain3=50&show=TargetPos"},
        {{"setup Gain3=40&lock=Gain3"}, "Spring=5&Gain3=abc", "Spring=5"},
        {{"click ErrForce"}, "", ""},
    };
    for (const auto& c : cases) {
        TSession s;
        TQuorvel4& form = s.Session.Form();
        const TStartPositions start = StartPositionsOf(form);
        for (const std::string& line : c.Before)
            ASSERT_EQ(s.Session.Execute(line), "") << line;
        std::string note;
        ApplyWholeSetup(ReadSetup(c.Setup, form), *Application, [](const TScriptStep& step) {
            if (step.Kind == TScriptStep::Slider)
                step.Bar->UserChange(step.Position);
            else if (step.Kind == TScriptStep::Click)
                step.Button->Click();
        }, start, note);
        EXPECT_EQ(SetupLink(form, start), c.Link) << c.Setup;
        EXPECT_FALSE(form.Gain3.Locked()) << c.Setup;
    }
}

TEST(Setup, TheReplayStartsFromASetupFileOrALink)
{
    const TTempDir dir;
    const std::string file = dir.Path() + "/lab.q4setup";
    std::ofstream(file) << "# a lab\nGain3=40\ncontrol=off\nColour=red\n";
    const std::string script = "idle\n";
    const TReplayResult fromFile = ReplayProgram(script, {"--client", "800x600", "--setup", file});
    const TReplayResult fromLink = ReplayProgram(script, {"--client", "800x600", "--setup", "x.html#Gain3=40&control=off"});
    const TReplayResult byHand = ReplayProgram("slider Gain3 40\nclick Button3\nidle\n");
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    ASSERT_EQ(fromLink.Status, 0) << fromLink.Err;
    const auto strip = [](const std::string& out) {
        std::string t;
        for (const std::string& line : SplitLines(out))
            if (line.rfind("notice ", 0) != 0)
                t += line + "\n";
        return t;
    };
    EXPECT_EQ(strip(fromFile.Out), strip(byHand.Out));
    EXPECT_EQ(fromLink.Out, byHand.Out);
    EXPECT_NE(fromFile.Out.find("notice \"ignored in the setup: Colour=red: unknown setting\""), std::string::npos);
    const TReplayResult missing = ReplayProgram(script, {"--client", "800x600", "--setup", dir.Path() + "/none"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("cannot read the setup"), std::string::npos) << missing.Err;
}

// The live check judges the second run at a setting, and says success once.
TEST(Challenge, TheSecondRunAtASettingIsJudgedAndSuccessIsSaidOnce)
{
    TSession s;
    ASSERT_EQ(s.Session.Execute("setup Gain3=100&Gain2=10&Mass=50&goal.overshoot=5&goal.settling=3"), "");
    EXPECT_EQ(ChallengeJudgedRuns, 0);
    EXPECT_EQ(s.Session.Execute("idle"), "");
    EXPECT_EQ(ChallengeJudgedRuns, 0) << "the first run at a setting starts where the last one left";
    EXPECT_EQ(s.Session.Execute("idle"), "");
    EXPECT_EQ(ChallengeJudgedRuns, 1);
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    ASSERT_TRUE(m.Overshoot.Exists);
    ASSERT_EQ(ChallengeProgress.Targets.size(), 2u);
    EXPECT_EQ(ChallengeProgress.Targets[0].Value, m.Overshoot.Value);
    EXPECT_GT(m.Overshoot.Value, 5);
    EXPECT_FALSE(ChallengeProgress.Targets[0].Met);
    EXPECT_FALSE(ChallengeSucceeded);
    EXPECT_EQ(s.Session.Execute("idle"), "");
    EXPECT_EQ(ChallengeJudgedRuns, 1) << "later runs at the setting are not judged again";

    // A setting that meets both: judged after its second run, success once.
    for (int pos = 11; pos <= 40 && !ChallengeSucceeded; ++pos) {
        ASSERT_EQ(s.Session.Execute("slider Gain2 " + std::to_string(pos)), "");
        s.Session.Execute("idle");
        s.Session.Execute("idle");
    }
    ASSERT_TRUE(ChallengeSucceeded) << "no velocity gain from 55 to 200 met overshoot <= 5 % and settling <= 3 s";
    EXPECT_TRUE(ChallengeProgress.Met);
    // Away: no longer met, the success stays said.
    s.Session.Execute("slider Gain2 10");
    s.Session.Execute("idle");
    s.Session.Execute("idle");
    EXPECT_FALSE(ChallengeProgress.Met);
    EXPECT_TRUE(ChallengeSucceeded);
}

struct TJudgeCase {
    const char* Goal;
    bool Measured;
    bool Met;
    const char* Line; // the panel's line, its start
};

// One run's measures against targets just above and below them (Kp 10, Kv
// 50, load 5: an overshoot of 17 %; the model's margins for the margin
// targets).
TEST(Challenge, EachTargetAgainstTheMeasures)
{
    TSession s;
    ASSERT_EQ(s.Session.Execute("setup Gain3=100&Gain2=10&Mass=50"), "");
    s.Session.Execute("idle");
    s.Session.Execute("idle");
    const TStepMeasures m = MeasureStep(TimePlotRecord);
    ASSERT_TRUE(m.Overshoot.Exists && m.SettlingTime.Exists && m.SteadyStateError.Exists);
    const auto judged = [&](const std::string& goal) {
        TSetup setup = ReadSetup(goal, s.Session.Form());
        EXPECT_EQ(setup.IgnoredCount, 0) << setup.Ignored;
        return JudgeChallenge(setup.Challenge, m);
    };
    const double os = m.Overshoot.Value, ts = m.SettlingTime.Value;
    // Just above and just below the measured value.
    EXPECT_TRUE(judged("goal.overshoot=" + ShortestText(os * 1.001)).Met);
    EXPECT_FALSE(judged("goal.overshoot=" + ShortestText(os * 0.999)).Met);
    EXPECT_TRUE(judged("goal.settling=" + ShortestText(ts * 1.001)).Met);
    EXPECT_FALSE(judged("goal.settling=" + ShortestText(ts * 0.999)).Met);
    EXPECT_FALSE(judged("goal.overshoot=100&goal.settling=" + ShortestText(ts * 0.999)).Met) << "all must be met";
    // The steady-state error's size counts, either way.
    const double e = std::fabs(m.SteadyStateError.Value);
    EXPECT_TRUE(judged("goal.error=" + ShortestText(e * 1.000001)).Met);
    const TChallengeState pm = judged("goal.phase-margin=1");
    ASSERT_EQ(pm.Targets.size(), 1u);
    EXPECT_TRUE(pm.Targets[0].Measured);
    EXPECT_GT(pm.Targets[0].Value, 1);
    EXPECT_FALSE(judged("goal.phase-margin=" + ShortestText(pm.Targets[0].Value + 0.01)).Met);
    // The panel's words.
    TSetup setup = ReadSetup("goal.overshoot=100", s.Session.Form());
    const std::vector<std::string> lines = ChallengeLines(setup.Challenge, JudgeChallenge(setup.Challenge, m));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("overshoot at most 100 %: met (", 0), 0u) << lines[0];
    EXPECT_EQ(ChallengeLines(setup.Challenge, TChallengeState{})[0], "overshoot at most 100 %: not yet judged");
}

TEST(Challenge, AMeasureThatDoesNotExistIsNotMet)
{
    TSession s;
    // No step (the top of the step slider): nothing to measure.
    ASSERT_EQ(s.Session.Execute("setup Stepreference=100&goal.overshoot=100&goal.gain-margin=0"), "");
    s.Session.Execute("idle");
    s.Session.Execute("idle");
    ASSERT_EQ(ChallengeProgress.Targets.size(), 2u);
    EXPECT_FALSE(ChallengeProgress.Targets[0].Measured);
    EXPECT_FALSE(ChallengeProgress.Targets[0].Met);
    EXPECT_FALSE(ChallengeProgress.Met);
    const std::vector<std::string> lines = ChallengeLines(Challenge, ChallengeProgress);
    EXPECT_NE(lines[0].find("not yet (no step"), std::string::npos) << lines[0];
}

} // namespace
