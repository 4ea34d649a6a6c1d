// quorvel4-replay --help and --version: what a user types first.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/ReplayRun.h"

namespace {

TEST(ReplayOptions, HelpPrintsTheUsageAndTheOptions)
{
    const TReplayResult r = ReplayProgram("", std::vector<std::string>{"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out.rfind("usage: quorvel4-replay --client WIDTHxHEIGHT [--png FILE] [--svg FILE] [--pdf FILE] [--csv FILE] "
                         "[SCRIPT]\n", 0), 0u) << r.Out;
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
        EXPECT_TRUE(std::regex_match(r.Out, std::regex("quorvel4-replay [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << r.Out;
    }
}

} // namespace
