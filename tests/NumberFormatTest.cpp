/*
 * Compares the exact text that FloatToStrF and IntToStr give for known numbers. The table expects
 * a point as separator, while the separator test changes the global DecimalSeparator, so that test
 * has to put the point back before it ends.
 */
#include <gtest/gtest.h>

#include "common/NumberFormat.h"

namespace {

struct FormatCase {
    double Value;
    // Precision is the number of significant digits kept, Digits the number of decimals written in
    // the plain form: 1234.56 with 4 and 2 is rounded to 1235 and padded to 1235.00. The exponent
    // form is not padded.
    int Precision, Digits;
    const char* Expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, FormatsAsFixedNotation)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FloatToStrF(c.Value, c.Precision, c.Digits), c.Expected)
        << c.Value << " with " << c.Precision << " and " << c.Digits;
}

// Halves round away from zero: 12.5 kept to two digits is 13.0, and -12.5 is -13.0. The form is
// chosen after rounding: 995 becomes 1000, whose four integer digits exceed the two kept, so it
// reads 1E3. A negative value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatTable,
    ::testing::Values(
        // Worked examples of the fixed notation.
        FormatCase{250, 2, 1, "2.5E2"}, FormatCase{995, 2, 1, "1E3"}, FormatCase{12.5, 2, 1, "13.0"},
        FormatCase{1.25, 2, 1, "1.3"}, FormatCase{0.04, 3, 1, "0.0"}, FormatCase{-0.04, 3, 1, "0.0"},
        FormatCase{1, 4, 2, "1.00"},
        // Read-outs.
        FormatCase{1.5, 4, 1, "1.5"}, FormatCase{75, 4, 1, "75.0"}, FormatCase{0, 4, 1, "0.0"},
        FormatCase{0, 4, 2, "0.00"}, FormatCase{0.5, 4, 1, "0.5"}, FormatCase{100, 4, 2, "100.00"},
        FormatCase{500, 4, 1, "500.0"}, FormatCase{20, 4, 1, "20.0"}, FormatCase{250, 4, 1, "250.0"},
        FormatCase{0.3, 4, 1, "0.3"}, FormatCase{0.1, 4, 2, "0.10"}, FormatCase{99.9, 4, 2, "99.90"},
        // Chart labels.
        FormatCase{0, 5, 0, "0"}, FormatCase{80, 5, 0, "80"}, FormatCase{0.1, 5, 1, "0.1"},
        FormatCase{1.0000000000000002, 5, 1, "1.0"}, FormatCase{100, 5, 1, "100.0"},
        FormatCase{112.04, 3, 1, "112.0"}, FormatCase{0.31, 3, 1, "0.3"}, FormatCase{4.96, 3, 1, "5.0"},
        FormatCase{0.05, 3, 1, "0.1"}, FormatCase{0.049, 3, 1, "0.0"}, FormatCase{0.0005, 3, 1, "0.0"},
        // n = 0 decides on the first digit alone; n < 0 is always 0.
        FormatCase{0.06, 3, 1, "0.1"}, FormatCase{0.006, 3, 1, "0.0"}, FormatCase{0.9, 3, 0, "1"},
        FormatCase{0.4, 3, 0, "0"},
        // Positions beyond the kept digits are written as 0.
        FormatCase{123456, 6, 1, "123456.0"}, FormatCase{1234.56, 4, 2, "1235.00"},
        FormatCase{123.456, 4, 3, "123.500"},
        // Exponent form: the integer part needs more digits than kept.
        FormatCase{12345, 3, 1, "1.23E4"}, FormatCase{10000, 4, 1, "1E4"}, FormatCase{99999, 4, 1, "1E5"},
        FormatCase{1.5e20, 3, 1, "1.5E20"}, FormatCase{-250, 2, 1, "-2.5E2"},
        // Negative values.
        FormatCase{-1.5, 4, 1, "-1.5"}, FormatCase{-12.5, 2, 1, "-13.0"}, FormatCase{-0.06, 3, 1, "-0.1"},
        FormatCase{-0.0, 4, 1, "0.0"}, FormatCase{-75, 4, 2, "-75.00"}));

TEST(NumberFormat, InsertsTheSeparatorAsText)
{
    // U+066B takes two bytes in UTF-8, so a separator handled as a single char would fail here.
    for (const char* separator : {",", "\u066B"}) {
        DecimalSeparator = separator;
        EXPECT_EQ(FloatToStrF(1.25, 2, 1), std::string("1") + separator + "3");
        EXPECT_EQ(FloatToStrF(250, 2, 1), std::string("2") + separator + "5E2");
        EXPECT_EQ(FloatToStrF(-75, 4, 2), std::string("-75") + separator + "00");
    }
    // The expectations above do not end the test when they fail, so this line is still reached.
    DecimalSeparator = ".";
}

TEST(NumberFormat, IntToStrIsPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-45), "-45");
    // The largest 32-bit int.
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

} // namespace
