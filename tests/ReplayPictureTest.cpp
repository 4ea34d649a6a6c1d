// quorvel4-replay --png FILE: its arguments, its failures and what it leaves
// on disk. (That the picture equals a screenshot of the window is checked by
// the end-to-end test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ProcessRun.h"
#include "support/ReplayRun.h"

namespace {

// The click asks for a sweep, and the idle call after it lets the charts appear before the picture
// is taken.
const std::string Script = "idle\nclick TargetPos\nidle\n";

// Returns the bare names in a directory, hidden ones included, which is how a forgotten temporary
// file would show up. The iterator's order is unspecified, so comparisons with the result hold at
// most one name.
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// True if the first newline is also the last character. The test for empty text is needed: there
// find gives npos, and size() - 1 wraps around to the same value.
bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST(ReplayPicture, AMissingFileNameIsABadCommandLine)
{
    const TReplayResult r = ReplayProgram(Script, {"--client", "640x480", "--png"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("--png needs a FILE"), std::string::npos) << r.Err;
    // An empty draw log shows that the script was not run.
    EXPECT_EQ(r.Out, "");
}

TEST(ReplayPicture, AControlCharacterInANameIsShownEscapedAndTheMessageStaysOneLine)
{
    // A newline would split the message, an escape would drive the terminal.
    const TReplayResult r = ReplayProgram(Script, {"--client", "640x480", "/nonexistent/a\nb\x1b[2J.script"});
    EXPECT_EQ(r.Status, 2);
    // Only the first line of the error text is compared. Without a newline, npos + 1 is 0 and the
    // empty string fails the comparison. The escapes are three octal digits: newline is 10, so
    // \012, and escape is 27, so \033.
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n') + 1),
              "quorvel4-replay: cannot open /nonexistent/a\\012b\\033[2J.script: No such file or directory\n");
}

#if QUORVEL4_REPLAY_HAS_GUI

// The width and height stored in a PNG's header.
bool PngSize(const std::string& path, unsigned& width, unsigned& height)
{
    std::ifstream f(path, std::ios::binary);
    unsigned char h[24] = {};
    // A missing file, or one shorter than 24 bytes, fails the read and leaves width and height as
    // they were.
    if (!f.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return false;
    // After the 8-byte signature and the first chunk's length and type, the width starts at byte
    // 16 and the height at byte 20, highest byte first: 00 00 02 BC is 2 x 256 + 188 = 700.
    width = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
    height = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
    return true;
}

TEST(ReplayPicture, SavesThePictureAndPrintsTheSameDrawLog)
{
    TTempDir dir;
    // A name that is not UTF-8 (Latin-1 "café") is the file's name byte for
    // byte.
    const std::string png = dir.File("caf\xe9.png");
    const TReplayResult with = ReplayProgram(Script, {"--client", "700x560", "--png", png});
    ASSERT_EQ(with.Status, 0) << with.Err;
    EXPECT_EQ(with.Err, "");
    // Asking for a picture must not alter the draw log, so a second run without --png serves as
    // the reference.
    EXPECT_EQ(with.Out, ReplayProgram(Script, std::vector<std::string>{"--client", "700x560"}).Out);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(PngSize(png, w, h));
    EXPECT_EQ(w, 700u);
    EXPECT_EQ(h, 560u);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"caf\xe9.png"}) << "nothing left beside it";
}

TEST(ReplayPicture, AFileThatCannotBeCreatedIsRefusedBeforeAnythingRuns)
{
    TTempDir dir;
    dir.Write("plain", "a regular file");
    // Three ways to fail: the parent directory is missing, the parent is a regular file, and the
    // name itself is a directory. The reason at the end of the message differs between them, so
    // only the text before it is checked.
    for (const std::string& path : {dir.File("missing/charts.png"), dir.File("plain/charts.png"), dir.Path()}) {
        const TReplayResult r = ReplayProgram(Script, {"--client", "640x480", "--png", path});
        EXPECT_EQ(r.Status, 2) << path;
        EXPECT_TRUE(OneLine(r.Err)) << path << ": " << r.Err;
        EXPECT_EQ(r.Err.rfind("quorvel4-replay: cannot create " + path + ": ", 0), 0u) << r.Err;
        EXPECT_EQ(r.Out, "") << path;
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"plain"});
}

TEST(ReplayPicture, AClientTooLargeToHoldIsRefused)
{
    TTempDir dir;
    // The width is one pixel over the limit and the height well within it: one side too long is
    // enough for a refusal.
    const TReplayResult r = ReplayProgram(Script, {"--client", "8193x600", "--png", dir.File("charts.png")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "quorvel4-replay: --png draws a client of at most 8192x8192 pixels\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(ReplayPicture, ABadScriptLeavesNoPicture)
{
    TTempDir dir;
    // The picture's name is usable and the first command valid; the run fails only at the second
    // line, and even then no file may remain.
    const TReplayResult r = ReplayProgram("idle\njump\n", {"--client", "640x480", "--png", dir.File("charts.png")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "line 2: unknown command \"jump\"\n");
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

std::string ReadFile(const std::string& path)
{
    // Reads in binary, so that pictures compare byte for byte. A file that cannot be opened reads
    // as an empty string.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TProcessResult ReplayWithEnvironment(const std::vector<std::pair<std::string, std::string>>& set,
                                     const std::vector<std::string>& args)
{
    TProcessRun run;
    run.Args = {QUORVEL4_REPLAY};
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.InputText = Script;
    run.Set = set;
    run.Unset = {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "DISPLAY",
                 "WAYLAND_DISPLAY"};
    run.Output = TProcessRun::TOutput::File;
    run.OutputFile = "/dev/null";
    // Far more than a picture at a sound scale takes (some 300 MB of address
    // space at a ratio of 3), far less than what a bad scale ate: such a run
    // fails instead of eating the machine.
    run.MemoryLimit = 768ll << 20;
    return RunProcess(run);
}

TEST(ReplayPicture, ThePictureIsDrawnOffscreenWhateverPlatformTheEnvironmentNames)
{
    TTempDir dir;
    // The reference picture, made with none of the variables set. The assertion stops the test
    // here, as the comparisons below mean nothing without it.
    const TProcessResult plain = ReplayWithEnvironment({}, {"--client", "700x560", "--png", dir.File("plain.png")});
    ASSERT_TRUE(plain.Exited && plain.Status == 0) << plain.Err;
    const std::string expected = ReadFile(dir.File("plain.png"));
    // No display for X or Wayland, a platform that does not exist, one
    // without fonts: each would crash, hang or draw something else.
    const std::vector<std::pair<std::string, std::string>> environments[] = {
        {{"QT_QPA_PLATFORM", "xcb"}},
        {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":9987"}},
        {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "q4-none"}},
        {{"QT_QPA_PLATFORM", "bogus"}},
        {{"QT_QPA_PLATFORM", "minimal"}},
    };
    for (const auto& env : environments) {
        // Labels the case by its values, for example "xcb+:9987".
        const std::string name = env[0].second + (env.size() > 1 ? "+" + env[1].second : "");
        const std::string png = dir.File("picture.png");
        const TProcessResult r = ReplayWithEnvironment(env, {"--client", "700x560", "--png", png});
        EXPECT_TRUE(r.Exited) << name << ": signal " << r.Signal;
        EXPECT_EQ(r.Status, 0) << name << ": " << r.Err;
        EXPECT_EQ(r.Err, "") << name;
        EXPECT_TRUE(ReadFile(png) == expected) << name << ": not the offscreen picture";
        // The cases share one file name. Without the removal, a run that wrote nothing would be
        // compared with the picture of the case before and pass.
        std::filesystem::remove(png);
    }
}

TEST(ReplayPicture, AScaleFactorIsANumberAboveZeroAndTheCapCountsDevicePixels)
{
    TTempDir dir;
    const std::string png = dir.File("charts.png");
    const std::string cap = "quorvel4-replay: --png draws a client of at most 8192x8192 pixels";
    const struct {
        const char* Variable;
        const char* Value;
        const char* Client;
        std::string Err;
    } cases[] = {
        {"QT_SCALE_FACTOR", "0", "700x560", "quorvel4-replay: QT_SCALE_FACTOR must be a number above zero, not \"0\"\n"},
        {"QT_SCALE_FACTOR", "-1", "700x560",
         "quorvel4-replay: QT_SCALE_FACTOR must be a number above zero, not \"-1\"\n"},
        {"QT_SCALE_FACTOR", "nan", "700x560",
         "quorvel4-replay: QT_SCALE_FACTOR must be a number above zero, not \"nan\"\n"},
        {"QT_SCALE_FACTOR", "inf", "700x560",
         "quorvel4-replay: QT_SCALE_FACTOR must be a number above zero, not \"inf\"\n"},
        // A terminal's control sequence is shown escaped, never sent.
        {"QT_SCALE_FACTOR", "\x1b[2J", "700x560",
         "quorvel4-replay: QT_SCALE_FACTOR must be a number above zero, not \"\\033[2J\"\n"},
        // Within the cap in window pixels, 16384 device pixels wide: refused
        // before the toolkit asks for gigabytes.
        {"QT_SCALE_FACTOR", "4", "4096x600", cap + " (at QT_SCALE_FACTOR=4: 16384x2400 device pixels)\n"},
        {"QT_SCALE_FACTOR", "100", "700x560", cap + " (at QT_SCALE_FACTOR=100: 70000x56000 device pixels)\n"},
        // The ratio the toolkit settles on, whatever set it: past the cap
        // (720 MB and 10 GB of memory before), or too small to draw at.
        {"QT_SCREEN_SCALE_FACTORS", "12", "700x560",
         cap + " (at QT_SCREEN_SCALE_FACTORS=12: 8400x6720 device pixels)\n"},
        {"QT_FONT_DPI", "100000", "700x560", cap + " (at QT_FONT_DPI=100000: 729167x583333 device pixels)\n"},
#if QUORVEL4_QT_MINOR < 8
        // Qt 6.8 ignores a screen factor below one (and draws at one).
        {"QT_SCREEN_SCALE_FACTORS", "0.001", "700x560",
         "quorvel4-replay: QT_SCREEN_SCALE_FACTORS=0.001: a device pixel ratio of 0.001 is below the least the "
         "picture is drawn at (0.25)\n"},
#endif
        {"QT_SCALE_FACTOR", "0.01", "700x560",
         "quorvel4-replay: QT_SCALE_FACTOR=0.01: a device pixel ratio of 0.01 is below the least the picture is "
         "drawn at (0.25)\n"},
        {"QT_SCREEN_SCALE_FACTORS", "12;\x1b[2J", "700x560",
         cap + " (at QT_SCREEN_SCALE_FACTORS=12;\\033[2J: 8400x6720 device pixels)\n"},
        // Text of no height (a picture that took over a minute).
        {"QT_FONT_DPI", "1", "700x560",
         "quorvel4-replay: QT_FONT_DPI=1: a font resolution of 1 dots per inch is outside the 36 to 576 that the "
         "picture draws text at\n"},
    };
    for (const auto& c : cases) {
        const std::string setting = std::string(c.Variable) + "=" + c.Value;
        const TProcessResult r = ReplayWithEnvironment({{c.Variable, c.Value}}, {"--client", c.Client, "--png", png});
        EXPECT_TRUE(r.Exited) << setting << ": signal " << r.Signal;
        EXPECT_EQ(r.Status, 2) << setting;
        EXPECT_EQ(r.Err, c.Err) << setting;
    }
    EXPECT_TRUE(Entries(dir.Path()).empty());
    // Sound scales: the picture has the device resolution, as before.
    const struct {
        const char* Variable;
        const char* Value;
        unsigned Width, Height;
    } sound[] = {
        {"QT_SCALE_FACTOR", "2", 1400, 1120},       {"QT_SCALE_FACTOR", "1.25", 875, 700},
        {"QT_SCALE_FACTOR", "1.5", 1050, 840},      {"QT_SCALE_FACTOR", "3", 2100, 1680},
        {"QT_SCREEN_SCALE_FACTORS", "2", 1400, 1120}, {"QT_SCREEN_SCALE_FACTORS", "0.5", QUORVEL4_QT_MINOR < 8 ? 350u : 700u, QUORVEL4_QT_MINOR < 8 ? 280u : 560u},
        {"QT_FONT_DPI", "72", 700, 560},           {"QT_FONT_DPI", "144", 1050, 840},
        {"QT_FONT_DPI", "288", 2100, 1680},
    };
    for (const auto& c : sound) {
        const std::string setting = std::string(c.Variable) + "=" + c.Value;
        const TProcessResult r = ReplayWithEnvironment({{c.Variable, c.Value}}, {"--client", "700x560", "--png", png});
        EXPECT_EQ(r.Status, 0) << setting << ": " << r.Err;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(PngSize(png, w, h)) << setting;
        EXPECT_EQ(w, c.Width) << setting;
        EXPECT_EQ(h, c.Height) << setting;
        std::filesystem::remove(png);
    }
}

// The replay with a limit on the size of the files it writes (the draw log
// goes to /dev/null, which the limit does not touch): a write that fails once
// the picture is partly written.
int RunWithFileSizeLimit(const std::vector<std::string>& args, long long bytes, std::string& err)
{
    TProcessRun run;
    run.Args = {QUORVEL4_REPLAY};
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.InputText = Script;
    run.Output = TProcessRun::TOutput::File;
    run.OutputFile = "/dev/null";
    run.FileSizeLimit = bytes;
    const TProcessResult r = RunProcess(run);
    err = r.Err;
    // A run ended by a signal is reported as shells do, as 128 plus the signal's number, so signal
    // 9 gives 137 and cannot be taken for the program's own status 3.
    return r.Exited ? r.Status : 128 + r.Signal;
}

TEST(ReplayPicture, AWriteThatFailsMidwayGivesStatus3AndLeavesNoFile)
{
    TTempDir dir;
    const std::string png = dir.File("charts.png");
    std::string err;
    // The picture of the charts is about 20 KB.
    const int status = RunWithFileSizeLimit({"--client", "1280x800", "--png", png}, 8192, err);
    // 8192 bytes is less than half the picture, so the file can be created and the failure comes
    // while writing. Status 3 sets this apart from the refusals before a run, which give 2.
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(OneLine(err)) << err;
    EXPECT_EQ(err.rfind("quorvel4-replay: cannot write " + png + ": ", 0), 0u) << err;
    EXPECT_TRUE(Entries(dir.Path()).empty()) << "neither the picture nor its temporary file stays";
}

#else

TEST(ReplayPicture, ABuildWithoutTheGuiRefusesPng)
{
    TTempDir dir;
    // The same arguments make a picture in a build with the GUI; here they must be refused before
    // the script runs, so the log stays empty and no file appears.
    const TReplayResult r = ReplayProgram(Script, {"--client", "640x480", "--png", dir.File("charts.png")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(OneLine(r.Err)) << r.Err;
    EXPECT_NE(r.Err.find("--png needs a build with the GUI"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

#endif

} // namespace
