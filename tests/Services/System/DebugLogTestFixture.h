/*
 * Provides a fixture with a temporary folder, a settable clock and a log service that writes below
 * that folder.
 */
#pragma once

#include "Platform/DebugLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A log in a fresh temporary folder whose clock the test sets.
class DebugLogTest : public ::testing::Test
{
protected:
    using Level = DebugLogService::Level;

    QString folder() const { return home.filePath(QStringLiteral("logs")); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }

    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // look alike.
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void write(const QString &name, const QString &text) const
    {
        QDir().mkpath(folder());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QStringList fileNames() const
    {
        QStringList names;
        for (const QString &file : log->logFiles())
            names.append(QFileInfo(file).fileName());
        return names;
    }

    // Must stay above log: members are destroyed in reverse order, so the service stops before its
    // folder is removed. The clock lambda reads now through this, so an assignment takes effect at
    // once.
    QTemporaryDir home;
    // 2024-05-01 11:45:12.345 UTC
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'714'563'912'345, Qt::UTC);
    std::unique_ptr<DebugLogService> log =
        std::make_unique<DebugLogService>(folder(), [this] { return now; });
};
