#pragma once

#include "Models/CompactJsonWriter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One class session of a club. Its JSON form is shared by sessions.json and sessionCatalogs.json.
struct Session
{
    // The name a reservation gets when the service sends none.
    static inline const QString unnamedReservationName = QStringLiteral("Pickleball Open Play");

    QString id;
    QString clubId;
    QString name;
    QString sessionType;
    QString location;
    QString day;               // yyyy-MM-dd, as the schedule lists it
    qint64 startTimestamp = 0; // milliseconds since 1970
    qint64 endTimestamp = 0;   // milliseconds since 1970
    QString bookingOpensAt;    // ISO 8601
    QString cta;
    bool booked = false;
    std::optional<int> waitlistPosition;
    std::optional<int> spotsRemaining;
    std::optional<int> waitlistCount;
    std::optional<int> reservationTotalWaitlisted;
    std::optional<int> reservationRemainingSpots;
    std::optional<int> registrationRemainingSpots;
    std::optional<int> registrationTotalWaitlisted;
    std::optional<int> registrationTotalSpots;
    std::optional<QString> category;
    std::optional<bool> isPaid;
    std::optional<QString> details;
    std::optional<QStringList> instructors;
    std::optional<double> price;

    bool operator==(const Session &) const = default;

    QDateTime startDate() const { return QDateTime::fromMSecsSinceEpoch(startTimestamp, Qt::UTC); }
    QDateTime endDate() const { return QDateTime::fromMSecsSinceEpoch(endTimestamp, Qt::UTC); }

    // A text without a zone reads as UTC; unreadable text gives nothing.
    std::optional<QDateTime> bookingOpensDate() const;
    bool isBookingOpen(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // "Fri Jan 10, 6:00 PM–7:30 PM" in the club's zone and the user's locale.
    QString displayTimeRange() const;

    // Absent optionals are left out.
    void writeJson(CompactJsonWriter &writer) const;
    // Nothing when a required key is missing or any known key holds the wrong type.
    static std::optional<Session> fromJson(const QJsonObject &object);

    // One bad record fails the whole list.
    static std::optional<QList<Session>> fromJsonArray(const QJsonValue &value);
};
