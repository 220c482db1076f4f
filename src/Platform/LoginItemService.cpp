/*
 * Keeps one autostart entry file in step with the member's choice. The caller passes in the entry
 * path and the program path, which the static helpers can work out. Registering writes the whole
 * file afresh, ending with the marker line that the enabled check later looks for. No state is
 * cached, so each call looks at the disk again.
 */
#include "Platform/LoginItemService.h"

#include "Platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString marker = QStringLiteral("X-Ondrel-Autostart=true");

QString xdgConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored like an unset one, and ~/.config is used.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// A missing or unreadable file gives an empty list, which the enabled check reads as off.
QStringList entryLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        lines.append(QString::fromUtf8(line).trimmed());
    return lines;
}

} // namespace

LoginItemService::LoginItemService(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath))
    , m_executable(std::move(executable))
{}

QString LoginItemService::defaultEntryPath()
{
    return xdgConfigHome() + QStringLiteral("/autostart/ondrel.desktop");
}

// With home /home/a, /home/a/.local/opt/Ondrel/1.2/bin/ondrel leaves the parts "1.2", "bin" and
// "ondrel", so the result is /home/a/.local/opt/Ondrel/current/bin/ondrel. A deeper or shallower
// path comes back merely cleaned.
QString LoginItemService::launcherPath(const QString &runningExecutable, const QString &homePath)
{
    const QString root = QDir::cleanPath(homePath + QStringLiteral("/.local/opt/Ondrel"));
    const QString running = QDir::cleanPath(runningExecutable);
    const QStringList parts = running.mid(root.size() + 1).split(QLatin1Char('/'));
    const bool inLayout = running.startsWith(root + QLatin1Char('/')) && parts.size() == 3 &&
                          parts.at(1) == QStringLiteral("bin") &&
                          parts.at(2) == QStringLiteral("ondrel");
    return inLayout ? root + QStringLiteral("/current/bin/ondrel") : running;
}

// Two layers of escaping: /opt/a$b%c first becomes /opt/a\$b%%c, then "/opt/a\\$b%%c" with its
// quotes.
QString LoginItemService::execValue(const QString &executable)
{
    QString quoted;
    for (const QChar character : executable) {
        if (character == QLatin1Char('"') || character == QLatin1Char('`') ||
            character == QLatin1Char('$') || character == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (character == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += character;
    }
    // The string escapes of the file format apply on top of the quoting.
    QString value = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Backslashes must be doubled first; later, the backslash of a fresh \n would be doubled too.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return value;
}

bool LoginItemService::isEnabled() const
{
    const QStringList lines = entryLines(m_entryPath);
    // Whole lines are compared, so the marker as part of a longer line does not count.
    return lines.contains(marker) && !lines.contains(QStringLiteral("Hidden=true")) &&
           !lines.contains(QStringLiteral("X-GNOME-Autostart-enabled=false"));
}

std::optional<QString> LoginItemService::registerItem() const
{
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Ondrel\nExec=") +
                          execValue(m_executable) + QLatin1Char('\n') + marker + QLatin1Char('\n');
    // With the usual permissions where possible; when this fails, the write below says why.
    QDir().mkpath(QFileInfo(m_entryPath).absolutePath());
    return AtomicFile::replace(m_entryPath, entry.toUtf8());
}

std::optional<QString> LoginItemService::unregisterItem() const
{
    QFile file(m_entryPath);
    // An entry that is already gone counts as success.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return file.errorString();
}
