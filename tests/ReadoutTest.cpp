/*
 * Drives the program through the replay engine and checks its controls from two sides: the caption
 * lines in the draw log and the values that land in the global SimState. The caption tests hand a
 * whole script to Replay and read the log from its result. The parameter tests hold a
 * TReplaySession, run one command at a time with Execute, which answers with an empty string on
 * success, and look at SimState between commands. Because SimState is shared, they call Start on a
 * new session before they read anything.
 */
#include <gtest/gtest.h>

#include <string>

#include <sstream>

#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "model/SimState.h"
#include "support/ReplayRun.h"

namespace {

TEST(Readouts, AfterStartUp)
{
    const TReplayResult r = Replay("");
    const auto captions = LinesStartingWith(r.Lines(), "caption ");
    // Spring and Damp keep their design captions: their positions did not change.
    const std::vector<std::string> expected = {"caption Button1 \"1.5\"", "caption Button2 \"75.0\"",
                                               "caption Button4 \"0.0\""};
    // The whole filtered list is compared, so an extra caption or another order fails as well.
    EXPECT_EQ(captions, expected);
}

TEST(Readouts, EveryUserOperationShowsTheFormattedValue)
{
    // Rows show each slider's scale and decimals: Spring counts halves (500 gives 250.0), Damp
    // tenths with two decimals (7 gives 0.70), Gain2 fives (100 gives 500.0), Gain3 and Mass
    // tenths.
    const struct {
        const char* Script;
        const char* Caption;
    } table[] = {
        {"slider Spring 0", "caption Button5 \"0.0\""},     // thumb did not move
        {"slider Damp 0", "caption Button6 \"0.00\""},      // thumb did not move
        {"slider Spring 1", "caption Button5 \"0.5\""},
        {"slider Spring 500", "caption Button5 \"250.0\""},
        {"slider Damp 1000", "caption Button6 \"100.00\""},
        {"slider Damp 7", "caption Button6 \"0.70\""},
        {"slider Gain2 100", "caption Button2 \"500.0\""},
        {"slider Gain2 0", "caption Button2 \"0.0\""},
        {"slider Gain3 100", "caption Button1 \"10.0\""},
        {"slider Gain3 15", "caption Button1 \"1.5\""},     // same as before: still shown
        {"slider Gain3 3", "caption Button1 \"0.3\""},
        {"slider Mass 200", "caption Button4 \"20.0\""},
        {"slider Mass 7", "caption Button4 \"0.7\""},
        {"click Button3", "caption Button3 \"Not Controlling\""},
    };
    for (const auto& row : table) {
        const TReplayResult r = Replay(std::string(row.Script) + "\n");
        ASSERT_EQ(r.Status, 0) << row.Script << ": " << r.Err;
        // The caption has to be the last line of the log, so anything logged after it fails the
        // row.
        EXPECT_EQ(r.Lines().back(), row.Caption) << row.Script;
    }
}

TEST(Readouts, HandlersWriteTheirParameterOnly)
{
    std::ostringstream sink;
    TReplaySession session(800, 600, sink);
    session.Start();
    EXPECT_EQ(SimState.PosGain, 1.5);
    EXPECT_EQ(SimState.VelGain, 75);
    EXPECT_EQ(SimState.LoadMass, 0);
    EXPECT_EQ(SimState.TotalMass, 0); // no run yet: BaseMass is still 0
    EXPECT_EQ(SimState.RefLevel, 120);
    EXPECT_EQ(SimState.TimeStep, 0.0005);
    EXPECT_TRUE(SimState.Controlling);

    // The idle call has to come first: it gives BaseMass its value, so a load of 0.3 then makes a
    // total of 0.5.
    ASSERT_EQ(session.Execute("idle"), "");
    ASSERT_EQ(session.Execute("slider Mass 3"), "");
    EXPECT_EQ(SimState.LoadMass, 0.3);
    EXPECT_EQ(SimState.TotalMass, 0.5);
    ASSERT_EQ(session.Execute("slider Damp 3"), "");
    EXPECT_EQ(SimState.DampingRate, 0.3);
    ASSERT_EQ(session.Execute("slider Spring 3"), "");
    EXPECT_EQ(SimState.SpringRate, 1.5);
    // 33 x 240 is 7920; the division drops the remainder, giving 79 and not 79.2.
    ASSERT_EQ(session.Execute("slider Stepreference 33"), "");
    EXPECT_EQ(SimState.RefLevel, 79); // 33 x 240 div 100
    EXPECT_EQ(SimState.PosGain, 1.5);
    EXPECT_EQ(SimState.VelGain, 75);
}

TEST(Readouts, TenthsAreTheNearestDoubles)
{
    // p / 10 is the double nearest the exact quotient. For these positions
    // p x 0.1 is one bit off (3 x 0.1 = 0.30000000000000004, 7 x 0.1 =
    // 0.7000000000000001, 13 x 0.1 = 1.3000000000000003).
    const struct {
        const char* Line;
        double TSimState::*Field;
        double Value;
    } table[] = {
        {"slider Gain3 3", &TSimState::PosGain, 0.3},      {"slider Gain3 7", &TSimState::PosGain, 0.7},
        {"slider Gain3 13", &TSimState::PosGain, 1.3},     {"slider Mass 3", &TSimState::LoadMass, 0.3},
        {"slider Mass 7", &TSimState::LoadMass, 0.7},      {"slider Damp 7", &TSimState::DampingRate, 0.7},
        {"slider Damp 13", &TSimState::DampingRate, 1.3},
    };
    for (const auto& row : table) {
        std::ostringstream sink;
        TReplaySession session(800, 600, sink);
        session.Start();
        ASSERT_EQ(session.Execute(row.Line), "");
        // EXPECT_EQ compares exactly on purpose: EXPECT_DOUBLE_EQ tolerates a few units in the
        // last place and would let 0.30000000000000004 pass for 0.3.
        EXPECT_EQ(SimState.*row.Field, row.Value) << row.Line;
    }
}

TEST(Readouts, Button3TogglesControlAndItsCaption)
{
    const TReplayResult r = Replay("click Button3\nclick Button3\n");
    const std::vector<std::string> expected = {"caption Button3 \"Not Controlling\"",
                                               "caption Button3 \"Controlling\""};
    // Start-up logs no caption for Button3, so the two lines come from the two clicks.
    EXPECT_EQ(LinesStartingWith(r.Lines(), "caption Button3"), expected);
}

TEST(Readouts, ClickingAReadoutDoesNothing)
{
    const TReplayResult before = Replay("");
    for (const char* name : {"Button1", "Button2", "Button4", "Button5", "Button6"}) {
        const TReplayResult r = Replay(std::string("click ") + name + "\n");
        EXPECT_EQ(r.Status, 0);
        // Comparing the whole log also catches a click that merely writes the same caption again.
        EXPECT_EQ(r.Out, before.Out) << name;
    }
}

} // namespace
