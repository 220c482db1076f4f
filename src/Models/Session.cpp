/*
 * Turns a session into JSON and back, and answers questions about its times. Reading goes through
 * a FieldReader that carries on after a bad field and is asked once at the end, so one failure
 * voids the record. Writing leaves absent optionals out and reading takes a missing key as absent,
 * so the two agree. Instants stay in UTC milliseconds or ISO text and are put into a club's zone
 * only for display.
 */
#include "Models/Session.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in when the location matches no club or the club's zone id is not valid.
const QString fallbackZone = QStringLiteral("America/New_York");

// Reads the fields of one object, remembering whether any of them failed.
class FieldReader
{
public:
    explicit FieldReader(const QJsonObject &object)
        : m_object(object)
    {}

    // Turns false at the first failed read and stays so; later good reads do not reset it.
    bool ok() const { return m_ok; }

    // The required forms give a default value such as an empty text, false or 0 when they fail, so
    // a result counts only once ok() has been checked.
    QString text(const QString &key) { return required(optionalText(key)); }
    bool boolean(const QString &key) { return required(optionalBoolean(key)); }
    qint64 integer(const QString &key) { return required(optionalInteger(key)); }

    std::optional<QString> optionalText(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isString())
            return fail<QString>();
        return value.toString();
    }

    std::optional<bool> optionalBoolean(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isBool())
            return fail<bool>();
        return value.toBool();
    }

    // The number is read as a double and must be whole. The limit of 9.0e15 lies just under 2^53
    // (about 9.007e15), up to which a double holds each integer exactly. So 1.5 and 1e16 both
    // fail.
    std::optional<qint64> optionalInteger(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        const double number = value.toDouble();
        if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.0e15)
            return fail<qint64>();
        return static_cast<qint64>(number);
    }

    std::optional<int> optionalInt(const QString &key)
    {
        // Nothing may mean absent or malformed here; a malformed value has already cleared the
        // flag, so passing nothing on loses no error.
        const std::optional<qint64> number = optionalInteger(key);
        if (!number)
            return std::nullopt;
        // A value such as 3000000000 passes the 64-bit read but not this check, and fails the
        // record instead of wrapping to a negative count.
        if (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
            return fail<int>();
        return static_cast<int>(*number);
    }

    std::optional<double> optionalReal(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isDouble())
            return fail<double>();
        return value.toDouble();
    }

    std::optional<QStringList> optionalTextList(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isArray())
            return fail<QStringList>();
        QStringList list;
        // One item that is not a text fails the whole list. An empty array gives an empty list,
        // which is not the same as an absent one.
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                return fail<QStringList>();
            list.append(item.toString());
        }
        return list;
    }

private:
    static bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    // An absent optional and a malformed one both come back as nothing; only the flag cleared here
    // tells them apart.
    template<typename T>
    std::optional<T> fail()
    {
        m_ok = false;
        return std::nullopt;
    }

    template<typename T>
    T required(const std::optional<T> &value)
    {
        // This is where absence becomes an error: the optional readers accept a missing or null
        // value, the required ones do not.
        if (!value) {
            m_ok = false;
            return T{};
        }
        return *value;
    }

    // A reference, not a copy, so the object must outlive the reader.
    const QJsonObject &m_object;
    bool m_ok = true;
};

template<typename T>
void writeIfPresent(CompactJsonWriter &writer, QLatin1StringView key, const std::optional<T> &value)
{
    // Tests presence, not content: an empty text, a 0 or a false that is present is still written.
    if (value)
        writer.field(key, *value);
}

} // namespace

std::optional<QDateTime> Session::bookingOpensDate() const
{
    // A moment without a zone is UTC. Only one of the two forms can parse; the service sends the
    // zone, so that one is tried first.
    if (const auto withZone = IcuDateTime::parseIso8601(bookingOpensAt))
        return withZone;
    return IcuDateTime::parseIso8601(bookingOpensAt + QLatin1Char('Z'));
}

bool Session::isBookingOpen(const QDateTime &now) const
{
    const std::optional<QDateTime> opens = bookingOpensDate();
    // A session whose opening time cannot be read counts as open, and so does one whose opening
    // instant is exactly now.
    return !opens || now >= *opens;
}

QString Session::displayTimeRange() const
{
    const std::optional<Club> club = Club::matching(location);
    const QString zone =
        club && IcuDateTime::isValidZone(club->timezone) ? club->timezone : fallbackZone;
    const QString currentLocale;
    const QDateTime start = startDate();
    const QDateTime end = endDate();
    // Only the start carries a date, so a session that runs past midnight is listed under the day
    // it begins in that zone.
    return IcuDateTime::format(start, QStringLiteral("EEE MMM d"), currentLocale, zone) +
           QStringLiteral(", ") +
           IcuDateTime::format(start, QStringLiteral("h:mm a"), currentLocale, zone) +
           QChar(0x2013) + IcuDateTime::format(end, QStringLiteral("h:mm a"), currentLocale, zone);
}

void Session::writeJson(CompactJsonWriter &writer) const
{
    // In key order, as QJsonObject writes them.
    writer.beginObject();
    // A new field belongs at its alphabetical place in this list, with a matching read in
    // fromJson.
    writer.field("booked"_L1, booked);
    writer.field("bookingOpensAt"_L1, bookingOpensAt);
    writeIfPresent(writer, "category"_L1, category);
    writer.field("clubId"_L1, clubId);
    writer.field("cta"_L1, cta);
    writer.field("day"_L1, day);
    writeIfPresent(writer, "details"_L1, details);
    // Written as a double, which is exact for millisecond times within the range that
    // optionalInteger accepts back.
    writer.field("endTimestamp"_L1, static_cast<double>(endTimestamp));
    writer.field("id"_L1, id);
    writeIfPresent(writer, "instructors"_L1, instructors);
    writeIfPresent(writer, "isPaid"_L1, isPaid);
    writer.field("location"_L1, location);
    writer.field("name"_L1, name);
    writeIfPresent(writer, "price"_L1, price);
    writeIfPresent(writer, "registrationRemainingSpots"_L1, registrationRemainingSpots);
    writeIfPresent(writer, "registrationTotalSpots"_L1, registrationTotalSpots);
    writeIfPresent(writer, "registrationTotalWaitlisted"_L1, registrationTotalWaitlisted);
    writeIfPresent(writer, "reservationRemainingSpots"_L1, reservationRemainingSpots);
    writeIfPresent(writer, "reservationTotalWaitlisted"_L1, reservationTotalWaitlisted);
    writer.field("sessionType"_L1, sessionType);
    writeIfPresent(writer, "spotsRemaining"_L1, spotsRemaining);
    writer.field("startTimestamp"_L1, static_cast<double>(startTimestamp));
    writeIfPresent(writer, "waitlistCount"_L1, waitlistCount);
    writeIfPresent(writer, "waitlistPosition"_L1, waitlistPosition);
    writer.endObject();
}

std::optional<Session> Session::fromJson(const QJsonObject &object)
{
    FieldReader read(object);
    Session session;
    session.id = read.text(QStringLiteral("id"));
    session.clubId = read.text(QStringLiteral("clubId"));
    session.name = read.text(QStringLiteral("name"));
    session.sessionType = read.text(QStringLiteral("sessionType"));
    session.location = read.text(QStringLiteral("location"));
    session.day = read.text(QStringLiteral("day"));
    session.startTimestamp = read.integer(QStringLiteral("startTimestamp"));
    session.endTimestamp = read.integer(QStringLiteral("endTimestamp"));
    session.bookingOpensAt = read.text(QStringLiteral("bookingOpensAt"));
    session.cta = read.text(QStringLiteral("cta"));
    session.booked = read.boolean(QStringLiteral("booked"));
    session.waitlistPosition = read.optionalInt(QStringLiteral("waitlistPosition"));
    session.spotsRemaining = read.optionalInt(QStringLiteral("spotsRemaining"));
    session.waitlistCount = read.optionalInt(QStringLiteral("waitlistCount"));
    session.reservationTotalWaitlisted =
        read.optionalInt(QStringLiteral("reservationTotalWaitlisted"));
    session.reservationRemainingSpots =
        read.optionalInt(QStringLiteral("reservationRemainingSpots"));
    session.registrationRemainingSpots =
        read.optionalInt(QStringLiteral("registrationRemainingSpots"));
    session.registrationTotalWaitlisted =
        read.optionalInt(QStringLiteral("registrationTotalWaitlisted"));
    session.registrationTotalSpots = read.optionalInt(QStringLiteral("registrationTotalSpots"));
    session.category = read.optionalText(QStringLiteral("category"));
    session.isPaid = read.optionalBoolean(QStringLiteral("isPaid"));
    session.details = read.optionalText(QStringLiteral("details"));
    session.instructors = read.optionalTextList(QStringLiteral("instructors"));
    session.price = read.optionalReal(QStringLiteral("price"));
    // Checked only after the last read, as the fields above may hold defaults from failed ones.
    // Keys not read above are ignored and fail nothing.
    if (!read.ok())
        return std::nullopt;
    return session;
}

std::optional<QList<Session>> Session::fromJsonArray(const QJsonValue &value)
{
    // Nothing means the value was not an array or held a bad record; an empty array gives an empty
    // list.
    if (!value.isArray())
        return std::nullopt;
    QList<Session> sessions;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        std::optional<Session> session = Session::fromJson(item.toObject());
        if (!session)
            return std::nullopt;
        sessions.append(std::move(*session));
    }
    return sessions;
}
