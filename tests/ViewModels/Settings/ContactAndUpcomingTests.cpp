/*
 * Runs the settings pages' text search over the texts their view models supply, and checks which
 * rows are found and in which order. contactTargets() and upcomingTargets() collect ids and texts,
 * targets() gives each block a vertical position, and TextFind::orderedMatches() returns the ids
 * that match. The remaining tests check the feedback link, the version text and the donation rows.
 */
#include "Models/TextFind.h"
#include "ViewModels/Settings/ContactSettingsViewModel.h"
#include "ViewModels/Settings/UpcomingFeatures.h"

#include <gtest/gtest.h>

namespace {

// The find targets of a page in their screen order.
QMap<QString, TextFind::Target> targets(const QList<std::pair<QString, QStringList>> &blocks)
{
    // The map sorts by id, so the screen order survives only in the y value of each target.
    QMap<QString, TextFind::Target> result;
    double y = 0;
    // Positions run 40, 80, 120 and so on; the increment happens before the value is used, and the
    // search needs only their order.
    for (const auto &[id, texts] : blocks)
        result.insert(id, TextFind::Target{texts, y += 40});
    return result;
}

// Lists the blocks from top to bottom: contact rows, support, donation rows, developer, version.
// The ids of support, developer and version are written out here, while the rows bring their own.
QMap<QString, TextFind::Target> contactTargets()
{
    QList<std::pair<QString, QStringList>> blocks;
    for (const auto &row : ContactSettingsViewModel::contactRows())
        blocks.append({row.findId, row.findTexts});
    blocks.append(
        {QStringLiteral("ContactSettingsView.cpp:support"),
         {QStringLiteral("Support Development"), ContactSettingsViewModel::supportCaption}});
    for (const auto &row : ContactSettingsViewModel::donationRows())
        blocks.append({row.findId, row.findTexts});
    blocks.append({QStringLiteral("ContactSettingsView.cpp:developer"),
                   {QStringLiteral("About"), QStringLiteral("Developer"),
                    ContactSettingsViewModel::developerName}});
    blocks.append({QStringLiteral("ContactSettingsView.cpp:version"),
                   {QStringLiteral("Version"), ContactSettingsViewModel::appVersion()}});
    return targets(blocks);
}

QMap<QString, TextFind::Target> upcomingTargets()
{
    QList<std::pair<QString, QStringList>> blocks;
    for (const auto &feature : UpcomingFeatures::all())
        blocks.append({feature.findId(), feature.findTexts()});
    return targets(blocks);
}

struct FindCase
{
    const char *name;
    // True searches the contact page, false the upcoming features.
    bool contact;
    const char *query;
    // Expected ids in screen order; the comparison fails if the right rows come back in another
    // order.
    std::vector<const char *> ids;
};

class PageFindTest : public testing::TestWithParam<FindCase>
{};

TEST_P(PageFindTest, FindsTheRowsItShould)
{
    const auto &param = GetParam();
    QStringList expected;
    for (const char *id : param.ids)
        expected.append(QString::fromUtf8(id));
    EXPECT_EQ(TextFind::orderedMatches(QString::fromUtf8(param.query),
                                       param.contact ? contactTargets() : upcomingTargets()),
              expected);
}

// The cases cover upper case, part of a word and a query without a match. "booking" also finds
// Book Now, whose id lacks that word, so the search goes by a feature's texts and not its id.
INSTANTIATE_TEST_SUITE_P(
    Queries, PageFindTest,
    testing::Values(
        FindCase{"SupportLandsOnTheCaption", true, "support", {"ContactSettingsView.cpp:support"}},
        FindCase{"AboutLandsOnTheDeveloper", true, "about", {"ContactSettingsView.cpp:developer"}},
        FindCase{"GetInTouchFindsNothing", true, "get in touch", {}},
        FindCase{"PaypalInAnyCase", true, "PAYPAL", {"contact:PayPal"}},
        FindCase{"PartOfAnAddress", true, "venmo.ondrel", {"contact:Venmo"}},
        FindCase{"ComingSoon",
                 false,
                 "coming soon",
                 {"upcoming:Auto-Booking", "upcoming:Partner Drill Matching",
                  "upcoming:Booking History & Stats"}},
        FindCase{"Released", false, "released", {"upcoming:Book Now", "upcoming:Book Missed"}},
        FindCase{"Byop", false, "byop", {"upcoming:Partner Drill Matching"}},
        FindCase{"Booking",
                 false,
                 "booking",
                 {"upcoming:Book Now", "upcoming:Book Missed", "upcoming:Auto-Booking",
                  "upcoming:Booking History & Stats"}}),
    [](const ::testing::TestParamInfo<FindCase> &param) { return std::string(param.param.name); });

TEST(ContactSettingsTest, TheFeedbackMailHasOnlyASubject)
{
    // Compared in encoded form, so the space must be %20, and a body parameter would break the
    // match.
    EXPECT_EQ(ContactSettingsViewModel::feedbackUrl().toEncoded(),
              QByteArrayLiteral("mailto:support@ondrel.example?subject=Ondrel%20Feedback"));
}

TEST(ContactSettingsTest, TheVersionIsTheShortVersionOrOnePointZero)
{
    EXPECT_EQ(ContactSettingsViewModel::appVersion(QStringLiteral("2.3")), QStringLiteral("2.3"));
    // An empty version falls back to "1.0" instead of leaving the row blank.
    EXPECT_EQ(ContactSettingsViewModel::appVersion(QString()), QStringLiteral("1.0"));
}

TEST(ContactSettingsTest, EveryDonationRowHasItsAddress)
{
    const auto rows = ContactSettingsViewModel::donationRows();
    // Stops the test if rows are missing; an empty list would otherwise pass the loop unnoticed.
    ASSERT_EQ(rows.size(), 4);
    // Strict parsing rejects a malformed address that the tolerant mode would repair, and an empty
    // one is invalid as well.
    for (const auto &row : rows)
        EXPECT_TRUE(QUrl(row.detail, QUrl::StrictMode).isValid()) << row.title.toStdString();
}

} // namespace
