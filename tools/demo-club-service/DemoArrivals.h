#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

// Every registration request the service has received, with the moment it arrived on the
// service's clock, so a test can tell whether a booking came too early.
class DemoArrivals
{
public:
    struct Arrival
    {
        QString eventId;
        bool waitlist = false;
        QDateTime at;
        // "registered", or the validation code's name ("full", "alreadyRegistered", …).
        QString answer;
    };

    void record(Arrival arrival) { m_arrivals.append(std::move(arrival)); }
    const QList<Arrival> &all() const { return m_arrivals; }
    QJsonArray toJson() const;

private:
    QList<Arrival> m_arrivals;
};
