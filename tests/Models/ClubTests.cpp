/*
 * Checks the built-in table of clubs and the ways to find a club in it, by id or by the location
 * text of a session. The table tests hold the data to rules that the lookups rely on, such as
 * unique ids and names without commas, so an edit to the data that would make a lookup ambiguous
 * fails here first. The lookup tests then take their inputs from the table itself where they can.
 * Tests of labels, equality and hashing build their own clubs and do not depend on the data.
 */
#include "Models/Club.h"
#include "Platform/IcuDateTime.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const QList<Club> &table()
{
    return Club::known();
}

// Equal neighbours count as sorted, so the result is false only if some club must come before the
// one ahead of it. The comparison has to be strict, as std::is_sorted requires.
template<typename Less>
bool isSortedBy(Less less)
{
    return std::is_sorted(table().cbegin(), table().cend(), less);
}

} // namespace

TEST(ClubTable, HasUniquePositiveIdsThatAreNotContiguous)
{
    // The size is asserted first because the lowest and highest ids are dereferenced below, which
    // needs a set that is not empty.
    ASSERT_EQ(table().size(), 144);
    QSet<int> ids;
    for (const Club &club : table()) {
        EXPECT_GT(club.id, 0) << club.name.toStdString();
        ids.insert(club.id);
    }
    EXPECT_EQ(ids.size(), 144);
    const auto [lowest, highest] = std::minmax_element(ids.cbegin(), ids.cend());
    // A span wider than the number of clubs proves a gap. Ids 1 to 144 would give a span of
    // exactly 144 and fail, so no code may treat an id as a position.
    EXPECT_GT(*highest - *lowest + 1, 144);
}

TEST(ClubTable, NamesAndLocationLabelsAreUniqueWithoutRegardToCase)
{
    QSet<QString> names;
    QSet<QString> labels;
    for (const Club &club : table()) {
        names.insert(club.name.toLower());
        labels.insert(club.location.toLower());
    }
    EXPECT_EQ(names.size(), 144);
    EXPECT_EQ(labels.size(), 144);

    // Matching accepts a name or a label, so a name that is also the label of another club would
    // fit two clubs. A club is not compared with itself, since its own two texts are usually the
    // same.
    for (const Club &club : table()) {
        for (const Club &other : table()) {
            if (club.id != other.id) {
                EXPECT_NE(club.name.toLower(), other.location.toLower())
                    << club.name.toStdString() << " is the label of " << other.id;
            }
        }
    }
}

TEST(ClubTable, OnlyAFewLocationLabelsDifferFromTheName)
{
    const auto differing = std::count_if(table().cbegin(), table().cend(), [](const Club &club) {
        return club.location != club.name;
    });
    // At least one differing club is needed by the matching test that searches for one; the upper
    // limit catches labels that were filled in wrongly on a large scale.
    EXPECT_GE(differing, 2);
    EXPECT_LE(differing, 10);
}

TEST(ClubTable, NamesCanBeReadBackFromASessionLocation)
{
    // A session location is "room, club"; a club text with a comma, or a bare text naming a court,
    // could never be read back out of one.
    for (const Club &club : table()) {
        for (const QString &text : {club.name, club.location}) {
            EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("court"), Qt::CaseInsensitive))
                << text.toStdString();
            EXPECT_EQ(text, text.trimmed());
        }
    }
}

TEST(ClubTable, StatesAndZonesAreValidAndSpreadOverTheUnitedStates)
{
    static const QRegularExpression stateCode(QStringLiteral("^[A-Z]{2}$"));
    QSet<QString> zones;
    for (const Club &club : table()) {
        EXPECT_TRUE(stateCode.match(club.state).hasMatch()) << club.state.toStdString();
        EXPECT_TRUE(IcuDateTime::isValidZone(club.timezone)) << club.timezone.toStdString();
        zones.insert(club.timezone);
    }
    // Phoenix is listed beside Denver because most of Arizona keeps no daylight saving time, so
    // the two zones differ for part of the year.
    for (const char *zone :
         {"America/New_York", "America/Chicago", "America/Denver", "America/Phoenix",
          "America/Los_Angeles", "America/Anchorage", "Pacific/Honolulu"}) {
        EXPECT_TRUE(zones.contains(QString::fromUtf8(zone))) << zone;
    }
}

// The order of the table is data in itself. Sorting it by id, name or state would fail here.
TEST(ClubTable, HasAnOrderOfItsOwn)
{
    EXPECT_FALSE(isSortedBy([](const Club &a, const Club &b) { return a.id < b.id; }));
    EXPECT_FALSE(isSortedBy([](const Club &a, const Club &b) { return a.name < b.name; }));
    EXPECT_FALSE(isSortedBy([](const Club &a, const Club &b) { return a.state < b.state; }));
}

TEST(ClubLookup, FindsEveryClubById)
{
    for (const Club &club : table()) {
        EXPECT_EQ(Club::known(club.id), club);
    }
}

TEST(ClubLookup, UnknownIdsAreAbsent)
{
    QSet<int> ids;
    for (const Club &club : table()) {
        ids.insert(club.id);
    }
    // Finds the smallest positive id not in use: with 1, 2 and 4 taken it stops at 3. This keeps
    // the test valid when clubs are added.
    int absent = 1;
    while (ids.contains(absent)) {
        ++absent;
    }
    // The negated id of a real club catches a lookup that ignores the sign.
    for (const int id : {0, -1, -table().first().id, absent}) {
        EXPECT_FALSE(Club::known(id).has_value()) << id;
    }
}

TEST(Club, ShortLabelIsStateAndNameWithoutBlanks)
{
    const Club club{7, QStringLiteral("North Elm  Ridge"), QStringLiteral("CO"),
                    QStringLiteral("North Elm  Ridge"), QStringLiteral("America/Denver")};
    // Both blanks between "Elm" and "Ridge" go, but the one between state and name stays.
    EXPECT_EQ(club.shortLabel(), QStringLiteral("CO NorthElmRidge"));
    // The empty location and time zone show that the label is made from state and name alone.
    const Club oneWord{8, QStringLiteral("Elmridge"), QStringLiteral("TX"), QString(), QString()};
    EXPECT_EQ(oneWord.shortLabel(), QStringLiteral("TX Elmridge"));
}

TEST(Club, EqualityAndHashCoverAllFields)
{
    const Club base{7, QStringLiteral("Elmridge"), QStringLiteral("CO"), QStringLiteral("Elmridge"),
                    QStringLiteral("America/Denver")};
    EXPECT_EQ(base, Club(base));
    // Hashes are compared for equal clubs only, because different clubs may share a hash without
    // breaking a QSet or QHash.
    EXPECT_EQ(qHash(base), qHash(Club(base)));

    // Each copy differs from the base in one field, so a field left out of the comparison makes
    // exactly its own variant fail.
    QList<Club> variants(5, base);
    variants[0].id = 8;
    variants[1].name = QStringLiteral("Elmridge Park");
    variants[2].state = QStringLiteral("UT");
    variants[3].location = QStringLiteral("Elmridge Downtown");
    variants[4].timezone = QStringLiteral("America/Phoenix");
    for (const Club &variant : variants) {
        EXPECT_NE(base, variant) << variant.name.toStdString();
    }
}

TEST(ClubMatching, FindsTheClubOfASessionLocationInAnyCase)
{
    const Club &club = table().at(3);
    // The cases below are built from the name, so this needs a club whose label is the same.
    // Reordering the table can put another kind of club at this position.
    ASSERT_EQ(club.location, club.name);
    for (const QString &location :
         QStringList{club.name, club.name.toUpper(), club.name.toLower(),
                     QStringLiteral("Court 4, ") + club.name,
                     QStringLiteral("Court 4,") + club.name.toUpper(),
                     QStringLiteral("  ") + club.name + QStringLiteral("  ")}) {
        EXPECT_EQ(Club::matching(location), club) << location.toStdString();
    }
}

TEST(ClubMatching, FindsAClubWhoseLabelDiffersByEitherText)
{
    const auto differing = std::find_if(table().cbegin(), table().cend(), [](const Club &club) {
        return club.location != club.name;
    });
    // This must stop the test before the iterator is dereferenced below, which would be undefined
    // at the end of the table.
    ASSERT_NE(differing, table().cend());
    EXPECT_EQ(Club::matching(QStringLiteral("Court 1, ") + differing->location), *differing);
    EXPECT_EQ(Club::matching(QStringLiteral("Court 1, ") + differing->name.toLower()), *differing);
}

TEST(ClubMatching, GivesNoClubForAnEmptyOrUnknownName)
{
    // Besides blank texts, these cover a room without a club, a comma with nothing after it, and a
    // club that is not in the table, with and without a room.
    for (const char *location : {"", "   ", "Court 3", "Center Court", "Court 3, ", "Nowhere Club",
                                 "Court 2, Nowhere Club"}) {
        EXPECT_FALSE(Club::matching(QString::fromUtf8(location)).has_value()) << location;
    }
}

TEST(ClubMatching, ComparesTheWholeName)
{
    // One letter less or one word more must not match. This also relies on no other club having
    // the shortened or lengthened name.
    const Club &club = table().first();
    EXPECT_FALSE(Club::matching(club.name.left(club.name.size() - 1)).has_value());
    EXPECT_FALSE(Club::matching(club.name + QStringLiteral(" East")).has_value());
}
