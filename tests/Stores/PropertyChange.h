#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>

// One writable property of a store and a value other than the one it starts with. The value is
// made when the case runs, so rows of a list are never shared between cases.
struct PropertyChange
{
    const char *name;
    QVariant (*changed)();
};

inline std::string propertyChangeName(const ::testing::TestParamInfo<PropertyChange> &info)
{
    return info.param.name;
}

// Assigning the current value announces nothing; a different value announces itself once, and
// assigning it again announces nothing more.
inline void expectAnnouncedOnlyOnChange(QObject &store, const PropertyChange &change)
{
    const QMetaObject *meta = store.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(change.name));
    ASSERT_TRUE(property.isWritable());
    ASSERT_TRUE(property.hasNotifySignal());
    QSignalSpy announced(&store, property.notifySignal());

    ASSERT_TRUE(property.write(&store, property.read(&store)));
    EXPECT_EQ(announced.size(), 0);
    ASSERT_TRUE(property.write(&store, change.changed()));
    EXPECT_EQ(announced.size(), 1);
    ASSERT_TRUE(property.write(&store, property.read(&store)));
    EXPECT_EQ(announced.size(), 1);
}
