// The read-outs under the user's locale: the digits never come from the C
// library's locale, the separator is the toolkit's, inserted as UTF-8 text.
#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>
#include <clocale>
#include <string>

#include "app/qt/MainWindow.h"
#include "common/NumberFormat.h"

namespace {

struct LocaleCase {
    const char* Name;      // as the environment names it
    const char* Separator; // the toolkit's decimal separator
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.Name; }

// ar_EG: the C library writes a point, the toolkit's locale data U+066B.
const LocaleCase Locales[] = {
    {"C", "."}, {"de_DE.UTF-8", ","}, {"ps_AF.UTF-8", "\u066B"}, {"ar_EG.UTF-8", "\u066B"}};

// Integer part, separator and the rest.
std::string Joined(const char* integer, const std::string& separator, const char* rest)
{
    std::string s(integer);
    s.append(separator);
    s.append(rest);
    return s;
}

class UnderLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        const LocaleCase& c = GetParam();
        // The toolkit sets the C library's locale from the environment too.
        ASSERT_NE(std::setlocale(LC_ALL, c.Name), nullptr)
            << c.Name << " is not available to the C library; ./setup test generates it";
        const QLocale locale(QString::fromLatin1(c.Name).section('.', 0, 0));
        ASSERT_TRUE(std::string(c.Name) == "C" || locale.language() != QLocale::C)
            << c.Name << " is unknown to the toolkit";
        UseDecimalSeparatorOf(locale);
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        UseDecimalSeparatorOf(QLocale::c());
    }
};

TEST_P(UnderLocale, FormatsWithTheToolkitsSeparator)
{
    const std::string sep = GetParam().Separator;
    EXPECT_EQ(DecimalSeparator, sep);
    EXPECT_EQ(FloatToStrF(1.5, 4, 1), Joined("1", sep, "5"));
    EXPECT_EQ(FloatToStrF(75, 4, 1), Joined("75", sep, "0"));
    EXPECT_EQ(FloatToStrF(0.05, 3, 1), Joined("0", sep, "1"));
    EXPECT_EQ(FloatToStrF(1234.56, 4, 2), Joined("1235", sep, "00"));
    EXPECT_EQ(FloatToStrF(250, 2, 1), Joined("2", sep, "5E2"));
}

TEST_P(UnderLocale, TheWindowsReadoutsShowIt)
{
    const std::string sep = GetParam().Separator;
    TProgram program;
    program.Start();
    auto caption = [&](const TButton& b) {
        return qobject_cast<QPushButton*>(program.Window.ControlWidget(b))->text().toStdString();
    };
    EXPECT_EQ(caption(program.Form.Button1), Joined("1", sep, "5"));
    EXPECT_EQ(caption(program.Form.Button2), Joined("75", sep, "0"));
    EXPECT_EQ(caption(program.Form.Button4), Joined("0", sep, "0"));
}

INSTANTIATE_TEST_SUITE_P(Locales, UnderLocale, ::testing::ValuesIn(Locales),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                             std::string n = QString::fromLatin1(info.param.Name).section('.', 0, 0).toStdString();
                             return n;
                         });

} // namespace
