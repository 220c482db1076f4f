/*
 * Checks how a session title, with an optional category, club, player and rating, becomes a key,
 * and how the text rules behind that key behave on their own. The first half drives
 * SessionClassifier end to end through a table of titles and then through its filter of enabled
 * keys. The second half calls the SessionFamily helpers directly: they cut a name out of a title,
 * recognise programs, build club slugs and keys, and split keys again. The expected strings of the
 * two halves must agree, since a name such as "Clinic: Dinking 101" appears both alone and as the
 * tail of a full key.
 */
#include "QtPrinting.h"

#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionFamily.h"

#include <gtest/gtest.h>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Keeps absent and empty apart: a null pointer gives nullopt, while "" gives an optional that
// holds an empty string. A bare QString could not do this, because a null QString compares equal
// to an empty one.
std::optional<QString> maybe(const char *utf8)
{
    return utf8 ? std::optional<QString>(text(utf8)) : std::nullopt;
}

// One title with the player facts that decide its key. The club and the argument before the
// doubles rating are the same for each case and are set in the test body.
struct KeyCase
{
    const char *title;
    const char *category; // null: absent
    bool isWoman;
    double doubles;
    const char *expected; // null: no key
};

class PriorityKey : public ::testing::TestWithParam<KeyCase>
{};

// Compares whole optionals, so a case with a null expected value fails if any key comes back, even
// an empty one.
TEST_P(PriorityKey, DerivesKeyAtClub)
{
    const KeyCase &c = GetParam();
    const auto key = SessionClassifier::priorityKey(
        text(c.title), maybe(c.category), QStringLiteral("Elmstead 1"), c.isWoman, 0, c.doubles);
    EXPECT_EQ(key, maybe(c.expected)) << c.title << " got " << str(key);
}

// A rating on the upper bound still counts: 3.5 against "3.0-3.5" gives optionalMedium. A title
// with a name of its own yields a special key made of club slug and name, so "Ladder League - Week
// 3" loses its week and becomes "special:elmstead1:Ladder League". A lesson category turns even a
// plain open play title into a program. Gender words count as whole words, which is why "Menlo"
// stays open to a woman and is kept as a name.
INSTANTIATE_TEST_SUITE_P(
    Titles, PriorityKey,
    ::testing::Values(
        KeyCase{"DUPR Open Play 3.0-3.5", nullptr, false, 3.5, "optionalMedium"},
        KeyCase{"Pickleball Open Play: 3.0-3.75 DUPR Mandatory", nullptr, false, 3.2,
                "mandatorySmall"},
        KeyCase{"Sunrise Social Play 3.0+", nullptr, false, 3.2,
                "special:elmstead1:Sunrise Social"},
        KeyCase{"Ladder League - Week 3", nullptr, false, 3.2, "special:elmstead1:Ladder League"},
        KeyCase{"Sunrise Social – Mixed", nullptr, false, 3.2, "special:elmstead1:Sunrise Social"},
        KeyCase{"Skinny Singles 3.5+", nullptr, false, 3.2, "special:elmstead1:Skinny"},
        KeyCase{"Open Play (Club Submit) 3.0-3.5", nullptr, false, 3.2, "optionalSmall"},
        KeyCase{"Pickleball Clinic: Dinking 101 (3.0-3.5)", nullptr, false, 3.2,
                "program:elmstead1:Clinic: Dinking 101"},
        KeyCase{"Pickleball Clinic", nullptr, false, 3.2, "program:elmstead1:Clinic"},
        KeyCase{"Pickleball Clinic, Advanced", nullptr, false, 4.2, "program:elmstead1:Clinic"},
        KeyCase{"Intro to Pickleball", nullptr, false, 3.2,
                "program:elmstead1:Intro to Pickleball"},
        KeyCase{"DUPR Range: 3.0-3.5 Round Robin", "Private Lessons", false, 3.2,
                "program:elmstead1:Round Robin"},
        KeyCase{"Open Play 3.0-3.5", "Lessons", false, 3.2, "program:elmstead1:Open Play"},
        KeyCase{"Open Play 3.0-3.5", "", false, 3.2, "optionalSmall"},
        // The program test comes after the rating test.
        KeyCase{"Pickleball Clinic 4.0+", nullptr, false, 3.2, nullptr},
        // Women's and men's sessions.
        KeyCase{"Ladies Open Play 3.0-3.5", nullptr, false, 3.2, nullptr},
        KeyCase{"Ladies Open Play 3.0-3.5", nullptr, true, 3.2, "optionalSmall"},
        KeyCase{"Women's Open Play 3.0-3.5", nullptr, true, 3.2, "optionalSmall"},
        KeyCase{"Mens Open Play 3.0-3.5", nullptr, true, 3.2, nullptr},
        KeyCase{"Men's Open Play 3.0-3.5", nullptr, true, 3.2, nullptr},
        KeyCase{"Mens Open Play 3.0-3.5", nullptr, false, 3.2, "optionalSmall"},
        KeyCase{"Mixed Men Open Play 3.0-3.5", nullptr, true, 3.2, "optionalSmall"},
        KeyCase{"Menlo Open Play 3.0-3.5", nullptr, true, 3.2, "special:elmstead1:Menlo"},
        // A women's title never counts as a men's one.
        KeyCase{"Women & Men Open Play 3.0-3.5", nullptr, true, 3.2, "optionalSmall"}));

// The last argument narrows the result. An empty list lets the derived key through, a list that
// holds the key does too, and a list with other keys yields nullopt.
TEST(SessionFamily, EligiblePriorityKeyAppliesEnabledKeys)
{
    const QString title = QStringLiteral("Sunrise Social Play 3.0+");
    const QString club = QStringLiteral("Elmstead 1");
    const QString key = QStringLiteral("special:elmstead1:Sunrise Social");
    EXPECT_EQ(SessionClassifier::eligiblePriorityKey(title, std::nullopt, club, false, 0, 3.2, {}),
              key);
    EXPECT_EQ(
        SessionClassifier::eligiblePriorityKey(title, std::nullopt, club, false, 0, 3.2, {key}),
        key);
    EXPECT_EQ(SessionClassifier::eligiblePriorityKey(title, std::nullopt, club, false, 0, 3.2,
                                                     {QStringLiteral("optionalSmall")}),
              std::nullopt);
    // The empty list lifts the filter on keys but not the rating test: 2.5 lies below the 3.0 that
    // "3.0+" asks for, so there is still no key.
    EXPECT_EQ(SessionClassifier::eligiblePriorityKey(title, std::nullopt, club, false, 0, 2.5, {}),
              std::nullopt);
}

// The name is what remains once generic words, levels, ratings and numbers are gone, and nullopt
// means nothing remained. A suffix after a dash or colon is dropped when a name stands before it
// ("Night Owls: Glow Edition"), yet kept when only generic words do ("Pickleball Open Play -
// Sunrise Social"). Words removed from the middle leave a single space, as in "Fall Ladder Off".
TEST(SessionFamily, DistinctiveNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Pickleball Open Play - Sunrise Social 3.0-3.5", "Sunrise Social"},
        {"DUPR Open Play 3.0-3.5", nullptr},
        {"Bring Your Own Partner Drill 3.0", nullptr},
        {"Round Robin 3.0-3.5 – Week 2", "Round Robin"},
        {"Night Owls 3.0–3.5", "Night Owls"},
        {"Night Owls: Glow Edition", "Night Owls"},
        {"4on/4off Adv. Intermediate", nullptr},
        {"NR-3.0 Social Hour", "Social Hour"},
        {"Fall Ladder 50% Off", "Fall Ladder Off"},
        {"Open Play 3.0-3.5 | Court 4", "Court 4"},
        {"Sign-up Required", nullptr},
        // One word freed by removing another must still go.
        {"Open1v1 Sunrise", "Sunrise"},
        {"Adv.Open Sunrise", "Sunrise"},
        {"123", nullptr},
    };
    for (const auto &[title, expected] : cases) {
        const auto name = SessionFamily::distinctiveName(text(title));
        EXPECT_EQ(name, maybe(expected)) << title << " got " << str(name);
    }
}

// Unlike distinctiveName, this returns a plain string and so needs a fallback: "(3.0-3.5)" leaves
// nothing and becomes "Clinic". A colon inside the name survives with its spacing evened out, so
// "Drop :Lab" turns into "Drop: Lab". A leading "Pickleball" goes, but the one that ends "Intro to
// Pickleball" stays.
TEST(SessionFamily, ProgramNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Pickleball Clinic: Dinking 101 (3.0-3.5)", "Clinic: Dinking 101"},
        {"Pickleball Clinic", "Clinic"},
        {"Pickleball Clinic, Advanced", "Clinic"},
        {"DUPR Range: 3.0-3.5 Round Robin", "Round Robin"},
        {"dupr range 3.0 - 3.5 Serve Lab", "Serve Lab"},
        {"Third Shot Drop :Lab", "Third Shot Drop: Lab"},
        {"Intro to Pickleball", "Intro to Pickleball"},
        {"(3.0-3.5)", "Clinic"},
    };
    for (const auto &[title, expected] : cases)
        EXPECT_EQ(SessionFamily::programName(text(title)), text(expected)) << title;
}

// Either the category or the title can mark a program, whatever the letter case. The word "Clinic"
// alone is not enough in a title: "Open Play Clinic" is refused, while "PICKLEBALL CLINIC 3.0"
// passes.
TEST(SessionFamily, RecognisesPrograms)
{
    EXPECT_TRUE(SessionFamily::isProgram(QStringLiteral("Group CLINICS"), QStringLiteral("x")));
    EXPECT_TRUE(SessionFamily::isProgram(QStringLiteral("Lessons"), QStringLiteral("x")));
    EXPECT_TRUE(SessionFamily::isProgram(std::nullopt, QStringLiteral("PICKLEBALL CLINIC 3.0")));
    EXPECT_TRUE(SessionFamily::isProgram(std::nullopt, QStringLiteral("Intro to Pickleball")));
    EXPECT_FALSE(SessionFamily::isProgram(std::nullopt, QStringLiteral("Open Play Clinic")));
    EXPECT_FALSE(SessionFamily::isProgram(QStringLiteral("Open Play"), QStringLiteral("x")));
}

TEST(SessionFamily, SlugsAndKeys)
{
    EXPECT_EQ(SessionFamily::clubSlug(QStringLiteral("Elmstead 1")), QStringLiteral("elmstead1"));
    // Letters outside ASCII are lower-cased and kept, not stripped: "Zoë" becomes "zoë" and "Ü"
    // becomes "ü", while dots, spaces, hyphens and brackets vanish.
    EXPECT_EQ(SessionFamily::clubSlug(QStringLiteral("St. Zoë-Nord (Ü)")),
              QStringLiteral("stzoënordü"));
    EXPECT_EQ(SessionFamily::clubSlug(QStringLiteral("&-/ !")), QString());
    EXPECT_EQ(SessionFamily::programKey(QStringLiteral("Elmstead 1"), QStringLiteral("Clinic")),
              QStringLiteral("program:elmstead1:Clinic"));
    // A club name without letters or digits gives an empty slug, but both colons stay, so the key
    // can still be taken apart.
    EXPECT_EQ(SessionFamily::specialKey(QStringLiteral("!!"), QStringLiteral("Owls")),
              QStringLiteral("special::Owls"));

    // This overload takes a finished key and looks at its prefix, whereas the one with two
    // arguments judges a category and a title.
    EXPECT_TRUE(SessionFamily::isProgram(QStringLiteral("program:a:b")));
    EXPECT_FALSE(SessionFamily::isProgram(QStringLiteral("special:a:b")));
    EXPECT_TRUE(SessionFamily::isLocationSpecific(QStringLiteral("special:a:b")));
    EXPECT_TRUE(SessionFamily::isLocationSpecific(QStringLiteral("program:a:b")));
    EXPECT_FALSE(SessionFamily::isLocationSpecific(QStringLiteral("mandatorySmall")));
}

// The slug lies between the first two colons and everything after the second is the name, so
// "program:elmstead1:Clinic: Dinking 101" keeps its inner colon. Slug and name may be empty and
// still be present. Without a second colon, or with a prefix other than program or special, both
// parts are absent.
TEST(SessionFamily, TakesKeysApart)
{
    struct Case
    {
        const char *key;
        const char *slug;
        const char *name;
    };
    const Case cases[] = {
        {"program:elmstead1:Clinic: Dinking 101", "elmstead1", "Clinic: Dinking 101"},
        {"special:elmstead1:Sunrise Social", "elmstead1", "Sunrise Social"},
        {"program::Clinic", "", "Clinic"},
        {"special:x:", "x", ""},
        {"program:elmstead1", nullptr, nullptr},
        {"mandatorySmall", nullptr, nullptr},
        {"other:a:b", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SessionFamily::clubSlugOfKey(text(c.key)), maybe(c.slug)) << c.key;
        EXPECT_EQ(SessionFamily::displayNameOfKey(text(c.key)), maybe(c.name)) << c.key;
    }
}

} // namespace
