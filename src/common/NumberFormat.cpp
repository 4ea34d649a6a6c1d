#include "common/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

std::string DecimalSeparator = ".";

namespace {

// The C library's number conversion follows the locale the toolkit set from
// the environment; the digits are taken under the "C" locale instead, which
// writes a point and plain ASCII digits whatever the user's locale.
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

// 18 significant digits of a positive finite value and its decimal exponent:
// digits[0] is worth 10^exp10.
void ExpandDigits(double magnitude, std::string& digits, int& exp10)
{
    char buf[64];
    const locale_t classic = ClassicLocale();
    const locale_t previous = classic ? uselocale(classic) : static_cast<locale_t>(0);
    std::snprintf(buf, sizeof buf, "%.17e", magnitude);
    if (classic)
        uselocale(previous);
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
}

} // namespace

std::string FloatToStrF(double value, int precision, int digits)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // Kept[0] is the digit worth 10^(Exp10 - 1): Exp10 is the number of digits
    // before the decimal point, zero or negative below 1.
    std::string kept;
    int exp10 = 0;
    if (magnitude != 0) {
        std::string expansion;
        ExpandDigits(magnitude, expansion, exp10);
        ++exp10;

        const int n = std::min(exp10 + digits, precision);
        if (n == 0) {
            // The first digit alone decides between 0 and one unit of the last
            // decimal place.
            if (expansion[0] >= '5') {
                kept.assign(1, '1');
                exp10 = 1 - digits;
            }
        } else if (n > 0) {
            const int keep = std::min(n, static_cast<int>(expansion.size()));
            kept = expansion.substr(0, keep);
            if (keep < static_cast<int>(expansion.size()) && expansion[keep] >= '5') {
                int i = keep - 1;
                while (i >= 0 && kept[i] == '9') {
                    kept[i] = '0';
                    --i;
                }
                if (i >= 0) {
                    ++kept[i];
                } else {
                    // Carry out of the first digit: one digit more.
                    kept.insert(kept.begin(), '1');
                    ++exp10;
                }
            }
        }
    }
    const bool zero = kept.find_first_not_of('0') == std::string::npos;

    std::string out;
    if (!zero && exp10 > precision) {
        if (negative)
            out += '-';
        out += kept[0];
        std::string rest = kept.substr(1);
        while (!rest.empty() && rest.back() == '0')
            rest.pop_back();
        if (!rest.empty()) {
            out += DecimalSeparator;
            out += rest;
        }
        out += 'E';
        out += std::to_string(exp10 - 1);
        return out;
    }

    if (zero) {
        kept.clear();
        exp10 = 1;
    }
    auto digitAt = [&](int index) {
        return index >= 0 && index < static_cast<int>(kept.size()) ? kept[index] : '0';
    };
    if (negative && !zero)
        out += '-';
    if (exp10 <= 0)
        out += '0';
    else
        for (int i = 0; i < exp10; ++i)
            out += digitAt(i);
    if (digits > 0) {
        out += DecimalSeparator;
        for (int j = 0; j < digits; ++j)
            out += digitAt(exp10 + j);
    }
    return out;
}

std::string IntToStr(int value) { return std::to_string(value); }
