/*
 * Checks how a session is turned into what Book Now, the conflict planner and Book Missed work on,
 * and how the priority list becomes an order and a rank. One table of sessions runs through all
 * three conversions, so a row shows where their answers differ for the same session.
 */
#include "Services/Booking/BookingConversions.h"

#include "support/BookingSessions.h"

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

const QDateTime now = hour(12);

struct ConversionCase
{
    const char *name;
    const char *cta;
    bool booked;
    // Negative values lie in the past, so -10 means booking opened ten minutes before now.
    std::optional<int> opensInMinutes; // none: no readable opening
    bool canRegister;                  // Book Now
    bool canBook;                      // conflict planner and Book Missed
    // Expected isPreOpenBookable of the conflict input; of the rows that open later, only the Full
    // one is false.
    bool preOpen;
};

class BookingConversionTest : public testing::TestWithParam<ConversionCase>
{};

TEST_P(BookingConversionTest, Flags)
{
    const ConversionCase &c = GetParam();
    Session s = session("s", hour(30), hour(31), c.cta);
    s.booked = c.booked;
    // Without a value the session is left as session() made it, which covers the case with no
    // opening to compare with now.
    if (c.opensInMinutes)
        s = opening(s, now.addSecs(qint64{*c.opensInMinutes} * 60));
    // With an empty order every session ranks 0, so priority plays no part in these flags.
    const QStringList order;
    EXPECT_EQ(BookingConversions::bookable(s, order, now).canRegister, c.canRegister);
    const ConflictInput input = BookingConversions::conflictInput(s, order, now);
    EXPECT_EQ(input.canBook, c.canBook);
    EXPECT_EQ(input.isPreOpenBookable, c.preOpen);
    // missable gets no now, so its canBook cannot depend on the opening, yet it must agree with
    // the conflict input.
    EXPECT_EQ(BookingConversions::missable(s).canBook, c.canBook);
    EXPECT_EQ(BookingConversions::missable(s).isBooked, c.booked);
}

// An open waitlist can be booked by the planner but not by Book Now, while before the opening both
// accept it. A booked session before its opening keeps canRegister but loses canBook. The call to
// action is matched by case, so register fails.
INSTANTIATE_TEST_SUITE_P(
    Sessions, BookingConversionTest,
    testing::Values(
        ConversionCase{"OpenRegister", "Register", false, -10, true, true, false},
        ConversionCase{"NoOpeningRegister", "Register", false, std::nullopt, true, true, false},
        ConversionCase{"OpenReserveBooked", "Reserve", true, -10, false, false, false},
        ConversionCase{"PreOpenRegisterBooked", "Register", true, 10, true, false, true},
        ConversionCase{"OpenWaitlist", "Waitlist", false, -10, false, true, false},
        ConversionCase{"PreOpenWaitlist", "Waitlist", false, 10, true, true, true},
        ConversionCase{"OpenFull", "Full", false, -10, false, false, false},
        ConversionCase{"PreOpenFull", "Full", false, 10, false, false, false},
        ConversionCase{"LowerCaseRegister", "register", false, -10, false, false, false}),
    [](const testing::TestParamInfo<ConversionCase> &param) {
        return std::string(param.param.name);
    });

TEST(BookingConversionsTest, RankIsThePositionInTheOrderElseAfterIt)
{
    // The session's type matches allLevels, at index 1. An unlisted type gets the length of the
    // order, here 2, which sorts it after every listed one.
    Session s = session("s", hour(30), hour(31));
    const QStringList order{QStringLiteral("optionalSmall"), QStringLiteral("allLevels")};
    EXPECT_EQ(BookingConversions::priorityRank(s, order), 1);
    s.sessionType = QStringLiteral("program:club:x");
    EXPECT_EQ(BookingConversions::priorityRank(s, order), 2);
    EXPECT_EQ(BookingConversions::priorityRank(s, {}), 0);
}

TEST(BookingConversionsTest, OrderKeepsOnlyEnabledRowsInListOrder)
{
    // The false switches b off, so a and c close up without changing their order.
    const BotConfigStore::PriorityList items{
        std::make_shared<PriorityItem>(QStringLiteral("a")),
        std::make_shared<PriorityItem>(QStringLiteral("b"), false),
        std::make_shared<PriorityItem>(QStringLiteral("c"))};
    EXPECT_EQ(BookingConversions::priorityOrder(items),
              (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

} // namespace
