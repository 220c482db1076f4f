#pragma once

#include "Platform/BackgroundFileWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Plain file access for tests that plant or inspect what a store keeps on disk. The stores write in
// the background, so each access comes after every write they queued before it.
class TestFiles
{
public:
    // Creates missing folders; true when every byte was written.
    static bool write(const QString &path, const QByteArray &contents)
    {
        BackgroundFileWriter::shared().waitForAll();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }

    // The file's bytes; empty when it is missing.
    static QByteArray read(const QString &path)
    {
        BackgroundFileWriter::shared().waitForAll();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file's top-level JSON object; empty when it is missing or holds something else.
    static QJsonObject readObject(const QString &path)
    {
        BackgroundFileWriter::shared().waitForAll();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
};
