/*
 * Turns a caught error into text at two lengths, a full sentence and a few words. Both forms
 * rethrow the stored exception to find its type, put server faults and timeouts in their own
 * words, and leave the rest to one shared fallback. The exception pointer must not be null, since
 * rethrowing a null one is undefined.
 */
#include "Services/Sync/RunErrorText.h"

#include "Platform/LocalizedError.h"
#include "Services/Network/URLError.h"
#include "Services/Network/VCError.h"

#include <QList>

#include <utility>

QString RunErrorText::step(const QString &context)
{
    // The first word found wins, so list order decides when a context holds two of them:
    // "reservation schedule" gives "reservations".
    static const QList<std::pair<QString, QString>> steps = {
        {QStringLiteral("login"), QStringLiteral("signing in")},
        {QStringLiteral("reservation"), QStringLiteral("reservations")},
        {QStringLiteral("schedule"), QStringLiteral("schedule")},
        {QStringLiteral("registration"), QStringLiteral("booking")},
        {QStringLiteral("profile"), QStringLiteral("profile")},
    };
    const QString lowered = context.toLower();
    for (const auto &[word, name] : steps) {
        if (lowered.contains(word))
            return name;
    }
    return context;
}

// Handlers are tried from the top, so the localized description goes before the plain what() text.
QString RunErrorText::ownText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError &localized) {
        return localized.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString RunErrorText::describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        // A 503 with context "schedule" reads "(schedule, HTTP 503)". A 404 matches no branch,
        // leaves the try block and gets its own text below.
        if (vcError.kind() == VCError::Kind::httpError && vcError.status() >= 500)
            return QStringLiteral("Velocour's servers are having trouble right now (") +
                   step(vcError.context()) + QStringLiteral(", HTTP ") +
                   QString::number(vcError.status()) +
                   QStringLiteral("). Try again in a little while.");
    } catch (const URLError &urlError) {
        if (urlError.code() == URLError::Code::timedOut)
            return QStringLiteral("Velocour didn't answer in time. Try again in a little while.");
    } catch (...) {
    }
    return ownText(error);
}

QString RunErrorText::shortError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        // Unlike the long form, this names each HTTP status: 404 gives "HTTP 404", 503 gives
        // "Velocour server error, HTTP 503".
        if (vcError.kind() == VCError::Kind::httpError)
            return (vcError.status() >= 500 ? QStringLiteral("Velocour server error, HTTP ")
                                            : QStringLiteral("HTTP ")) +
                   QString::number(vcError.status());
    } catch (const URLError &urlError) {
        if (urlError.code() == URLError::Code::timedOut)
            return QStringLiteral("timed out");
    } catch (...) {
    }
    return ownText(error);
}
