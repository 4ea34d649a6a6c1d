/*
 * Converts doubles to text and back under the "C" locale, which a scope object sets for the
 * calling thread and puts back on return.
 */
#include "common/PlainNumber.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t ClassicNumbers()
{
    // Made once and kept, since a scope may need it at any time; null if newlocale fails, and the
    // thread's locale is then left alone.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

// The C locale for the calling thread while it lives.
class TClassicScope {
public:
    TClassicScope() : Previous(ClassicNumbers() ? uselocale(ClassicNumbers()) : static_cast<locale_t>(0)) {}
    ~TClassicScope()
    {
        if (ClassicNumbers())
            uselocale(Previous);
    }
    TClassicScope(const TClassicScope&) = delete;
    TClassicScope& operator=(const TClassicScope&) = delete;

private:
    locale_t Previous;
};

} // namespace

std::string ShortestText(double v)
{
    const TClassicScope classic;
    char buf[64];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        // Whole numbers below 10^15 keep their digits: 120, not 1.2e+02.
        const bool exponent = std::strchr(buf, 'e') != nullptr;
        // 120 reads back at two digits as 1.2e+02, but the exponent sends it on to three. A NaN
        // equals nothing, so it runs through all 17.
        if (std::strtod(buf, nullptr) == v && !(exponent && std::fabs(v) >= 1 && std::fabs(v) < 1e15))
            break;
    }
    return buf;
}

bool ReadPlainNumber(const std::string& text, double& value)
{
    // strtod would skip leading white space, so it is refused here; trailing characters fail the
    // end test below.
    if (text.empty() || text.size() > 64 || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    const TClassicScope classic;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    value = v;
    return true;
}

std::string FixedText(double v, int digits)
{
    const TClassicScope classic;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}
