/*
 * Writes the text of a sync's log: lines for created and updated entries, rating lines, and headed
 * blocks that gather detail lines by club. An update is described by comparing the old and new
 * titles piece by piece (core name, court, badge) and marking each difference inside the new title
 * as struck old text, an arrow and the new text. Pieces are found by pattern or by their own
 * wording, not by a stored position, so marks already made don't shift later ones. Nothing changes
 * between calls; the patterns are compiled on first use and kept.
 */
#include "Services/EventStore/SyncLogService.h"

#include "Platform/IcuDateTime.h"
#include "SessionClassifier/RuleText.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace SyncLogService {

namespace {

// Begins the badge of a waitlisted member. corePatterns and waitlistPattern spell out the same
// sign, so a change here must be made there too.
const QString hourglass = QStringLiteral("⏳");

QString struck(const QString &oldText, const QString &newText)
{
    return QStringLiteral("~~") + oldText + QStringLiteral("~~ → ") + newText;
}

// Text that lacks the needle stays as it is, so a piece that can't be located leaves the line
// readable and merely unmarked.
void replaceFirst(QString &text, const QString &needle, const QString &replacement)
{
    const qsizetype at = text.indexOf(needle);
    if (at >= 0)
        text.replace(at, needle.size(), replacement);
}

std::optional<QString> firstMatch(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured();
}

// What is cut from a title to leave its core, in this order: badge, waitlist place, court, an @
// with the text up to the next blank, date. The date pattern runs to the end of the title and
// takes whatever follows. "Open Play | Court 3 | Mar 5, 6 PM (👥 4)" loses the badge, the court and
// then the date, which leaves "Open Play".
const QList<QRegularExpression> &corePatterns()
{
    static const QList<QRegularExpression> patterns{
        RuleText::compiled(QStringLiteral(R"(\s*\((?:👥|⏳) [^)]+\))")),
        RuleText::compiled(QStringLiteral(R"(\s*\(Waitlist #\d+(?:\s*·\s*👥\d+)?\))")),
        RuleText::compiled(QStringLiteral(R"(\s*[|•·,]\s*Court \d+)")),
        RuleText::compiled(QStringLiteral(R"(\s*@\S+)")),
        RuleText::compiled(
            QStringLiteral(R"(\s*[|•·,]\s*(?:[A-Z][a-z]{2}|\d{1,2}\/)\s*\d{1,2},.*$)")),
    };
    return patterns;
}

QString ratingPart(const QString &label, const QString &before, const QString &after)
{
    // With no earlier rating there is nothing to strike, so the new value stands alone; 3.5
    // followed by 3.7 gives "~~3.5~~ → 3.7" after the label.
    if (!before.isEmpty() && before != after)
        return label + QStringLiteral(": ") + struck(before, after);
    return label + QStringLiteral(": ") + after;
}

// Empty when both badges carry the same place text; otherwise whether the member left or joined
// the waitlist.
QString waitlistStatus(const QString &oldBadge, const QString &newBadge)
{
    if (extractWaitlistSuffix(oldBadge) == extractWaitlistSuffix(newBadge))
        return {};
    const bool wasWaitlisted = oldBadge.startsWith(hourglass);
    const bool isWaitlisted = newBadge.startsWith(hourglass);
    if (wasWaitlisted && !isWaitlisted)
        return QStringLiteral(" (off waitlist)");
    if (!wasWaitlisted && isWaitlisted)
        return QStringLiteral(" (added to waitlist)");
    // Both badges are on the same side of the waitlist, such as place 3 becoming place 1, and the
    // struck text already shows that.
    return {};
}

// The line being built: `text` starts as the new title and is edited in place, `changes` counts
// the differences found, and `notes` holds remarks that go in brackets at the end.
struct Display
{
    QString text;
    int changes = 0;
    QStringList notes;
};

void spliceCore(Display &display, const QString &oldTitle, const QString &newTitle, bool isReminder)
{
    const QString oldCore = titleCore(oldTitle, isReminder);
    const QString newCore = titleCore(newTitle, isReminder);
    // An empty core on either side leaves nothing to compare, so it doesn't count as a change.
    if (oldCore == newCore || oldCore.isEmpty() || newCore.isEmpty())
        return;
    ++display.changes;
    // Cutting a piece from the middle of a title joins the text around it, so the core may not
    // occur there as one run; the change then counts but gets no mark.
    if (newTitle.contains(newCore))
        replaceFirst(display.text, newCore, struck(oldCore, newCore));
}

void spliceCourt(Display &display, const QString &oldTitle, const QString &newTitle)
{
    const std::optional<QString> oldCourt = firstMatch(oldTitle, courtPattern());
    const std::optional<QString> newCourt = firstMatch(newTitle, courtPattern());
    if (oldCourt == newCourt)
        return;
    ++display.changes;
    // A court that is gone has no place in the new title to mark, so it is reported as a note
    // instead.
    if (!newCourt)
        display.notes << QStringLiteral("court: ~~") + *oldCourt +
                             QStringLiteral("~~ → unassigned");
    else if (!oldCourt)
        replaceFirst(display.text, *newCourt, QStringLiteral("+ ") + *newCourt);
    else
        replaceFirst(display.text, *newCourt, struck(*oldCourt, *newCourt));
}

void spliceBadge(Display &display, const QString &oldTitle, const QString &newTitle)
{
    const std::optional<QString> oldBadge = extractBadge(oldTitle);
    const std::optional<QString> newBadge = extractBadge(newTitle);
    if (oldBadge == newBadge)
        return;
    ++display.changes;
    if (!oldBadge) {
        display.text = RuleText::replaced(display.text, waitlistPattern(),
                                          QStringLiteral("(+ ") + *newBadge + QStringLiteral(")"));
    } else if (!newBadge) {
        // The new title has no badge to replace, so the struck one is added at the end.
        display.text += QStringLiteral(" (~~") + *oldBadge + QStringLiteral("~~)");
    } else {
        // "⏳ 2" becoming "👥 4" gives "(~~⏳ 2~~ → 👥 4 (off waitlist))".
        display.text =
            RuleText::replaced(display.text, waitlistPattern(),
                               QStringLiteral("(") + struck(*oldBadge, *newBadge) +
                                   waitlistStatus(*oldBadge, *newBadge) + QStringLiteral(")"));
    }
}

QString clubOfLine(const SyncDetail &line, const QString &homeClub)
{
    // Lines without a club, and those whose club differs from the home club only in case, get the
    // home club's exact spelling. Callers can then compare with == without splitting the home club
    // into two groups.
    if (line.club.isEmpty() || line.club.compare(homeClub, Qt::CaseInsensitive) == 0)
        return homeClub;
    return line.club;
}

QString header(const QString &title)
{
    const QString equals(16, QLatin1Char('='));
    return equals + QLatin1Char(' ') + title + QLatin1Char(' ') + equals;
}

QString singleClubBlock(const QString &title, const QList<SyncDetail> &lines)
{
    QStringList out{header(title)};
    for (const SyncDetail &line : lines)
        out << QStringLiteral("  ") + line.text;
    return out.join(QLatin1Char('\n'));
}

QString multiClubBlock(const QString &title, const QList<SyncDetail> &lines,
                       const QString &homeClub, const QCollator &collator)
{
    QStringList others;
    bool homeHasLines = false;
    for (const SyncDetail &line : lines) {
        const QString club = clubOfLine(line, homeClub);
        if (club == homeClub)
            homeHasLines = true;
        else if (!others.contains(club))
            others << club;
    }
    // The collator from detailSections ignores case, so names that differ only in case compare
    // equal; the stable sort keeps those in the order they were first seen.
    std::stable_sort(others.begin(), others.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    // The home club leads whatever its name, and gets no heading when no line belongs to it.
    QStringList clubs;
    if (homeHasLines)
        clubs << homeClub;
    clubs << others;

    QStringList out{header(title)};
    for (const QString &club : clubs) {
        // The name is empty only when the home club is empty too and a line carries no club of its
        // own.
        const QString name = club.isEmpty() ? QStringLiteral("Other") : club;
        out << QStringLiteral("  ---------- ") + name + QStringLiteral(" ----------");
        for (const SyncDetail &line : lines) {
            if (clubOfLine(line, homeClub) == club)
                out << QStringLiteral("    ") + line.text;
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

const QRegularExpression &courtPattern()
{
    static const QRegularExpression pattern = RuleText::compiled(QStringLiteral(R"(Court \d+)"));
    return pattern;
}

// Matches a badge of either kind, 👥 as well as ⏳, with its brackets; at least one character must
// follow the blank.
const QRegularExpression &waitlistPattern()
{
    static const QRegularExpression pattern =
        RuleText::compiled(QStringLiteral(R"(\((?:👥|⏳) [^)]+\))"));
    return pattern;
}

QString duprLine(const QString &beforeDoubles, const QString &beforeSingles, const QString &doubles,
                 const QString &singles)
{
    // Both ratings must be equal to count as a refresh; one that changed or was empty before makes
    // it an update.
    const bool unchanged = beforeDoubles == doubles && beforeSingles == singles;
    const QString verb = unchanged ? QStringLiteral("refreshed") : QStringLiteral("updated");
    return QStringLiteral("🏆 DUPR ") + verb + QStringLiteral(" — ") +
           ratingPart(QStringLiteral("Doubles"), beforeDoubles, doubles) + QStringLiteral(", ") +
           ratingPart(QStringLiteral("Singles"), beforeSingles, singles);
}

QString duprSavedRatingsLine(const SavedRatings &ratings, const QString &timeZone,
                             const QString &localeId)
{
    // Only when both ratings are missing does the line ask for them; a single missing one is shown
    // as NR further down.
    if (ratings.doubles.isEmpty() && ratings.singles.isEmpty()) {
        QString line = QStringLiteral("ℹ️ DUPR: no ratings set");
        if (ratings.reason)
            line += QStringLiteral(" (couldn't refresh: ") + *ratings.reason + QStringLiteral(")");
        return line + QStringLiteral(". Add them in Settings → General → DUPR.");
    }
    const QString lead = ratings.reason ? QStringLiteral("couldn't refresh (") + *ratings.reason +
                                              QStringLiteral("), using ")
                                        : QStringLiteral("using ");
    // The lookup time decides how the ratings are described: with one they are cached and dated in
    // the given zone, without one they are the member's own.
    const QString source =
        ratings.lookedUpAt
            ? QStringLiteral("cached ratings from ") +
                  IcuDateTime::formatStyle(*ratings.lookedUpAt, IcuDateTime::Style::Medium,
                                           IcuDateTime::Style::None, localeId, timeZone)
            : QStringLiteral("your manual ratings");
    const auto rating = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("NR") : text;
    };
    // With the reason "timeout", no lookup time and only doubles at 3.5, this reads "couldn't
    // refresh (timeout), using your manual ratings — Doubles: 3.5, Singles: NR" after the lead-in.
    return QStringLiteral("ℹ️ DUPR: ") + lead + source + QStringLiteral(" — Doubles: ") +
           rating(ratings.doubles) + QStringLiteral(", Singles: ") + rating(ratings.singles);
}

// The further lines are joined as they come, so any indentation must already be in them.
QString createEntry(const QString &text, const QStringList &subLines)
{
    QStringList lines{QStringLiteral("+ ") + text};
    lines << subLines;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> buildUpdateEntry(const UpdateChange &change)
{
    const QString oldTitle = change.oldTitle.value_or(QString());
    const QString &newTitle = change.newTitle;
    // Compares the optional itself, so a missing old title differs even from an empty new one,
    // although the splices below see it as an empty string.
    const bool sameTitle = change.oldTitle == newTitle;
    if (sameTitle && change.titleSplices.isEmpty() && change.extraNotes.isEmpty())
        return std::nullopt;

    Display display{newTitle, 0, change.extraNotes};
    // The core goes first, while the display text still equals the new title; the later steps work
    // on text that may already hold marks.
    spliceCore(display, oldTitle, newTitle, change.isReminder);
    spliceCourt(display, oldTitle, newTitle);
    for (const TitleSplice &splice : change.titleSplices) {
        ++display.changes;
        replaceFirst(display.text, splice.newText, struck(splice.oldText, splice.newText));
    }
    spliceBadge(display, oldTitle, newTitle);

    // Counts the caller's notes rather than display.notes, because a removed court has added a
    // note there and is already among the changes.
    const qsizetype total = display.changes + change.extraNotes.size();
    if (total == 0 && sameTitle)
        return std::nullopt;
    // When no known piece changed, or too much did, the whole old title is struck before the new
    // one and the notes are left out. A changed core, court and badge stay inline as three, but
    // one note more makes four and switches to this form.
    if (total == 0 || total >= 4)
        return QStringLiteral("✓ ") + struck(oldTitle, newTitle);
    QString line = QStringLiteral("✓ ") + display.text;
    if (!display.notes.isEmpty())
        line +=
            QStringLiteral(" (") + display.notes.join(QStringLiteral(", ")) + QStringLiteral(")");
    return line;
}

QStringList detailSections(const QList<SyncDetail> &calendar, const QList<SyncDetail> &reminders,
                           const QString &homeClub, const QString &localeId)
{
    QSet<QString> clubs;
    for (const QList<SyncDetail> *lines : {&calendar, &reminders}) {
        for (const SyncDetail &line : *lines)
            clubs.insert(clubOfLine(line, homeClub));
    }
    // Clubs are counted over both lists so that both blocks get the same layout: when the
    // reminders span two clubs, calendar lines of a single club still get a club heading.
    const bool multiClub = clubs.size() >= 2;

    // An empty locale id sorts the clubs by the application's default locale.
    QCollator collator(localeId.isEmpty() ? QLocale() : QLocale(localeId));
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    QStringList sections;
    const auto addBlock = [&](const QString &title, const QList<SyncDetail> &lines) {
        if (lines.isEmpty())
            return;
        sections << (multiClub ? multiClubBlock(title, lines, homeClub, collator)
                               : singleClubBlock(title, lines));
    };
    addBlock(QStringLiteral("Reminders"), reminders);
    addBlock(QStringLiteral("Calendars"), calendar);
    return sections;
}

QString titleCore(const QString &title, bool isReminder)
{
    QString core = title;
    // A calendar title keeps this prefix as part of its core. In a reminder the prefix stays
    // outside the core, so the mark for a changed name starts after it.
    const QString bookPrefix = QStringLiteral("Book: ");
    if (isReminder && core.startsWith(bookPrefix))
        core.remove(0, bookPrefix.size());
    for (const QRegularExpression &pattern : corePatterns())
        core = RuleText::replaced(core, pattern, {});
    return RuleText::trimmedBlanks(core);
}

std::optional<QString> extractBadge(const QString &title)
{
    const std::optional<QString> match = firstMatch(title, waitlistPattern());
    if (!match)
        return std::nullopt;
    // Drops the surrounding brackets, since spliceBadge puts its own around the marked text.
    return match->mid(1, match->size() - 2);
}

std::optional<QString> extractWaitlistSuffix(const QString &badge)
{
    // Puts back the brackets that extractBadge takes off, so the same pattern decides what counts
    // as a badge; other text has no suffix.
    if (!extractBadge(QStringLiteral("(") + badge + QStringLiteral(")")))
        return std::nullopt;
    // At most two pieces at blanks, empty pieces dropped: the second piece is everything after
    // the blank that ends the first one.
    const QChar blank(QLatin1Char(' '));
    qsizetype start = 0;
    while (start < badge.size() && badge.at(start) == blank)
        ++start;
    const qsizetype end = badge.indexOf(blank, start);
    if (end < 0)
        return badge.mid(start);
    // Later blanks stay in the suffix: "⏳ #2 👥5" gives "#2 👥5".
    const QString rest = badge.mid(end + 1);
    return rest.isEmpty() ? badge.mid(start, end - start) : rest;
}

} // namespace SyncLogService
