#pragma once

#include "Models/Club.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One generated class session of a demo club, before the member's own bookings are counted.
struct DemoSession
{
    // What the operator asks for after the registration request.
    enum class Completion
    {
        Immediate,      // complete at once
        Agreement,      // open until the agreement is accepted
        AgreementText,  // the same, with the agreement id written as text
        PaymentUpFront, // paid on the operator's site
    };

    // How the registration detail states the session's size.
    enum class SizeForm
    {
        TotalSpots,  // "totalSpots"
        Capacity,    // "capacity" only
        RosterLimit, // "totalSpots" null, a larger "capacity", and the roster limit
    };

    // The operator opens booking this long before a session starts.
    static constexpr qint64 bookingWindowSeconds = 190 * 3600;

    QString id;
    Club club;
    QString interest;
    QString name;
    QString category;
    QString location;
    QDateTime start; // UTC
    QDateTime end;
    QString day;  // club-local "yyyy-MM-dd"
    QString time; // club-local "h:mm a"
    int hour = 0; // club-local
    int capacity = 0;
    int registered = 0;
    int waitlisted = 0;
    int waitlistCapacity = 0;
    bool canceled = false;
    double cost = 0;
    QString description; // HTML
    QJsonArray instructors;
    QJsonObject customAttributes;
    SizeForm sizeForm = SizeForm::TotalSpots;
    Completion completion = Completion::Immediate;
    int agreementId = 0;

    QDateTime bookingOpens() const { return start.addSecs(-bookingWindowSeconds); }
};
