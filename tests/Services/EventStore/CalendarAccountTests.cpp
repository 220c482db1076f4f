/*
 * Checks which calendar account is chosen for new events and how accounts and event titles are
 * named. The account table walks through the fallbacks one by one, each row removing or
 * outweighing the choice before it. The naming tests build titles from club names and then
 * recognise such titles and take the club back out.
 */
#include "Platform/EventStore/CalendarAccount.h"
#include "Services/EventStore/EventKitNaming.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

using Kind = CalendarAccount::Kind;

CalendarAccount account(const char *id, Kind kind, const char *title = "Account",
                        std::optional<QString> email = std::nullopt)
{
    return {QString::fromUtf8(id), QString::fromUtf8(title), kind, std::move(email)};
}

TEST(CalendarAccount, DisplayNameByKindAndEmail)
{
    // iCloud and local accounts show a fixed name whatever their title is.
    EXPECT_EQ(account("a", Kind::iCloud, "Cloud").displayName(), QStringLiteral("iCloud"));
    EXPECT_EQ(account("a", Kind::local, "local").displayName(), QStringLiteral("On This Computer"));
    EXPECT_EQ(account("a", Kind::other, "Work", QStringLiteral("me@example.org")).displayName(),
              QStringLiteral("Work (me@example.org)"));
    // The title is the email apart from its letter case, so the address is not added a second
    // time.
    EXPECT_EQ(
        account("a", Kind::other, "ME@example.org", QStringLiteral("me@Example.org")).displayName(),
        QStringLiteral("ME@example.org"));
    EXPECT_EQ(account("a", Kind::other, "Work").displayName(), QStringLiteral("Work"));
}

struct TargetCase
{
    const char *name;
    std::optional<QString> preferred;
    QList<CalendarAccount> accounts;
    // One entry per calendar, naming its account, so a repeated id means an account with several
    // calendars.
    QStringList calendarAccountIds;
    std::optional<QString> defaultAccount;
    std::optional<QString> expected;
};

class TargetAccount : public ::testing::TestWithParam<TargetCase>
{};

TEST_P(TargetAccount, Resolves)
{
    const TargetCase &c = GetParam();
    // The result is an optional id, which is streamed through str so that a failure can also show
    // the none case.
    EXPECT_EQ(CalendarAccount::resolveTargetId(c.preferred, c.accounts, c.calendarAccountIds,
                                               c.defaultAccount),
              c.expected)
        << str(c.expected);
}

const QString L = QStringLiteral("local");
const QString C = QStringLiteral("cloud");
const QString W = QStringLiteral("work");
const QString H = QStringLiteral("home");

// The order matters: equal calendar counts and the last fallback both go to the account listed
// earlier.
const QList<CalendarAccount> all{account("local", Kind::local), account("cloud", Kind::iCloud),
                                 account("work", Kind::other), account("home", Kind::other)};
const QList<CalendarAccount> noCloud{account("local", Kind::local), account("work", Kind::other),
                                     account("home", Kind::other)};
const QList<CalendarAccount> servers{account("work", Kind::other), account("home", Kind::other)};

// A listed preference wins, then iCloud, then the account with the most calendars, the default
// account, the local one, and finally the first in the list. In MostCalendarsWins home has two
// calendars against one for work. Ids not in the list are ignored, so two calendars of x choose
// nothing and local is taken. With no accounts even a preference gives none.
INSTANTIATE_TEST_SUITE_P(
    CalendarAccount, TargetAccount,
    ::testing::Values(
        TargetCase{"NoAccounts", L, {}, {L}, L, std::nullopt},
        TargetCase{"PreferredListed", W, all, {H, H}, std::nullopt, W},
        TargetCase{"PreferredGoneFallsThrough", QStringLiteral("gone"), all, {}, std::nullopt, C},
        TargetCase{"CloudBeatsMoreCalendars", std::nullopt, all, {H, H, H}, H, C},
        TargetCase{"MostCalendarsWins",
                   std::nullopt,
                   noCloud,
                   {W, H, H, QStringLiteral("x")},
                   std::nullopt,
                   H},
        TargetCase{"UnlistedIdsNotCounted",
                   std::nullopt,
                   noCloud,
                   {QStringLiteral("x"), QStringLiteral("x")},
                   std::nullopt,
                   L},
        TargetCase{"TieGoesToEarlierAccount", std::nullopt, noCloud, {H, W, H, W}, std::nullopt, W},
        TargetCase{"DefaultCalendarAccount", std::nullopt, noCloud, {}, H, H},
        TargetCase{"UnlistedDefaultGivesLocal", std::nullopt, noCloud, {}, QStringLiteral("x"), L},
        TargetCase{"FirstAccountLast", std::nullopt, servers, {}, std::nullopt, W}),
    [](const ::testing::TestParamInfo<TargetCase> &test) { return std::string(test.param.name); });

TEST(EventKitNaming, Titles)
{
    // An empty club name leaves off the separator as well.
    EXPECT_EQ(EventKitNaming::title({}), QStringLiteral("Pickleball"));
    EXPECT_EQ(EventKitNaming::title(QStringLiteral("elm PARK")),
              QStringLiteral("Pickleball @ Elm Park"));
    // A letter after a space or hyphen becomes a capital, but not one after an apostrophe or a
    // digit, so O'neil and 2nd keep theirs small.
    EXPECT_EQ(EventKitNaming::title(QStringLiteral("o'neil court-side 2nd")),
              QStringLiteral("Pickleball @ O'neil Court-Side 2nd"));
    // The carriage return and the line feed each become a space, which keeps the title on one
    // line.
    EXPECT_EQ(EventKitNaming::title(QStringLiteral("Elm\r\nX-Color:red")),
              QStringLiteral("Pickleball @ Elm  X-Color:Red"));
}

TEST(EventKitNaming, ProgramTitlesAndClubLabels)
{
    for (const char *title : {"Pickleball", "Pickleball @ Elm"})
        EXPECT_TRUE(EventKitNaming::isProgramTitle(QString::fromUtf8(title))) << title;
    // The match is by case and needs either the bare word or the separator followed by a club;
    // Pickleball @ with nothing after it is not enough.
    for (const char *title : {"pickleball", "Pickleball Club", "Pickleball @", ""})
        EXPECT_FALSE(EventKitNaming::isProgramTitle(QString::fromUtf8(title))) << title;

    EXPECT_EQ(EventKitNaming::clubLabel(QStringLiteral("Pickleball @ Elm Park")),
              QStringLiteral("Elm Park"));
    // A title without a club is still a program title, but its label is empty.
    EXPECT_EQ(EventKitNaming::clubLabel(QStringLiteral("Pickleball")), QString());
}

} // namespace
