#include "Platform/DebugLogService.h"

#include "Platform/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/AtomicFile.h"
#include "Platform/IcuDateTime.h"
#include "Platform/LogRetentionFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <future>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

const QString &timestampPattern = DebugLogEntry::timestampPattern;
const QString dayPattern = QStringLiteral("yyyy-MM-dd");
constexpr qsizetype timestampWidth = DebugLogEntry::timestampWidth;
constexpr int minimumSecretLength = 4;

// The whole second a moment falls in, also before 1970.
qint64 secondOf(qint64 millisecondsSinceEpoch)
{
    return millisecondsSinceEpoch / 1000 - (millisecondsSinceEpoch % 1000 < 0 ? 1 : 0);
}

// Within one second every field but the milliseconds stays the same, and lines come in bursts,
// so each thread keeps the text of the last second and fills in only the milliseconds.
QString timestamp(const QDateTime &date)
{
    struct LastSecond
    {
        std::optional<qint64> second;
        QString text;
    };
    // Bound: the one last second.
    thread_local LastSecond last;
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    const qint64 second = secondOf(milliseconds);
    if (last.second != second) {
        last.second = second;
        last.text = IcuDateTime::format(QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC),
                                        timestampPattern, IcuDateTime::posixLocale);
    }
    constexpr qsizetype fraction = 20; // "yyyy-MM-dd HH:mm:ss." comes first
    if (!date.isValid() || last.text.size() != timestampWidth ||
        last.text.at(fraction - 1) != QLatin1Char('.'))
        return IcuDateTime::format(date, timestampPattern, IcuDateTime::posixLocale);
    QString text = last.text;
    const int millisecond = static_cast<int>(milliseconds - second * 1000);
    text[fraction] = QLatin1Char(static_cast<char>('0' + millisecond / 100));
    text[fraction + 1] = QLatin1Char(static_cast<char>('0' + millisecond / 10 % 10));
    text[fraction + 2] = QLatin1Char(static_cast<char>('0' + millisecond % 10));
    return text;
}

// The day in the same zone as the timestamp, so a file's name always matches its lines.
QString day(const QDateTime &date)
{
    const QString stamp = timestamp(date);
    if (stamp.size() == timestampWidth)
        return stamp.left(dayPattern.size());
    return IcuDateTime::format(date, dayPattern, IcuDateTime::posixLocale);
}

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
    const QRegularExpression keyValue = make(
        R"re((?i)("?(password|passwd|token|access_?token|refresh_?token|jwe|ssoid|x-vcf-[a-z]+|api_?key|secret)"?\s*[:=]\s*)("[^"]*"|[^\s,&}]+))re");
};

// Never destroyed: the shared log drains its queue while static objects are torn down.
const RedactionPatterns &redactionPatterns()
{
    static const RedactionPatterns *const patterns = new RedactionPatterns;
    return *patterns;
}

using SearchStart = qsizetype (*)(const QString &text, qsizetype from);

// Every match in turn, as a global match finds them (no pattern matches an empty text).
// `searchStart` may skip ahead to where the next match can first begin; -1 means none can.
QString replaceMatches(const QString &text, const QRegularExpression &expression,
                       SearchStart searchStart,
                       const std::function<QString(QStringView)> &replacement)
{
    QString result;
    qsizetype copied = 0;
    for (qsizetype start = searchStart(text, 0); start >= 0 && start < text.size();
         start = searchStart(text, copied)) {
        // The text was found valid UTF-16 once; every replacement keeps it so.
        const QRegularExpressionMatch match =
            expression.match(text, start, QRegularExpression::NormalMatch,
                             QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.hasMatch())
            break;
        const qsizetype matchStart = match.capturedStart();
        const qsizetype matchEnd = match.capturedEnd();
        if (copied == 0)
            result.reserve(text.size() + 32);
        result += QStringView(text).sliced(copied, matchStart - copied);
        result += replacement(QStringView(text).sliced(matchStart, matchEnd - matchStart));
        copied = matchEnd;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).sliced(copied);
    return result;
}

bool isAddressCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'.' || u == u'_' || u == u'%' || u == u'+' || u == u'*' || u == u'-';
}

// Where an address search can first succeed: an address needs an "@" with one to 64 address
// characters right before it, so no match starts before that run.
qsizetype addressSearchStart(const QString &text, qsizetype from)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'), from);
    if (at < 0)
        return -1;
    qsizetype start = at;
    while (start > from && at - start < 64 && isAddressCharacter(text.at(start - 1)))
        --start;
    return start;
}

qsizetype tokenSearchStart(const QString &text, qsizetype from)
{
    const QStringView view(text);
    for (qsizetype at = from; at + 2 < view.size(); ++at) {
        if (view[at] == u'e' && view[at + 1] == u'y' && view[at + 2] == u'J')
            return at;
    }
    return -1;
}

// Whether the ASCII text has the lower-case word at `at`, in either case.
bool hasWordAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (text.size() - at < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = text[at + i].unicode();
        const char16_t folded = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        if (folded != word[i].unicode())
            return false;
    }
    return true;
}

// Where the first of `words` (lower-case, each starting with a letter) begins at or after `from`
// in ASCII text, in either case; -1 when none does. On ASCII text a caseless pattern folds case
// just so, so no match of a pattern that starts with one of the words begins any earlier.
template<std::size_t count>
qsizetype nextWord(const QString &text, qsizetype from,
                   const std::array<QLatin1StringView, count> &words)
{
    static_assert(count <= 16);
    std::array<quint16, 26> wordsByFirstLetter{};
    for (std::size_t index = 0; index < count; ++index)
        wordsByFirstLetter[words[index].front().unicode() - u'a'] |= quint16(1U << index);
    const QStringView view(text);
    for (qsizetype at = from; at < view.size(); ++at) {
        const auto letter = char16_t((view[at].unicode() | 0x20) - u'a');
        if (letter >= 26)
            continue;
        for (unsigned candidates = wordsByFirstLetter[letter]; candidates != 0;
             candidates &= candidates - 1) {
            if (hasWordAt(view, at, words[std::size_t(std::countr_zero(candidates))]))
                return at;
        }
    }
    return -1;
}

qsizetype bearerSearchStart(const QString &text, qsizetype from)
{
    static constexpr std::array words = {QLatin1StringView("bearer")};
    return nextWord(text, from, words);
}

qsizetype memberIdSearchStart(const QString &text, qsizetype from)
{
    static constexpr std::array words = {QLatin1StringView("member"), QLatin1StringView("party")};
    return nextWord(text, from, words);
}

// The words the key alternatives start with; the key may stand in quotes, and then the match
// starts at the quote.
qsizetype keyValueSearchStart(const QString &text, qsizetype from)
{
    static constexpr std::array words = {
        QLatin1StringView("pass"),    QLatin1StringView("token"), QLatin1StringView("access"),
        QLatin1StringView("refresh"), QLatin1StringView("jwe"),   QLatin1StringView("sso"),
        QLatin1StringView("x-vcf-"),  QLatin1StringView("api"),   QLatin1StringView("secret")};
    const qsizetype at = nextWord(text, from, words);
    return at > from && text.at(at - 1) == QLatin1Char('"') ? at - 1 : at;
}

// The text with each lone surrogate replaced, or nothing when it is valid UTF-16.
std::optional<QString> withoutLoneSurrogates(const QString &text)
{
    std::optional<QString> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!result)
            result = text;
        (*result)[i] = QChar::ReplacementCharacter;
    }
    return result;
}

qsizetype anywhere(const QString &, qsizetype from)
{
    return from;
}

bool isIdentifierCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'-';
}

// What "\s" matches in a Unicode-aware pattern.
bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 0x09 && u <= 0x0D);
    return u == 0x85 || u == 0xA0 || u == 0x1680 || u == 0x180E || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
           c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

// The identifier at the end of a member-id match: the longest run of identifier characters that
// reaches its end, as the tail pattern "[A-Za-z0-9\-]+$" finds it.
QString withMemberIdReplaced(QStringView match)
{
    qsizetype start = match.size();
    while (start > 0 && isIdentifierCharacter(match.at(start - 1)))
        --start;
    if (start == match.size())
        return match.toString();
    return match.first(start) + QStringLiteral("<memberId>");
}

// The value at the end of a key-value match, as the tail pattern
// "(\"[^\"]*\"|[^\s,&}]+)$" finds it from the left: either the last quoted text that closes the
// match, or the run after the last blank, comma, ampersand or closing brace.
QString withValueReplaced(QStringView match)
{
    qsizetype unquoted = match.size();
    while (unquoted > 0) {
        const QChar c = match.at(unquoted - 1);
        if (isPatternSpace(c) || c == QLatin1Char(',') || c == QLatin1Char('&') ||
            c == QLatin1Char('}'))
            break;
        --unquoted;
    }
    qsizetype start = unquoted;
    if (match.size() >= 2 && match.back() == QLatin1Char('"')) {
        const qsizetype opening = match.first(match.size() - 1).lastIndexOf(QLatin1Char('"'));
        if (opening >= 0)
            start = std::min(start, opening);
    }
    if (start == match.size())
        return match.toString();
    return match.first(start) + QStringLiteral("<redacted>");
}

// The keyword tests of the later steps look at a lower-cased copy of the text; the usual all-ASCII
// line is lower-cased into bytes on the stack, which finds exactly the same words.
class LowerCaseView
{
public:
    explicit LowerCaseView(const QString &text)
    {
        m_ascii.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                m_ascii.clear();
                m_unicode = text.toLower();
                return;
            }
            m_ascii.append(static_cast<char>(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u));
        }
    }

    bool isAscii() const { return !m_unicode; }

    bool contains(QLatin1StringView word) const
    {
        if (m_unicode)
            return m_unicode->contains(word);
        const std::string_view text(m_ascii.constData(), std::size_t(m_ascii.size()));
        return text.find(std::string_view(word.data(), std::size_t(word.size()))) !=
               std::string_view::npos;
    }

private:
    QVarLengthArray<char, 512> m_ascii;
    std::optional<QString> m_unicode;
};

// User-perceived characters, so that a secret's length and an address's first and last letter
// are never cut inside a surrogate pair or a combining sequence.
QList<qsizetype> characterBoundaries(const QString &text)
{
    // Outside a carriage return and line feed pair, every ASCII character stands alone.
    if (std::all_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() < 0x80 && c != QLatin1Char('\r'); })) {
        QList<qsizetype> boundaries(text.size());
        std::iota(boundaries.begin(), boundaries.end(), qsizetype(1));
        return boundaries;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> boundaries;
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
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qint64 ageLimitMilliseconds(const std::optional<DebugLogService::Level> &level)
{
    const bool problem =
        level == DebugLogService::Level::warning || level == DebugLogService::Level::error;
    return 1000 * (problem ? DebugLogService::problemAgeLimitSeconds
                           : DebugLogService::routineAgeLimitSeconds);
}

} // namespace

DebugLogService::DebugLogService(QString directory, std::function<QDateTime()> now)
    : m_directory(std::move(directory))
    , m_now(std::move(now))
    , m_secrets(std::make_shared<const QList<Secret>>())
{
    m_writer = std::thread([this] { run(); });
}

DebugLogService::~DebugLogService()
{
    {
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
    post(Line{m_now(), level, runId, category, message, {}});
}

void DebugLogService::flush()
{
    perform([] {});
}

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
    flush();
    qint64 total = 0;
    for (const QString &path : logFiles())
        total += QFileInfo(path).size();
    return total;
}

void DebugLogService::clear()
{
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

void DebugLogService::startCleanUp()
{
    const QDateTime now = m_now();
    post(std::function<void()>([this, now] { cleanUpLocked(now); }));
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
    QList<Secret> secrets = *m_secrets;
    secrets.append(Secret{trimmed, replacement, account});
    std::stable_sort(secrets.begin(), secrets.end(), [](const Secret &a, const Secret &b) {
        return characterCount(a.value) > characterCount(b.value);
    });
    m_secrets = std::make_shared<const QList<Secret>>(std::move(secrets));
}

QString DebugLogService::redactPatterns(const QString &text)
{
    // A lone surrogate would make every pattern fail and let the line through unredacted.
    if (const auto valid = withoutLoneSurrogates(text))
        return redactPatterns(*valid);
    const RedactionPatterns &patterns = redactionPatterns();
    QString working = text;
    working = replaceMatches(working, patterns.email, addressSearchStart,
                             [](QStringView match) { return maskEmail(match.toString()); });
    working = replaceMatches(working, patterns.jwt, tokenSearchStart,
                             [](QStringView) { return QStringLiteral("<token>"); });

    // Steps 3 to 5 test the text as it is now, even after step 3 or 4 has changed it.
    const QString afterStep2 = working;
    const LowerCaseView lower(afterStep2);
    // Other text folds case in ways a plain word search does not: there every start is tried.
    const bool ascii = lower.isAscii();
    if (lower.contains(QLatin1String("bearer"))) {
        working = replaceMatches(working, patterns.bearer, ascii ? bearerSearchStart : anywhere,
                                 [](QStringView) { return QStringLiteral("Bearer <token>"); });
    }
    if (lower.contains(QLatin1String("member")) || lower.contains(QLatin1String("party")))
        working = replaceMatches(working, patterns.memberId, ascii ? memberIdSearchStart : anywhere,
                                 withMemberIdReplaced);
    static const std::array<QLatin1StringView, 7> secretWords = {
        QLatin1StringView("pass"),  QLatin1StringView("token"), QLatin1StringView("jwe"),
        QLatin1StringView("sso"),   QLatin1StringView("x-vcf"), QLatin1StringView("key"),
        QLatin1StringView("secret")};
    if (std::any_of(secretWords.cbegin(), secretWords.cend(),
                    [&](QLatin1StringView word) { return lower.contains(word); }))
        working = replaceMatches(working, patterns.keyValue, ascii ? keyValueSearchStart : anywhere,
                                 withValueReplaced);
    return working;
}

QString DebugLogService::maskEmail(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return text;
    const QString local = text.left(at);
    const QStringView domain = QStringView(text).sliced(at);
    if (local.isEmpty() || local.contains(QStringLiteral("***")))
        return text;
    const QList<qsizetype> boundaries = characterBoundaries(local);
    QString masked = local.left(boundaries.first()) + QStringLiteral("***");
    if (boundaries.size() >= 3)
        masked += QStringView(local).sliced(boundaries.at(boundaries.size() - 2));
    return masked + domain;
}

QString DebugLogService::format(const QDateTime &date, Level level,
                                const std::optional<QString> &runId, const QString &category,
                                const QString &message)
{
    const QString levelText = rawValue(level);
    QString line;
    line.reserve(timestampWidth + levelText.size() + (runId ? runId->size() : 0) + category.size() +
                 message.size() + 16);
    line += timestamp(date);
    line += QLatin1StringView(" [");
    line += levelText;
    line += QLatin1Char(']');
    if (runId) {
        line += QLatin1StringView(" [");
        line += *runId;
        line += QLatin1Char(']');
    }
    line += QLatin1StringView(" [");
    line += category;
    line += QLatin1StringView("] ");
    if (message.contains(QLatin1Char('\n')))
        line += QString(message).replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    else
        line += message;
    return line;
}

QString DebugLogService::fileHeader(const QDateTime &date)
{
    return QStringLiteral("# Ondrel ") + AppInfo::versionDescription() +
           QStringLiteral(" \u00B7 ") + AppInfo::osDescription() + QStringLiteral(" \u00B7 ") +
           QStringLiteral("log for ") + day(date) + QStringLiteral(" (") +
           IcuDateTime::systemZoneId() + QLatin1Char(')');
}

QString DebugLogService::applySecrets(QString text, const QList<Secret> &secrets)
{
    for (const Secret &secret : secrets)
        text.replace(secret.value, secret.replacement);
    return text;
}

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
    lock.unlock();
    if (writerMaySleep)
        m_wake.notify_one();
}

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
            if (m_queue.empty())
                return;
            batch.swap(m_queue);
        }
        PendingWrite pending;
        for (const Task &task : batch) {
            if (const auto *line = std::get_if<Line>(&task)) {
                writeLine(*line, pending);
            } else {
                writePending(pending);
                std::get<std::function<void()>>(task)();
            }
        }
        writePending(pending);
    }
}

void DebugLogService::writeLine(const Line &line, PendingWrite &pending)
{
    const QString text = applySecrets(redactPatterns(line.message), *line.secrets);
    // A file holds one day, so within one second the file stays the same.
    const qint64 second = secondOf(line.date.toMSecsSinceEpoch());
    if (pending.second != second) {
        const QString path = filePath(line.date);
        if (path != pending.path) {
            writePending(pending);
            pending.path = path;
            pending.firstDate = line.date;
        }
        pending.second = second;
    }
    pending.bytes += format(line.date, line.level, line.runId, line.category, text).toUtf8();
    pending.bytes += '\n';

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
    if (!QFileInfo::exists(pending.path)) {
        AtomicFile::write(pending.path,
                          fileHeader(pending.firstDate).toUtf8() + '\n' + pending.bytes);
    } else {
        QFile file(pending.path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(pending.bytes);
    }
    pending = PendingWrite{};
}

QString DebugLogService::filePath(const QDateTime &date) const
{
    return m_directory + QStringLiteral("/debug-") + day(date) + QStringLiteral(".log");
}

// Retention and the cap work from one listing of the folder: a file's name gives the day of its
// lines and the listing its size. Only a file that the age limits cut into is read, and of it only
// the lines older than the routine limit; the cap deletes whole files by their sizes and cuts the
// last one from a seek near its end. The caller waits for the files to be replaced but not for the
// new content to reach the disk: that follows as the queue's next task.
void DebugLogService::cleanUpLocked(const QDateTime &now)
{
    m_lastCleanup = now;
    const QDateTime routineCut = now.addMSecs(-ageLimitMilliseconds(Level::info));
    const QDateTime problemCut = now.addMSecs(-ageLimitMilliseconds(Level::error));
    QList<LogFile> files = listLogFiles();
    QStringList rewritten;

    // Sizes of the files newer than each one that age cannot shrink: when those alone are above
    // the cap, the cap deletes the older file whatever age would leave of it.
    std::vector<qint64> untouchedNewer(size_t(files.size()) + 1, 0);
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const LogFile &file = files.at(i);
        const bool untouched = file.span && file.span->first > routineCut;
        untouchedNewer[size_t(i)] = untouchedNewer[size_t(i) + 1] + (untouched ? file.size : 0);
    }
    QList<LogFile> left;
    for (qsizetype i = 0; i < files.size(); ++i) {
        LogFile &file = files[i];
        if (file.span && file.span->first > routineCut) {
            left.append(std::move(file));
            continue;
        }
        const bool pastEveryLimit = file.span && file.span->second < problemCut;
        if (pastEveryLimit || untouchedNewer[size_t(i) + 1] > sizeCap) {
            if (!QFile::remove(file.path))
                left.append(std::move(file));
            continue;
        }
        const auto size = LogRetentionFile::dropAgedEntries(file.path, now, routineCut);
        if (size == 0)
            continue;
        if (size && *size != file.size) {
            file.size = *size;
            rewritten.append(file.path);
        }
        left.append(std::move(file));
    }
    if (const auto cut = trimToSizeCap(std::move(left)))
        rewritten.append(*cut);
    if (!rewritten.isEmpty())
        post(std::function<void()>([rewritten] {
            for (const QString &path : rewritten)
                AtomicFile::syncToDisk(path);
        }));
}

QList<DebugLogService::LogFile> DebugLogService::listLogFiles() const
{
    QList<LogFile> files;
    const QFileInfoList infos =
        QDir(m_directory)
            .entryInfoList({QStringLiteral("debug-*.log")},
                           QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : infos) {
        LogFile file{info.absoluteFilePath(), info.size(), std::nullopt};
        const QDate date = QDate::fromString(info.completeBaseName().mid(6), dayPattern);
        // A day on either side: the zone of the lines may differ from today's.
        if (date.isValid())
            file.span = std::pair(date.addDays(-1).startOfDay(), date.addDays(2).startOfDay());
        files.append(std::move(file));
    }
    return files;
}

std::optional<QString> DebugLogService::trimToSizeCap(QList<LogFile> files)
{
    qint64 total = 0;
    for (const LogFile &file : files)
        total += file.size;
    while (total > sizeCap && files.size() >= 2) {
        total -= files.first().size;
        QFile::remove(files.takeFirst().path);
    }
    if (total <= sizeCap || files.isEmpty())
        return std::nullopt;
    const QString &path = files.first().path;
    const bool cut = LogRetentionFile::keepNewestEntries(
        path, cutFileBudget,
        QStringLiteral("# Older entries removed to stay under ") +
            QString::number(sizeCap / 1'048'576) + QStringLiteral(" MB"));
    return cut ? std::optional(path) : std::nullopt;
}
