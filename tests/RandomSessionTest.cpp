// Seeded random user sessions through the replay engine, checking after every
// event what must always hold. QUORVEL4_SEED=N runs one session of that seed
// (QUORVEL4_EVENTS=M sets its length); a failing seed prints its script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "model/SimState.h"
#include "support/CheckedSession.h"
#include "support/RandomEvents.h"

namespace {

// Runs one session; on a broken invariant fails with the reproducing script.
void RunSession(unsigned seed, int events)
{
    std::mt19937 rng(seed);
    TCheckedSession session;
    for (int i = 0; i < events; ++i) {
        const std::string line = RandomEvent(rng);
        const std::string problem = session.Step(line);
        if (!problem.empty()) {
            FAIL() << "seed " << seed << ", event " << i + 1 << " (" << line << "): " << problem
                   << "\nreproduce with quorvel4-replay --client 700x560 and this script:\n"
                   << session.Script();
        }
    }
    std::printf("seed %u: %d events, %d sweeps, %zu stopped with an error\n", seed, events, session.Sweeps(),
                session.Errors().size());
}

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(RandomSessions, FixedSeeds)
{
    if (std::getenv("QUORVEL4_SEED") && *std::getenv("QUORVEL4_SEED")) {
        RunSession(static_cast<unsigned>(std::strtoul(std::getenv("QUORVEL4_SEED"), nullptr, 10)),
                   EnvInt("QUORVEL4_EVENTS", 400));
        return;
    }
    for (unsigned seed : {20261222u, 1u, 77u, 4242u})
        RunSession(seed, EnvInt("QUORVEL4_EVENTS", 150));
}

TEST(RandomSessions, TheCheckerCatchesABrokenReadout)
{
    // The checker itself: a read-out that no longer matches its slider.
    TCheckedSession session;
    ASSERT_EQ(session.Step("slider Gain3 20"), "");
    ASSERT_EQ(session.Step("idle"), "");
    SimState.PosGain = 7;
    EXPECT_EQ(session.Step("idle"), "Gain3's parameter differs from its slider");
}

} // namespace
