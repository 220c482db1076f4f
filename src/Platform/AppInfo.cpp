#include "Platform/AppInfo.h"

#include "BuildInfo.h"

#include <QFile>
#include <QStringList>

#include <sys/utsname.h>

namespace {

const QString unknown = QStringLiteral("?");

QString orUnknown(const QString &text)
{
    return text.isEmpty() ? unknown : text;
}

// Shell-style value: either quoted with '…' (taken literally) or with "…" / bare, where a
// backslash escapes the next character.
QString unquoted(QStringView value)
{
    if (value.size() >= 2 && value.front() == QLatin1Char('\'') &&
        value.back() == QLatin1Char('\''))
        return value.sliced(1, value.size() - 2).toString();
    if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
        value = value.sliced(1, value.size() - 2);
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        result.append(value[i]);
    }
    return result;
}

// The unquoted value of one key of an os-release file, empty when absent.
QString osReleaseValue(const QString &osRelease, const QString &key)
{
    const QString prefix = key + QLatin1Char('=');
    QString value;
    // A later assignment wins, as when the file is sourced by a shell.
    for (const QStringView line : QStringView(osRelease).split(QLatin1Char('\n'))) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(prefix))
            value = unquoted(trimmed.sliced(prefix.size()));
    }
    return value.trimmed();
}

QString readOsRelease()
{
    // The os-release convention: /etc first, the vendor copy as fallback.
    for (const auto *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromUtf8(path));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    return {};
}

QString kernelRelease()
{
    utsname name{};
    if (uname(&name) != 0)
        return {};
    return QString::fromUtf8(name.release);
}

} // namespace

QString AppInfo::versionDescription()
{
    return versionDescription(QString::fromUtf8(kOndrelShortVersion),
                              QString::fromUtf8(kOndrelBuildNumber));
}

QString AppInfo::versionDescription(const QString &shortVersion, const QString &build)
{
    return orUnknown(shortVersion) + QStringLiteral(" (") + orUnknown(build) + QLatin1Char(')');
}

QString AppInfo::osDescription()
{
    return osDescription(readOsRelease(), kernelRelease());
}

QString AppInfo::osDescription(const QString &osRelease, const QString &kernelRelease)
{
    return orUnknown(osReleaseValue(osRelease, QStringLiteral("PRETTY_NAME"))) +
           QStringLiteral(" (") + orUnknown(kernelRelease.trimmed()) + QLatin1Char(')');
}
