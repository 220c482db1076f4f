/*
 * Decides from a session's title whether it suits a member and under which type or key it is
 * ranked. A rating range is read from numbers in the title, or failing that from level words, and
 * compared with the member's singles or doubles rating. The key builds on that result: programs
 * and specially named sessions get keys of their own, others use the type's stored text. Answers
 * for types and keys are remembered per thread, so they must depend on nothing but the values in
 * the lookup key.
 */
#include "SessionClassifier/SessionClassifier.h"

#include "SessionClassifier/RememberedAnswers.h"
#include "SessionClassifier/RuleText.h"
#include "SessionClassifier/SessionFamily.h"

#include <algorithm>
#include <array>

namespace {

// Strict number reading: the whole text must be the number, with no blanks around it and
// nothing after it (toDouble alone would accept surrounding blanks).
std::optional<double> readNumber(const QString &text)
{
    // The empty test must come first, since `front` and `back` need at least one character.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Reads both ends, as in "3.0 - 3.5". Each number needs a decimal point, so "3-4", which could be
// a time or a date, is not taken for a range.
std::optional<RatingRange> explicitRange(const QString &title)
{
    static const QRegularExpression pattern =
        RuleText::compiled(QStringLiteral(R"((\d+\.\d+)\s*-\s*(\d+\.\d+))"));
    const auto match = pattern.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    // The match contains exactly one dash, so this gives two parts.
    const QStringList parts = match.captured(0).split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto floor = readNumber(parts.at(0).trimmed());
    const auto ceiling = readNumber(parts.at(1).trimmed());
    if (!floor || !ceiling)
        return std::nullopt;
    return RatingRange{floor, ceiling};
}

// Reads a range open at the bottom: "NR - 3.0" and "Not Rated-3" both give a ceiling of 3 and no
// floor.
std::optional<RatingRange> ceilingOnly(const QString &title)
{
    static const QRegularExpression pattern =
        RuleText::compiled(QStringLiteral(R"((?i)(NR|Not\s+Rated)\s*-\s*(\d+(\.\d+)?))"));
    static const QRegularExpression number = RuleText::compiled(QStringLiteral(R"(\d+(\.\d+)?)"));
    const auto match = pattern.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    // Searches only the matched part, so a number earlier in the title cannot be picked up.
    const auto ceiling = readNumber(RuleText::firstMatch(match.captured(0), number));
    if (!ceiling)
        return std::nullopt;
    return RatingRange{std::nullopt, ceiling};
}

// Reads a range open at the top: "3.5+" gives a floor of 3.5 and no ceiling.
std::optional<RatingRange> floorWithPlus(const QString &title)
{
    static const QRegularExpression pattern =
        RuleText::compiled(QStringLiteral(R"((\d+\.\d+)\s*\+)"));
    const auto match = pattern.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    const auto floor = readNumber(RuleText::trimmedCharacters(match.captured(0), u"+ "));
    if (!floor)
        return std::nullopt;
    return RatingRange{floor, std::nullopt};
}

// Takes a single number from 1 to 8 with one or two decimals as a floor. The characters ruled out
// on either side keep prices, dates and parts of longer numbers away: "$5.00" and "12.50" give
// nothing, while "Open 3.5" gives 3.5.
std::optional<RatingRange> loneRating(const QString &title)
{
    static const QRegularExpression pattern =
        RuleText::compiled(QStringLiteral(R"((?<![\d.$\-/])[1-8]\.\d{1,2}(?![\d.+\-/]))"));
    const auto match = pattern.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    const auto floor = readNumber(match.captured(0));
    if (!floor)
        return std::nullopt;
    return RatingRange{floor, std::nullopt};
}

struct LevelRow
{
    QRegularExpression pattern;
    RatingRange range;
};

// The first matching row wins, so the two-word levels must stay above the single words: "advanced
// beginner" also matches the beginner row and would otherwise lose its floor of 2.5. The patterns
// are in lower case and expect a lowered title.
const std::array<LevelRow, 5> &levelRows()
{
    static const std::array<LevelRow, 5> rows{{
        {RuleText::compiled(QStringLiteral(R"(adv(anced|\.)?\s+beginner)")), {2.5, 3.0}},
        {RuleText::compiled(QStringLiteral(R"(adv(anced|\.)?\s+intermediate)")), {3.5, 4.0}},
        {RuleText::compiled(QStringLiteral(R"(\bintermediate\b)")), {3.0, 3.5}},
        {RuleText::compiled(QStringLiteral(R"(\bbeginners?\b)")), {std::nullopt, 2.5}},
        {RuleText::compiled(QStringLiteral(R"(\badvanced\b)")), {4.0, std::nullopt}},
    }};
    return rows;
}

// The upper bounds are inclusive: a gap of 0.25 is still small and 0.50 still medium. The caller
// has already turned away ratings below the floor, so the gap is not negative.
SessionType byGap(double gap, bool mandatory)
{
    if (gap <= 0.25)
        return mandatory ? SessionType::mandatorySmall : SessionType::optionalSmall;
    if (gap <= 0.50)
        return mandatory ? SessionType::mandatoryMedium : SessionType::optionalMedium;
    return mandatory ? SessionType::mandatoryLarge : SessionType::optionalLarge;
}

} // namespace

RatingRange SessionClassifier::extractRange(const QString &from)
{
    QString title = from;
    // En and em dashes become hyphens, so the patterns need to know only one kind of dash.
    title.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    // Every step needs a digit; each also needs a character of its own before it is worth a search.
    if (std::none_of(title.cbegin(), title.cend(), [](QChar c) { return c.isDigit(); }))
        return {};
    const bool hasDash = title.contains(QLatin1Char('-'));
    if (hasDash && title.contains(QLatin1Char('.'))) {
        if (const auto range = explicitRange(title))
            return *range;
    }
    // A cheap test for letters that the pattern cannot match without. This step must come before
    // the lone rating, which would read "NR - 3.5" as a floor of 3.5 instead of a ceiling.
    if (hasDash && (title.contains(QLatin1String("nr"), Qt::CaseInsensitive) ||
                    title.contains(QLatin1String("not"), Qt::CaseInsensitive))) {
        if (const auto range = ceilingOnly(title))
            return *range;
    }
    if (title.contains(QLatin1Char('+'))) {
        if (const auto range = floorWithPlus(title))
            return *range;
    }
    // Comes last because it is the loosest reading of a number.
    if (const auto range = loneRating(title))
        return *range;
    // Both ends absent means that no rating was found, which `classifyOnce` takes as the sign to
    // try the level words.
    return {};
}

std::optional<RatingRange> SessionClassifier::levelRange(const QString &from)
{
    const QString lower = RuleText::lowered(from);
    for (const LevelRow &row : levelRows()) {
        if (RuleText::matches(lower, row.pattern))
            return row.range;
    }
    return std::nullopt;
}

namespace {

struct RatedName
{
    QString name;
    double singles;
    double doubles;

    bool operator==(const RatedName &) const = default;
};

// Lets the struct serve as a `QHash` key. Keys that compare equal must hash alike, so only fields
// that take part in the comparison may be used.
size_t qHash(const RatedName &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.singles, key.doubles);
}

// Everything the rules read to key a session: its title and category, its club and the
// member's own ratings and profile.
struct KeyedTitle
{
    QString name;
    std::optional<QString> category;
    QString clubName;
    bool isWoman;
    double singles;
    double doubles;

    bool operator==(const KeyedTitle &) const = default;
};

size_t qHash(const KeyedTitle &key, size_t seed = 0)
{
    // An absent and an empty category are different keys, so presence is hashed along with the
    // text.
    return qHashMulti(seed, key.name, key.category.has_value(), key.category.value_or(QString()),
                      key.clubName, key.isWoman, key.singles, key.doubles);
}

} // namespace

std::optional<SessionType> SessionClassifier::classify(const QString &name, double singlesRating,
                                                       double doublesRating)
{
    // Bound: one entry per session name and rating pair the clubs' schedules hold.
    thread_local QHash<RatedName, std::optional<SessionType>> types;
    // The key holds every argument of `classifyOnce`; a new input to the rules must be added to it
    // too, or an answer worked out for other values would be returned. A refusal is remembered as
    // well, as an empty optional.
    return RememberedAnswers::answer(types, RatedName{name, singlesRating, doublesRating}, [&] {
        return classifyOnce(name, singlesRating, doublesRating);
    });
}

// An empty result means that the member's rating lies outside the title's range, whereas `unknown`
// means that the title has a floor but the member has no rating to measure against it.
std::optional<SessionType>
SessionClassifier::classifyOnce(const QString &name, double singlesRating, double doublesRating)
{
    const QString lower = RuleText::lowered(name);
    const bool mandatory = lower.contains(QLatin1String("mandatory"));
    const bool single = lower.contains(QLatin1String("single"));
    const bool drill = lower.contains(QLatin1String("drill"));
    // Any title containing "single" is judged by the singles rating, and the rest by the doubles
    // rating.
    const double rating = single ? singlesRating : doublesRating;

    RatingRange range = extractRange(name);
    // Level words count only when the title has no usable number: "Intermediate 3.5+" keeps the
    // floor 3.5 and not the 3.0 of the word.
    if (!range.floor && !range.ceiling)
        range = levelRange(name).value_or(RatingRange{});

    // A rating of zero or less stands for no rating and is not refused by any range. Both ends of
    // the range are inclusive.
    if (rating > 0) {
        if (range.floor && *range.floor > rating)
            return std::nullopt;
        if (range.ceiling && rating > *range.ceiling)
            return std::nullopt;
    }
    // Tested before singles, so a singles drill counts as a drill, though it was measured against
    // the singles rating.
    if (drill)
        return SessionType::byopDrill;
    if (single)
        return mandatory ? SessionType::singleMandatory : SessionType::singleOptional;
    // Covers titles with only a ceiling too: "NR - 3.0" gives this type for a doubles rating of
    // 2.8.
    if (!range.floor)
        return SessionType::allLevels;
    if (rating <= 0)
        return SessionType::unknown;
    // A rating of 3.75 for "3.5+ Mandatory" leaves a gap of 0.25 and gives `mandatorySmall`.
    return byGap(rating - *range.floor, mandatory);
}

std::optional<SessionType> SessionClassifier::isEligible(const QString &name, bool isWoman,
                                                         double singlesRating, double doublesRating,
                                                         const QSet<QString> &enabledTypes)
{
    // Checked first, as it needs no rating.
    if (!isWoman && isWomensTitle(RuleText::lowered(name)))
        return std::nullopt;
    const auto type = classify(name, singlesRating, doublesRating);
    if (!type)
        return std::nullopt;
    // An empty set means no restriction, not that every type is switched off.
    if (!enabledTypes.isEmpty() && !enabledTypes.contains(rawValue(*type)))
        return std::nullopt;
    return type;
}

bool SessionClassifier::isDuprRated(const QString &name)
{
    return RuleText::lowered(name).contains(QLatin1String("mandatory"));
}

std::optional<QString> SessionClassifier::priorityKey(const QString &name,
                                                      const std::optional<QString> &category,
                                                      const QString &clubName, bool isWoman,
                                                      double singlesRating, double doublesRating)
{
    // Bound: one entry per kind of session the clubs' schedules hold, per rating pair.
    thread_local QHash<KeyedTitle, std::optional<QString>> keys;
    // The work may call `classify`, which fills a separate table, so the two caches do not disturb
    // each other.
    return RememberedAnswers::answer(
        keys, KeyedTitle{name, category, clubName, isWoman, singlesRating, doublesRating}, [&] {
            return priorityKeyOnce(name, category, clubName, isWoman, singlesRating, doublesRating);
        });
}

std::optional<QString> SessionClassifier::priorityKeyOnce(const QString &name,
                                                          const std::optional<QString> &category,
                                                          const QString &clubName, bool isWoman,
                                                          double singlesRating,
                                                          double doublesRating)
{
    // The lookarounds demand that no letter touches the word: "men", "mens" and "men's" match, but
    // "women" and "tournament" do not.
    static const QRegularExpression mens =
        RuleText::compiled(QStringLiteral(R"((?<![a-z])men'?s?(?![a-z]))"));
    const QString lower = RuleText::lowered(name);
    const bool womens = isWomensTitle(lower);
    if (womens && !isWoman)
        return std::nullopt;
    // A woman is turned away from a men's title unless it also mentions women or says "mixed".
    if (!womens && !lower.contains(QLatin1String("mixed")) && isWoman &&
        RuleText::matches(lower, mens)) {
        return std::nullopt;
    }
    // Runs before the key is chosen, so programs and specially named sessions also have to fit the
    // member's rating.
    const auto type = classify(name, singlesRating, doublesRating);
    if (!type)
        return std::nullopt;
    // The order sets the precedence: a program is keyed as one even if its name is also
    // distinctive, and the plain type is the fallback. The first two kinds of key are built with
    // the club name, the type key without it.
    if (SessionFamily::isProgram(category, name))
        return SessionFamily::programKey(clubName, SessionFamily::programName(name));
    if (const auto distinctive = SessionFamily::distinctiveName(name))
        return SessionFamily::specialKey(clubName, *distinctive);
    return rawValue(*type);
}

std::optional<QString>
SessionClassifier::eligiblePriorityKey(const QString &name, const std::optional<QString> &category,
                                       const QString &clubName, bool isWoman, double singlesRating,
                                       double doublesRating, const QSet<QString> &enabledKeys)
{
    // A missing key passes through unchanged, so the caller sees the same empty result for a
    // session that does not suit and for one that is switched off.
    auto key = priorityKey(name, category, clubName, isWoman, singlesRating, doublesRating);
    if (key && !isEnabled(*key, enabledKeys))
        return std::nullopt;
    return key;
}

bool SessionClassifier::isEnabled(const QString &key, const QSet<QString> &enabledKeys)
{
    return enabledKeys.isEmpty() || enabledKeys.contains(key);
}

// Expects a title already in lower case; "women" also covers "women's" and "womens".
bool SessionClassifier::isWomensTitle(const QString &lowerTitle)
{
    return lowerTitle.contains(QLatin1String("women")) ||
           lowerTitle.contains(QLatin1String("woman")) ||
           lowerTitle.contains(QLatin1String("ladies"));
}
