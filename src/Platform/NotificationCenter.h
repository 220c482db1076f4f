#pragma once

#include <QObject>
#include <QString>

// The process-wide notice board: a page posts a named notification, whoever cares listens.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    static inline const QString betaUpdatesChanged = QStringLiteral("VCBetaUpdatesChanged");
    static inline const QString autoInstallUpdatesChanged =
        QStringLiteral("VCAutoInstallUpdatesChanged");

    using QObject::QObject;

    static NotificationCenter &shared();

    void post(const QString &name);

Q_SIGNALS:
    void posted(const QString &name);
};
