/*
 * Checks the texts and row rules of the session priorities page: court, details, facts, dates,
 * club tabs, the catalog status line, and which rows show and how tall they are. Most of the
 * functions take plain values, so the tests build sessions by hand and pass zone and locale
 * explicitly where dates are shown, which keeps results the same on every machine. The status
 * tests instead drive the fixture's model through missing login, cached data, loading and success,
 * and turn its state into one CatalogStatus each time.
 */
#include "SessionPrioritiesFixture.h"

#include "Platform/IcuDateTime.h"
#include "SessionClassifier/SessionFamily.h"
#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "ViewModels/Reminders/SessionPriorityRows.h"

using namespace PrioritiesTexts;

namespace {

Session located(const QString &location)
{
    Session session;
    session.location = location;
    return session;
}

} // namespace

struct CourtCase
{
    const char *name;
    QString location;
    std::optional<QString> court;
};

class CourtTextTest : public ::testing::TestWithParam<CourtCase>
{};

// Pieces are trimmed and empty ones skipped. Without a comma there is no court, because the text
// is then taken as the place alone.
TEST_P(CourtTextTest, TheFirstNonEmptyPieceBeforeAComma)
{
    EXPECT_EQ(courtText(located(GetParam().location)), GetParam().court);
}

// " Court 3\t, Rundelvale" loses its space and tab and gives "Court 3". In ",Court 4,Club" the
// first piece is empty, so the second is used. ",," has only empty pieces and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Locations, CourtTextTest,
    ::testing::Values(CourtCase{"noComma", QStringLiteral("Rundelvale"), std::nullopt},
                      CourtCase{"courtAndClub", QStringLiteral(" Court 3\t, Rundelvale"),
                                QStringLiteral("Court 3")},
                      CourtCase{"leadingComma", QStringLiteral(",Court 4,Club"),
                                QStringLiteral("Court 4")},
                      CourtCase{"onlyCommas", QStringLiteral(",,"), std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(PrioritiesTextsTest, DetailsShowOnlyWhenTheyDifferFromTheClubsText)
{
    Session session;
    SessionCatalog catalog(1, QStringLiteral("Club"), QStringLiteral("UTC"), {}, false, 0, 0);
    // Details that were never set are not shown, whatever the catalog says.
    EXPECT_FALSE(showsDetails(session, catalog));
    // Sets the field to an empty text, which is different from leaving it unset.
    session.details = QString();
    EXPECT_TRUE(showsDetails(session, std::nullopt)) << "an empty text still counts";
    EXPECT_TRUE(showsDetails(session, catalog)) << "no standard description";
    catalog.standardDescription = QStringLiteral("Bring water.");
    session.details = QStringLiteral("Bring water.");
    EXPECT_FALSE(showsDetails(session, catalog));
    // The comparison is exact: one changed character is enough for the text to count as the
    // session's own.
    session.details = QStringLiteral("Bring water!");
    EXPECT_TRUE(showsDetails(session, catalog));
}

TEST(PrioritiesTextsTest, FactsInOrderWithUniqueInstructors)
{
    Session first;
    first.name = QStringLiteral("Mandatory DUPR 3.5");
    first.startTimestamp = 0;
    // One millisecond short of 90 minutes, which must give "89 min": the length is cut down to
    // whole minutes, not rounded.
    first.endTimestamp = 5'399'999;
    first.isPaid = true;
    first.price = 12;
    first.instructors = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    Session second = first;
    // Two different prices, 12 and 15, turn the price fact into a range.
    second.price = 15;
    // "B" teaches both sessions and must appear once, so the names read A, B, C in the order in
    // which they are first met.
    second.instructors = QStringList{QStringLiteral("B"), QStringLiteral("C")};

    // The order of the facts is part of the check. The last one, the count, has an empty icon
    // name.
    EXPECT_EQ(
        facts({first, second}, QStringLiteral("Usually Mon 6–7:30 PM")),
        (QList<Fact>{{QStringLiteral("chart.line.uptrend.xyaxis"),
                      QStringLiteral("Games count toward your DUPR rating")},
                     {QStringLiteral("dollarsign.circle"), QStringLiteral("$12–$15 per session")},
                     {QStringLiteral("clock"), QStringLiteral("89 min")},
                     {QStringLiteral("person"), QStringLiteral("A, B, C")},
                     {QStringLiteral("repeat"), QStringLiteral("Usually Mon 6–7:30 PM")},
                     {QString(), QStringLiteral("2 coming up")}}));
    EXPECT_TRUE(facts({}, std::nullopt).isEmpty());
    // A single session gets no line, since there is no repetition to report.
    EXPECT_EQ(exactSessionLine(1), std::nullopt);
    EXPECT_EQ(exactSessionLine(3), QStringLiteral("This exact session: 3 coming up"));
}

TEST(PrioritiesTextsTest, TheDetailDateIsTheClubsDay)
{
    Session session;
    // 19:00 in Los Angeles is already the next day in UTC.
    session.startTimestamp =
        IcuDateTime::instant({2025, 3, 14, 19, 0}, QStringLiteral("America/Los_Angeles"))
            ->toMSecsSinceEpoch();
    session.endTimestamp = session.startTimestamp + 5'400'000;
    EXPECT_EQ(whenText(session, QStringLiteral("America/Los_Angeles"), QStringLiteral("en_US")),
              QStringLiteral("Friday, Mar 14 · 7–8:30 PM"));
    // Without an opening time there is no line at all, not an empty one.
    EXPECT_EQ(bookingOpensLine(session, QStringLiteral("UTC")), std::nullopt);
    session.bookingOpensAt = QStringLiteral("2025-03-01T18:00:00");
    EXPECT_EQ(bookingOpensLine(session, QStringLiteral("UTC"), QStringLiteral("en_US")),
              QStringLiteral("Booking opens Sat Mar 1, 6:00 PM"));
}

TEST(PrioritiesTextsTest, HeaderLineDropsAbsentParts)
{
    EXPECT_EQ(headerLine(QStringLiteral("Rundelvale"), {}, QStringLiteral("UTC"),
                         QDateTime::currentDateTimeUtc()),
              QStringLiteral("Rundelvale · 0 upcoming"));
    // The separator goes away together with the missing name.
    EXPECT_EQ(headerLine(std::nullopt, {}, QStringLiteral("UTC"), QDateTime::currentDateTimeUtc()),
              QStringLiteral("0 upcoming"));
}

TEST(ClubTabsTest, OtherClubsSortCaseSensitivelyAndUnknownIdsAreLeftOut)
{
    // The made-up id belongs to no known club, so four ids must give three clubs.
    QSet<int> ids{999'999};
    QList<Club> picked;
    for (const Club &club : Club::known()) {
        if (picked.size() < 3)
            picked.append(club);
    }
    for (const Club &club : picked)
        ids.insert(club.id);
    const QList<Club> sorted = sortedOtherClubs(ids);
    // Besides the count, this keeps the loop below from passing on an empty list.
    ASSERT_EQ(sorted.size(), 3);
    // Comparing neighbours is enough to prove the order, and equal names are allowed.
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_LE(QString::compare(sorted[i - 1].name, sorted[i].name, Qt::CaseSensitive), 0);
}

TEST(ClubTabsTest, TheHomeClubByIdElseByLocationIgnoringCase)
{
    const Club first = Club::known().first();
    EXPECT_EQ(homeClub(first.id, QString()), first);
    // With no id the location decides, and the upper-case text shows that letter case is ignored.
    EXPECT_EQ(homeClub(std::nullopt, first.location.toUpper()), first);
    EXPECT_EQ(homeClub(999'999, QStringLiteral("nowhere")), std::nullopt);
    EXPECT_EQ(homeClubTabTitle(first), QStringLiteral("Home Club – ") + first.name);
    EXPECT_EQ(homeClubTabTitle(std::nullopt), QStringLiteral("Home Club"));
    // An id that matches no club gives nothing and does not fall back to the home club. Only a
    // missing id does that.
    EXPECT_EQ(priorityClub(999'999, first), std::nullopt);
    EXPECT_EQ(priorityClub(std::nullopt, first), first);
}

// Catalog status line

class CatalogStatusTest : public SessionPrioritiesTest
{
protected:
    // Fixes the ratings, locale and zone. The singles rating is empty on purpose, which shows in
    // the catalog text expected below.
    CatalogStatus status() const
    {
        return catalogStatus(model, club, QStringLiteral("3.5"), QString(), QStringLiteral("en_US"),
                             QStringLiteral("UTC"));
    }
};

TEST_F(CatalogStatusTest, NothingLoadedShowsOnlyRefresh)
{
    EXPECT_EQ(status(), CatalogStatus{});
}

TEST_F(CatalogStatusTest, ErrorsAndCatalogsAndTheCachedStamp)
{
    // No login is stored yet, so the load fails at once. Refresh stays enabled so that the user
    // can try again.
    load();
    EXPECT_EQ(status(), (CatalogStatus{CatalogStatus::Kind::error,
                                       SessionPrioritiesViewModel::loginMissingMessage, true}));
    // Puts a catalog with a known save time into the cache, so the error can name the age of what
    // is still shown.
    cacheStore.saveAll(club.id, {cachedSession(QStringLiteral("c"), clock.now().addDays(2))},
                       clock.now().addDays(90),
                       QDateTime(QDate(2024, 12, 31), QTime(15, 7), Qt::UTC));
    // A new model starts without the state of the failed load above and takes its sessions from
    // the cache. Its own load fails on the login too, so the text joins the error and the cached
    // time.
    SessionPrioritiesViewModel fresh{velocour, cacheStore, sessionStore, clock};
    QCoro::waitFor(fresh.load(club, &config, false, clock.now()));
    EXPECT_EQ(catalogStatus(fresh, club, QStringLiteral("3.5"), QString(), QStringLiteral("en_US"),
                            QStringLiteral("UTC"))
                  .text,
              SessionPrioritiesViewModel::loginMissingMessage +
                  QStringLiteral(" Showing sessions as of ") +
                  stamp(QDateTime(QDate(2024, 12, 31), QTime(15, 7), Qt::UTC),
                        QStringLiteral("en_US"), QStringLiteral("UTC")) +
                  QStringLiteral("."));
    // ICU may put a narrow no-break space before the marker.
    EXPECT_EQ(stamp(QDateTime(QDate(2024, 12, 31), QTime(15, 7), Qt::UTC), QStringLiteral("en_US"),
                    QStringLiteral("UTC"))
                  .replace(QChar(0x202F), QLatin1Char(' ')),
              QStringLiteral("Dec 31, 3:07 PM"));
    // With a login the next load succeeds, and the error gives way to the normal line.
    signIn();
    load();
    // The two spaces in "doubles /  singles" are the empty singles rating between its separators.
    EXPECT_EQ(status(), (CatalogStatus{CatalogStatus::Kind::catalog,
                                       QStringLiteral("Based on ") + club.name +
                                           QStringLiteral("'s published schedule at DUPR 3.5 "
                                                          "doubles /  singles."),
                                       true}));
}

TEST_F(CatalogStatusTest, LoadingWinsAndDisablesRefresh)
{
    signIn();
    QList<CatalogStatus> seen;
    // Loading is over by the time load() returns, so the status is captured at each change signal
    // and the first one is examined.
    QObject::connect(&model, &SessionPrioritiesViewModel::changed, &model,
                     [&] { seen.append(status()); });
    load();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), (CatalogStatus{CatalogStatus::Kind::loading,
                                           QStringLiteral("Loading ") + club.name +
                                               QStringLiteral("'s upcoming sessions…"),
                                           false}));
}

// Visible rows

TEST(SessionPriorityRowsTest, LocationRowsBelongToTheirClubAndNeedSessionsOnceLoaded)
{
    const Club club = Club::known().first();
    const QString slug = SessionFamily::clubSlug(club.name);
    // Such a key has three parts: a kind, the slug of the club and a name. The slug ties the row
    // to its club.
    const QString own = QStringLiteral("special:") + slug + QStringLiteral(":ladder");
    const QString other = QStringLiteral("special:elsewhere:ladder");
    const QString malformed = QStringLiteral("program:") + slug;
    SessionCatalog empty(club.id, club.name, QStringLiteral("UTC"), {}, false, 0, 0);

    // Until a catalog is loaded the club's own row is shown. Once a catalog without matching
    // sessions is there, it is hidden.
    EXPECT_TRUE(SessionPriorityRows::isVisible(own, club, std::nullopt));
    EXPECT_FALSE(SessionPriorityRows::isVisible(own, club, empty));
    EXPECT_FALSE(SessionPriorityRows::isVisible(own, std::nullopt, std::nullopt));
    EXPECT_FALSE(SessionPriorityRows::isVisible(other, club, std::nullopt));
    // The slug is right but the third part is missing, so the key is refused even before a catalog
    // is loaded.
    EXPECT_FALSE(SessionPriorityRows::isVisible(malformed, club, std::nullopt));
    // A key without a slug belongs to no particular club, but it too needs sessions once the
    // catalog is loaded.
    EXPECT_TRUE(SessionPriorityRows::isVisible(QStringLiteral("unknown"), club, std::nullopt));
    EXPECT_FALSE(SessionPriorityRows::isVisible(QStringLiteral("unknown"), club, empty));
    // The row for all levels stays even when the catalog is empty.
    EXPECT_TRUE(SessionPriorityRows::isVisible(QStringLiteral("allLevels"), club, empty));
}

TEST(SessionPriorityRowsTest, HeightIsPaddingPlusMeasuredOrDefaultRows)
{
    EXPECT_EQ(SessionPriorityRows::listHeight({}, {}), 8);
    // An empty list is 8 high, so three unmeasured rows share 176 - 8 = 168, or 56 each.
    EXPECT_EQ(SessionPriorityRows::listHeight(
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}),
              176);
    // A measured row of 60 gives 80 - 8 = 72, so 12 is added to the measured height. The default
    // of 56 fits the same rule as 44 + 12.
    EXPECT_EQ(SessionPriorityRows::listHeight({QStringLiteral("a")}, {{QStringLiteral("a"), 60}}),
              80);
}
