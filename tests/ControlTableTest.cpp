// The control table against what the README promises a user, written out by
// hand here (the other tests read the table and would only restate it), and
// the window and the fuzz dictionary against the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/ControlTable.h"
#include "app/Replay.h"

namespace {

// The README's "What the controls do": range and step as decimal text, the
// label as the window draws it (trailing space included) and the name a
// screen reader says.
struct ReadmeSlider {
    const char* Name;
    const char* Top;  // the parameter at the slider's maximum
    const char* Step; // the parameter per position
    const char* Label;
    const char* AccessibleName;
};
const ReadmeSlider ReadmeSliders[] = {
    {"Gain3", "10", "0.1", "Position Gain ", "Position Gain"},
    {"Gain2", "500", "5", "Velocity gain", "Velocity gain"},
    {"Mass", "20", "0.1", "MASS", "Mass"},
    {"Spring", "250", "0.5", "SPRING", "Spring"},
    {"Damp", "100", "0.1", "DAMPING", "Damping"},
};

// position x step as exact decimal text: "0.1" x 37 is "3.7".
std::string DecimalMultiple(const std::string& step, int position)
{
    const std::size_t point = step.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(step.size() - point - 1);
    std::string digits = step;
    if (point != std::string::npos)
        digits.erase(point, 1);
    std::string product = std::to_string(std::stoll(digits) * position);
    if (decimals == 0)
        return product;
    if (static_cast<int>(product.size()) <= decimals)
        product.insert(0, decimals + 1 - product.size(), '0');
    product.insert(product.size() - decimals, ".");
    return product;
}

TEST(ControlTable, SlidersGiveTheReadmesRangesAsTheNearestDoubles)
{
    for (const ReadmeSlider& r : ReadmeSliders) {
        SCOPED_TRACE(r.Name);
        const TSliderRow* row = FindSliderRow(r.Name);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->Value, nullptr);
        EXPECT_EQ(row->Value(0), 0.0);
        EXPECT_EQ(row->Value(row->Design.Max), std::strtod(r.Top, nullptr));
        // Every position gives the double nearest the decimal value: 37 / 10.0
        // is 3.7 where 37 * 0.1 is not.
        for (int p = 0; p <= row->Design.Max; ++p)
            ASSERT_EQ(row->Value(p), std::strtod(DecimalMultiple(r.Step, p).c_str(), nullptr)) << "at " << p;
        EXPECT_STREQ(row->LabelCaption, r.Label);
        EXPECT_STREQ(row->AccessibleName, r.AccessibleName);
    }
    const TSliderRow* step = FindSliderRow("Stepreference");
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->Design.Vertical);
    EXPECT_STREQ(step->AccessibleName, "Reference step height");
    // At the top the step reaches the top of the window (half its height
    // above the zero line), at the bottom there is none.
    EXPECT_EQ(StepLevel(step->Design.Max, 240), 240);
    EXPECT_EQ(StepLevel(0, 240), 0);
}

TEST(ControlTable, EveryTrackBarAndButtonOfTheWindowHasARowAndEveryRowAControl)
{
    std::ostringstream out;
    TReplaySession session(700, 560, out);
    session.Start();
    TQuorvel4& form = session.Form();
    std::set<std::string> rows;
    for (const TSliderRow& row : SliderRows) {
        rows.insert(row.Design.Name);
        const TTrackBar* bar = form.FindTrackBar(row.Design.Name);
        ASSERT_NE(bar, nullptr) << row.Design.Name;
        EXPECT_EQ(bar->Max, row.Design.Max);
        if (row.Readout) {
            EXPECT_NE(form.FindButton(row.Readout), nullptr) << row.Readout;
        }
        EXPECT_NE(row.AccessibleName, nullptr);
        EXPECT_NE(row.Description, nullptr);
    }
    for (const TButtonRow& row : ButtonRows) {
        rows.insert(row.Design.Name);
        EXPECT_NE(form.FindButton(row.Design.Name), nullptr) << row.Design.Name;
        EXPECT_NE(row.AccessibleName, nullptr);
        EXPECT_NE(row.Description, nullptr);
    }
    for (const TControl* c : form.Controls)
        if (dynamic_cast<const TTrackBar*>(c) || dynamic_cast<const TButton*>(c)) {
            EXPECT_EQ(rows.count(c->Name), 1u) << c->Name << " has no row";
        }
}

// libFuzzer's dictionary holds every control's name, each slider's maximum
// and one past it.
TEST(ControlTable, TheFuzzDictionaryKnowsEveryControl)
{
    std::ifstream in(QUORVEL4_SOURCE_DIR "/fuzz/replay.dict");
    ASSERT_TRUE(in) << "cannot read fuzz/replay.dict";
    std::set<std::string> words;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            words.insert(line.substr(1, line.size() - 2));
    for (const TSliderRow& row : SliderRows) {
        EXPECT_EQ(words.count(row.Design.Name), 1u) << row.Design.Name;
        EXPECT_EQ(words.count(std::to_string(row.Design.Max)), 1u) << row.Design.Name << "'s maximum";
        EXPECT_EQ(words.count(std::to_string(row.Design.Max + 1)), 1u) << "one past " << row.Design.Name << "'s maximum";
    }
    for (const TButtonRow& row : ButtonRows)
        EXPECT_EQ(words.count(row.Design.Name), 1u) << row.Design.Name;
}

} // namespace
