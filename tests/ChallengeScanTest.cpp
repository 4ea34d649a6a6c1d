// The scan of a challenge: its count and nearest against replaying every
// setting as a student would, its judged values bit for bit those of a drawn
// session, the shares merged by the replay tool as one, a known case's
// count, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/Challenge.h"
#include "app/ChallengeScan.h"
#include "app/Replay.h"
#include "support/ReplayRun.h"

namespace {

// Only the position gain free: 101 settings.
const char* const OneGain = "q#Gain2=10&Mass=50&lock=Gain2,Mass,Spring,Damp&goal.overshoot=20&goal.settling=2";
// Both gains free: 10,201 settings.
const char* const TwoGains = "q#Mass=50&lock=Mass,Spring,Damp&goal.overshoot=5&goal.settling=2";

// The live check's state after a student opened the link in a drawn
// session, moved the position gain to pos, and let it run twice.
TChallengeState Replayed(const std::string& link, int pos)
{
    std::ostringstream log;
    TReplaySession session(640, 480, log);
    session.Start();
    EXPECT_EQ(session.Execute("setup " + link), "");
    if (session.Form().FindTrackBar("Gain3")->Position() != pos) {
        EXPECT_EQ(session.Execute("slider Gain3 " + std::to_string(pos)), "");
    }
    EXPECT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(session.Execute("idle"), "");
    EXPECT_EQ(ChallengeJudgedRuns, 1);
    return ChallengeProgress;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ChallengeScan, MeetsWhatReplayingEverySettingMeets)
{
    TScanPlan plan;
    std::string error;
    ASSERT_TRUE(PlanScan(OneGain, 640, 480, {}, plan, error)) << error;
    ASSERT_EQ(plan.Axes.size(), 1u);
    EXPECT_EQ(plan.Axes[0].Name, "Gain3");
    EXPECT_EQ(plan.Tried, 101);
    EXPECT_FALSE(plan.Sampled);
    const int start = plan.Axes[0].Start;

    long long met = 0;
    int nearest = -1;
    for (int pos = 0; pos <= 100; ++pos) {
        const TChallengeState live = Replayed(OneGain, pos);
        const TChallengeState scanned = JudgeCombination(plan, {pos});
        ASSERT_EQ(scanned.Met, live.Met) << "Gain3 " << pos;
        ASSERT_EQ(scanned.Targets.size(), live.Targets.size());
        for (std::size_t t = 0; t < live.Targets.size(); ++t) {
            EXPECT_EQ(scanned.Targets[t].Measured, live.Targets[t].Measured) << "Gain3 " << pos;
            EXPECT_TRUE(SameBits(scanned.Targets[t].Value, live.Targets[t].Value))
                << "Gain3 " << pos << ": " << scanned.Targets[t].Value << " vs " << live.Targets[t].Value;
        }
        if (live.Met) {
            ++met;
            if (nearest < 0 || std::abs(pos - start) < std::abs(nearest - start))
                nearest = pos;
        }
    }
    ASSERT_GT(met, 0);
    ASSERT_LT(met, 101) << "a case where some settings meet it and some do not";

    const TScanResult result = ScanShare(plan, 1, 1);
    EXPECT_EQ(result.Tried, 101);
    EXPECT_EQ(result.Met, met);
    ASSERT_TRUE(result.HaveNearest);
    EXPECT_EQ(result.Nearest, std::vector<int>{nearest});
    EXPECT_DOUBLE_EQ(result.NearestDistance, std::abs(nearest - start) / 100.0);

    // Its shares, read back from their text as the replay tool reads its
    // children's, merge to the same.
    TScanResult merged;
    for (int part = 1; part <= 3; ++part) {
        TScanResult share;
        ASSERT_TRUE(ReadScanShare(plan, ScanShareText(plan, ScanShare(plan, part, 3), part, 3), share));
        MergeScan(merged, share);
    }
    EXPECT_EQ(ScanReportText(plan, merged), ScanReportText(plan, result));
}

// The two gains at 640x480, pinned: the count measured when the scan was
// written. The report is the same from one process and from four.
TEST(ChallengeScan, TwoGainsKnownCountTheSameInOneProcessAndInFour)
{
    const std::vector<std::string> args = {"--client", "640x480", "--setup", TwoGains, "--scan"};
    setenv("QUORVEL4_SCAN_WORKERS", "4", 1);
    const TReplayResult four = ReplayProgram("", args);
    setenv("QUORVEL4_SCAN_WORKERS", "1", 1);
    const TReplayResult one = ReplayProgram("", args);
    unsetenv("QUORVEL4_SCAN_WORKERS");
    ASSERT_EQ(four.Status, 0) << four.Err;
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_EQ(four.Out, one.Out);
    const std::vector<std::string> lines = one.Lines();
    ASSERT_GE(lines.size(), 7u) << one.Out;
    EXPECT_EQ(lines[0], "scan exhaustive 10201 Gain3,Gain2");
    EXPECT_EQ(lines[1], "combinations 10201");
    EXPECT_EQ(lines[2], "start Gain3=15 Gain2=15");
    EXPECT_EQ(lines[3], "met 5106");
    EXPECT_EQ(lines[4].rfind("nearest Gain3=", 0), 0u) << lines[4];
    EXPECT_EQ(lines[6].rfind("nearest-values overshoot=", 0), 0u) << lines[6];
}

// Beyond 200,000 combinations a seeded sample, the same in every process.
TEST(ChallengeScan, ManyFreeTrackBarsAreSampled)
{
    TScanPlan plan;
    std::string error;
    ASSERT_TRUE(PlanScan("q#goal.overshoot=5", 640, 480, {}, plan, error)) << error;
    ASSERT_EQ(plan.Axes.size(), 5u) << "the step height is not scanned unless named";
    EXPECT_TRUE(plan.Sampled);
    EXPECT_EQ(plan.Tried, MaxScanCombinations);
    EXPECT_EQ(plan.Combinations, 101LL * 101 * 201 * 501 * 1001);
    const std::vector<int> a = ScanPositions(plan, 12345), b = ScanPositions(plan, 12346);
    EXPECT_EQ(a, ScanPositions(plan, 12345));
    EXPECT_NE(a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_GE(a[i], plan.Axes[i].Min);
        EXPECT_LE(a[i], plan.Axes[i].Max);
    }
    const TReplayResult share = ReplayProgram("", {"--client", "640x480", "--setup", "q#goal.overshoot=5",
                                                    "--scan-part", "7/1024"});
    ASSERT_EQ(share.Status, 0) << share.Err;
    const std::vector<std::string> lines = share.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "part 7/1024");
    EXPECT_EQ(lines[1], "scan sampled " + std::to_string((MaxScanCombinations - 7) / 1024 + 1) +
                            " Gain3,Gain2,Mass,Spring,Damp");
    EXPECT_EQ(FindLine(lines, "seed " + std::to_string(ScanSeed)), 3);

    // Named track bars alone, the step height among them.
    ASSERT_TRUE(PlanScan("q#goal.overshoot=5", 640, 480, {"Stepreference", "Damp"}, plan, error)) << error;
    ASSERT_EQ(plan.Axes.size(), 2u);
    EXPECT_EQ(plan.Axes[0].Name, "Damp");
    EXPECT_EQ(plan.Axes[1].Name, "Stepreference");
    EXPECT_FALSE(plan.Sampled);
}

struct TRefusal {
    std::vector<std::string> Args;
    const char* Says;
};

TEST(ChallengeScan, WhatItRefuses)
{
    const std::string link = OneGain;
    const TRefusal cases[] = {
        {{"--scan-part", "0/4"}, "--scan-part needs K/N"},
        {{"--scan-part", "5/4"}, "--scan-part needs K/N"},
        {{"--scan-part", "1/0"}, "--scan-part needs K/N"},
        {{"--scan-part", "1/1025"}, "--scan-part needs K/N"},
        {{"--scan-part", "a/4"}, "--scan-part needs K/N"},
        {{"--scan-part", "2/4x"}, "--scan-part needs K/N"},
        {{"--scan-part", "-1/4"}, "--scan-part needs K/N"},
        {{"--scan-part"}, "--scan-part needs K/N"},
        {{"--scan", "--scan-part", "1/2"}, "one or the other"},
        {{"--scan", "script.txt"}, "--scan takes no SCRIPT"},
        {{"--scan", "--csv", "out.csv"}, "--scan takes no SCRIPT"},
        {{"--scan-sliders", "Gain3"}, "--scan-sliders needs --scan"},
        {{"--scan", "--scan-sliders", "Mass"}, "track bar Mass is locked by the setup"},
        {{"--scan", "--scan-sliders", "Gain3,Colour"}, "no track bar is called Colour"},
    };
    for (const TRefusal& c : cases) {
        std::vector<std::string> args = {"--client", "640x480", "--setup", link};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TReplayResult r = ReplayProgram("", args);
        EXPECT_EQ(r.Status, 2) << c.Args[0] << " " << (c.Args.size() > 1 ? c.Args[1] : "");
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    // Without a setup, or with one that sets no target.
    const TReplayResult none = ReplayProgram("", {"--client", "640x480", "--scan"});
    EXPECT_EQ(none.Status, 2);
    EXPECT_NE(none.Err.find("--scan needs --setup FILE|LINK"), std::string::npos) << none.Err;
    const TReplayResult noTarget =
        ReplayProgram("", {"--client", "640x480", "--setup", "q#Gain3=40&lock=Mass", "--scan"});
    EXPECT_EQ(noTarget.Status, 2);
    EXPECT_EQ(noTarget.Err,
              "quorvel4-replay: cannot scan the setup: the setup sets no target (goal.KEY=LIMIT): there is nothing "
              "to judge\n");
    EXPECT_EQ(noTarget.Out, "");
    setenv("QUORVEL4_SCAN_WORKERS", "0", 1);
    const TReplayResult badCount = ReplayProgram("", {"--client", "640x480", "--setup", link, "--scan"});
    unsetenv("QUORVEL4_SCAN_WORKERS");
    EXPECT_EQ(badCount.Status, 2);
    EXPECT_NE(badCount.Err.find("QUORVEL4_SCAN_WORKERS is a count"), std::string::npos) << badCount.Err;

    // A mistyped target is not one: said on standard error, the report
    // that of the rest.
    const TReplayResult plain = ReplayProgram("", {"--client", "640x480", "--setup", link, "--scan"});
    const TReplayResult typo = ReplayProgram("", {"--client", "640x480", "--setup", link + "&goal.overshot=3", "--scan"});
    ASSERT_EQ(typo.Status, 0) << typo.Err;
    EXPECT_EQ(typo.Out, plain.Out);
    EXPECT_EQ(typo.Err, "quorvel4-replay: ignored in the setup: goal.overshot=3: no target is called overshot\n");
}

} // namespace
