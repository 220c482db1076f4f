/*
 * Writes the one-line titles of sessions for calendar events, reminders and chips. The compact
 * titles follow a configured list of sections: laidOut asks SectionTexts for the text of each
 * section shown, drops the empty ones, and joinedPieces picks what goes between neighbours.
 * calendarTitle, reminderTitle and chipLabel use a fixed order instead, but share the helpers for
 * rating, gender, subtitle and waitlist. Two per-thread caches hold finished reminder titles and
 * name sections, so whatever influences those texts has to be part of their keys.
 */
#include "SessionClassifier/SessionTitleFormatter.h"

#include "Platform/IcuDateTime.h"
#include "SessionClassifier/RememberedAnswers.h"
#include "SessionClassifier/RuleText.h"
#include "SessionClassifier/SessionClassifier.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

const QChar enDash(0x2013);

// "%.2f" with one final "0" dropped: 3 → "3.0", 3.5 → "3.5", 3.75 → "3.75".
QString ratingNumber(double value)
{
    QString text = QString::asprintf("%.2f", value);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// Each word as a whole word; one pass removes what the words would remove one after another,
// since every word is made of word characters only.
const QRegularExpression &unusualWordsPattern()
{
    static const QRegularExpression pattern = [] {
        const QStringList words{
            QStringLiteral("DUPR"),     QStringLiteral("Mandatory"), QStringLiteral("Optional"),
            QStringLiteral("Verified"), QStringLiteral("Required"),  QStringLiteral("Reliability"),
            QStringLiteral("NR"),       QStringLiteral("Levels"),    QStringLiteral("All"),
            QStringLiteral("Advanced"), QStringLiteral("Adv"),       QStringLiteral("Intermediate"),
            QStringLiteral("Beginner"), QStringLiteral("Singles"),   QStringLiteral("Single"),
            QStringLiteral("Drills"),   QStringLiteral("Drill"),     QStringLiteral("Session"),
            QStringLiteral("Open"),     QStringLiteral("Play"),      QStringLiteral("Pickleball"),
            QStringLiteral("Bring"),    QStringLiteral("Your"),      QStringLiteral("Own"),
            QStringLiteral("Partner"),  QStringLiteral("BYOP"),      QStringLiteral("Mixed"),
            QStringLiteral("Women"),    QStringLiteral("Woman"),     QStringLiteral("Ladies"),
            QStringLiteral("1v1"),      QStringLiteral("Club"),      QStringLiteral("Submit"),
            QStringLiteral("Avg"),      QStringLiteral("Not"),       QStringLiteral("Rated"),
            QStringLiteral("Men"),      QStringLiteral("Mens"),      QStringLiteral("Sign"),
            QStringLiteral("up"),       QStringLiteral("Doubles"),
        };
        QStringList alternatives;
        for (const QString &word : words)
            alternatives << QRegularExpression::escape(word);
        // The word boundaries keep "up" from matching inside "Group". An apostrophe is a boundary
        // too, so "Women's" leaves "'s" behind, a single letter that stays below the limit
        // unusualNameSubtitle sets.
        return RuleText::compiled(QStringLiteral("(?i)\\b(?:") +
                                  alternatives.join(QLatin1Char('|')) + QStringLiteral(")\\b"));
    }();
    return pattern;
}

int letterCount(const QString &text)
{
    const auto codePoints = text.toUcs4();
    return int(std::count_if(codePoints.cbegin(), codePoints.cend(),
                             [](char32_t codePoint) { return QChar::isLetter(codePoint); }));
}

// Blanks go first because the character set holds none, and a blank at an end would shield the
// punctuation behind it.
QString trimmedSubtitleEnds(const QString &text)
{
    return RuleText::trimmedCharacters(RuleText::trimmedBlanks(text), u",:-)(");
}

// Leaves out singleMandatory, which isSinglesType covers and legacyCategoryLabel labels
// separately.
bool isMandatoryType(SessionType sessionType)
{
    return sessionType == SessionType::mandatorySmall ||
           sessionType == SessionType::mandatoryMedium ||
           sessionType == SessionType::mandatoryLarge;
}

bool isSinglesType(SessionType sessionType)
{
    return sessionType == SessionType::singleMandatory ||
           sessionType == SessionType::singleOptional;
}

bool isDrillType(SessionType sessionType)
{
    return sessionType == SessionType::byopDrill;
}

bool joinsWithComma(TitleSection a, TitleSection b)
{
    return (a == TitleSection::date && b == TitleSection::time) ||
           (a == TitleSection::time && b == TitleSection::date);
}

// Court and location read as one place in either order, and the waitlist count attaches with a
// blank to whatever stands beside it.
bool joinsWithBlank(TitleSection a, TitleSection b)
{
    return (a == TitleSection::court && b == TitleSection::location) ||
           (a == TitleSection::location && b == TitleSection::court) ||
           a == TitleSection::waitlist || b == TitleSection::waitlist;
}

QString joinedWithBlanks(const QStringList &words)
{
    return words.join(QLatin1Char(' '));
}

struct NamedType
{
    QString name;
    SessionType type;

    bool operator==(const NamedType &) const = default;
};

// QHash needs this next to operator==. Both use name and type, so equal keys get equal hashes.
size_t qHash(const NamedType &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, static_cast<int>(key.type));
}

// The format is left out of the hash: every title of a sync has the same one. `locale` is the
// one the dates are written in.
struct TitleKey
{
    // Compared whole, including the format. Two titles that differ in format alone share a hash
    // but are still told apart by operator==.
    TitleParts parts;
    QString locale;

    bool operator==(const TitleKey &) const = default;
};

size_t qHash(const TitleKey &key, size_t seed = 0)
{
    const TitleSession &session = key.parts.session;
    // An absent count is hashed as -1. Should a real -1 occur, the hashes merely coincide, since
    // the comparison works on the optionals themselves. A field added to the session may be left
    // out here, but not out of its equality.
    return qHashMulti(seed, session.name, static_cast<int>(session.sessionType), session.location,
                      session.clubId, session.startDate, session.endDate, session.timeZone,
                      session.waitlistPosition.value_or(-1), session.totalWaitlisted.value_or(-1),
                      session.remainingSpots.value_or(-1), session.totalSpots.value_or(-1),
                      key.parts.forceShowLocation, key.parts.includeWaitlist, key.locale);
}

} // namespace

// The text of each section, worked out when a layout first asks for it.
class SessionTitleFormatter::SectionTexts
{
public:
    // Keeps a reference, so the parts must outlive this object. The callers here use it as a local
    // variable within one call.
    explicit SectionTexts(const TitleParts &of)
        : parts(of)
    {}

    const QString &text(TitleSection section)
    {
        // The section's enum value is the index, so it must lie below the array's size of 6; at()
        // throws beyond that. An empty text still fills its slot, so a section with nothing to
        // show is not built a second time. The returned reference stays valid as long as this
        // object.
        std::optional<QString> &slot = texts.at(std::size_t(section));
        if (!slot)
            slot = built(section);
        return *slot;
    }

private:
    QString built(TitleSection section) const
    {
        const TitleSession &session = parts.session;
        switch (section) {
        case TitleSection::nameRating:
            return knownNameRatingSection(session.name, session.sessionType);
        case TitleSection::date:
            return ::format(parts.format.dateFormat, session.startDate, session.timeZone,
                            parts.localeId);
        case TitleSection::time:
            return formatTimeRange(session.startDate, session.endDate, session.timeZone,
                                   parts.format.timeFormat);
        case TitleSection::court:
            return extractCourtSection(session.location);
        case TitleSection::location: {
            // The location names the club first, and the club id steps in when it yields nothing.
            // The "@" is added only to a label that has text, so that an unknown club leaves an
            // empty section for laidOut to skip.
            const QString fromLocation = clubName(session.location);
            const QString label =
                formatClubName(fromLocation.isEmpty() ? session.clubId : fromLocation);
            return label.isEmpty() ? QString() : QLatin1Char('@') + label;
        }
        case TitleSection::waitlist:
            // The suffix starts with a blank meant for appending to a title. It is trimmed here
            // because joinedPieces puts its own blank beside the waitlist section.
            return RuleText::trimmedBlanks(
                appendWaitlistSuffix(QString(), session.waitlistPosition, session.totalWaitlisted,
                                     session.remainingSpots, session.totalSpots));
        }
        return {};
    }

    const TitleParts &parts;
    std::array<std::optional<QString>, 6> texts;
};

QString SessionTitleFormatter::compactTitle(const TitleParts &parts)
{
    SectionTexts texts(parts);
    return laidOut(parts.format.calendarSections, parts, true, texts);
}

// Every sync titles each wanted session's reminder again, and most are as they were. A title is
// a function of its parts and the locale; one in the system's zone is not kept.
QString SessionTitleFormatter::reminderCompactTitle(const TitleParts &parts)
{
    // Bound: one entry per session the schedules hold, per locale.
    thread_local QHash<TitleKey, QString> titles;
    if (parts.session.timeZone.isEmpty())
        return reminderCompactTitleOnce(parts);
    // An empty locale id is replaced by the current one, so a change of the current locale leads
    // to a new entry rather than a title in the former language.
    TitleKey key{parts, parts.localeId.isEmpty() ? IcuDateTime::currentLocaleId() : parts.localeId};
    // The function reads `parts`, not `key`, whose contents have been moved from by then.
    return RememberedAnswers::answer(titles, std::move(key),
                                     [&] { return reminderCompactTitleOnce(parts); });
}

QString SessionTitleFormatter::reminderCompactTitleOnce(const TitleParts &parts)
{
    SectionTexts texts(parts);
    return QStringLiteral("Book: ") +
           laidOut(reminderSections(parts.format), parts, parts.includeWaitlist, texts);
}

SessionTitleFormatter::CompactTitles SessionTitleFormatter::compactTitles(const TitleParts &parts)
{
    // Shared by both layouts, so a section that appears in both titles is worked out once.
    SectionTexts texts(parts);
    QString calendar = laidOut(parts.format.calendarSections, parts, true, texts);
    // The calendar title shows the waitlist section whenever it is configured visible, while the
    // reminder also needs includeWaitlist.
    return {std::move(calendar),
            QStringLiteral("Book: ") +
                laidOut(reminderSections(parts.format), parts, parts.includeWaitlist, texts)};
}

QString SessionTitleFormatter::laidOut(const QList<TitleSectionConfig> &sections,
                                       const TitleParts &parts, bool showCount, SectionTexts &texts)
{
    QList<Piece> pieces;
    for (const TitleSectionConfig &config : sections) {
        // Forcing overrides a hidden location but keeps its place in the list. A list without a
        // location entry gets none.
        const bool forced = config.section == TitleSection::location && parts.forceShowLocation;
        if ((!config.visible && !forced) ||
            (config.section == TitleSection::waitlist && !showCount))
            continue;
        // Empty texts are dropped before joining, so no separator is left dangling and the
        // neighbours of a missing section meet directly.
        if (const QString &text = texts.text(config.section); !text.isEmpty())
            pieces.append({config.section, text});
    }
    return joinedPieces(pieces, parts.format.separator);
}

// Returns a reference into `format`, which must therefore outlive its use.
const QList<TitleSectionConfig> &
SessionTitleFormatter::reminderSections(const TitleFormatConfig &format)
{
    return format.reminderMatchesCalendar ? format.calendarSections : format.reminderSections;
}

// Joins date and time with a fixed comma, independent of the configured separator.
QString SessionTitleFormatter::formatDateTimeRange(const QDateTime &start, const QDateTime &end,
                                                   const QString &timeZone,
                                                   TitleDateFormat dateFormat,
                                                   TitleTimeFormat timeFormat,
                                                   const QString &localeId)
{
    return format(dateFormat, start, timeZone, localeId) + QStringLiteral(", ") +
           formatTimeRange(start, end, timeZone, timeFormat);
}

QString SessionTitleFormatter::chipLabel(const QString &name, SessionType sessionType)
{
    const QString lower = RuleText::lowered(name);
    const bool byop = byopKeywordPresent(lower);
    // For drills the rating comes first and the gender and subtitle are left out. The word "drill"
    // in the name is enough for the BYOP mark, even without a partner keyword.
    if (isDrillType(sessionType)) {
        const bool drill = byop || lower.contains(QLatin1String("drill"));
        return ratingLabel(name) + (drill ? QStringLiteral(" BYOP") : QString());
    }
    // The order for other types is gender, BYOP, rating, subtitle, as in "Mixed BYOP 3.0-3.5
    // (Indoor)".
    QStringList words;
    if (const auto gender = genderModifier(lower))
        words << *gender;
    if (byop)
        words << QStringLiteral("BYOP");
    words << ratingLabel(name);
    if (const auto subtitle = extractSubtitle(name))
        words << *subtitle;
    return joinedWithBlanks(words);
}

// Takes what follows the last comma: "Court 3, Dink Lab" gives "Dink Lab". Without a comma the
// whole text is the club, unless it mentions a court, as "Court 3" does; then the result is empty
// and the caller turns to the club id.
QString SessionTitleFormatter::clubName(const QString &fromLocation)
{
    const QString trimmed = RuleText::trimmedBlanks(fromLocation);
    const qsizetype lastComma = trimmed.lastIndexOf(QLatin1Char(','));
    if (lastComma < 0)
        return RuleText::lowered(trimmed).contains(QLatin1String("court")) ? QString() : trimmed;
    return RuleText::trimmedBlanks(trimmed.mid(lastComma + 1));
}

// Adds the parts in a fixed order, each with its own lead-in, so a missing one leaves no trace. A
// full title looks like "DUPR 3.0-3.5 | (Indoor) · Court 3 @DinkLab", followed by the waitlist
// suffix. The club comes from the club id here, not from the location.
QString SessionTitleFormatter::calendarTitle(const TitleSession &session)
{
    const QString category = legacyCategoryLabel(session.sessionType);
    const QString rating = ratingLabel(session.name);
    QString title = category.isEmpty() ? rating : category + QLatin1Char(' ') + rating;
    if (const auto subtitle = extractSubtitle(session.name))
        title += QStringLiteral(" | ") + *subtitle;
    if (const QString court = extractCourt(session.location); !court.isEmpty())
        title += QStringLiteral(" \u00B7 ") + court;
    if (const QString club = formatClubName(session.clubId); !club.isEmpty())
        title += QStringLiteral(" @") + club;
    return appendWaitlistSuffix(title, session.waitlistPosition, session.totalWaitlisted,
                                session.remainingSpots, session.totalSpots);
}

QString SessionTitleFormatter::reminderTitle(const QString &name, SessionType sessionType)
{
    const QString category = legacyCategoryLabel(sessionType);
    // Here a colon follows the category, as in "Book: DUPR: 3.0-3.5", where calendarTitle puts a
    // blank.
    QString title = QStringLiteral("Book: ") +
                    (category.isEmpty() ? ratingLabel(name)
                                        : category + QStringLiteral(": ") + ratingLabel(name));
    if (const auto subtitle = extractSubtitle(name))
        title += QStringLiteral(" | ") + *subtitle;
    return title;
}

QString SessionTitleFormatter::ratingLabel(const QString &from)
{
    // The optional "adv" part lets "Advanced Beginner" match as a whole; "Advanced" alone is
    // caught by the last alternative.
    static const QRegularExpression levelWords = RuleText::compiled(
        QStringLiteral(R"((?i)(adv(anced|\.)?\s+)?(beginners?|intermediate)|\badvanced\b)"));
    const RatingRange range = SessionClassifier::extractRange(from);
    // Both bounds must be tested before either one alone, or a full range would be shown as open.
    // Bounds 3.0 and 3.5 give "3.0-3.5", a ceiling of 3.5 alone "NR-3.5", and a floor of 4.0 alone
    // "4.0+".
    if (range.floor && range.ceiling)
        return ratingNumber(*range.floor) + QLatin1Char('-') + ratingNumber(*range.ceiling);
    if (range.ceiling)
        return QStringLiteral("NR-") + ratingNumber(*range.ceiling);
    if (range.floor)
        return ratingNumber(*range.floor) + QLatin1Char('+');
    // Reached when the title yields no bound at all. The level keeps the title's own spelling.
    const QString level = RuleText::firstMatch(from, levelWords);
    return level.isEmpty() ? QStringLiteral("All Levels") : level;
}

// Decides whether a name says something beyond the usual words, and if so returns it without its
// rating. "Pickleball Open Play: Round Robin 3.0-3.5 DUPR" gives "Round Robin". No value sends
// nameRatingSection on to its standard wording.
std::optional<QString> SessionTitleFormatter::unusualNameSubtitle(const QString &from)
{
    static const QRegularExpression openPlayPrefix =
        RuleText::compiled(QStringLiteral(R"((?i)^Pickleball\s+Open\s+Play\s*[:\-]?\s*)"));
    static const QRegularExpression range =
        RuleText::compiled(QStringLiteral(R"((\d+\.\d+)\s*-\s*(\d+\.\d+))"));
    static const QRegularExpression plus = RuleText::compiled(QStringLiteral(R"((\d+\.\d+)\s*\+)"));
    static const QRegularExpression bracketed = RuleText::compiled(QStringLiteral(R"(\([^)]*\))"));
    static const QRegularExpression duprEnd =
        RuleText::compiled(QStringLiteral(R"((?i)^DUPR\s+|\s+DUPR$)"));

    QString text = from;
    if (const auto prefix = openPlayPrefix.match(text); prefix.hasMatch())
        text = text.mid(prefix.capturedEnd());
    if (text.isEmpty())
        return std::nullopt;
    // The range is tried first, and a rating with a plus goes only if there is no range. One
    // rating is removed, since ratingLabel shows it separately.
    text = range.match(text).hasMatch() ? RuleText::withoutFirstMatch(text, range)
                                        : RuleText::withoutFirstMatch(text, plus);

    // A test copy only: the subtitle below is built from `text`, so usual words and bracketed
    // remarks survive in an unusual name.
    const QString usualWordsRemoved = RuleText::replaced(
        RuleText::replaced(text, bracketed, QString()), unusualWordsPattern(), QString());
    // Fewer than three letters are mere remains, such as the "s" of "Women's". "Round Robin"
    // leaves ten and passes.
    if (letterCount(usualWordsRemoved) < 3)
        return std::nullopt;

    // The pattern looks for DUPR at the very ends, so punctuation there is trimmed first. Removing
    // the word can expose more, hence the second trim: "Round Robin, DUPR" becomes "Round Robin,"
    // and then "Round Robin".
    const QString subtitle =
        trimmedSubtitleEnds(RuleText::replaced(trimmedSubtitleEnds(text), duprEnd, QString()));
    if (subtitle.isEmpty())
        return std::nullopt;
    return subtitle;
}

// Expects lowered text, as contains() is case-sensitive. The order ranks the answers: a title with
// "mixed" is Mixed whatever else it says, and one naming both women and men gives "Women".
std::optional<QString> SessionTitleFormatter::genderModifier(const QString &lower)
{
    // Matches "men", "mens" and "men's" as separate words; the lookbehind keeps the end of "women"
    // from counting.
    static const QRegularExpression men =
        RuleText::compiled(QStringLiteral(R"((?<![a-z])men'?s?(?![a-z]))"));
    if (lower.contains(QLatin1String("mixed")))
        return QStringLiteral("Mixed");
    if (lower.contains(QLatin1String("women")) || lower.contains(QLatin1String("woman")) ||
        lower.contains(QLatin1String("ladies"))) {
        return QStringLiteral("Women");
    }
    if (RuleText::matches(lower, men))
        return QStringLiteral("Men");
    return std::nullopt;
}

bool SessionTitleFormatter::byopKeywordPresent(const QString &lower)
{
    static const QRegularExpression bringYourOwnPartner =
        RuleText::compiled(QStringLiteral(R"(bring\s+your\s+own\s+partner)"));
    return lower.contains(QLatin1String("byop")) || RuleText::matches(lower, bringYourOwnPartner);
}

std::optional<QString> SessionTitleFormatter::extractSubtitle(const QString &from)
{
    static const QRegularExpression bracketed =
        RuleText::compiled(QStringLiteral(R"(\(([^)]+)\))"));
    const QStringList noiseParenKeywords{QStringLiteral("byop"), QStringLiteral("bring"),
                                         QStringLiteral("1v1")};
    auto matches = bracketed.globalMatch(from);
    // Returns the first bracketed text without a noise word, brackets included: "(BYOP) (Indoor)"
    // gives "(Indoor)". Empty brackets do not match, as the pattern wants at least one character
    // inside.
    while (matches.hasNext()) {
        const QString inner = matches.next().captured(1);
        const QString lower = RuleText::lowered(inner);
        const bool noisy = std::any_of(noiseParenKeywords.cbegin(), noiseParenKeywords.cend(),
                                       [&](const QString &word) { return lower.contains(word); });
        if (!noisy)
            return QLatin1Char('(') + inner + QLatin1Char(')');
    }
    return std::nullopt;
}

// Every title of every session of every sync starts with this section. It depends on the name
// and the type alone.
QString SessionTitleFormatter::knownNameRatingSection(const QString &from, SessionType sessionType)
{
    // Bound: one entry per session name the schedules hold.
    thread_local QHash<NamedType, QString> sections;
    return RememberedAnswers::answer(sections, NamedType{from, sessionType},
                                     [&] { return nameRatingSection(from, sessionType); });
}

QString SessionTitleFormatter::nameRatingSection(const QString &from, SessionType sessionType)
{
    // An unusual name speaks for itself, so this form carries no gender, type or BYOP words:
    // "3.0-3.5 | Round Robin".
    if (const auto subtitle = unusualNameSubtitle(from))
        return ratingLabel(from) + QStringLiteral(" | ") + *subtitle;

    const QString lower = RuleText::lowered(from);
    QStringList words;
    // DUPR depends on the word in the name, not on the session type. With a floor of 3.5, "Women's
    // Open Play Mandatory DUPR 3.5+" of a type that is neither singles nor drills gives "DUPR
    // Women 3.5+".
    if (lower.contains(QLatin1String("mandatory")))
        words << QStringLiteral("DUPR");
    if (const auto gender = genderModifier(lower))
        words << *gender;
    if (isSinglesType(sessionType))
        words << QStringLiteral("Singles");
    else if (isDrillType(sessionType))
        words << QStringLiteral("Drills");
    if (!isDrillType(sessionType) && byopKeywordPresent(lower))
        words << QStringLiteral("BYOP");
    words << ratingLabel(from);
    QString section = joinedWithBlanks(words);
    if (const auto subtitle = extractSubtitle(from))
        section += QLatin1Char(' ') + *subtitle;
    return section;
}

QString SessionTitleFormatter::ClockTime::hour12() const
{
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    return QString::number(hour % 12 == 0 ? 12 : hour % 12);
}

QString SessionTitleFormatter::ClockTime::twoDigitHour() const
{
    return QString::number(hour).rightJustified(2, QLatin1Char('0'));
}

QString SessionTitleFormatter::ClockTime::twoDigitMinute() const
{
    return QString::number(minute).rightJustified(2, QLatin1Char('0'));
}

QString SessionTitleFormatter::ClockTime::period() const
{
    // Midnight counts as AM and noon as PM.
    return hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
}

SessionTitleFormatter::ClockTime SessionTitleFormatter::clockTime(const QDateTime &date,
                                                                  const QString &timeZone)
{
    constexpr qint64 minutesPerDay = 24 * 60;
    // Shifts the instant by the zone's offset at that very date, after which plain division yields
    // local clock time. Start and end are converted separately, so a change of offset between them
    // is respected.
    const qint64 localMilliseconds =
        date.toMSecsSinceEpoch() + qint64(IcuDateTime::utcOffsetSeconds(date, timeZone)) * 1000;
    // Rounds down before 1970 too, where integer division would round toward zero: -1 ms becomes
    // minute -1, not 0.
    const qint64 minutes = localMilliseconds >= 0 ? localMilliseconds / 60'000
                                                  : -((-localMilliseconds + 59'999) / 60'000);
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again. Minute -1 becomes 1439, that is 23:59.
    const int minuteOfDay = int(((minutes % minutesPerDay) + minutesPerDay) % minutesPerDay);
    return {minuteOfDay / 60, minuteOfDay % 60};
}

QString SessionTitleFormatter::compactTimeStr(const ClockTime &time, bool showPeriod)
{
    const QString clock =
        time.minute == 0 ? time.hour12() : time.hour12() + QLatin1Char(':') + time.twoDigitMinute();
    return showPeriod ? clock + time.period() : clock;
}

QString SessionTitleFormatter::time12(const ClockTime &time, bool alwaysMinutes)
{
    const bool minutes = alwaysMinutes || time.minute != 0;
    return (minutes ? time.hour12() + QLatin1Char(':') + time.twoDigitMinute() : time.hour12()) +
           time.period();
}

// From 18:00 to 19:30 the formats give "6–7:30PM", "18:00–19:30", "6:00PM–7:30PM" and
// "6PM–7:30PM", in the order of the cases below.
QString SessionTitleFormatter::formatTimeRange(const QDateTime &start, const QDateTime &end,
                                               const QString &timeZone, TitleTimeFormat timeFormat)
{
    const ClockTime from = clockTime(start, timeZone);
    const ClockTime to = clockTime(end, timeZone);
    switch (timeFormat) {
    case TitleTimeFormat::compact12Hour: {
        // The start shows its AM or PM only if the end's would mislead: 9:00 to 10:30 is
        // "9–10:30AM", but 11:00 to 13:00 is "11AM–1PM".
        const bool halvesDiffer = (from.hour < 12) != (to.hour < 12);
        return compactTimeStr(from, halvesDiffer) + enDash + compactTimeStr(to, true);
    }
    case TitleTimeFormat::hour24Range:
        return from.twoDigitHour() + QLatin1Char(':') + from.twoDigitMinute() + enDash +
               to.twoDigitHour() + QLatin1Char(':') + to.twoDigitMinute();
    case TitleTimeFormat::full12Hour:
        return time12(from, true) + enDash + time12(to, true);
    case TitleTimeFormat::mixed12Hour:
        return time12(from, false) + enDash + time12(to, false);
    }
    return {};
}

// Wants a number after the word: "Court 3, Dink Lab" gives "Court 3", while "Court A" gives an
// empty text and so no section.
QString SessionTitleFormatter::extractCourtSection(const QString &from)
{
    static const QRegularExpression court = RuleText::compiled(QStringLiteral(R"(Court \d+)"));
    return RuleText::firstMatch(RuleText::trimmedBlanks(from), court);
}

// Runs the words together with capitals marking their starts: "dink lab NORTH" becomes
// "DinkLabNorth". Blanks alone give an empty label, which the callers test before adding "@".
QString SessionTitleFormatter::formatClubName(const QString &name)
{
    QString label;
    for (const QString &part : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString word = RuleText::lowered(part);
        for (qsizetype i = 0; i < word.size(); ++i) {
            // The split above knows the plain blank only, so a part can still hold a tab or
            // similar; the letter after it is capitalized too.
            if (i == 0 || word.at(i - 1).isSpace())
                word[i] = word.at(i).toUpper();
        }
        label += word;
    }
    return label;
}

QString SessionTitleFormatter::appendWaitlistSuffix(const QString &to,
                                                    std::optional<int> waitlistPosition,
                                                    std::optional<int> totalWaitlisted,
                                                    std::optional<int> remainingSpots,
                                                    std::optional<int> totalSpots)
{
    const QString people = QStringLiteral(" (\U0001F465 ");
    const int waitlisted = totalWaitlisted.value_or(0);
    const QString waitlistedPart = QLatin1Char('+') + QString::number(waitlisted);
    // The member's own place outranks the other counts. Place 2 of 5 reads "2/5", and "2/?" when
    // the total is missing or below 1.
    if (waitlistPosition) {
        const QString total = waitlisted >= 1 ? QString::number(waitlisted) : QStringLiteral("?");
        return to + QStringLiteral(" (\u23F3 ") + QString::number(*waitlistPosition) +
               QLatin1Char('/') + total + QLatin1Char(')');
    }
    // A size below 1 is treated as unknown, which also gives the clamp below a valid upper bound.
    if (totalSpots && *totalSpots >= 1) {
        const int size = *totalSpots;
        if (remainingSpots) {
            // With 12 spots and 4 remaining this is 8, shown as "8/12", or "8/12 +3" with three
            // people waiting. Clamping turns -2 remaining into 12 booked, and 15 remaining into 0.
            const int booked = std::clamp(size - *remainingSpots, 0, size);
            return to + people + QString::number(booked) + QLatin1Char('/') +
                   QString::number(size) +
                   (waitlisted >= 1 ? QLatin1Char(' ') + waitlistedPart : QString()) +
                   QLatin1Char(')');
        }
        return waitlisted >= 1 ? to + people + waitlistedPart + QLatin1Char(')') : to;
    }
    // Without a size no fraction can be formed, so four free spots read "-4". At zero or below,
    // the waitlist count is shown instead, if there is one.
    if (remainingSpots && *remainingSpots >= 1)
        return to + people + QLatin1Char('-') + QString::number(*remainingSpots) + QLatin1Char(')');
    return waitlisted >= 1 ? to + people + waitlistedPart + QLatin1Char(')') : to;
}

// Types without a label return empty text, and both callers then start with the rating alone.
QString SessionTitleFormatter::legacyCategoryLabel(SessionType sessionType)
{
    if (isMandatoryType(sessionType))
        return QStringLiteral("DUPR");
    if (sessionType == SessionType::singleMandatory)
        return QStringLiteral("DUPR Singles");
    if (sessionType == SessionType::singleOptional)
        return QStringLiteral("Singles");
    if (isDrillType(sessionType))
        return QStringLiteral("Drills");
    return {};
}

// Falls back to the whole location when it holds no numbered court, unlike extractCourtSection,
// which then stays empty.
QString SessionTitleFormatter::extractCourt(const QString &from)
{
    const QString court = extractCourtSection(from);
    return court.isEmpty() ? RuleText::trimmedBlanks(from) : court;
}

QString SessionTitleFormatter::joinedPieces(const QList<Piece> &pieces, TitleSeparator separator)
{
    QString title;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // What goes between depends on the two pieces that really meet, not on the configured
            // order. With date, time, court and location present, the result is date, comma, time,
            // separator, court, blank, location; if the court is empty, the separator stands
            // between time and location.
            const TitleSection before = pieces.at(i - 1).section;
            const TitleSection current = pieces.at(i).section;
            if (joinsWithComma(before, current))
                title += QStringLiteral(", ");
            else if (joinsWithBlank(before, current))
                title += QLatin1Char(' ');
            else
                title += string(separator);
        }
        title += pieces.at(i).text;
    }
    return title;
}
