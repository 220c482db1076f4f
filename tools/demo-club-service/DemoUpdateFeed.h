#pragma once

#include <QByteArray>
#include <QString>

// The update feed of the demo: a few releases with their notes, the newest being the version of
// the program built beside it, so the demo never offers an update and What's New has notes to show.
class DemoUpdateFeed
{
public:
    static inline const QString path = QStringLiteral("/updates/appcast.xml");

    // The feed's RSS; archive addresses lie under `base`.
    static QByteArray document(const QString &base);
};
