/*
 * Checks how a session title and a member's ratings become a session type, and what follows from
 * that type. Number ranges and level words are tested first on their own, then through
 * classification, which uses both. Eligibility and priority keys add gender, enabled types, club
 * and category. The last tests cover deletion protection and the names of the types. An empty
 * optional means no match, which differs from the unknown type.
 */
#include "QtPrinting.h"

#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionProtection.h"

#include <gtest/gtest.h>

namespace {

// Typed as an optional double, so it can stand for a missing bound in the tables below.
constexpr std::optional<double> none = std::nullopt;

// A bound that is none is open on that side; with both none the title holds no usable range.
struct RangeCase
{
    const char *title;
    std::optional<double> floor;
    std::optional<double> ceiling;
};

// The fixture holds no state and exists so that each row runs as its own test.
class ExtractRange : public ::testing::TestWithParam<RangeCase>
{};

TEST_P(ExtractRange, ReadsTitle)
{
    const RangeCase &c = GetParam();
    const RatingRange range = SessionClassifier::extractRange(QString::fromUtf8(c.title));
    // The comparison is exact, so a bound such as 3.49 must be read as the same double as the
    // literal.
    EXPECT_EQ(range.floor, c.floor) << c.title;
    EXPECT_EQ(range.ceiling, c.ceiling) << c.title;
}

// Hyphen, en dash and em dash all join a range. NR or Not Rated gives a ceiling without a floor,
// while a number alone or with a plus gives a floor without a ceiling. A price, a fraction, three
// decimals, a number out of range such as 9.5 or a dangling dash gives nothing, rather than a
// partial match such as 3.12 from 3.123.
INSTANTIATE_TEST_SUITE_P(
    Titles, ExtractRange,
    ::testing::Values(
        RangeCase{"Open Play 3.0-3.5", 3.0, 3.5}, RangeCase{"Open Play 3.0 – 3.5", 3.0, 3.5},
        RangeCase{"Open Play 3.0—3.5", 3.0, 3.5}, RangeCase{"DUPR 3.0 - 3.75 Mandatory", 3.0, 3.75},
        RangeCase{"3.0-3.5+", 3.0, 3.5}, RangeCase{"NR - 3.49", none, 3.49},
        RangeCase{"Not Rated-3", none, 3.0}, RangeCase{"nr-3.5", none, 3.5},
        RangeCase{"Not    Rated - 3.25", none, 3.25}, RangeCase{"NR – 3.0 Social", none, 3.0},
        RangeCase{"3.5+ Mixed", 3.5, none}, RangeCase{"3.5 + Mixed", 3.5, none},
        RangeCase{"Skills 4.0 Clinic", 4.0, none}, RangeCase{"Drill 2.75", 2.75, none},
        RangeCase{"$3.50 fee", none, none}, RangeCase{"9.5", none, none},
        RangeCase{"3.123", none, none}, RangeCase{"1/2.5", none, none},
        RangeCase{"3.5-", none, none}, RangeCase{"Open Play", none, none},
        RangeCase{"", none, none}));

struct LevelCase
{
    const char *title;
    // An empty optional means that no level word was found, which is not the same as a range with
    // an open side.
    std::optional<RatingRange> range;
};

TEST(LevelRange, TakesTheFirstRowThatMatches)
{
    // Order matters because the phrases contain each other: Advanced Beginner must be tried before
    // Beginner and Advanced, or it would give a ceiling of 2.5 or a floor of 4.0 instead of 2.5 to
    // 3.0. The plural Beginners matches, but Intermediates does not.
    const LevelCase cases[] = {
        {"Advanced Beginner Drill", RatingRange{2.5, 3.0}},
        {"Adv. Beginner", RatingRange{2.5, 3.0}},
        {"ADV Intermediate", RatingRange{3.5, 4.0}},
        {"Adv. Intermediate", RatingRange{3.5, 4.0}},
        {"Intermediate Open Play", RatingRange{3.0, 3.5}},
        {"Beginners Welcome", RatingRange{none, 2.5}},
        {"Beginner", RatingRange{none, 2.5}},
        {"Advanced Play", RatingRange{4.0, none}},
        {"Intermediates", std::nullopt},
        {"Open Play", std::nullopt},
    };
    for (const LevelCase &c : cases)
        EXPECT_EQ(SessionClassifier::levelRange(QString::fromUtf8(c.title)), c.range) << c.title;
}

// A rating of zero or below means that the member has none. An expected empty optional means the
// session does not suit the ratings.
struct ClassifyCase
{
    const char *title;
    double singles;
    double doubles;
    std::optional<SessionType> expected;
};

class Classify : public ::testing::TestWithParam<ClassifyCase>
{};

TEST_P(Classify, GivesTypeForRatings)
{
    const ClassifyCase &c = GetParam();
    const auto type = SessionClassifier::classify(QString::fromUtf8(c.title), c.singles, c.doubles);
    // The type is optional, so its raw name is read only when there is one.
    EXPECT_EQ(type, c.expected) << c.title << " got "
                                << (type ? rawValue(*type).toStdString() : std::string("<none>"));
}

// The size comes from the rating minus the floor. A rating of 3.25 against 3.0 leaves 0.25, still
// small; 3.26 is medium, and so is 3.5; 3.51 is large. Level words feed the same sum: Advanced
// Beginner starts at 2.5, so a 3.0 leaves 0.50 and is medium. A range without a floor has no gap
// to measure and becomes allLevels. Without a rating, an open play range gives unknown, but a
// title with no range gives allLevels.
INSTANTIATE_TEST_SUITE_P(
    Titles, Classify,
    ::testing::Values(
        // Gap cut-offs at 0.25 and 0.50 above the floor.
        ClassifyCase{"DUPR Mandatory 3.0-4.0", 0, 3.25, SessionType::mandatorySmall},
        ClassifyCase{"DUPR Mandatory 3.0-4.0", 0, 3.26, SessionType::mandatoryMedium},
        ClassifyCase{"DUPR Mandatory 3.0-4.0", 0, 3.5, SessionType::mandatoryMedium},
        ClassifyCase{"DUPR Mandatory 3.0-4.0", 0, 3.51, SessionType::mandatoryLarge},
        ClassifyCase{"Open Play 3.0-4.0", 0, 3.0, SessionType::optionalSmall},
        ClassifyCase{"Open Play 3.0-4.0", 0, 3.5, SessionType::optionalMedium},
        ClassifyCase{"Open Play 3.0-4.0", 0, 3.75, SessionType::optionalLarge},
        // Bounds are inclusive.
        ClassifyCase{"Open Play 3.0-3.5", 0, 3.5, SessionType::optionalMedium},
        ClassifyCase{"Open Play 3.0-3.5", 0, 3.51, std::nullopt},
        ClassifyCase{"Open Play 3.0-3.5", 0, 2.99, std::nullopt},
        ClassifyCase{"Open Play NR-3.0", 0, 2.5, SessionType::allLevels},
        ClassifyCase{"Open Play Not Rated - 3.0", 0, 3.01, std::nullopt},
        // The singles rating counts for singles titles.
        ClassifyCase{"Singles Mandatory 3.0-3.5", 3.2, 5.0, SessionType::singleMandatory},
        ClassifyCase{"Singles 3.0-3.5", 3.2, 0, SessionType::singleOptional},
        ClassifyCase{"Singles 3.0-3.5", 4.0, 3.2, std::nullopt},
        ClassifyCase{"Singles 4.0+", 0, 0, SessionType::singleOptional},
        // Drills: bounds first when rated, else always a drill.
        ClassifyCase{"BYOP Drill 3.0-3.5", 0, 3.2, SessionType::byopDrill},
        ClassifyCase{"BYOP Drill 3.0-3.5", 0, 4.0, std::nullopt},
        ClassifyCase{"BYOP Drill 3.0-3.5", 0, 0, SessionType::byopDrill},
        ClassifyCase{"Drills", 0, 3.0, SessionType::byopDrill},
        // Level words stand in when there are no numbers.
        ClassifyCase{"Advanced Beginner Open Play", 0, 3.0, SessionType::optionalMedium},
        ClassifyCase{"Advanced Beginner Open Play", 0, 3.1, std::nullopt},
        ClassifyCase{"Intermediate Open Play", 0, 3.25, SessionType::optionalSmall},
        ClassifyCase{"Beginner Open Play", 0, 2.0, SessionType::allLevels},
        ClassifyCase{"Advanced Open Play", 0, 3.9, std::nullopt},
        // No ratings.
        ClassifyCase{"Open Play 3.0-3.5", 0, 0, SessionType::unknown},
        ClassifyCase{"Open Play 3.0-3.5", -1, -1, SessionType::unknown},
        ClassifyCase{"Social Mixer", 0, 0, SessionType::allLevels},
        ClassifyCase{"Social Mixer", 0, 5.5, SessionType::allLevels},
        ClassifyCase{"Skills 4.0 Clinic", 0, 4.2, SessionType::optionalSmall}));

TEST(SessionClassifier, EligibilityFollowsGenderAndEnabledTypes)
{
    const QString mixed = QStringLiteral("Mixed Open Play 3.0-3.5");
    const QString ladies = QStringLiteral("Ladies Open Play 3.0-3.5");
    // An empty set switches the type filter off; it does not mean that no type is enabled.
    const QSet<QString> allTypes;
    EXPECT_EQ(SessionClassifier::isEligible(mixed, false, 0, 3.25, allTypes),
              SessionType::optionalSmall);
    // The title and rating fit, so the false flag alone rules this out; the same call with true
    // returns a type.
    EXPECT_EQ(SessionClassifier::isEligible(ladies, false, 0, 3.25, allTypes), std::nullopt);
    // The words for women's sessions are found in either case and with a possessive ending.
    EXPECT_EQ(SessionClassifier::isEligible(QStringLiteral("WOMEN's Play 3.0-3.5"), false, 0, 3.25,
                                            allTypes),
              std::nullopt);
    EXPECT_EQ(SessionClassifier::isEligible(ladies, true, 0, 3.25, allTypes),
              SessionType::optionalSmall);
    EXPECT_EQ(
        SessionClassifier::isEligible(mixed, false, 0, 3.25, {QStringLiteral("optionalSmall")}),
        SessionType::optionalSmall);
    // The rating gives optionalSmall, which is not in the set, so the session is refused although
    // the range fits.
    EXPECT_EQ(
        SessionClassifier::isEligible(mixed, false, 0, 3.25, {QStringLiteral("optionalLarge")}),
        std::nullopt);
    // An empty filter does not override the range: 4.0 is above the 3.5 ceiling.
    EXPECT_EQ(SessionClassifier::isEligible(mixed, false, 0, 4.0, allTypes), std::nullopt);
}

// Types and keys are kept once worked out: a change to any one input must be answered afresh.
TEST(SessionClassifier, AnswersWorkedOutBeforeFollowEveryInput)
{
    const QString mixed = QStringLiteral("Mixed Open Play 3.0-3.5");
    const QString ladies = QStringLiteral("Ladies Open Play 3.0-3.5");
    const QString clinic = QStringLiteral("Intro Clinic 3.0-3.5");
    const QString elmstead = QStringLiteral("Elmstead 1");
    const QString harbor = QStringLiteral("Harbor 2");
    const std::optional<QString> lessons = QStringLiteral("Lessons");
    // The second round repeats each question after its answer has been worked out, with other
    // answers in between. A kept answer filed under too few inputs would come back for the wrong
    // call.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(SessionClassifier::classify(mixed, 0, 3.25), SessionType::optionalSmall);
        EXPECT_EQ(SessionClassifier::classify(mixed, 0, 4.0), std::nullopt);
        // Next to the call after it, just the singles rating changes, from 4.0 to 3.25. The
        // doubles rating stays the same, so an answer kept by title and doubles alone would be
        // wrong here.
        EXPECT_EQ(SessionClassifier::classify(QStringLiteral("Singles 3.0-3.5"), 4.0, 3.25),
                  std::nullopt);
        EXPECT_EQ(SessionClassifier::classify(QStringLiteral("Singles 3.0-3.5"), 3.25, 3.25),
                  SessionType::singleOptional);

        EXPECT_EQ(SessionClassifier::priorityKey(mixed, std::nullopt, elmstead, false, 0, 3.25),
                  QStringLiteral("optionalSmall"));
        EXPECT_EQ(SessionClassifier::priorityKey(mixed, std::nullopt, elmstead, false, 0, 4.0),
                  std::nullopt);
        // Same rating and club as the first key, but a women's title; the next call changes
        // nothing except the flag and must then give a key.
        EXPECT_EQ(SessionClassifier::priorityKey(ladies, std::nullopt, elmstead, false, 0, 3.25),
                  std::nullopt);
        EXPECT_EQ(SessionClassifier::priorityKey(ladies, std::nullopt, elmstead, true, 0, 3.25),
                  QStringLiteral("optionalSmall"));
        // The clinic's key depends on the club and on the category, so each of the following calls
        // changes one of them.
        const auto atElmstead =
            SessionClassifier::priorityKey(clinic, lessons, elmstead, false, 0, 3.25);
        const auto atHarbor =
            SessionClassifier::priorityKey(clinic, lessons, harbor, false, 0, 3.25);
        const auto uncategorised =
            SessionClassifier::priorityKey(clinic, std::nullopt, elmstead, false, 0, 3.25);
        // Stops the test if a key is missing, because the lines below dereference all three and an
        // empty optional has no value to read.
        ASSERT_TRUE(atElmstead && atHarbor && uncategorised);
        EXPECT_NE(*atElmstead, *atHarbor);
        EXPECT_NE(*atElmstead, *uncategorised);
    }
}

// The word is found in any case, and DUPR by itself is not enough.
TEST(SessionClassifier, DuprRatedMeansMandatoryInTitle)
{
    EXPECT_TRUE(SessionClassifier::isDuprRated(QStringLiteral("Open Play MANDATORY 3.0")));
    EXPECT_FALSE(SessionClassifier::isDuprRated(QStringLiteral("DUPR Open Play 3.0")));
}

TEST(SessionProtection, ProtectsOnlyEndedOnceBookedNotCanceled)
{
    // Counts through the eight combinations, one bit for each condition. Protection is expected
    // for 3 alone, which sets ended and booked but not canceled; 7 adds canceled and loses it.
    for (int flags = 0; flags < 8; ++flags) {
        const bool ended = flags & 1;
        const bool booked = flags & 2;
        const bool canceled = flags & 4;
        EXPECT_EQ(SessionProtection::shouldProtectFromDeletion(ended, booked, canceled),
                  ended && booked && !canceled)
            << flags;
    }
}

TEST(SessionType, CasesRoundTripThroughRawValues)
{
    const QList<SessionType> cases = allCases<SessionType>();
    // A wrong count ends the test here, before first and last are called on a list that might be
    // empty.
    ASSERT_EQ(cases.size(), 11);
    EXPECT_EQ(rawValue(cases.first()), QStringLiteral("mandatorySmall"));
    EXPECT_EQ(rawValue(cases.last()), QStringLiteral("unknown"));
    // Reading back each raw value must give the same type, so no two types can share a name.
    for (const SessionType type : cases)
        EXPECT_EQ(fromRawValue<SessionType>(rawValue(type)), type);
    // Raw values are matched with their exact case, so a capital first letter finds nothing.
    EXPECT_EQ(fromRawValue<SessionType>(QStringLiteral("MandatorySmall")), std::nullopt);
    EXPECT_EQ(displayName(SessionType::singleMandatory), QStringLiteral("Singles — DUPR"));
    EXPECT_EQ(displayName(SessionType::unknown), QStringLiteral("Other"));
    // The wording agrees with the classification rows, where a gap of 0.50 is still medium and
    // 0.51 is large.
    EXPECT_EQ(
        detail(SessionType::mandatoryLarge),
        QStringLiteral("DUPR-rated games; your rating is more than 0.50 above the session floor"));
}

} // namespace
