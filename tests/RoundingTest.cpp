/*
 * Pins down rounding to int, where ties go to the even neighbour, and checks that results outside
 * int throw EMathError, in rounding and in pixel sums alike.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "common/MathError.h"
#include "common/Rounding.h"

namespace {

TEST(Rounding, NearestWithTiesToEven)
{
    // 0.49999999999999994 is the double just below 0.5: adding 0.5 and truncating would give 1.
    const struct {
        double In;
        int Out;
    } table[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49999999999999994, 0},
                 {2.5000000000000004, 3}, {-119.5, -120}, {120.5, 120}, {7.2, 7}, {-7.7, -8},
                 {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN}, {2147483647.4, INT_MAX}};
    for (const auto& row : table)
        EXPECT_EQ(RoundToInt(row.In), row.Out) << row.In;
}

TEST(Rounding, NonFiniteOrOutOfRangeIsAnInvalidOperation)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483647.5 is a tie whose even neighbour is 2147483648, one above INT_MAX.
    for (double bad : {std::nan(""), inf, -inf, 2147483647.5, 2147483648.0, -2147483649.0, 1e300}) {
        try {
            RoundToInt(bad);
            ADD_FAILURE() << bad << " was rounded";
        } catch (const EMathError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << bad;
        }
    }
}

TEST(Rounding, PixelArithmeticOutsideIntIsRefused)
{
    EXPECT_EQ(PixelSub(240, -120), 360);
    // 240 - INT_MIN is 2147483888, above INT_MAX.
    EXPECT_THROW(PixelSub(240, INT_MIN), EMathError);
    EXPECT_THROW(PixelAdd(INT_MAX, 1), EMathError);
}

} // namespace
