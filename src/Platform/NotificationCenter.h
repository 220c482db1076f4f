#pragma once

#include <QObject>
#include <QString>

// The process-wide bulletin board for changes that several unrelated parts react to (the
// General page posts, the updater observes).
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void post(const QString &name) { Q_EMIT posted(name); }

Q_SIGNALS:
    void posted(const QString &name);
};
