/*
 * Keeps the member's sessions in memory and in a JSON cache file, and folds each schedule fetch
 * into that list. A merge lays reservation data or remembered bookings over the fresh sessions,
 * adds what the schedule left out, then replaces the list and writes it. Saving writes the whole
 * list in memory, so the file has to be loaded first; merging, marking and listing do this
 * themselves. A remembered booking that is missing from both the schedule and a fetched
 * reservation list, and has not ended, is recorded as cancelled in the history defaults, outside
 * the cache file.
 */
#include "Stores/SessionStore.h"

#include "Models/CompactJsonWriter.h"
#include "Platform/AppPaths.h"
#include "Platform/PrivateFolder.h"
#include "Stores/CacheFile.h"
#include "Stores/SessionHistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// Reservation data replaces what the schedule said about the member's own place.
Session withReservation(Session session, const Session &reservation)
{
    session.booked = true;
    session.waitlistPosition = reservation.waitlistPosition;
    session.reservationTotalWaitlisted = reservation.reservationTotalWaitlisted;
    session.reservationRemainingSpots = reservation.reservationRemainingSpots;
    // A booked session carries the reservation's figures for open spots and waitlist, so the
    // schedule's counterparts are cleared. The total survives unless the reservation brings its
    // own.
    session.registrationRemainingSpots.reset();
    session.registrationTotalWaitlisted.reset();
    if (reservation.registrationTotalSpots)
        session.registrationTotalSpots = reservation.registrationTotalSpots;
    return session;
}

// A reservation is the club's fresh word on a session the member holds: where it carries the
// session's schedule, that replaces a remembered copy's; the copy fills only what it leaves out.
Session withReservedSchedule(Session cached, const Session &reservation)
{
    // The times are taken without a test, so merge judges by the reservation's end, not the
    // remembered one, whether the session is over.
    cached.startTimestamp = reservation.startTimestamp;
    cached.endTimestamp = reservation.endTimestamp;
    if (!reservation.day.isEmpty())
        cached.day = reservation.day;
    if (!reservation.bookingOpensAt.isEmpty())
        cached.bookingOpensAt = reservation.bookingOpensAt;
    if (!reservation.clubId.isEmpty())
        cached.clubId = reservation.clubId;
    if (!reservation.location.isEmpty())
        cached.location = reservation.location;
    // A placeholder name must not displace a remembered real one. The type changes only along with
    // the name, so a reservation without a usable name leaves both as they were cached.
    if (!reservation.name.isEmpty() && reservation.name != Session::unnamedReservationName) {
        cached.name = reservation.name;
        if (!reservation.sessionType.isEmpty() &&
            reservation.sessionType != QStringLiteral("unknown"))
            cached.sessionType = reservation.sessionType;
    }
    return withReservation(std::move(cached), reservation);
}

// Serves merges without fetched reservations: the schedule part stays fresh and only the last
// known booking figures are carried over. Unlike withReservation, it leaves the registration
// figures alone.
Session withCachedBooking(Session session, const Session &cached)
{
    session.booked = true;
    session.waitlistPosition = cached.waitlistPosition;
    session.reservationTotalWaitlisted = cached.reservationTotalWaitlisted;
    session.reservationRemainingSpots = cached.reservationRemainingSpots;
    return session;
}

} // namespace

SessionStore::SessionStore(QString cacheFilePath, UserDefaults &historyDefaults, const Clock &clock,
                           QObject *parent)
    : QObject(parent)
    , m_cacheFilePath(std::move(cacheFilePath))
    , m_historyDefaults(historyDefaults)
    , m_clock(clock)
{
    PrivateFolder::make(QFileInfo(m_cacheFilePath).absolutePath());
}

SessionStore::~SessionStore()
{
    CacheFile::waitUntilWritten(m_cacheFilePath);
}

QString SessionStore::defaultCacheFilePath()
{
    return AppPaths::cacheDirectory() + QStringLiteral("/sessions.json");
}

void SessionStore::load()
{
    if (m_isLoaded)
        return;
    // Set before the outcome is known, so after a missing or damaged file no later call reads
    // again and replaces the sessions gathered in memory since.
    m_isLoaded = true;
    const std::optional<QJsonDocument> document = CacheFile::read(m_cacheFilePath);
    if (!document)
        return;
    std::optional<QList<Session>> sessions =
        document->isArray() ? Session::fromJsonArray(document->array()) : std::nullopt;
    if (!sessions) {
        CacheFile::warnUndecodable(m_cacheFilePath);
        return;
    }
    m_sessions = std::move(*sessions);
}

void SessionStore::save()
{
    CompactJsonWriter writer;
    m_sessionTexts.writeArray(writer, m_sessions);
    CacheFile::write(m_cacheFilePath, writer.text());
}

QList<Session> SessionStore::merge(const QList<Session> &fresh,
                                   const QList<Session> &bookedFromReservations,
                                   bool reservationsFetched, const QString &homeLocation)
{
    load();

    // The list keeps the cache's order for the second pass below; the hash serves the lookups by
    // id. For a repeated id the first cached copy wins in the hash, but the last reservation does.
    QList<Session> cachedBooked;
    QHash<QString, Session> cachedBookedById;
    for (const Session &session : std::as_const(m_sessions)) {
        if (!session.booked)
            continue;
        cachedBooked.append(session);
        if (!cachedBookedById.contains(session.id))
            cachedBookedById.insert(session.id, session);
    }
    QHash<QString, Session> reservationsById;
    for (const Session &reservation : bookedFromReservations)
        reservationsById.insert(reservation.id, reservation);

    // The clock is read once, so every pass judges by the same moment. Cancellations are recorded
    // in seconds: 1500 milliseconds become 1.5.
    const qint64 nowMSecs = m_clock.now().toMSecsSinceEpoch();
    const double now = static_cast<double>(nowMSecs) / 1000.0;
    const auto hasEnded = [nowMSecs](const Session &session) {
        return session.endTimestamp <= nowMSecs;
    };
    QList<Session> result;
    QSet<QString> seen;
    // Only kept ids enter the seen set, so a session dropped here can still be taken by a later
    // pass whose copy ends later.
    const auto keepUnlessEnded = [&](const Session &session) {
        if (hasEnded(session))
            return;
        result.append(session);
        seen.insert(session.id);
    };

    // Reservation data goes before a remembered booking, which counts only when the reservations
    // were not fetched; otherwise absence from them means the fresh entry stands as it is.
    for (const Session &session : fresh) {
        if (const auto reservation = reservationsById.constFind(session.id);
            reservation != reservationsById.constEnd())
            keepUnlessEnded(withReservation(session, *reservation));
        else if (const auto cached = cachedBookedById.constFind(session.id);
                 !reservationsFetched && cached != cachedBookedById.constEnd())
            keepUnlessEnded(withCachedBooking(session, *cached));
        else
            keepUnlessEnded(session);
    }

    for (const Session &cached : std::as_const(cachedBooked)) {
        if (seen.contains(cached.id))
            continue;
        if (const auto reservation = reservationsById.constFind(cached.id);
            reservation != reservationsById.constEnd())
            keepUnlessEnded(withReservedSchedule(cached, *reservation));
        else if (!reservationsFetched)
            keepUnlessEnded(cached);
        // A session that is simply over drops out of the reservations too; recording it as
        // cancelled would strip its calendar event of its protection.
        else if (!hasEnded(cached))
            recordCanceled(cached.id, now);
    }

    // Carries over unbooked sessions that are under way but absent from the fetch; those yet to
    // start are dropped. This needs the old list, so m_sessions may be replaced only after this
    // loop.
    for (const Session &held : std::as_const(m_sessions)) {
        if (!held.booked && !seen.contains(held.id) && held.startTimestamp <= nowMSecs)
            keepUnlessEnded(held);
    }

    for (const Session &reservation : bookedFromReservations) {
        if (!seen.contains(reservation.id))
            keepUnlessEnded(reservation);
    }

    if (!homeLocation.isEmpty()) {
        for (Session &session : result) {
            if (session.location.isEmpty())
                session.location = homeLocation;
        }
    }

    m_sessions = result;
    save();
    return result;
}

void SessionStore::markBooked(const QString &sessionId)
{
    // Without this read, a booking made before any merge would write an empty list over the
    // stored sessions.
    load();
    for (Session &session : m_sessions) {
        if (session.id == sessionId)
            session.booked = true;
    }
    save();
}

QList<Session> SessionStore::all()
{
    load();
    return m_sessions;
}

std::optional<QDateTime> SessionStore::lastSavedDate() const
{
    // A save still being written would leave the old modification time, or no file at all, to be
    // reported.
    CacheFile::waitUntilWritten(m_cacheFilePath);
    const QFileInfo info(m_cacheFilePath);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified.toUTC();
}

void SessionStore::recordCanceled(const QString &sessionId, double now)
{
    QHash<QString, double> canceled =
        SessionHistoryStore::times(m_historyDefaults, SessionHistoryStore::canceledKey);
    canceled.insert(sessionId, now);
    SessionHistoryStore::setTimes(m_historyDefaults, SessionHistoryStore::canceledKey, canceled);
}
