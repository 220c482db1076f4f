/*
 * Checks the table of session types and the priority rows built on their keys. A row gets its text
 * from its key: known types come from the table, club keys carry their own name, and other keys
 * are shown as they are. Rows also have an identity apart from their content, and they signal a
 * change of their enabled flag.
 */
#include "Models/PriorityItem.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(SessionTypeInfo, ListsEverySessionTypeInOrder)
{
    const QList<SessionTypeInfo> &all = SessionTypeInfo::all();
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all.first(),
              (SessionTypeInfo{QStringLiteral("mandatorySmall"), QStringLiteral("DUPR (Small Gap)"),
                               QStringLiteral("DUPR-rated games; your rating is "
                                              "within 0.25 of the session floor")}));
    EXPECT_EQ(all.last().key, QStringLiteral("unknown"));
    EXPECT_EQ(all.last().displayName, QStringLiteral("Other"));
}

TEST(PriorityItem, InfoForEachKindOfKey)
{
    struct Case
    {
        QString key;
        QString displayName;
        QString detail;
    };
    // A club key has three parts split by colons, and the name is everything after the second one:
    // program:elmstead1:Clinic: Dinking 101 gives Clinic: Dinking 101, with its own colon kept. A
    // key of no known kind becomes its own name, with an empty detail.
    const QList<Case> cases = {
        {QStringLiteral("mandatorySmall"), QStringLiteral("DUPR (Small Gap)"),
         QStringLiteral("DUPR-rated games; your rating is within 0.25 of the session floor")},
        {QStringLiteral("program:elmstead1:Clinic: Dinking 101"),
         QStringLiteral("Clinic: Dinking 101"),
         QStringLiteral("Clinic or lesson at this club. Reminders only, never booked.")},
        {QStringLiteral("special:elmstead1:Sunrise Social"), QStringLiteral("Sunrise Social"),
         QStringLiteral("Session type only this club runs.")},
        {QStringLiteral("somethingElse"), QStringLiteral("somethingElse"), QString()},
    };
    for (const Case &entry : cases) {
        const PriorityItem item(entry.key);
        EXPECT_EQ(item.info(), (SessionTypeInfo{entry.key, entry.displayName, entry.detail}))
            << entry.key.toStdString();
    }
    EXPECT_TRUE(PriorityItem(QStringLiteral("program:a:b")).isProgram());
    EXPECT_TRUE(PriorityItem(QStringLiteral("program:a:b")).isLocationSpecific());
    EXPECT_FALSE(PriorityItem(QStringLiteral("special:a:b")).isProgram());
    EXPECT_TRUE(PriorityItem(QStringLiteral("special:a:b")).isLocationSpecific());
    EXPECT_FALSE(PriorityItem(QStringLiteral("allLevels")).isLocationSpecific());
}

TEST(PriorityItem, IdentityIsTheRowNotItsContent)
{
    const PriorityItem first(QStringLiteral("allLevels"), true);
    const PriorityItem second(QStringLiteral("allLevels"), true);
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(first == first);
    EXPECT_NE(first.id(), second.id());
}

TEST(PriorityItem, EnabledChangesAreSignalled)
{
    PriorityItem item(QStringLiteral("allLevels"), true);
    QSignalSpy spy(&item, &PriorityItem::enabledChanged);
    item.setEnabled(false);
    // Setting the value it already has must not signal, so the count stays at 1.
    item.setEnabled(false);
    EXPECT_FALSE(item.enabled());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), false);
    // setProperty() returns true only for a declared property, and a write through it must signal
    // just as the setter does.
    EXPECT_TRUE(item.setProperty("enabled", true));
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
