#pragma once

#include "Models/Session.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Turns the club service's schedule pages and reservation lists into sessions. Lenient: an entry
// that lacks what a session needs is skipped, optional values of the wrong type are left empty.
// Only a body that is not JSON at all is an error (JSONReadError). Time zones are IANA ids; the
// given one serves entries whose location names no known club.
class VelocourParsingService
{
public:
    VelocourParsingService() = delete;

    struct SchedulePage
    {
        QList<Session> sessions;
        // As scheduleActivityCount counts them.
        int activityCount = 0;
        // The activities that became sessions or were cancelled: none of a page that lists some
        // means the page was not understood.
        int readCount = 0;
    };

    struct ReservationList
    {
        QList<Session> sessions;
        int entryCount = 0;
        // The entries that became sessions or are reservations of another kind.
        int readCount = 0;
    };

    // The sessions and the activity count of a page, read in one pass over its text.
    static SchedulePage parseSchedulePage(const QByteArray &data, const QString &defaultTimezone);
    // The two readers behind parseSchedulePage, each on its own. The fast one gives none for a
    // text it might read otherwise than Qt's reader does; Qt's reader then decides it.
    static std::optional<SchedulePage> parseSchedulePageFast(const QByteArray &data,
                                                             const QString &defaultTimezone);
    static SchedulePage parseSchedulePageWithQt(const QByteArray &data,
                                                const QString &defaultTimezone);
    static QList<Session> parseSchedule(const QByteArray &data, const QString &defaultTimezone);
    static QList<Session> parseReservations(const QByteArray &data,
                                            const QString &defaultGymTimezone);
    static ReservationList parseReservationList(const QByteArray &data,
                                                const QString &defaultGymTimezone);
    // The activities a page lists, cancelled ones and those of unreadable days included.
    static int scheduleActivityCount(const QByteArray &data);

    static std::optional<QString> instructorText(const QJsonObject &instructor);
    static std::optional<QString> plainText(const std::optional<QString> &html);
};
