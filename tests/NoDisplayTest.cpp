// The program started where no display can be reached: one clear line and
// status 1, not the toolkit's abort. Platforms without a display still start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace {

// A scratch runtime folder (private to this user) with no Wayland socket in it.
class NoDisplay : public ::testing::Test {
protected:

    TProcessRun Program(std::vector<std::pair<std::string, std::string>> set, std::vector<std::string> unset)
    {
        TProcessRun run;
        run.Args = {QUORVEL4_BINARY};
        run.Set = std::move(set);
        run.Set.emplace_back("XDG_RUNTIME_DIR", Runtime.Path());
        run.Unset = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "DISPLAY"};
        run.Unset.insert(run.Unset.end(), unset.begin(), unset.end());
        run.TimeLimitSeconds = 20;
        return run;
    }
    TTempDir Runtime;
};

// No X server listens on this display.
const char* const DeadDisplay = ":9987";

TEST_F(NoDisplay, SaysWhatIsMissingAndExitsWithStatus1)
{
    const struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Set;
        const char* Missing;
    } cases[] = {
        {"an X display nobody serves", {{"DISPLAY", DeadDisplay}}, "cannot connect to the X display \":9987\""},
        {"no DISPLAY at all", {}, "DISPLAY is not set"},
        {"X asked for", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", DeadDisplay}}, "X display"},
        {"Wayland asked for, no compositor", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "q4-none"}},
         "no Wayland compositor"},
        {"a Wayland session without compositor or X", {{"XDG_SESSION_TYPE", "wayland"}}, "no Wayland compositor"},
    };
    for (const auto& c : cases) {
        const TProcessResult r = RunProcess(Program(c.Set, {}));
        EXPECT_TRUE(r.Exited) << c.Name << ": signal " << r.Signal << "\n" << r.Err;
        EXPECT_EQ(r.Status, 1) << c.Name;
        EXPECT_EQ(r.Err.rfind("quorvel4: no display", 0), 0u) << c.Name << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Missing), std::string::npos) << c.Name << ": " << r.Err;
        EXPECT_NE(r.Err.find("desktop session"), std::string::npos) << c.Name << ": " << r.Err;
        EXPECT_NE(r.Err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << c.Name << ": " << r.Err;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << c.Name << ": one line, not\n" << r.Err;
    }
}

TEST_F(NoDisplay, OffscreenStillStarts)
{
    TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", DeadDisplay}}, {});
    run.TimeLimitSeconds = 2; // still running then: it started
    const TProcessResult r = RunProcess(run);
    EXPECT_TRUE(r.TimedOut) << "ended with status " << r.Status << ", signal " << r.Signal << "\n" << r.Err;
    EXPECT_EQ(r.Err.find("no display"), std::string::npos) << r.Err;
}

TEST_F(NoDisplay, AScaleFactorThatLeavesNoWindowIsOneLineAndStatus1)
{
    // Each was taken by the toolkit, which then showed no window and never
    // ended.
    for (const char* factor : {"0", "-1", "1e308", "nan"}) {
        TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", factor}}, {});
        run.TimeLimitSeconds = 10;
        const TProcessResult r = RunProcess(run);
        EXPECT_FALSE(r.TimedOut) << factor << ": still running";
        EXPECT_TRUE(r.Exited && r.Status == 1) << factor << ": status " << r.Status << ", signal " << r.Signal;
        EXPECT_EQ(r.Err.rfind(std::string("quorvel4: QT_SCALE_FACTOR"), 0), 0u) << factor << ": " << r.Err;
        EXPECT_NE(r.Err.find(factor), std::string::npos) << factor << ": " << r.Err;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << factor << ": one line, not\n" << r.Err;
    }
}

TEST_F(NoDisplay, AWaylandCompositorIsADisplay)
{
    // A headless weston in the scratch runtime folder; the program started
    // from the command line finds it without QT_QPA_PLATFORM.
    const bool ci = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
    if (std::system("command -v weston >/dev/null 2>&1") != 0) {
        if (ci)
            FAIL() << "weston is missing; ./setup test installs it";
        GTEST_SKIP() << "weston is missing; ./setup test installs it";
    }
    TProcessRun compositor;
    compositor.Args = {FindCommand("weston"), "--backend=headless-backend.so", "--socket=q4-wayland", "--idle-time=0"};
    compositor.Set = {{"XDG_RUNTIME_DIR", Runtime.Path()}};
    const int weston = StartProcess(compositor);
    ASSERT_GT(weston, 0);
    // weston says nothing when it is ready: its socket appears.
    WaitForFile(Runtime.File("q4-wayland"), 10000, weston);
    TProcessRun run = Program({{"WAYLAND_DISPLAY", "q4-wayland"}}, {});
    run.TimeLimitSeconds = 3; // still running then: it started
    const TProcessResult r = RunProcess(run);
    StopProcess(weston);
    EXPECT_TRUE(r.TimedOut) << "ended with status " << r.Status << ", signal " << r.Signal << "\n" << r.Err;
    EXPECT_EQ(r.Err.find("no display"), std::string::npos) << r.Err;
}

} // namespace
