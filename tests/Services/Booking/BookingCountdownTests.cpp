/*
 * Checks the countdown label for ordinary, fractional and extreme amounts of remaining time,
 * including values that are not finite.
 */
#include "Services/Booking/BookingCountdown.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct CountdownCase
{
    const char *name;
    // Seconds, possibly fractional, negative or not a number.
    double remaining;
    const char *expected;
};

class BookingCountdownTest : public testing::TestWithParam<CountdownCase>
{};

TEST_P(BookingCountdownTest, Label)
{
    EXPECT_EQ(BookingCountdown::label(GetParam().remaining).toStdString(), GetParam().expected);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Zero, negative and NaN give the booking now text, but half a second still counts down as 0:00,
// since fractions are cut off. Hours appear from 3600 and pass 24: 90061 is 25 hours, 1 minute and
// 1 second. Huge values stop at 2147483647 seconds, the largest 32-bit int, which is 596523:14:07.
INSTANTIATE_TEST_SUITE_P(
    Remaining, BookingCountdownTest,
    testing::Values(CountdownCase{"Zero", 0, "Booking now…"},
                    CountdownCase{"Negative", -5, "Booking now…"},
                    CountdownCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(),
                                  "Booking now…"},
                    CountdownCase{"NegativeInfinity", -infinity, "Booking now…"},
                    CountdownCase{"HalfSecond", 0.5, "Booking in 0:00…"},
                    CountdownCase{"JustUnderAMinute", 59.9, "Booking in 0:59…"},
                    CountdownCase{"OverAMinute", 61, "Booking in 1:01…"},
                    CountdownCase{"LastSecondBeforeAnHour", 3599, "Booking in 59:59…"},
                    CountdownCase{"AnHour", 3600, "Booking in 1:00:00…"},
                    CountdownCase{"OverADay", 90061, "Booking in 25:01:01…"},
                    CountdownCase{"Huge", 1e300, "Booking in 596523:14:07…"},
                    CountdownCase{"Infinite", infinity, "Booking in 596523:14:07…"}),
    [](const testing::TestParamInfo<CountdownCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
