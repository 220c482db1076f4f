#pragma once

#include "ViewModels/Reminders/SessionPrioritiesFixture.h"

#include "Stores/AppStore.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityListView.h"

#include <QByteArray>
#include <QTimeZone>

#include <ctime>

// The priorities model over the scripted club service, with what the section's widgets need.
// Runs in a zone far from the clubs' so that a day taken in the wrong zone shows.
class SessionPrioritiesUiTest : public SessionPrioritiesTest
{
protected:
    static inline const QByteArray farZone = "Pacific/Kiritimati";

    SessionPrioritiesUiTest()
        : m_savedZone(qgetenv("TZ"))
    {
        qputenv("TZ", farZone);
        tzset();
        config.setDuprDoubles(QStringLiteral("3.5"));
        config.setDuprSingles(QStringLiteral("3.0"));
    }

    ~SessionPrioritiesUiTest() override
    {
        if (m_savedZone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedZone);
        tzset();
    }

    SessionPriorityListView::Context context() { return {config, model, appState, defaults}; }

    // Open play in three variants, some of it paid, two weeks of each, listed by the service.
    void listWeeks()
    {
        const QStringList names{QStringLiteral("Open Play 3.0-3.5"),
                                QStringLiteral("BYOP Open Play 3.0-3.5"),
                                QStringLiteral("Open Play 3.0-3.5 - Night Owls")};
        int serial = 0;
        for (int day = 10; day < 24; ++day) {
            const QString date = QStringLiteral("2025-01-%1").arg(day);
            for (const QString &name : names) {
                listed.append({QStringLiteral("s%1").arg(++serial), name, date,
                               QStringLiteral("7:00 PM"), serial % 5 == 0});
                if (serial % 5 == 0)
                    costs.insert(QStringLiteral("s%1").arg(serial), 12);
            }
        }
    }

    void loadListed()
    {
        signIn();
        listWeeks();
        load();
    }

    AppStore appState{defaults, clock};

private:
    QByteArray m_savedZone;
};
