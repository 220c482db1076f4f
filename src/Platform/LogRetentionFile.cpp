#include "Platform/LogRetentionFile.h"

#include "Platform/AtomicFile.h"
#include "Platform/DebugLogEntry.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace LogRetentionFile {

namespace {

using Entry = DebugLogEntry;
using Level = DebugLogEntry::Level;

constexpr qint64 chunkBytes = 65'536;

bool isPastItsAge(const Entry &entry, const QDateTime &now)
{
    if (!entry.date)
        return false;
    const bool problem = entry.level == Level::warning || entry.level == Level::error;
    const qint64 limit =
        problem ? DebugLogEntry::problemAgeLimitSeconds : DebugLogEntry::routineAgeLimitSeconds;
    return entry.date->msecsTo(now) > limit * 1000;
}

// The date of a dated line, read the way the entries of a whole file are.
std::optional<QDateTime> dateOf(const QByteArray &line)
{
    if (line.isEmpty() || line.front() < '0' || line.front() > '9')
        return std::nullopt;
    const QList<Entry> entries = DebugLogEntry::parse(QString::fromUtf8(line));
    return entries.size() == 1 ? entries.first().date : std::nullopt;
}

std::optional<QString> decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray withoutLineFeed(const QByteArray &line)
{
    return line.endsWith('\n') ? line.chopped(1) : line;
}

QByteArray joined(const QStringList &lines)
{
    return lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + u'\n').toUtf8();
}

// One open file read by offsets.
class LogFileReader
{
public:
    explicit LogFileReader(const QString &path)
        : m_file(path)
    {
        if (m_file.open(QIODevice::ReadOnly))
            m_size = m_file.size();
    }

    bool isOpen() const { return m_file.isOpen(); }
    qint64 size() const { return m_size; }

    QByteArray read(qint64 from, qint64 to)
    {
        if (!m_file.seek(from))
            return {};
        return m_file.read(to - from);
    }

    // The offset of the first line that starts at or after `offset`.
    qint64 lineStartFrom(qint64 offset)
    {
        if (offset <= 0)
            return 0;
        for (qint64 at = offset - 1; at < m_size; at += chunkBytes) {
            const QByteArray bytes = read(at, std::min(m_size, at + chunkBytes));
            if (bytes.isEmpty())
                break;
            if (const qsizetype newline = bytes.indexOf('\n'); newline >= 0)
                return at + newline + 1;
        }
        return m_size;
    }

    // The line that starts at `offset`, with its line feed.
    QByteArray lineAt(qint64 offset)
    {
        if (!m_file.seek(offset))
            return {};
        return m_file.readLine();
    }

    // The first dated line at or after the line start `offset`, with its date: where it starts.
    std::optional<std::pair<qint64, QDateTime>> firstDatedLine(qint64 offset)
    {
        for (qint64 at = offset; at < m_size;) {
            const QByteArray line = lineAt(at);
            if (line.isEmpty())
                break;
            if (const auto date = dateOf(withoutLineFeed(line)))
                return std::pair(at, *date);
            at += line.size();
        }
        return std::nullopt;
    }

    // Where the first dated line after `moment` starts, the size when there is none: a search by
    // halves over line boundaries, then a scan of the last stretch.
    qint64 firstLineAfter(const QDateTime &moment)
    {
        qint64 low = 0;
        qint64 high = m_size;
        while (high - low > chunkBytes) {
            const qint64 middle = lineStartFrom(low + (high - low) / 2);
            if (middle >= high)
                break;
            const auto dated = firstDatedLine(middle);
            if (!dated || dated->second > moment) {
                high = middle;
                continue;
            }
            low = dated->first + lineAt(dated->first).size();
        }
        for (qint64 at = low; at < m_size;) {
            const auto dated = firstDatedLine(at);
            if (!dated)
                return m_size;
            if (dated->second > moment)
                return dated->first;
            at = dated->first + lineAt(dated->first).size();
        }
        return m_size;
    }

private:
    QFile m_file;
    qint64 m_size = 0;
};

} // namespace

std::optional<qint64> dropAgedEntries(const QString &path, const QDateTime &now,
                                      const QDateTime &routineCut)
{
    LogFileReader reader(path);
    if (!reader.isOpen())
        return std::nullopt;
    const qint64 cut = reader.firstLineAfter(routineCut);
    const std::optional<QString> older = decoded(reader.read(0, cut));
    if (!older)
        return std::nullopt;
    const QList<Entry> all = DebugLogEntry::parse(*older);
    QStringList kept;
    bool keepsDated = cut < reader.size();
    for (const Entry &entry : all) {
        if (isPastItsAge(entry, now))
            continue;
        keepsDated = keepsDated || entry.date.has_value();
        kept.append(entry.text);
    }
    if (!keepsDated)
        return QFile::remove(path) ? std::optional<qint64>(0) : std::nullopt;
    if (kept.size() == all.size())
        return reader.size();
    const QByteArray rewritten = joined(kept) + reader.read(cut, reader.size());
    if (AtomicFile::replaceBeforeSync(path, rewritten))
        return std::nullopt;
    return rewritten.size();
}

bool keepNewestEntries(const QString &path, qint64 budget, const QString &notice)
{
    LogFileReader reader(path);
    if (!reader.isOpen())
        return false;
    // Everything from the first entry that starts within the budget's reach of the end is kept
    // byte for byte, so only the lines around that offset are looked at.
    const auto firstKept = reader.firstDatedLine(reader.lineStartFrom(reader.size() - budget));
    const qint64 cut = firstKept ? firstKept->first : reader.size();
    const QByteArray kept = reader.read(cut, reader.size());
    if (!kept.isValidUtf8())
        return false;
    QByteArray rewritten;
    rewritten.reserve(kept.size() + 4'096);
    for (qint64 at = 0; at < cut;) {
        const QByteArray line = reader.lineAt(at);
        if (!line.startsWith('#'))
            break;
        rewritten += withoutLineFeed(line) + '\n';
        at += line.size();
    }
    rewritten += notice.toUtf8() + '\n';
    rewritten += kept;
    return !AtomicFile::replaceBeforeSync(path, rewritten);
}

} // namespace LogRetentionFile
