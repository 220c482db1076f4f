#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

// One calendar folder has one event store: the calendar and reminder syncs see each other's
// writes without waiting for file times to change.
TEST(CalendarFolderSyncs, BothSyncsShareTheFoldersOneEventStore)
{
    TemporaryHome home;
    ManualClock clock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    const QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};

    CalendarFolderSyncs syncs{root, access, defaults, clock};

    EventStore &store = syncs.store();
    EXPECT_EQ(&syncs.calendar().store(), static_cast<const CalendarEventService *>(&store));
    EXPECT_EQ(&syncs.reminders().store(), static_cast<const ReminderEventService *>(&store));
    EXPECT_EQ(syncs.rootPath(), root);
}

} // namespace
