// The output table against the replay that reads it: every format's option
// in the usage line and in --help, accepted, and its file written with the
// format's bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/Commands.h"
#include "app/OutputFormats.h"
#include "support/ReplayRun.h"
#include "support/TempDir.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputFormats, EveryFormatIsAnOptionOfTheReplayInItsHelpAndWritesItsBytes)
{
    // How each format's files begin; a format added to the table needs its line.
    const std::map<std::string, std::string> starts = {
        {"png", "\x89PNG\r\n"}, {"svg", "<?xml"}, {"pdf", "%PDF-"}, {"csv", "time (s),"}, {"wav", "RIFF"}};
    const TReplayResult help = ReplayProgram("", std::vector<std::string>{"--help"});
    ASSERT_EQ(help.Status, 0);
    const std::string usage = help.Out.substr(0, help.Out.find('\n'));
    TTempDir dir;
    for (const TOutputFormat& f : OutputFormats) {
        SCOPED_TRACE(f.Name);
        const std::string option = f.Option;
        EXPECT_NE(usage.find("[" + option + " FILE]"), std::string::npos) << usage;
        EXPECT_NE(help.Out.find("\n  " + option + " FILE "), std::string::npos) << help.Out;
        EXPECT_EQ(FindOutputOption(option), f.Code);
        // A report or theory figure's suffix names the figure written by the
        // same writer (a typed "x.svg" is the picture's SVG).
        if (f.Kind == OutputReport || f.Kind == OutputTheory) {
            EXPECT_EQ(OutputFormats[FindOutputSuffix(f.Suffix)].Figure, f.Figure);
        } else {
            EXPECT_EQ(FindOutputSuffix(f.Suffix), f.Code);
        }
        ASSERT_EQ(starts.count(f.Suffix), 1u) << "how a " << f.Name << " file begins";
        if (f.Kind == OutputPicture && !QUORVEL4_REPLAY_HAS_GUI)
            continue; // refused without the GUI (ReplayPicture.*)
        const std::string path = dir.File(std::string("out.") + f.Suffix);
        const TReplayResult r = ReplayProgram("idle\nidle\n", {"--client", "700x560", option, path});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(ReadAll(path).rfind(starts.at(f.Suffix), 0), 0u) << ReadAll(path).substr(0, 16);
        // Each format's bytes from its own maker.
        EXPECT_EQ(f.Kind == OutputFigure || f.Kind == OutputReport || f.Kind == OutputTheory, f.Figure != nullptr);
        EXPECT_EQ(f.Kind == OutputData, f.Data != nullptr);
        EXPECT_EQ(f.Kind == OutputSound, f.Sound != nullptr);
        if (f.Flag) {
            EXPECT_NE(usage.find(std::string(" [") + f.Flag + "]"), std::string::npos) << usage;
            EXPECT_NE(help.Out.find(std::string("\n  ") + f.Flag + " "), std::string::npos) << help.Out;
            EXPECT_EQ(FindOutputFlag(f.Flag), f.Code);
            const std::string flagged = dir.File(std::string("flagged.") + f.Suffix);
            const TReplayResult g = ReplayProgram("idle\nidle\n", {"--client", "700x560", option, flagged, f.Flag});
            EXPECT_EQ(g.Status, 0) << g.Err;
            EXPECT_EQ(ReadAll(flagged).rfind(starts.at(f.Suffix), 0), 0u);
            // Alone it has no file to change.
            const TReplayResult alone = ReplayProgram("idle\n", {"--client", "700x560", f.Flag});
            EXPECT_EQ(alone.Status, 2);
            EXPECT_NE(alone.Err.find(std::string(f.Flag) + " needs " + option + " FILE"), std::string::npos) << alone.Err;
        }
    }
    // No option in the usage line that the table does not have.
    std::size_t options = 0;
    for (std::size_t at = usage.find(" FILE]"); at != std::string::npos; at = usage.find(" FILE]", at + 1))
        ++options;
    EXPECT_EQ(options, static_cast<std::size_t>(OutputFormatCount)) << usage;
}

// The save commands say what they offer: "as a PNG, SVG or PDF file" is the
// list of the picture formats, "as a CSV file" the data's.
TEST(OutputFormats, TheSaveCommandsNameTheFormatsTheyOffer)
{
    const struct {
        const char* Id;
        bool Pictures, Data, Reports;
        const char* Article;
    } saves[] = {{"save-picture", true, false, false, "a"},
                 {"save-plot-area", true, false, false, "a"},
                 {"save-data", false, true, false, "a"},
                 {"save-report-figure", false, false, true, "an"}};
    for (const auto& s : saves) {
        const std::string description = FindCommand(s.Id)->Description;
        const std::string names = OutputFormatNames(s.Pictures, s.Data, s.Reports);
        EXPECT_NE(description.find(std::string(" as ") + s.Article + " " + names + " file"), std::string::npos)
            << s.Id << ": " << description;
    }
    EXPECT_EQ(OutputFormatNames(true, false).find(OutputFormats[OutputCsv].Name), std::string::npos);
    EXPECT_EQ(OutputFormatNames(false, false, true), "SVG or PDF");
    EXPECT_EQ(OutputFormatNames(true, false), "PNG, SVG or PDF") << "the report's formats are not the pictures'";
}

} // namespace

// The tool's fuzz dictionary holds every format's option, so that the
// fuzzer reaches each writer.
TEST(OutputFormats, TheToolsFuzzDictionaryKnowsEveryOption)
{
    std::ifstream in(QUORVEL4_SOURCE_DIR "/fuzz/tool.dict");
    ASSERT_TRUE(in) << "cannot read fuzz/tool.dict";
    std::string words(std::istreambuf_iterator<char>(in), {});
    for (const TOutputFormat& f : OutputFormats)
        EXPECT_NE(words.find(std::string("\"") + f.Option + "\"\n"), std::string::npos) << f.Option;
}
