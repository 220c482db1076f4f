/*
 * Turns the results of a booking run into the summary, output text and success flag of one log
 * entry. entry() puts the conflict text first, then the lines outcomeLines() makes for each
 * result, then the context text, and uses bookedCount() to decide on success and on the summary.
 * outcomeLines() picks the wording by the kind of result and adds availability() for some kinds.
 * The functions keep no state.
 */
#include "Services/Booking/BookingResultText.h"

#include "Models/SessionShortName.h"
#include "Platform/IcuDateTime.h"
#include "SessionClassifier/LogSummary.h"

#include <QStringList>

#include <algorithm>

namespace BookingResultText {

namespace {

using Kind = VelocourService::BookingResult::Kind;

const QString indent = QStringLiteral("   ");

// Being present is what counts, not being positive: a registration count of 0 is returned and the
// later sources are not looked at.
std::optional<int> firstOf(std::initializer_list<std::optional<int>> values)
{
    for (const std::optional<int> &value : values) {
        if (value)
            return value;
    }
    return std::nullopt;
}

QString when(const Session &session)
{
    const auto format = [](const QDateTime &instant, const char *pattern) {
        return IcuDateTime::format(instant, QString::fromLatin1(pattern), {}, {});
    };
    // The date is given once, from the start, so a session that runs past midnight ends with a
    // bare time.
    return format(session.startDate(), "EEE MMM d") + QStringLiteral(" · ") +
           format(session.startDate(), "h:mm a") + QStringLiteral(" – ") +
           format(session.endDate(), "h:mm a");
}

void addIfNotEmpty(QStringList &lines, const QString &line)
{
    if (!line.isEmpty())
        lines.append(line);
}

} // namespace

bool countsAsBooked(const VelocourService::BookingResult &result)
{
    return result.kind == Kind::booked || result.kind == Kind::alreadyBooked;
}

int bookedCount(const QList<Result> &results)
{
    return static_cast<int>(std::count_if(results.cbegin(), results.cend(), [](const Result &r) {
        return countsAsBooked(r.second);
    }));
}

QString availability(const Session &session)
{
    QStringList parts;
    if (const auto spots = firstOf({session.registrationRemainingSpots,
                                    session.reservationRemainingSpots, session.spotsRemaining}))
        parts.append(QString::number(*spots) + QStringLiteral(" spot(s) left"));
    const auto waitlist = firstOf({session.registrationTotalWaitlisted,
                                   session.reservationTotalWaitlisted, session.waitlistCount});
    // Zero is left out here, while zero spots are shown: 0 spots and 0 waiting give "0 spot(s)
    // left" alone.
    if (waitlist && *waitlist > 0)
        parts.append(QString::number(*waitlist) + QStringLiteral(" on waitlist"));
    return parts.isEmpty() ? QString() : indent + parts.join(QStringLiteral("  ·  "));
}

QStringList outcomeLines(const Result &result)
{
    const auto &[session, outcome] = result;
    const QString title = SessionShortName::of(session.name);
    const QString whenLine = indent + when(session);
    const QString regLine = whenLine + QStringLiteral("  [regId: ") +
                            QString::number(outcome.regId) + QStringLiteral("]");
    QStringList lines;
    switch (outcome.kind) {
    case Kind::booked:
        lines << QStringLiteral("✓ Booked: ") + title << regLine;
        addIfNotEmpty(lines, availability(session));
        break;
    case Kind::waitlisted:
        lines << QStringLiteral("⏳ ") + title + QStringLiteral(": added to waitlist") << regLine;
        addIfNotEmpty(lines, availability(session));
        break;
    case Kind::failed:
        // A skipped session arrives as failed and is told apart only by the first word of its
        // message. If that word changes where the message is written, the session is shown as an
        // error, with its availability.
        if (outcome.message.startsWith(QStringLiteral("Skipped"))) {
            lines << QStringLiteral("⏭️ ") + title + QStringLiteral(": ") + outcome.message
                  << whenLine;
        } else {
            lines << QStringLiteral("✗ ") + title + QStringLiteral(": ") + outcome.message
                  << whenLine;
            addIfNotEmpty(lines, availability(session));
        }
        break;
    case Kind::tooSoon:
        lines << QStringLiteral("⏰ ") + title + QStringLiteral(": booking window not open yet");
        break;
    case Kind::full:
        lines << QStringLiteral("🚫 ") + title + QStringLiteral(": session full");
        addIfNotEmpty(lines, availability(session));
        break;
    case Kind::alreadyBooked:
        lines << QStringLiteral("✓ Already registered: ") + title << whenLine;
        break;
    }
    return lines;
}

Entry entry(const Input &input)
{
    QStringList lines;
    // The empty string becomes a blank line between the conflict text and the results.
    if (input.conflictContext)
        lines << *input.conflictContext << QString();
    for (const Result &result : input.results)
        lines << outcomeLines(result);
    if (input.contextText) {
        QStringList context = input.contextText->split(QLatin1Char('\n'));
        context.removeIf(
            [](const QString &line) { return line.startsWith(QStringLiteral("Nothing to book")); });
        // A context that held only the dropped line adds nothing, not even the blank line.
        if (!context.isEmpty())
            lines << QString() << context;
    }
    const int booked = bookedCount(input.results);
    Entry result;
    // Each result gives at least one line, so the fallback is reached only without results, and
    // its count is then 0.
    result.output = lines.isEmpty() ? QStringLiteral("Booked %1 session(s).").arg(booked)
                                    : lines.join(QLatin1Char('\n'));
    // One booked session is enough for success, whatever happened to the others. A run that got
    // only waitlist places is no success and takes the failure summary.
    result.success = booked > 0;
    if (result.success) {
        result.summary =
            input.successSummary ? input.successSummary(booked) : LogSummary::bookNowBooked;
    } else {
        result.summary = input.failureSummary.value_or(LogSummary::bookNowIssues);
    }
    return result;
}

} // namespace BookingResultText
