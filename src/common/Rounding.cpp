/*
 * Turns doubles and wide pixel sums into int, raising an error where the result would not fit.
 */
#include "common/Rounding.h"

#include <climits>
#include <cmath>

#include "common/MathError.h"

int RoundToInt(double value)
{
    // nearbyint follows the current rounding mode, which is never changed
    // from round-to-nearest-even.
    const double r = std::nearbyint(value);
    // The range test is negated so that a NaN, which fails both comparisons, raises too.
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX)))
        RaiseInvalidOp();
    return static_cast<int>(r);
}

static int CheckedInt(long long v)
{
    if (v < INT_MIN || v > INT_MAX)
        RaiseInvalidOp();
    return static_cast<int>(v);
}

int PixelSub(long long a, long long b) { return CheckedInt(a - b); }
int PixelAdd(long long a, long long b) { return CheckedInt(a + b); }
