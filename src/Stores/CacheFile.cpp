#include "Stores/CacheFile.h"

#include "Platform/AtomicFile.h"
#include "Services/System/FileTaggedLog.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 referenceDateMSecs = 978'307'200'000;

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

std::optional<QJsonDocument> CacheFile::read(const QString &path)
{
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

bool CacheFile::write(const QString &path, const QJsonDocument &document)
{
    if (AtomicFile::write(path, document.toJson(QJsonDocument::Compact)))
        return true;
    logWarning(QStringLiteral("Couldn't write ") + fileName(path));
    return false;
}

void CacheFile::warnUndecodable(const QString &path)
{
    logWarning(fileName(path) +
               QStringLiteral(" holds data of an unexpected form; starting with an empty cache"));
}

QJsonValue CacheFile::encodeDate(const QDateTime &instant)
{
    return static_cast<double>(instant.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

std::optional<QDateTime> CacheFile::decodeDate(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    const double msecs = std::round(value.toDouble() * 1000.0);
    if (std::abs(msecs) > 8.0e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs) + referenceDateMSecs, Qt::UTC);
}
