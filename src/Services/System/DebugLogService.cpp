/*
 * Writes redacted log lines to one file per day, with a single background thread doing the
 * writing. log stamps a line and post queues it; run takes the whole queue at once, collects the
 * lines in a PendingWrite and appends them together. Work that must not overlap with writing, such
 * as reading the files back, clearing and retention, goes through the same queue by way of
 * perform, which waits for it. The mutex guards the queue, the stop flag and the current list of
 * secrets, while the time of the last cleanup is used only on the writer thread.
 */
#include "Services/System/DebugLogService.h"

#include "Models/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/AtomicFile.h"
#include "Platform/IcuDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <future>

namespace {

const QString timestampPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z");
const QString dayPattern = QStringLiteral("yyyy-MM-dd");
// The date takes 10 characters, the time with milliseconds 12 and an offset such as +0100 five;
// two spaces make 29. entries() cuts lines at this width, so it has to change together with the
// pattern.
constexpr qsizetype timestampWidth = 29;
// Counted in user-perceived characters. Secrets are replaced wherever they occur, so a very short
// one would also hit parts of ordinary words.
constexpr int minimumSecretLength = 4;

const std::array<DebugLogService::Level, 4> allLevels = {
    DebugLogService::Level::debug, DebugLogService::Level::info, DebugLogService::Level::warning,
    DebugLogService::Level::error};

// Within one second every field but the milliseconds stays the same, and lines come in bursts,
// so each thread keeps the text of the last second and fills in only the milliseconds.
QString timestamp(const QDateTime &date)
{
    struct LastSecond
    {
        std::optional<qint64> second;
        QString text;
    };
    // One copy per thread means that no lock is needed, although callers and the writer both
    // format times.
    thread_local LastSecond last;
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Division truncates towards zero, so times before the epoch need one more step down. For -1
    // ms the second is -1 and the millisecond part 999, never a negative digit.
    const qint64 second = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    if (last.second != second) {
        last.second = second;
        last.text = IcuDateTime::format(QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC),
                                        timestampPattern, IcuDateTime::posixLocale);
    }
    constexpr qsizetype fraction = 20; // "yyyy-MM-dd HH:mm:ss." comes first
    // The shortcut relies on fixed positions. An invalid date, or a text with another width or
    // without the dot in its place, is formatted in full instead.
    if (!date.isValid() || last.text.size() != timestampWidth ||
        last.text.at(fraction - 1) != QLatin1Char('.'))
        return IcuDateTime::format(date, timestampPattern, IcuDateTime::posixLocale);
    QString text = last.text;
    const int millisecond = static_cast<int>(milliseconds - second * 1000);
    // Writes the three digits separately to keep leading zeros: 47 becomes '0', '4', '7'.
    text[fraction] = QLatin1Char(static_cast<char>('0' + millisecond / 100));
    text[fraction + 1] = QLatin1Char(static_cast<char>('0' + millisecond / 10 % 10));
    text[fraction + 2] = QLatin1Char(static_cast<char>('0' + millisecond % 10));
    return text;
}

// The day in the same zone as the timestamp, so a file's name always matches its lines.
QString day(const QDateTime &date)
{
    const QString stamp = timestamp(date);
    // At the usual width the day is the first 10 characters of the timestamp, which is often
    // cached already.
    if (stamp.size() == timestampWidth)
        return stamp.left(dayPattern.size());
    return IcuDateTime::format(date, dayPattern, IcuDateTime::posixLocale);
}

// Expressions used by redactPatterns. The two tail expressions are applied only to text that
// memberId or keyValue has already matched, to find the value at its end.
struct RedactionPatterns
{
    static QRegularExpression make(const char *pattern)
    {
        QRegularExpression expression(QString::fromUtf8(pattern),
                                      QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }

    const QRegularExpression email =
        make(R"re([A-Za-z0-9._%+*\-]{1,64}@[A-Za-z0-9.\-]{1,253}\.[A-Za-z]{2,24})re");
    const QRegularExpression jwt = make(R"re(eyJ[A-Za-z0-9_\-]+(\.[A-Za-z0-9_\-]*)*)re");
    const QRegularExpression bearer = make(R"re((?i)bearer\s+[A-Za-z0-9._\-+/=]+)re");
    const QRegularExpression memberId =
        make(R"re((?i)(member_?ids?|party_?id)("?\s*[:=]\s*\[?\s*"?)[A-Za-z0-9\-]+)re");
    // Anchored at the end so that the key survives: in "memberId=42" it finds "42", and the result
    // is "memberId=<memberId>".
    const QRegularExpression memberIdTail = make(R"re([A-Za-z0-9\-]+$)re");
    const QRegularExpression keyValue = make(
        R"re((?i)("?(password|passwd|token|access_?token|refresh_?token|jwe|ssoid|x-vcf-[a-z]+|api_?key|secret)"?\s*[:=]\s*)("[^"]*"|[^\s,&}]+))re");
    // Accepts the same two value forms as keyValue, quoted or running up to a space, comma,
    // ampersand or brace, so a change to one belongs in both. "token: abc" becomes "token:
    // <redacted>".
    const QRegularExpression keyValueTail = make(R"re(("[^"]*"|[^\s,&}]+)$)re");
};

// Never destroyed: the shared log drains its queue while static objects are torn down.
const RedactionPatterns &redactionPatterns()
{
    static const RedactionPatterns *const patterns = new RedactionPatterns;
    return *patterns;
}

// Copies the gaps between matches and lets the callback supply each match's new text. That text is
// inserted literally, so backslashes in it have no special meaning.
QString replaceMatches(const QString &text, const QRegularExpression &expression,
                       const std::function<QString(const QString &)> &replacement)
{
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    if (!matches.hasNext())
        return text;
    QString result;
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        result += replacement(match.captured());
        copied = match.capturedEnd();
    }
    result += QStringView(text).sliced(copied);
    return result;
}

QString replaceFirst(const QString &text, const QRegularExpression &expression,
                     const QString &replacement)
{
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return text;
    return text.left(match.capturedStart()) + replacement + text.mid(match.capturedEnd());
}

// User-perceived characters, so that a secret's length and an address's first and last letter
// are never cut inside a surrogate pair or a combining sequence.
QList<qsizetype> characterBoundaries(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> boundaries;
    // The finder starts at 0 and returns -1 after the last boundary. The list therefore holds the
    // end of each character: 1, 2, 3 for "abc", and nothing for an empty text.
    for (qsizetype position = finder.toNextBoundary(); position > 0;
         position = finder.toNextBoundary())
        boundaries.append(position);
    return boundaries;
}

qsizetype characterCount(const QString &text)
{
    return characterBoundaries(text).size();
}

std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read that breaks off would otherwise pass for a shorter file, and cleanup could then
    // rewrite the file without its missing part.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The final line break lets a later append start on a line of its own.
QByteArray joinedLines(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

qint64 ageLimitMilliseconds(const std::optional<DebugLogService::Level> &level)
{
    // Entries without a level fall under the routine limit, like debug and info.
    const bool problem =
        level == DebugLogService::Level::warning || level == DebugLogService::Level::error;
    return 1000 * (problem ? DebugLogService::problemAgeLimitSeconds
                           : DebugLogService::routineAgeLimitSeconds);
}

} // namespace

// These names are written into the files and matched again by entries(). After a rename, lines
// already on disk would be read without a level.
QString DebugLogService::rawValue(Level level)
{
    switch (level) {
    case Level::debug:
        return QStringLiteral("DEBUG");
    case Level::info:
        return QStringLiteral("INFO");
    case Level::warning:
        return QStringLiteral("WARN");
    case Level::error:
        return QStringLiteral("ERROR");
    }
    return {};
}

DebugLogService::DebugLogService(QString directory, std::function<QDateTime()> now)
    : m_directory(std::move(directory))
    , m_now(std::move(now))
    , m_secrets(std::make_shared<const QList<Secret>>())
{
    // Started in the body, when all members have been constructed, because run() uses them
    // immediately.
    m_writer = std::thread([this] { run(); });
}

// Lines still queued are written before the thread ends, since run() leaves only when the queue is
// empty.
DebugLogService::~DebugLogService()
{
    {
        // Set under the lock so that the writer cannot test the flag, miss the change and then
        // sleep through the notification.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

DebugLogService &DebugLogService::shared()
{
    static DebugLogService instance(defaultDirectory());
    return instance;
}

QString DebugLogService::defaultDirectory()
{
    return AppPaths::logDirectory();
}

void DebugLogService::log(Level level, const QString &category, const QString &message,
                          const std::optional<QString> &runId)
{
    // The time is taken here, on the caller's thread, so it tells when the line was logged and not
    // when it was written. post fills in the empty secrets.
    post(Line{m_now(), level, runId, category, message, {}});
}

// The task does nothing itself. The writer writes the collected lines before running any task, so
// everything logged earlier has been handled when this returns.
void DebugLogService::flush()
{
    perform([] {});
}

// Reading on the writer thread keeps a write from landing halfway through. Files come in day order
// and unreadable ones are skipped.
QString DebugLogService::combinedLog()
{
    QStringList texts;
    perform([&] {
        for (const QString &path : logFiles()) {
            if (const auto text = readUtf8(path))
                texts.append(*text);
        }
    });
    return texts.join(QLatin1Char('\n'));
}

qint64 DebugLogService::totalSize()
{
    // Only the flush goes through the writer; the sizes are read on the caller's thread, so lines
    // logged meanwhile may or may not be counted.
    flush();
    qint64 total = 0;
    for (const QString &path : logFiles())
        total += QFileInfo(path).size();
    return total;
}

void DebugLogService::clear()
{
    // Lines queued earlier are written first and then deleted with their files. Later lines start
    // a new file with its own header.
    perform([this] {
        for (const QString &path : logFiles())
            QFile::remove(path);
    });
}

QStringList DebugLogService::logFiles() const
{
    const QDir folder(m_directory);
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    names.removeIf([](const QString &name) {
        return !name.startsWith(QStringLiteral("debug-")) ||
               QFileInfo(name).suffix() != QStringLiteral("log");
    });
    // Names contain the day as year, month, day, so alphabetical order is also oldest first.
    // trimToSizeCap depends on that when it deletes from the front.
    std::stable_sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(folder.absoluteFilePath(name));
    return paths;
}

void DebugLogService::cleanUp()
{
    const QDateTime now = m_now();
    perform([this, &now] { cleanUpLocked(now); });
}

QString DebugLogService::redact(const QString &text)
{
    // Secrets are filed when registered, so the caller's thread sees every earlier registration
    // without waiting for the writer.
    return applySecrets(redactPatterns(text), *currentSecrets());
}

void DebugLogService::registerSecret(const QString &value, const QString &replacement,
                                     const QString &account)
{
    const QString trimmed = value.trimmed();
    if (characterCount(trimmed) < minimumSecretLength)
        return;
    const std::lock_guard lock(m_mutex);
    // Registered values only grow during the process: an account's earlier password or token
    // may still turn up in a later line. A value registered before keeps its first replacement.
    if (std::any_of(m_secrets->cbegin(), m_secrets->cend(),
                    [&](const Secret &secret) { return secret.value == trimmed; }))
        return;
    // The list is copied and replaced, never changed in place, because queued lines and redact()
    // may still be reading the old one without the lock.
    QList<Secret> secrets = *m_secrets;
    secrets.append(Secret{trimmed, replacement, account});
    // Longer values go first. If "abcd" were replaced before "abcdef", the "ef" of the longer
    // secret would remain in the text.
    std::stable_sort(secrets.begin(), secrets.end(), [](const Secret &a, const Secret &b) {
        return characterCount(a.value) > characterCount(b.value);
    });
    m_secrets = std::make_shared<const QList<Secret>>(std::move(secrets));
}

// Runs the general patterns in a fixed order. Each one sits behind a plain substring test, because
// most of the cost lies in the expressions and many lines contain none of the words.
QString DebugLogService::redactPatterns(const QString &text)
{
    const RedactionPatterns &patterns = redactionPatterns();
    QString working = text;
    if (working.contains(QLatin1Char('@')))
        working = replaceMatches(working, patterns.email, &DebugLogService::maskEmail);
    if (working.contains(QStringLiteral("eyJ")))
        working = replaceMatches(working, patterns.jwt,
                                 [](const QString &) { return QStringLiteral("<token>"); });

    // Taken once, after the first two steps. The later steps put only placeholders into the text,
    // so the word tests need no newer copy.
    const QString lower = working.toLower();
    if (lower.contains(QStringLiteral("bearer")))
        working = replaceMatches(working, patterns.bearer,
                                 [](const QString &) { return QStringLiteral("Bearer <token>"); });
    if (lower.contains(QStringLiteral("member")) || lower.contains(QStringLiteral("party"))) {
        working = replaceMatches(working, patterns.memberId, [&](const QString &match) {
            return replaceFirst(match, patterns.memberIdTail, QStringLiteral("<memberId>"));
        });
    }
    // Each key name in the keyValue pattern contains one of these words. A name added there
    // without a matching word here would not be looked for in lines that lack the others.
    static const std::array keywords = {QStringLiteral("pass"),  QStringLiteral("token"),
                                        QStringLiteral("jwe"),   QStringLiteral("sso"),
                                        QStringLiteral("x-vcf"), QStringLiteral("key"),
                                        QStringLiteral("secret")};
    if (std::any_of(keywords.cbegin(), keywords.cend(),
                    [&](const QString &keyword) { return lower.contains(keyword); })) {
        working = replaceMatches(working, patterns.keyValue, [&](const QString &match) {
            return replaceFirst(match, patterns.keyValueTail, QStringLiteral("<redacted>"));
        });
    }
    return working;
}

QString DebugLogService::maskEmail(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return text;
    const QString local = text.left(at);
    const QStringView domain = QStringView(text).sliced(at);
    // The email pattern also accepts asterisks, so an already masked address can come by again;
    // returning it unchanged keeps repeated redaction stable.
    if (local.isEmpty() || local.contains(QStringLiteral("***")))
        return text;
    const QList<qsizetype> boundaries = characterBoundaries(local);
    QString masked = local.left(boundaries.first()) + QStringLiteral("***");
    // The last character is shown only from three characters on, as two would reveal the whole
    // name: "anna" becomes "a***a", but "jo" becomes "j***".
    if (boundaries.size() >= 3)
        masked += QStringView(local).sliced(boundaries.at(boundaries.size() - 2));
    return masked + domain;
}

QString DebugLogService::format(const QDateTime &date, Level level,
                                const std::optional<QString> &runId, const QString &category,
                                const QString &message)
{
    QString line = timestamp(date) + QStringLiteral(" [") + rawValue(level) + QLatin1Char(']');
    if (runId)
        line += QStringLiteral(" [") + *runId + QLatin1Char(']');
    line += QStringLiteral(" [") + category + QStringLiteral("] ");
    // The indent marks continuation lines, which entries() joins to the dated line above. Without
    // it each one would be read as an entry of its own.
    line += QString(message).replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    return line;
}

// The leading '#' matters: the line is read back as undated, and trimToSizeCap recognises headers
// by it.
QString DebugLogService::fileHeader(const QDateTime &date)
{
    return QStringLiteral("# Ondrel ") + AppInfo::versionDescription() +
           QStringLiteral(" \u00B7 ") + AppInfo::osDescription() + QStringLiteral(" \u00B7 ") +
           QStringLiteral("log for ") + day(date) + QStringLiteral(" (") +
           IcuDateTime::systemZoneId() + QLatin1Char(')');
}

// Reads back what format() wrote, so that retention works on whole entries. Lines that fit neither
// a dated entry nor its continuation become undated entries.
QList<DebugLogService::Entry> DebugLogService::entries(const QString &text)
{
    QList<Entry> result;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::optional<QDateTime> date;
        // The length and first-character tests are cheap and spare most other lines the date
        // parser.
        if (line.size() > timestampWidth + 1 && line.front().isNumber())
            date = IcuDateTime::parse(line.left(timestampWidth), timestampPattern,
                                      IcuDateTime::posixLocale);
        if (date) {
            const QStringView rest = QStringView(line).sliced(timestampWidth);
            std::optional<Level> level;
            for (const Level candidate : allLevels) {
                if (rest.startsWith(
                        QString(QStringLiteral(" [") + rawValue(candidate) + QLatin1Char(']')))) {
                    level = candidate;
                    break;
                }
            }
            result.append(Entry{line, date, level});
        } else if (line.startsWith(QStringLiteral("    ")) && !result.isEmpty() &&
                   result.last().date) {
            // Joined with a line break, so writing the entry out again restores its original
            // lines.
            result.last().text += QLatin1Char('\n') + line;
        } else {
            result.append(Entry{line, std::nullopt, std::nullopt});
        }
    }
    return result;
}

QString DebugLogService::applySecrets(QString text, const QList<Secret> &secrets)
{
    // Each value has at least four characters, because registerSecret refuses shorter ones; an
    // empty value here would match between all characters.
    for (const Secret &secret : secrets)
        text.replace(secret.value, secret.replacement);
    return text;
}

// The caller can keep reading the list after the lock is released, since registration puts a new
// list in its place.
DebugLogService::Secrets DebugLogService::currentSecrets() const
{
    const std::lock_guard lock(m_mutex);
    return m_secrets;
}

void DebugLogService::post(Task task)
{
    std::unique_lock lock(m_mutex);
    // The secrets of a line are those registered before it was logged.
    if (auto *line = std::get_if<Line>(&task))
        line->secrets = m_secrets;
    // The writer only sleeps on an empty queue, so only the first task of a batch wakes it.
    const bool writerMaySleep = m_queue.empty();
    m_queue.push_back(std::move(task));
    // Unlocking before the notification lets the woken writer take the mutex without waiting for
    // this thread.
    lock.unlock();
    if (writerMaySleep)
        m_wake.notify_one();
}

// Runs work on the writer thread, after everything queued before it, and blocks until it is done.
// That is why callers may capture local variables by reference. Calling it from the writer thread
// would wait forever, and work must not throw, since an exception would leave the thread and end
// the process.
void DebugLogService::perform(const std::function<void()> &work)
{
    std::promise<void> done;
    post(std::function<void()>([&] {
        work();
        done.set_value();
    }));
    done.get_future().wait();
}

void DebugLogService::run()
{
    for (;;) {
        std::deque<Task> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // After the wait an empty queue can only mean that the log is stopping. With tasks
            // left the loop continues, so stopping loses none of them.
            if (m_queue.empty())
                return;
            // Taking the whole queue frees the mutex before any file is touched, so logging
            // threads do not wait for the disk.
            batch.swap(m_queue);
        }
        PendingWrite pending;
        for (const Task &task : batch) {
            if (const auto *line = std::get_if<Line>(&task)) {
                writeLine(*line, pending);
            } else {
                // Lines before the task must be on their way to the file first; otherwise flush
                // would return early and clear would leave older lines to appear afterwards.
                writePending(pending);
                std::get<std::function<void()>>(task)();
            }
        }
        writePending(pending);
    }
}

void DebugLogService::writeLine(const Line &line, PendingWrite &pending)
{
    // Redaction happens here and not in log(), which keeps its cost off the calling thread.
    const QString text = applySecrets(redactPatterns(line.message), *line.secrets);
    const QString path = filePath(line.date);
    // A batch can run past midnight. Lines for the earlier day are written before collecting
    // starts for the next one.
    if (path != pending.path) {
        writePending(pending);
        pending.path = path;
        pending.firstDate = line.date;
    }
    pending.bytes += format(line.date, line.level, line.runId, line.category, text).toUtf8();
    pending.bytes += '\n';

    // The first line of a run has no earlier cleanup, so it triggers one too.
    if (!m_lastCleanup || m_lastCleanup->msecsTo(line.date) > retentionIntervalSeconds * 1000) {
        // The line that triggers retention is on disk first, so its file keeps it.
        writePending(pending);
        cleanUpLocked(line.date);
    }
}

void DebugLogService::writePending(PendingWrite &pending) const
{
    if (pending.bytes.isEmpty())
        return;
    // A new file gets its header and first lines in a single write, so it never exists with a
    // header alone.
    if (!QFileInfo::exists(pending.path)) {
        AtomicFile::write(pending.path,
                          fileHeader(pending.firstDate).toUtf8() + '\n' + pending.bytes);
    } else {
        QFile file(pending.path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(pending.bytes);
    }
    // Cleared whether or not the write succeeded, so a batch is tried once and does not pile up in
    // memory.
    pending = PendingWrite{};
}

QString DebugLogService::filePath(const QDateTime &date) const
{
    return m_directory + QStringLiteral("/debug-") + day(date) + QStringLiteral(".log");
}

// Has to run on the writer thread, which is what keeps it apart from appends; the mutex is not
// held here.
void DebugLogService::cleanUpLocked(const QDateTime &now)
{
    m_lastCleanup = now;
    for (const QString &path : logFiles()) {
        const auto text = readUtf8(path);
        if (!text)
            continue;
        const QList<Entry> all = entries(*text);
        QStringList kept;
        bool keepsDated = false;
        for (const Entry &entry : all) {
            // Age is judged per entry, so warnings and errors can outlast routine lines in the
            // same file. Undated entries do not expire by themselves.
            if (entry.date && entry.date->msecsTo(now) > ageLimitMilliseconds(entry.level))
                continue;
            keepsDated = keepsDated || entry.date.has_value();
            kept.append(entry.text);
        }
        // With no dated entry left, only headers and stray lines remain and the file goes. It is
        // rewritten only if something was dropped.
        if (!keepsDated)
            QFile::remove(path);
        else if (kept.size() != all.size())
            AtomicFile::write(path, joinedLines(kept));
    }
    trimToSizeCap();
}

void DebugLogService::trimToSizeCap() const
{
    QStringList files = logFiles();
    qint64 total = 0;
    for (const QString &path : files)
        total += QFileInfo(path).size();
    if (total <= sizeCap)
        return;
    // Deletes whole days, oldest first, but stops at one file so that the newest can be shortened
    // instead.
    while (files.size() >= 2) {
        total -= QFileInfo(files.first()).size();
        QFile::remove(files.takeFirst());
        if (total <= sizeCap)
            return;
    }
    if (files.isEmpty())
        return;

    const QString &newest = files.first();
    const auto text = readUtf8(newest);
    if (!text)
        return;
    QStringList headers;
    QList<QString> dated;
    for (const Entry &entry : entries(*text)) {
        if (entry.date)
            dated.append(entry.text);
        else if (entry.text.startsWith(QLatin1Char('#')))
            headers.append(entry.text);
    }
    // Counts back from the newest entry, with one byte more for each line break, and stops at the
    // first that does not fit, so the kept part has no gaps. For entries of 40, 50 and 30 bytes
    // and a budget of 100 the sums are 31, 82 and 123, which keeps the last two.
    qint64 budget = 0;
    qsizetype firstKept = dated.size();
    while (firstKept > 0) {
        budget += dated.at(firstKept - 1).toUtf8().size() + 1;
        if (budget > cutFileBudget)
            break;
        --firstKept;
    }
    QStringList lines = headers;
    // Starts with '#' like the header, so it has no date when read back and a later trim keeps it
    // among the headers.
    lines.append(QStringLiteral("# Older entries removed to stay under ") +
                 QString::number(sizeCap / 1'048'576) + QStringLiteral(" MB"));
    lines.append(dated.mid(firstKept));
    AtomicFile::write(newest, joinedLines(lines));
}
