/*
 * Runs the replay program on small scripts and command lines and compares its exit status,
 * standard error and printed draw log with what is expected. Scripts that must fail are rows of
 * one table, which a single parameterized test body runs one by one; accepted input, script files,
 * command lines and the client size have tests of their own. Where two spellings must mean the
 * same, a plain run is made first and its whole output serves as the reference. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ReplayRun.h"

namespace {

// One row of the table below. A new failure needs just a new row, as the test body holds nothing
// specific to a case.
struct BadScript {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* Name;
    // A std::string rather than a C string, because one row holds zero bytes that would otherwise
    // end the script early.
    std::string Script;
    std::string Error; // the whole of standard error
};

// Needs no members: it ties the row type to the suite name, which TEST_P and the instantiation
// must both repeat.
class BadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, ReportTheLineAndExitWithStatus2)
{
    const BadScript& c = GetParam();
    const TReplayResult r = ReplayProgram(c.Script);
    EXPECT_EQ(r.Status, 2) << c.Name;
    // Comparing the whole text also proves that reading stops at the first bad line, with no
    // second message and no usage text after it.
    EXPECT_EQ(r.Err, c.Error) << c.Name;
    // Start-up was printed before the error; the bad line left no trace.
    EXPECT_EQ(r.Out.rfind("caption Button1 \"1.5\"\n", 0), 0u) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Replay, BadScripts,
    ::testing::Values(
        BadScript{"UnknownCommand", "jump\n", "line 1: unknown command \"jump\"\n"},
        BadScript{"UnknownTrackBar", "slider Gain4 3\n", "line 1: unknown track bar \"Gain4\"\n"},
        BadScript{"ButtonIsNoTrackBar", "slider Button3 1\n", "line 1: unknown track bar \"Button3\"\n"},
        BadScript{"TrackBarIsNoButton", "click Gain3\n", "line 1: unknown button \"Gain3\"\n"},
        BadScript{"LabelIsNoButton", "click Label1\n", "line 1: unknown button \"Label1\"\n"},
        BadScript{"AboveRange", "slider Gain3 101\n", "line 1: position 101 outside Gain3's range 0..100\n"},
        BadScript{"Negative", "slider Mass -1\n", "line 1: position -1 outside Mass's range 0..200\n"},
        BadScript{"Huge", "slider Damp 99999999999\n", "line 1: position 99999999999 outside Damp's range 0..1000\n"},
        BadScript{"Fraction", "slider Gain3 1.5\n", "line 1: position \"1.5\" is not an integer\n"},
        BadScript{"NotANumber", "slider Spring ten\n", "line 1: position \"ten\" is not an integer\n"},
        BadScript{"Hex", "slider Spring 0x10\n", "line 1: position \"0x10\" is not an integer\n"},
        BadScript{"OverlongNumber", "slider Spring 123456789012345678901234567890\n",
                  "line 1: position 123456789012345678901234567890 outside Spring's range 0..500\n"},
        BadScript{"MissingPosition", "slider Gain3\n", "line 1: slider needs a track bar name and a position\n"},
        BadScript{"MissingButton", "click\n", "line 1: click needs a button name\n"},
        BadScript{"ExtraAfterIdle", "idle now\n", "line 1: extra words after idle\n"},
        BadScript{"ExtraAfterClick", "click Button3 twice\n", "line 1: extra words after click Button3\n"},
        BadScript{"ExtraAfterSlider", "slider Gain3 1 2\n", "line 1: extra words after slider Gain3 1\n"},
        BadScript{"ResizeWithoutASize", "resize\n", "line 1: resize needs WIDTHxHEIGHT\n"},
        BadScript{"ResizeToNothing", "resize 0x600\n",
                  "line 1: resize needs WIDTHxHEIGHT with two positive integers, not \"0x600\"\n"},
        BadScript{"ResizeToAWord", "resize big\n",
                  "line 1: resize needs WIDTHxHEIGHT with two positive integers, not \"big\"\n"},
        BadScript{"ExtraAfterResize", "resize 800x600 now\n", "line 1: extra words after resize 800x600\n"},
        BadScript{"PaletteWithoutAKey", "palette\n", "line 1: palette needs design or distinct\n"},
        BadScript{"UnknownPalette", "palette neon\n", "line 1: unknown palette \"neon\" (design or distinct)\n"},
        BadScript{"ExtraAfterPalette", "palette design now\n", "line 1: extra words after palette design\n"},
        BadScript{"StateWithoutSettings", "state\n", "line 1: state needs NAME=VALUE settings\n"},
        BadScript{"StateSettingWithoutValue", "state force\n", "line 1: state setting \"force\" is not NAME=VALUE\n"},
        BadScript{"UnknownStateSetting", "state speed=1\n", "line 1: unknown state setting \"speed\"\n"},
        BadScript{"StateSettingTwice", "state force=1 force=2\n", "line 1: state setting force given twice\n"},
        BadScript{"StateNumberWithAComma", "state force=1,5\n", "line 1: state setting force has a bad value \"1,5\"\n"},
        BadScript{"StateEmptyNumber", "state force=\n", "line 1: state setting force has a bad value \"\"\n"},
        BadScript{"StateBadColour", "state pen=#12345G\n", "line 1: state setting pen has a bad value \"#12345G\"\n"},
        BadScript{"StateZeroWidth", "state pen-width=0\n", "line 1: state setting pen-width has a bad value \"0\"\n"},
        BadScript{"StateBadFont", "state font-size=em8\n",
                  "line 1: state setting font-size has a bad value \"em8\"\n"},
        BadScript{"StateBadLaterSetting", "state force=2 target=x\n",
                  "line 1: state setting target has a bad value \"x\"\n"},
        BadScript{"MissingSetup", "setup\n", "line 1: setup needs a link or its fragment\n"},
        BadScript{"SetupWithASpace", "setup Gain3=40 &Mass=30\n",
                  "line 1: extra words after setup: a link has no spaces (%20 is one)\n"},
        BadScript{"LockedTrackBar", "setup Mass=30&lock=Mass\nslider Gain3 20\nslider Mass 31\n",
                  "line 3: track bar Mass is locked\n"},
        BadScript{"CountsBlankAndCommentLines", "\n# a comment\n  \nclick Button3\nbogus\nidle\n",
                  "line 5: unknown command \"bogus\"\n"},
        BadScript{"OverlongLine", "click Button3\n" + std::string(5000, 'x') + "\n",
                  "line 2: line too long (more than 1000 characters)\n"},
        BadScript{"OverlongComment", "#" + std::string(1500, ' ') + "\n",
                  "line 1: line too long (more than 1000 characters)\n"},
        BadScript{"BinaryGarbage", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\xff\xfe", 11) + "\n",
                  "line 1: unknown command \"\\x7FELF\\x02\\x01\\x01\\x00\\x00\\xFF\\xFE\"\n"},
        BadScript{"QuoteInCommand", "say\"hi\"\n", "line 1: unknown command \"say\\x22hi\\x22\"\n"},
        BadScript{"EmptyFile", "", "line 1: empty script\n"},
        // Editors put a byte order mark at the start of a file alone.
        BadScript{"ByteOrderMarkOnALaterLine", "# x\n\xEF\xBB\xBFidle\n",
                  "line 2: unknown command \"\\xEF\\xBB\\xBFidle\"\n"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return info.param.Name; });

TEST(ReplayScript, EventsBeforeTheBadLineArePrinted)
{
    // The first idle runs and prints, the slider line stops the script, and the last idle must not
    // add a second run.
    const TReplayResult r = ReplayProgram("idle\nslider Gain3 500\nidle\n");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "line 2: position 500 outside Gain3's range 0..100\n");
    // One run of 550 columns, and no second run.
    EXPECT_EQ(LinesStartingWith(r.Lines(), "fill ").size(), 1u);
    // One line besides the columns and four for each of the 550, 2201 in all. The columns start at
    // x 250, as the client size test below shows, so 550 of them fit a client 800 wide. A change
    // to what a column draws changes this count.
    EXPECT_EQ(LinesStartingWith(r.Lines(), "line ").size(), 1u + 4 * 550);
}

TEST(ReplayScript, AcceptsCommentsBlankLinesTabsAndCrLf)
{
    // Tabs and spaces indent and separate words, and a carriage return must not stick to the last
    // one: "4\r" would not be an integer, and a lone "\r" would not be a blank line.
    const TReplayResult r = ReplayProgram("# start\r\n\r\n\tclick\tButton3 \r\n  slider Spring 4\r\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> captions = LinesStartingWith(r.Lines(), "caption ");
    // Three captions come from start-up, then one from the click and one from the slider. The
    // assertion stops the test before a shorter list is indexed.
    ASSERT_EQ(captions.size(), 5u);
    EXPECT_EQ(captions[3], "caption Button3 \"Not Controlling\"");
    EXPECT_EQ(captions[4], "caption Button5 \"2.0\"");
}

TEST(ReplayScript, AcceptsAByteOrderMarkAtTheStart)
{
    const std::string script = "click Button3\nslider Spring 4\n";
    const TReplayResult plain = ReplayProgram(script);
    // Without a good reference run the comparisons below would prove nothing, so the test ends
    // here if it failed.
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    // The second script has a comment right behind the mark: unless the mark is dropped first, the
    // line does not begin with # and is taken for an unknown command.
    for (const std::string& marked : {"\xEF\xBB\xBF" + script, "\xEF\xBB\xBF# saved by an editor\r\n" + script}) {
        const TReplayResult r = ReplayProgram(marked);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, plain.Out);
    }
}

TEST(ReplayScript, ReadsTheScriptFromAFileToo)
{
    const TTempDir dir;
    const std::string path = dir.Write("script with spaces.txt", "click Button3\n");
    // Standard input is empty, which would fail as an empty script, so status 0 shows that the
    // file was read. The path has spaces and therefore goes in as one element of a vector.
    const TReplayResult r = ReplayProgram("", std::vector<std::string>{"--client", "640x480", path});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Lines().back(), "caption Button3 \"Not Controlling\"");
}

TEST(ReplayScript, BadCommandLines)
{
    // The script on standard input is valid, so the command line alone is at fault. The empty
    // string shows that --client is required; the last entry is well formed but names a file that
    // cannot be opened, and still gets the usage.
    for (const char* args : {"", "--client", "--client 0x480", "--client 640", "--client 640x", "--client x480",
                             "--client -640x480", "--client 64ax480", "--client 640x480 a b", "--frobnicate",
                             "--client 640x480 /nonexistent/script"}) {
        const TReplayResult r = ReplayProgram("idle\n", args);
        EXPECT_EQ(r.Status, 2) << args;
        // Searched for anywhere in the text, as a message about the particular mistake may come
        // before the usage.
        EXPECT_NE(r.Err.find("usage: quorvel4-replay --client WIDTHxHEIGHT [--setup FILE|LINK] [--png FILE] [--svg FILE] [--pdf FILE] [--csv FILE] [--report-svg FILE] [--report-pdf FILE] [--wav FILE] [--wav-ticks] [--theory-svg FILE] [--theory-pdf FILE] [--] [SCRIPT]"), std::string::npos) << args;
        EXPECT_EQ(r.Out, "") << args;
    }
}

TEST(ReplayScript, ClientSizeSetsTheCapturedGeometry)
{
    const TReplayResult r = ReplayProgram("idle\n", "--client 1024x700");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The fill starts at x 250 and its third number is 250 + 1024 = 1274, past the client's right
    // edge, while the line below ends at the last column, 1024 - 1 = 1023. Both move with the
    // width given to --client.
    EXPECT_GE(FindLine(r.Lines(), "fill 250 0 1274 700 #FFFFFF"), 0);
    EXPECT_GE(FindLine(r.Lines(), "line 250 240 1023 240 #000000 2"), 0);
}

} // namespace
