#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// tests/fixtures: from ONDREL_FIXTURES when the test runner sets it, else found from this file.
inline QString fixturesFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("ONDREL_FIXTURES");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QFileInfo(QString::fromUtf8(__FILE__))
        .dir()
        .absoluteFilePath(QStringLiteral("../../fixtures"));
}
