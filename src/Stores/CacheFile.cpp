/*
 * Loads and stores JSON documents by path and turns each failure into a log line instead of an
 * error for the caller. A read runs through the cases in order (absent, cannot be opened, empty,
 * malformed) and returns at the first that applies. Both write overloads end in the shared
 * background writer, which the read also waits on. Log texts carry the bare file name, without its
 * folder.
 */
#include "Stores/CacheFile.h"

#include "Platform/BackgroundFileWriter.h"
#include "Platform/FileTaggedLog.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

std::optional<QJsonDocument> CacheFile::read(const QString &path)
{
    // Without this wait, a read soon after a write could still find the old contents, or no file
    // at all.
    BackgroundFileWriter::shared().waitFor(path);
    QFile file(path);
    if (!file.exists()) {
        logDebug(fileName(path) + QStringLiteral(" does not exist yet; starting empty"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning(fileName(path) + QStringLiteral(" could not be read (") + file.errorString() +
                   QStringLiteral("); starting with an empty cache"));
        return std::nullopt;
    }
    const QByteArray contents = file.readAll();
    // Checked apart from the parse, so that an empty file gets its own message rather than a JSON
    // error at offset 0.
    if (contents.isEmpty()) {
        logWarning(fileName(path) + QStringLiteral(" is empty; starting with an empty cache"));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError) {
        logWarning(fileName(path) + QStringLiteral(" is not valid JSON (") + error.errorString() +
                   QStringLiteral(" at offset ") + QString::number(error.offset) +
                   QStringLiteral("); starting with an empty cache"));
        return std::nullopt;
    }
    return document;
}

void CacheFile::write(const QString &path, const QJsonDocument &document)
{
    write(path, document.toJson(QJsonDocument::Compact));
}

void CacheFile::write(const QString &path, const QByteArray &compactJson)
{
    // The callback captures the name by value, because the write is queued and may fail after this
    // call has returned and `path` is gone.
    BackgroundFileWriter::shared().write(path, compactJson, std::nullopt,
                                         [name = fileName(path)](const QString &) {
                                             logWarning(QStringLiteral("Couldn't write ") + name);
                                         });
}

void CacheFile::waitUntilWritten(const QString &path)
{
    BackgroundFileWriter::shared().waitFor(path);
}

void CacheFile::warnUndecodable(const QString &path)
{
    logWarning(fileName(path) +
               QStringLiteral(" holds data of an unexpected form; starting with an empty cache"));
}
