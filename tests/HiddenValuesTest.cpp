// A value a challenge hides stays hidden wherever the program could show it:
// the read-out, the plot's words, the Measurements text, the data table, the
// comparison with a kept run, the kept run's label on the plot, the report
// figure, the Theory window, the link. Each place is read twice, from the
// same session with and without the hide, so that a place that would show
// the value is known to be looked at where it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/Challenge.h"
#include "app/ControlTable.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/PlotDescription.h"
#include "app/Replay.h"
#include "app/ReportFigure.h"
#include "app/Setup.h"
#include "app/Theory.h"
#include "common/Figure.h"
#include "model/HiddenValues.h"
#include "timeplot/RunRecord.h"

namespace {

// The session: "setup Mass=37" (a load of 3.7, a total mass of 3.9 with the
// base mass's 0.2), two runs, the run kept, the load moved to 12.3 by the
// student, two runs more. The loads and the total masses of the kept run and
// the live run are the hidden value's forms.
const double HiddenLoads[] = {3.7, 3.9, 12.3, 12.5};

struct THiddenSession {
    std::ostringstream Log;
    TReplaySession Session{1280, 800, Log};
    TStartPositions Start;
    THiddenSession(const std::string& more, bool hide)
    {
        Session.Start();
        Start = StartPositionsOf(Session.Form());
        const std::string hidden = hide ? "&hide=Mass" : "";
        for (const std::string& line : {"setup Mass=37" + more + hidden, std::string("idle"), std::string("idle"),
                                       std::string("keep"), std::string("slider Mass 123"), std::string("idle"),
                                       std::string("idle")})
            EXPECT_EQ(Session.Execute(line), "") << line;
    }
};

// The numbers in a text: each longest run of digits and points, read as a
// double ("3.70" is 3.7; "13.7" and "3.75" are not).
std::vector<double> NumbersIn(const std::string& text)
{
    std::vector<double> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (!(text[i] >= '0' && text[i] <= '9')) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        numbers.push_back(std::strtod(text.substr(i, end - i).c_str(), nullptr));
        i = end;
    }
    return numbers;
}

// The hidden loads the text holds, as "3.7 12.3 ".
std::string LoadsIn(const std::string& text)
{
    std::string found;
    for (double load : HiddenLoads)
        for (double n : NumbersIn(text))
            if (n == load) {
                found += NumberText(load) + " ";
                break;
            }
    return found;
}

// An SVG drawing's texts, one a line (its coordinates are numbers too).
std::string SvgTexts(const std::string& svg)
{
    std::string texts;
    for (std::size_t at = 0; (at = svg.find("<text", at)) != std::string::npos;) {
        const std::size_t open = svg.find('>', at), close = svg.find("</text>", at);
        if (open == std::string::npos || close == std::string::npos)
            break;
        texts += svg.substr(open + 1, close - open - 1) + "\n";
        at = close;
    }
    return texts;
}

// The draw log's texts, captions and notices.
std::string DrawnTexts(const std::string& log)
{
    std::string texts;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("text ", 0) == 0 || line.rfind("caption ", 0) == 0 || line.rfind("notice ", 0) == 0)
            texts += line.substr(line.find('"')) + "\n";
    return texts;
}

// The data table without the run's signals (time, target, position,
// velocity, force: a time of 3.7 s is no mass), the run's number before them.
std::string ParameterColumns(const std::string& table, char delimiter)
{
    std::string out;
    std::istringstream in(table);
    const int signals = table.rfind("run", 0) == 0 ? 6 : 5;
    for (std::string line; std::getline(in, line);) {
        std::size_t at = 0;
        for (int i = 0; i < signals && at != std::string::npos; ++i)
            at = line.find(delimiter, at == 0 ? 0 : at + 1);
        out += (at == std::string::npos ? std::string() : line.substr(at + 1)) + "\n";
    }
    return out;
}

// A column of the data table's first row after the header, by its name.
std::string Cell(const std::string& csv, const std::string& column, std::size_t row = 1)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line) && rows.size() <= row;) {
        rows.emplace_back();
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                rows.back().push_back(cell), cell.clear();
            else
                cell += c;
        }
        rows.back().push_back(cell);
    }
    if (rows.size() <= row)
        return "(no row)";
    for (std::size_t i = 0; i < rows[0].size() && i < rows[row].size(); ++i)
        if (rows[0][i] == column)
            return rows[row][i];
    return "(no column " + column + ")";
}

struct TPlace {
    const char* Id; // the test's name
    const char* Name;
    std::string (*Text)(THiddenSession&);
    // Where the model's values show: words of the text that give one
    // (empty: the place has none to hide).
    const char* Model;
};

const TPlace Places[] = {
    {"DrawLog", "the read-outs and texts drawn (the draw log)", [](THiddenSession& s) { return DrawnTexts(s.Log.str()); }, ""},
    {"PlotWords", "the plot's words", [](THiddenSession&) { return PlotName() + "\n" + PlotDescription(); }, "(model "},
    {"Measurements", "the Measurements text", [](THiddenSession&) { return CurrentMeasurementsText(); }, "(model "},
    {"DataCsv", "the data table", [](THiddenSession&) { return ParameterColumns(CurrentDataCsv(), ','); }, ""},
    {"DataTsv", "the data table for the clipboard", [](THiddenSession&) { return ParameterColumns(CurrentDataTsv("."), '\t'); },
     ""},
    {"ReportFigure", "the report figure",
     [](THiddenSession&) { return SvgTexts(CurrentReportBytes(OutputReportSvg, EstimateTextBox)); }, ""},
    {"TheoryText", "the Theory window's text",
     [](THiddenSession&) { return CurrentTheoryFrame(TheoryPoleMap, EstimateTextBox).Text; }, "\u03B6"},
    {"TheoryFigure", "the Theory figure",
     [](THiddenSession&) { return SvgTexts(CurrentTheoryBytes(OutputTheorySvg, EstimateTextBox)); }, "\u03B6"},
    {"LocusTable", "the root locus table", [](THiddenSession&) {
         TheoryChoice.LocusSlider = 2; // against the mass
         return LocusCsv(CurrentLocus());
     }, ""},
    {"LocusPosition", "the root locus's position now", [](THiddenSession&) {
         TheoryChoice.LocusSlider = 2;
         return NumberText(SliderRows[2].Value(CurrentLocus().Current));
     }, ""},
    {"SetupLink", "the setup link", [](THiddenSession& s) {
         const std::string link = SetupLink(s.Session.Form(), s.Start);
         // A position in the clear, as the load (12.3 is position 123).
         return link.find("Mass=123") != std::string::npos ? link + " 12.3" : link;
     }, ""},
};

void PrintTo(const TPlace& place, std::ostream* out) { *out << place.Name; }

class HiddenValue : public ::testing::TestWithParam<TPlace> {};

TEST_P(HiddenValue, ShowsWithoutTheHideAndNowhereWithIt)
{
    const TPlace& place = GetParam();
    std::string shown, model;
    {
        THiddenSession s("", false);
        const std::string text = place.Text(s);
        shown = LoadsIn(text);
        model = *place.Model && text.find(place.Model) != std::string::npos ? "model" : "";
    }
    EXPECT_NE(shown, "") << place.Name << " shows no load without the hide: the test looks in the wrong place";
    if (*place.Model) {
        EXPECT_EQ(model, "model") << place.Name << " shows no model value without the hide";
    }
    THiddenSession s("", true);
    const std::string text = place.Text(s);
    EXPECT_EQ(LoadsIn(text), "") << place.Name << " shows the hidden load:\n" << text.substr(0, 4000);
    if (*place.Model) {
        EXPECT_EQ(text.find(place.Model), std::string::npos) << place.Name << " shows the model:\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, HiddenValue, ::testing::ValuesIn(Places),
                         [](const ::testing::TestParamInfo<TPlace>& info) { return std::string(info.param.Id); });

// The data table's cells that would tell the load: no number in them while
// it is hidden (the note says why), the measures still there.
TEST(HiddenValues, TheDataTableLeavesTheHiddenAndTheModelsCellsWithoutANumber)
{
    const char* const hiddenColumns[] = {"LoadMass", "TotalMass", "model rise time 10\u201390 % (s)",
                                         "model damping ratio", "simulation damping ratio", "Kv dt/m (controller on)"};
    for (const bool hide : {false, true}) {
        THiddenSession s("", hide);
        const std::string csv = TimePlotTable(TimePlotRecord);
        for (const char* column : hiddenColumns)
            EXPECT_EQ(Cell(csv, column) == "NaN", hide) << column << (hide ? " hidden" : " shown") << ": "
                                                        << Cell(csv, column);
        EXPECT_NE(Cell(csv, "rise time 10\u201390 % (s)"), "NaN") << "a measure stays";
        EXPECT_NE(Cell(csv, "PosGain"), "NaN") << "a value not hidden stays";
        EXPECT_EQ(Cell(csv, "measurement notes").find("hidden in this challenge: LoadMass TotalMass") != std::string::npos,
                  hide)
            << Cell(csv, "measurement notes");
    }
}

// The read-out and the words for assistive technology; a setup without the
// hide shows the value again.
TEST(HiddenValues, TheReadoutShowsAMarkUntilAChallengeNoLongerHidesIt)
{
    THiddenSession s("", true);
    TQuorvel4& form = s.Session.Form();
    EXPECT_EQ(form.Button4.Caption(), HiddenValueMark);
    EXPECT_TRUE(ValueHidden(form.Mass));
    EXPECT_EQ(SliderValueWords(form.Mass), HiddenValueText);
    EXPECT_EQ(SliderValueWords(form.Gain3), ReadoutText(SliderRow("Gain3"), form.Gain3.Position()));
    EXPECT_EQ(s.Log.str().find("caption Button4 \"3.7\""), std::string::npos) << "shown before the challenge began";
    EXPECT_EQ(s.Session.Execute("setup Mass=50"), "");
    EXPECT_EQ(form.Button4.Caption(), "5.0");
    EXPECT_EQ(SliderValueWords(form.Mass), "5.0");
    EXPECT_EQ(CurrentTheoryFrame(TheoryPoleMap, EstimateTextBox).Text.find(TheoryOffText), std::string::npos)
        << "the Theory window is on again";
    // An untouched read-out hidden and shown again gives its value, not the
    // design caption (which told that the slider was at its start).
    EXPECT_EQ(s.Session.Execute("setup hide=Spring"), "");
    EXPECT_EQ(form.Button5.Caption(), HiddenValueMark);
    EXPECT_EQ(s.Session.Execute("setup Mass=50"), "");
    EXPECT_EQ(form.Button5.Caption(), ReadoutText(SliderRow("Spring"), form.Spring.Position()));
}

struct TSliderCase {
    const char* Bar;
    double Values[2]; // the parameter at position 37 (the total mass as well)
};
const TSliderCase SliderCases[] = {
    {"Gain3", {3.7, 3.7}}, {"Gain2", {185, 185}}, {"Mass", {3.7, 3.9}}, {"Spring", {18.5, 18.5}}, {"Damp", {3.7, 3.7}},
};

// Every parameter slider at position 37, hidden: its value in no text, table
// or figure of the run (each shows it without the hide).
TEST(HiddenValues, EachParameterSliderIsHiddenFromTheRunsTextsTablesAndFigure)
{
    for (const TSliderCase& c : SliderCases)
        for (const bool hide : {false, true}) {
            std::ostringstream log;
            TReplaySession session(1280, 800, log);
            session.Start();
            const std::string bar = c.Bar;
            for (const std::string& line : {"setup " + bar + "=37" + (hide ? "&hide=" + bar : ""), std::string("idle"),
                                            std::string("idle")})
                ASSERT_EQ(session.Execute(line), "") << line;
            const std::string texts[] = {CurrentMeasurementsText(), ParameterColumns(CurrentDataCsv(), ','),
                                         SvgTexts(CurrentReportBytes(OutputReportSvg, EstimateTextBox)),
                                         DrawnTexts(log.str()), PlotDescription()};
            const char* const names[] = {"Measurements", "data table", "report figure", "draw log", "plot's words"};
            for (std::size_t i = 0; i < std::size(texts); ++i) {
                bool found = false;
                for (double n : NumbersIn(texts[i]))
                    found = found || n == c.Values[0] || n == c.Values[1];
                // The plot's words name no parameter of a single run.
                if (i + 1 < std::size(texts) || hide) {
                    EXPECT_EQ(found, !hide) << bar << (hide ? " hidden" : " shown") << " in the " << names[i] << ":\n"
                                            << texts[i].substr(0, 3000);
                }
            }
        }
}

// A sweep measures the test plants, whose loads are their own; the gains
// stay the user's, and a hidden gain is hidden from the sweep's texts, its
// table and its report (Kv 37 * 5 = 185 at Gain2=37).
TEST(HiddenValues, ASweepHidesAHiddenGainAndTheModel)
{
    for (const bool hide : {false, true}) {
        std::ostringstream log;
        TReplaySession session(1280, 800, log);
        session.Start();
        for (const std::string& line : {std::string("setup Gain2=37") + (hide ? "&hide=Gain2" : ""),
                                       std::string("idle"), std::string("click ErrPos"), std::string("idle"),
                                       std::string("idle")})
            ASSERT_EQ(session.Execute(line), "") << line;
        ASSERT_TRUE(ShowingSweep());
        ASSERT_TRUE(SweepRecord.Complete);
        for (const std::string& text :
             {SweepText(SweepRecord), SweepTable(SweepRecord), SvgTexts(CurrentReportBytes(OutputReportSvg, EstimateTextBox))}) {
            bool found = false;
            for (double n : NumbersIn(text))
                found = found || n == 185;
            EXPECT_EQ(found, !hide) << text.substr(0, 2000);
        }
        EXPECT_EQ(PlotDescription().find("(model ") != std::string::npos, !hide) << PlotDescription();
        EXPECT_EQ(Cell(SweepTable(SweepRecord), "model gain (dB)") == "NaN", hide);
    }
}

} // namespace
