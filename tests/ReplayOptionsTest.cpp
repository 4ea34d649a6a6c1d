// quorvel4-replay --help and --version: what a user types first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ReplayRun.h"

namespace {

// "quorvel4-replay 1.0" or "quorvel4-replay 1.0.1" and a newline.
bool IsVersionLine(const std::string& out)
{
    const std::string prefix = "quorvel4-replay ";
    if (out.rfind(prefix, 0) != 0 || out.empty() || out.back() != '\n')
        return false;
    // The prefix ends in a space and the output in a newline, so the output is at least one
    // character longer than the prefix and this length cannot wrap below zero. "quorvel4-replay
    // 1.0\n" leaves "1.0".
    const std::string version = out.substr(prefix.size(), out.size() - prefix.size() - 1);
    // digit tells whether the current part has a digit yet. "1.0.1" ends with three parts and
    // passes; "1..0" fails at the second dot, and "1.0." at the return. A newline inside the text
    // is refused like a letter, which keeps the output to one line.
    int parts = 1;
    bool digit = false;
    for (char c : version) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && digit) {
            ++parts;
            digit = false;
        } else {
            return false;
        }
    }
    return digit && (parts == 2 || parts == 3);
}

TEST(ReplayOptions, HelpPrintsTheUsageAndTheOptions)
{
    // ReplayProgram also takes its arguments as one string, which a bare list of one literal could
    // match as well, so the vector is spelled out.
    const TReplayResult r = ReplayProgram("", std::vector<std::string>{"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out.rfind("usage: quorvel4-replay --client WIDTHxHEIGHT [--setup FILE|LINK] [--png FILE] [--svg FILE] [--pdf FILE] [--csv FILE] "
                         "[--report-svg FILE] [--report-pdf FILE] [--wav FILE] [--wav-ticks] [--theory-svg FILE] "
                         "[--theory-pdf FILE] [--] [SCRIPT]\n", 0), 0u) << r.Out;
    // The usage line lacks --version, ./-NAME and an indented -- entry, so these three must come
    // from the text after it. The newline and spaces keep "--" from matching the start of a longer
    // option.
    for (const char* option : {"--client", "--png", "--svg", "--pdf", "--csv", "--report-svg", "--report-pdf", "--wav",
                               "--wav-ticks", "--theory-svg", "--theory-pdf", "--version", "\n  -- ", "./-NAME"})
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
}

TEST(ReplayOptions, VersionPrintsTheVersionAlone)
{
    // An empty script that is run ends with status 2, so status 0 shows that --version is answered
    // without running one, even after a valid --client.
    for (const auto& args : {std::vector<std::string>{"--version"},
                             std::vector<std::string>{"--client", "640x480", "--version"}}) {
        const TReplayResult r = ReplayProgram("", args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(IsVersionLine(r.Out)) << r.Out;
    }
}

// An option whose FILE was forgotten takes no option (nor -, as standard
// output holds the draw log) for the file: one line says so, nothing runs,
// no file of that name is made.
TEST(ReplayOptions, AnOptionOrADashIsNoFile)
{
    // Args[1] must be the word standing where FILE belongs: the checks below also use it as the
    // name of the file that must not appear.
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"--csv", "--png"}, "--csv needs a FILE, not the option --png (a file of that name is ./--png)"},
        {{"--svg", "--csv", "x.csv"}, "--svg needs a FILE, not the option --csv (a file of that name is ./--csv)"},
        {{"--pdf", "-v"}, "--pdf needs a FILE, not the option -v (a file of that name is ./-v)"},
        {{"--png", "--client"}, "--png needs a FILE, not the option --client (a file of that name is ./--client)"},
        {{"--csv", "-"}, "--csv needs a FILE, not - (standard output holds the draw log)"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"--client", "640x480"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TReplayResult r = ReplayProgram("idle\n", args);
        EXPECT_EQ(r.Status, 2) << c.Args[1];
        EXPECT_EQ(r.Err, "quorvel4-replay: " + c.Err + "\n");
        EXPECT_TRUE(r.Out.empty()) << "nothing ran";
        EXPECT_FALSE(std::filesystem::exists(c.Args[1])) << "a file named " << c.Args[1];
        // Clears a stray file, so that one failed run does not fail the next; removing a name that
        // does not exist is no error.
        std::filesystem::remove(c.Args[1]);
    }
}

// - is standard input as the script; -- ends the options, so that what
// follows is the script whatever its name.
TEST(ReplayOptions, ADashIsStandardInputAndTwoEndTheOptions)
{
    const TReplayResult plain = ReplayProgram("click Button3\n", std::vector<std::string>{"--client", "640x480"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    for (const auto& args : {std::vector<std::string>{"--client", "640x480", "-"},
                             std::vector<std::string>{"--client", "640x480", "--", "-"},
                             std::vector<std::string>{"--client", "640x480", "--"}}) {
        const TReplayResult r = ReplayProgram("click Button3\n", args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, plain.Out) << args.back();
    }
    // After -- the word --help is a file to open, so the run fails with status 2 instead of
    // printing the help with status 0.
    const TReplayResult named = ReplayProgram("idle\n", std::vector<std::string>{"--client", "640x480", "--", "--help"});
    EXPECT_EQ(named.Status, 2);
    EXPECT_EQ(named.Err.rfind("quorvel4-replay: cannot open --help: ", 0), 0u) << named.Err;
    // The test creates no file a, yet the first complaint must be about b: a surplus argument is
    // reported ahead of a script that cannot be opened.
    const TReplayResult two = ReplayProgram("idle\n", std::vector<std::string>{"--client", "640x480", "--", "a", "b"});
    EXPECT_EQ(two.Status, 2);
    EXPECT_EQ(two.Err.rfind("quorvel4-replay: unexpected argument b\n", 0), 0u) << two.Err;
}

} // namespace
