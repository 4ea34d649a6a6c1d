// quorvel4-replay --help and --version: what a user types first.
#include <gtest/gtest.h>

#include <string>

#include "support/ReplayRun.h"

namespace {

// "quorvel4-replay 1.0" or "quorvel4-replay 1.0.1" and a newline.
bool IsVersionLine(const std::string& out)
{
    const std::string prefix = "quorvel4-replay ";
    // rfind from position 0 can match only at the start, so this is a prefix test. The prefix ends
    // in a space and the text must end in a newline, so the text is longer than the prefix and the
    // length below cannot wrap around.
    if (out.rfind(prefix, 0) != 0 || out.empty() || out.back() != '\n')
        return false;
    const std::string version = out.substr(prefix.size(), out.size() - prefix.size() - 1);
    int parts = 1;
    // True once the current part has a digit; this rejects ".1", "1..2" and, at the return, "1.".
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
    const TReplayResult r = ReplayProgram("", std::vector<std::string>{"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out.rfind("usage: quorvel4-replay --client WIDTHxHEIGHT [--png FILE] [--svg FILE] [--pdf FILE] [--csv FILE] "
                         "[SCRIPT]\n", 0), 0u) << r.Out;
    // The usage line already holds the first five names, so --version is the one that needs a
    // mention elsewhere.
    for (const char* option : {"--client", "--png", "--svg", "--pdf", "--csv", "--version"})
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
}

TEST(ReplayOptions, VersionPrintsTheVersionAlone)
{
    for (const auto& args : {std::vector<std::string>{"--version"},
                             std::vector<std::string>{"--client", "640x480", "--version"}}) {
        const TReplayResult r = ReplayProgram("", args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(IsVersionLine(r.Out)) << r.Out;
    }
}

} // namespace
