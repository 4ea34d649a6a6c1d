// The program started where no display can be reached: one clear line and
// status 1, not the toolkit's abort. Platforms without a display still start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// --help and --version are answered before any display is needed, as a
// command's are: on standard output, status 0 (before, the toolkit was
// started first and said "no display", status 1).
TEST_F(NoDisplay, HelpAndVersionAreAnsweredWithoutADisplay)
{
    const struct {
        std::vector<std::string> Args;
        const char* Starts; // what standard output starts with
        const char* Has;    // and holds
    } cases[] = {
        {{"--version"}, "quorvel4 " QUORVEL4_VERSION "\n", ""},
        {{"--help"}, "Usage: quorvel4 [--help | --version]", "See quorvel4(1)."},
        {{"-platform", "xcb", "--version"}, "quorvel4 " QUORVEL4_VERSION "\n", ""},
    };
    for (const auto& c : cases) {
        TProcessRun run = Program({{"DISPLAY", DeadDisplay}}, {});
        run.Args.insert(run.Args.end(), c.Args.begin(), c.Args.end());
        const TProcessResult r = RunProcess(run);
        EXPECT_TRUE(r.Exited && r.Status == 0) << c.Args.back() << ": status " << r.Status << "\n" << r.Err;
        EXPECT_EQ(r.Out.rfind(c.Starts, 0), 0u) << c.Args.back() << ": " << r.Out;
        EXPECT_NE(r.Out.find(c.Has), std::string::npos) << c.Args.back() << ": " << r.Out;
        EXPECT_EQ(r.Err, "") << c.Args.back();
    }
    EXPECT_EQ(RunProcess(Program({{"DISPLAY", DeadDisplay}}, {})).Status, 1) << "without them: still no display";
}

TEST_F(NoDisplay, OffscreenStillStarts)
{
    TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", DeadDisplay}}, {});
    run.TimeLimitSeconds = 2; // still running then: it started
    const TProcessResult r = RunProcess(run);
    EXPECT_TRUE(r.TimedOut) << "ended with status " << r.Status << ", signal " << r.Signal << "\n" << r.Err;
    EXPECT_EQ(r.Err.find("no display"), std::string::npos) << r.Err;
}

// The scale variables are the user's, never the test environment's.
const std::vector<std::string> ScaleVariables = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};

// More than the window takes at any sound scale (some 200 MB of address
// space at QT_SCALE_FACTOR=3), far less than what a bad one ate.
constexpr long long WindowMemoryLimit = 768ll << 20;

TEST_F(NoDisplay, AScaleThatLeavesNoSoundWindowIsOneLineAndStatus1)
{
    // Each was taken by the toolkit, which then showed no window and never
    // ended, or grew to gigabytes (run under a memory limit, so that such a
    // start fails instead).
    const struct {
        const char* Variable;
        const char* Value;
        const char* Says; // what the line names besides the setting
    } cases[] = {
        {"QT_SCALE_FACTOR", "0", "a number above zero"},
        {"QT_SCALE_FACTOR", "-1", "a number above zero"},
        {"QT_SCALE_FACTOR", "1e308", "more than 8192x8192"},
        {"QT_SCALE_FACTOR", "nan", "a number above zero"},
        {"QT_SCALE_FACTOR", "100", "58800x48000 device pixels, more than 8192x8192"},
        {"QT_SCALE_FACTOR", "1e-5", "a device pixel ratio of 1e-05 is below the least the window is drawn at (0.25)"},
        {"QT_SCALE_FACTOR", "0.001", "below the least the window is drawn at"},
        {"QT_SCALE_FACTOR", "1e-300", "below the least the window is drawn at"},
#if QUORVEL4_QT_MINOR < 8
        // Qt 6.8 ignores a screen factor below one (and draws at one).
        {"QT_SCREEN_SCALE_FACTORS", "0.001", "a device pixel ratio of 0.001 is below"},
#endif
        // The design's 588 pixels are 8232 at 14.
        {"QT_SCREEN_SCALE_FACTORS", "14", "device pixels, more than 8192x8192"},
        {"QT_FONT_DPI", "100000", "a device pixel ratio of 1041.67 makes the window"},
        {"QT_FONT_DPI", "1", "a font resolution of 1 dots per inch is outside the 36 to 576"},
    };
    for (const auto& c : cases) {
        const std::string setting = std::string(c.Variable) + "=" + c.Value;
        TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, {c.Variable, c.Value}}, ScaleVariables);
        run.TimeLimitSeconds = 10;
        run.MemoryLimit = WindowMemoryLimit;
        const TProcessResult r = RunProcess(run);
        EXPECT_FALSE(r.TimedOut) << setting << ": still running";
        EXPECT_TRUE(r.Exited && r.Status == 1) << setting << ": status " << r.Status << ", signal " << r.Signal
                                               << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("quorvel4: " + std::string(c.Variable), 0), 0u) << setting << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Value), std::string::npos) << setting << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << setting << ": " << r.Err;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << setting << ": one line, not\n" << r.Err;
    }
}

TEST_F(NoDisplay, TheScaleVariablesBytesAreEscapedInTheLine)
{
    // A terminal's control sequence (clear the screen) in the value.
    const struct {
        const char* Variable;
        const char* Value;
        const char* Shown;
    } cases[] = {
        {"QT_SCALE_FACTOR", "\x1b[2J", "QT_SCALE_FACTOR must be a number above zero, not \"\\033[2J\""},
        // The toolkit takes the first screen's factor and ignores the rest.
        {"QT_SCREEN_SCALE_FACTORS", "14;\x1b[2J", "QT_SCREEN_SCALE_FACTORS=14;\\033[2J: "},
    };
    for (const auto& c : cases) {
        TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, {c.Variable, c.Value}}, ScaleVariables);
        run.MemoryLimit = WindowMemoryLimit;
        const TProcessResult r = RunProcess(run);
        EXPECT_TRUE(r.Exited && r.Status == 1) << c.Variable << ": status " << r.Status << "\n" << r.Err;
        EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << c.Variable << ": the byte itself reached stderr";
        EXPECT_NE(r.Err.find(c.Shown), std::string::npos) << c.Variable << ": " << r.Err;
    }
}

TEST_F(NoDisplay, SoundScalesStillStart)
{
    // Common ratios and font resolutions, each alone: all still running once
    // the last has had its time (all started at once).
    const std::pair<std::string, std::string> settings[] = {
        {"QT_SCALE_FACTOR", "1"},       {"QT_SCALE_FACTOR", "1.25"},    {"QT_SCALE_FACTOR", "1.5"},
        {"QT_SCALE_FACTOR", "2"},       {"QT_SCALE_FACTOR", "3"},       {"QT_SCREEN_SCALE_FACTORS", "2"},
        {"QT_SCREEN_SCALE_FACTORS", "0.5"}, {"QT_FONT_DPI", "72"},      {"QT_FONT_DPI", "144"},
        {"QT_FONT_DPI", "288"},
    };
    std::vector<int> pids;
    for (const auto& setting : settings) {
        TProcessRun run = Program({{"QT_QPA_PLATFORM", "offscreen"}, setting}, ScaleVariables);
        run.MemoryLimit = WindowMemoryLimit;
        pids.push_back(StartProcess(run));
    }
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const std::string setting = settings[i].first + "=" + settings[i].second;
        ASSERT_GT(pids[i], 0) << setting;
        int status = 0;
        EXPECT_FALSE(WaitForProcess(pids[i], i == 0 ? 3000 : 0, &status))
            << setting << ": ended with wait status " << status;
    }
    for (const int pid : pids)
        StopProcess(pid);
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

// Every variable that names a locale, a font configuration or the
// platform: none of the test environment's reaches these runs.
const std::vector<std::string> LocaleVariables = {
    "LANG",           "LANGUAGE",          "LC_ALL",      "LC_CTYPE",       "LC_NUMERIC", "LC_COLLATE",
    "LC_MONETARY",    "LC_TIME",           "LC_MESSAGES", "LC_PAPER",       "LC_NAME",    "LC_ADDRESS",
    "LC_TELEPHONE",   "LC_MEASUREMENT",    "LC_IDENTIFICATION", "FONTCONFIG_FILE", "FONTCONFIG_PATH"};

TEST_F(NoDisplay, WithoutAUtf8LocaleTheOneLineStaysOneLine)
{
    // LANG unset, LC_ALL unset or C: the toolkit (6.8) printed four lines
    // about switching to UTF-8 before the program's one.
    const std::vector<std::pair<std::string, std::string>> locales[] = {
        {}, {{"LC_ALL", "C"}}, {{"LANG", "C"}}, {{"LC_ALL", "POSIX"}}, {{"LC_ALL", "C"}, {"LANG", "C"}}};
    for (const auto& locale : locales) {
        std::string shown;
        for (const auto& [name, value] : locale)
            shown += name + "=" + value + " ";
        if (shown.empty())
            shown = "LANG and LC_ALL unset";
        auto set = locale;
        set.emplace_back("QT_QPA_PLATFORM", "offscreen");
        set.emplace_back("QT_FONT_DPI", "1"); // refused once the toolkit has started
        std::vector<std::string> unset = LocaleVariables;
        unset.insert(unset.end(), ScaleVariables.begin(), ScaleVariables.end());
        TProcessRun run = Program(set, unset);
        run.MemoryLimit = WindowMemoryLimit;
        const TProcessResult r = RunProcess(run);
        EXPECT_TRUE(r.Exited && r.Status == 1) << shown << ": status " << r.Status << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("quorvel4: QT_FONT_DPI=1", 0), 0u) << shown << ": " << r.Err;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << shown << ": one line, not\n" << r.Err;
    }
}

// The probe's "NAME: value" lines.
std::string ProbeItem(const std::string& out, const std::string& name)
{
    const std::size_t at = out.find(name + ": ");
    if (at == std::string::npos)
        return "(missing)";
    const std::size_t from = at + name.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
}

TEST_F(NoDisplay, TheToolkitGetsUtf8TextTheUsersNumbersAndOnlyTheProgramsTypeface)
{
    const struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Set;
        const char* Point;   // the read-outs' separator
        bool OwnFontsOnly;   // no system font family listed
    } cases[] = {
        {"nothing set", {}, ".", true},
        {"LC_ALL=C", {{"LC_ALL", "C"}}, ".", true},
        {"LANG=C, German numbers", {{"LANG", "C"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, ",", true},
        {"German numbers alone", {{"LC_NUMERIC", "de_DE.UTF-8"}}, ",", true},
        {"LC_ALL=de_DE.UTF-8", {{"LC_ALL", "de_DE.UTF-8"}}, ",", true},
        // U+066B is not in the program's typeface: a system font draws it.
        {"LANG=C, Arabic numbers", {{"LANG", "C"}, {"LC_NUMERIC", "ar_EG.UTF-8"}}, "\u066B", false},
        // A language the typeface does not write: the file dialog shows its
        // names in a system font.
        {"LANG=ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}}, ".", false},
        // The user's own font configuration stands.
        {"FONTCONFIG_FILE set", {{"FONTCONFIG_FILE", "/etc/fonts/fonts.conf"}}, ".", false},
    };
    const TTempDir temporary;
    for (const auto& c : cases) {
        TProcessRun run;
        run.Args = {QUORVEL4_TOOLKIT_PROBE};
        run.Set = c.Set;
        run.Set.emplace_back("XDG_RUNTIME_DIR", Runtime.Path());
        run.Set.emplace_back("TMPDIR", temporary.Path());
        run.Unset = LocaleVariables;
        run.TimeLimitSeconds = 20;
        const TProcessResult r = RunProcess(run);
        ASSERT_TRUE(r.Exited && r.Status == 0) << c.Name << ": status " << r.Status << "\n" << r.Err;
        EXPECT_EQ(r.Err, "") << c.Name;
        EXPECT_EQ(ProbeItem(r.Out, "decimal point"), c.Point) << c.Name;
        EXPECT_EQ(ProbeItem(r.Out, "codeset"), "UTF-8") << c.Name;
        // The toolkit's generic names are always listed.
        const std::string families = ProbeItem(r.Out, "families");
        if (c.OwnFontsOnly)
            EXPECT_EQ(families, "Monospace|Sans Serif|Serif") << c.Name << ": the system's fonts were read";
        else
            EXPECT_NE(families, "Monospace|Sans Serif|Serif") << c.Name << ": no system font";
        // The generated configuration is gone, and with it its name.
        EXPECT_EQ(ProbeItem(r.Out, "FONTCONFIG_FILE"), c.Set.size() && c.Set[0].first == "FONTCONFIG_FILE"
                                                           ? c.Set[0].second
                                                           : std::string("(unset)"))
            << c.Name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << "a generated font configuration was left in TMPDIR";
}
