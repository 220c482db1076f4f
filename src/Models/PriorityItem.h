#pragma once

#include "Models/SessionTypeInfo.h"

#include <QObject>
#include <QString>
#include <QUuid>

// One row of a member's priority list: a priority key and whether its sessions are wanted.
// A row's identity is its own random id, so two rows of the same key are still different rows.
class PriorityItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit PriorityItem(QString key, bool enabled = true, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    const QString &key() const { return m_key; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    SessionTypeInfo info() const;
    bool isLocationSpecific() const;
    bool isProgram() const;

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    const QUuid m_id;
    const QString m_key;
    bool m_enabled;
};

bool operator==(const PriorityItem &left, const PriorityItem &right);
size_t qHash(const PriorityItem &item, size_t seed = 0) noexcept;
