/*
 * Turns the program's state into a plain-text problem report and hands a message to the member's
 * mail program. reportText joins the sections, reading the stores, the debug log and the crash
 * folder it is given through Sources. Crash files take the longest path: they are found by name,
 * filtered by age, sorted and cut to the newest few, then parsed as JSON and condensed into lines.
 * compose is a separate step that takes the path of an attachment, tries the ways of sending in
 * turn and returns how far it got. The functions keep no state between calls.
 */
#include "Services/System/BugReportService.h"

#include "Platform/AddressSymbolizer.h"
#include "Platform/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/DebugLogService.h"
#include "Platform/FileReveal.h"
#include "Platform/IcuDateTime.h"
#include "Platform/MailComposer.h"
#include "Services/Network/Endpoints.h"
#include "Services/System/SettingsTransferService.h"
#include "Stores/LogStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString lineBreak = QStringLiteral("\n");
const QString emptySection = QStringLiteral("(empty)");

QString banner(const QString &title)
{
    const QString bar = QString(20, QLatin1Char('='));
    return bar + QLatin1Char(' ') + title + QLatin1Char(' ') + bar;
}

QString section(const QString &title, const QString &content)
{
    return banner(title) + lineBreak + content;
}

// Only a truly empty text gets the placeholder; one made of spaces is passed through as it is.
QString describedOrPlaceholder(const QString &description)
{
    return description.isEmpty() ? QStringLiteral("(not described)") : description;
}

QString header(const QString &description, const QDateTime &now)
{
    // The empty string in the list becomes a blank line that sets the member's words apart from
    // the technical lines.
    return QStringList{
        QStringLiteral("Ondrel bug report"),
        QStringLiteral("App: ") + AppInfo::versionDescription(),
        QStringLiteral("System: ") + AppInfo::osDescription(),
        QStringLiteral("Created: ") +
            IcuDateTime::formatStyle(now, IcuDateTime::Style::Medium, IcuDateTime::Style::Long) +
            QStringLiteral(" (") + IcuDateTime::systemZoneId() + QLatin1Char(')'),
        QString(),
        QStringLiteral("What happened:"),
        describedOrPlaceholder(description),
    }
        .join(lineBreak);
}

QString logSection(const LogStore &logStore)
{
    const auto &entries = logStore.entries();
    QStringList blocks;
    // Entries are taken from the front, so the "newest" in the section's title depends on the
    // store listing its newest entry first.
    const qsizetype count = std::min<qsizetype>(entries.size(), BugReportService::logEntryCount);
    for (qsizetype index = 0; index < count; ++index)
        blocks.append(BugReportService::entryBlock(entries.at(index)));
    return blocks.isEmpty() ? emptySection : blocks.join(lineBreak);
}

QString status(const LogEntry &entry)
{
    // Running is tested before success, so an unfinished entry is not shown as ok or problem. An
    // unset isRunning counts as finished.
    if (entry.isRunning.value_or(false))
        return QStringLiteral("running");
    return entry.success ? QStringLiteral("ok") : QStringLiteral("problem");
}

struct CrashFile
{
    QString path;
    QString name;
    QDateTime modified;
};

QList<CrashFile> crashFiles(const QString &folder)
{
    QList<CrashFile> files;
    // A folder that does not exist simply adds nothing. The order of the two places later decides
    // between files with equal times.
    for (const QString &place : QStringList{folder, folder + QStringLiteral("/Retired")}) {
        const QDir directory(place);
        const auto infos = directory.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &info : infos) {
            // The two suffixes agree only when the name has a single dot: "Ondrel-1.ips" passes,
            // while "Ondrel-1.2.ips" has the complete suffix "2.ips" and is skipped.
            if (!info.fileName().startsWith(QStringLiteral("Ondrel")) ||
                info.suffix() != QStringLiteral("ips") || info.completeSuffix() != info.suffix())
                continue;
            const QDateTime modified = info.lastModified().toUTC();
            // The age filter and the sort both compare this time, so a file without a valid one is
            // left out here.
            if (modified.isValid())
                files.append(CrashFile{info.filePath(), info.fileName(), modified});
        }
    }
    return files;
}

std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding happens when the result is converted to QString, so hasError can be asked only
    // after this line.
    QString text = decoder(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString described(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // JSON numbers arrive as doubles, and the default double format keeps six significant
        // digits. Going through qint64 prints 1234567 in full instead of as 1.23457e+06, while 0.5
        // stays "0.5".
        const double number = value.toDouble();
        return number == static_cast<double>(static_cast<qint64>(number))
                   ? QString::number(static_cast<qint64>(number))
                   : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isArray() || value.isObject())
        return QString::fromUtf8(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QStringLiteral("null");
}

// The fallback covers only a missing key; a key present with a null value yields "null".
QString valueOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    return object.contains(key) ? described(object.value(key)) : fallback;
}

std::optional<QJsonObject> jsonObject(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Empty text, malformed JSON and a top-level array are treated alike, so callers need to test
    // only for nullopt.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// An empty array passes for every type, because all_of is true when there is nothing to test.
// After a true result the elements can be converted without checking each one.
bool isListOf(const QJsonValue &value, QJsonValue::Type type)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [type](const QJsonValue &element) { return element.type() == type; });
}

// Flattens the lists of strings under "asi" into one line: {"a": ["x", "y"], "b": ["z"]} gives
// "Reason: x; y; z". A single value that is not a list of strings drops the whole line.
std::optional<QString> reasonLine(const QJsonObject &body)
{
    const QJsonValue asi = body.value(QStringLiteral("asi"));
    if (!asi.isObject())
        return std::nullopt;
    QStringList reasons;
    const QJsonObject object = asi.toObject();
    for (const QJsonValue &list : object) {
        if (!isListOf(list, QJsonValue::String))
            return std::nullopt;
        for (const QJsonValue &text : list.toArray())
            reasons.append(text.toString());
    }
    return QStringLiteral("Reason: ") + reasons.join(QStringLiteral("; "));
}

// One stack frame as it will be printed. symbol starts as the reported name or as the hexadecimal
// offset, which nameFrames may later replace with a function name.
struct Frame
{
    QString image;
    QString symbol;
    // Set when the frame has no name yet but its file and offset are known.
    QString unnamedImagePath;
    quint64 offset = 0;
};

Frame frame(const QJsonObject &object, const QJsonArray &images)
{
    Frame result{QStringLiteral("?"), {}, {}, 0};
    QJsonObject image;
    const QJsonValue index = object.value(QStringLiteral("imageIndex"));
    if (index.isDouble()) {
        // The index is used only when it is whole and inside the list: with three images 0 to 2
        // are accepted, while 1.5, -1 and 3 leave the image name as "?".
        const double position = index.toDouble();
        if (position == static_cast<double>(static_cast<qint64>(position)) && position >= 0 &&
            position < static_cast<double>(images.size())) {
            image = images.at(static_cast<qsizetype>(position)).toObject();
            const QJsonValue name = image.value(QStringLiteral("name"));
            if (name.isString())
                result.image = name.toString();
        }
    }
    const QJsonValue symbol = object.value(QStringLiteral("symbol"));
    if (symbol.isString()) {
        result.symbol = symbol.toString();
    } else {
        // A missing offset reads as 0. The hexadecimal text, such as 0x1234 for 4660, stays in the
        // report if no name is found.
        result.offset =
            static_cast<quint64>(object.value(QStringLiteral("imageOffset")).toInteger(0));
        result.symbol = QStringLiteral("0x") + QString::number(result.offset, 16);
        // Without a usable image or path this is empty, and nameFrames then leaves the frame
        // alone.
        result.unnamedImagePath = image.value(QStringLiteral("path")).toString();
    }
    return result;
}

// Names the frames that carry only a file and an offset, one addr2line run per file. Below the
// first frame an offset is a return address, which may already belong to the next function; the
// byte before it is the call.
void nameFrames(QList<Frame> &frames)
{
    QHash<QString, QList<quint64>> lookups;
    // Both passes use this function, so names are searched under the same addresses that were
    // requested. Below the first frame, offset 0x50 is looked up as 0x4f. Offset 0 is kept, as the
    // unsigned subtraction would wrap around.
    const auto lookupAddress = [](qsizetype position, quint64 offset) {
        return position == 0 || offset == 0 ? offset : offset - 1;
    };
    for (qsizetype position = 0; position < frames.size(); ++position) {
        const Frame &item = frames.at(position);
        if (!item.unnamedImagePath.isEmpty())
            lookups[item.unnamedImagePath].append(lookupAddress(position, item.offset));
    }
    for (auto lookup = lookups.constBegin(); lookup != lookups.constEnd(); ++lookup) {
        const QHash<quint64, QString> names =
            AddressSymbolizer::functionNames(lookup.key(), lookup.value());
        for (qsizetype position = 0; position < frames.size(); ++position) {
            Frame &item = frames[position];
            // Frames that came with a symbol have an empty path, which is never a key in lookups,
            // so their names are not overwritten. An address without an answer keeps its
            // hexadecimal text.
            const auto name = names.constFind(lookupAddress(position, item.offset));
            if (item.unnamedImagePath == lookup.key() && name != names.constEnd())
                item.symbol = name.value();
        }
    }
}

// Lists crashed threads and those with a frame from an image whose name starts with "Ondrel". An
// unusable image list still gives lines, with "?" as the image; an unusable thread list gives
// none.
QStringList threadLines(const QJsonObject &body)
{
    const QJsonValue usedImages = body.value(QStringLiteral("usedImages"));
    const QJsonArray images =
        isListOf(usedImages, QJsonValue::Object) ? usedImages.toArray() : QJsonArray();
    const QJsonValue threads = body.value(QStringLiteral("threads"));
    if (!isListOf(threads, QJsonValue::Object))
        return {};
    QStringList lines;
    qsizetype number = 0;
    for (const QJsonValue &value : threads.toArray()) {
        const QJsonObject thread = value.toObject();
        const QJsonValue framesValue = thread.value(QStringLiteral("frames"));
        QList<Frame> frames;
        if (isListOf(framesValue, QJsonValue::Object)) {
            for (const QJsonValue &item : framesValue.toArray())
                frames.append(frame(item.toObject(), images));
        }
        const bool crashed = thread.value(QStringLiteral("triggered")) == QJsonValue(true);
        // Looks at the full stack, before the cut below, so a thread is listed even if its first
        // matching frame is too deep to be printed.
        const bool ours = std::any_of(frames.begin(), frames.end(), [](const Frame &item) {
            return item.image.startsWith(QStringLiteral("Ondrel"));
        });
        if (crashed || ours) {
            const QJsonValue queue = thread.value(QStringLiteral("queue"));
            lines.append(QStringLiteral("Thread ") + QString::number(number) +
                         (crashed ? QStringLiteral(" (crashed)") : QString()) + QLatin1Char(' ') +
                         (queue.isString() ? queue.toString() : QString()));
            // Cutting first limits the address lookups to frames that are printed. It removes
            // frames from the end, so the top frame keeps position 0, on which nameFrames depends.
            frames.resize(std::min<qsizetype>(frames.size(), BugReportService::framesPerThread));
            nameFrames(frames);
            for (const Frame &item : frames)
                lines.append(QStringLiteral("    ") + item.image + QStringLiteral("  ") +
                             item.symbol);
        }
        // Skipped threads are counted too, so the printed number is the thread's position in the
        // crash report.
        ++number;
    }
    return lines;
}

// The 4000 in the text and unreadablePrefixLength must be changed together. Shorter text is
// included whole.
QString fallbackSummary(const QString &text, const QString &fileName)
{
    return QStringLiteral("--- ") + fileName +
           QStringLiteral(" (unreadable; first 4000 characters)") + lineBreak +
           text.left(BugReportService::unreadablePrefixLength);
}

} // namespace

BugReportService::Actions BugReportService::Actions::standard()
{
    // compose picks its route from the results of mail and open, so both must report failure as
    // false.
    return Actions{
        .mail =
            [](const QString &subject, const QString &body,
               const std::optional<QString> &attachment) {
                return MailComposer::compose(MailComposer::Message{
                    .address = Endpoints::supportAddress(),
                    .subject = subject,
                    .body = body,
                    .attachment = attachment,
                });
            },
        .open = [](const QUrl &url) { return MailComposer::open(url); },
        .reveal = &FileReveal::reveal,
    };
}

QString BugReportService::crashFolder()
{
    return AppPaths::stateDirectory() + QStringLiteral("/crashes");
}

QString BugReportService::reportText(const QString &description, const Sources &sources,
                                     const QDateTime &now)
{
    // The diagnostic log is read before the other sections are built, so lines logged while
    // building them are not part of the report.
    sources.debugLog.flush();
    const QString diagnostic = sources.debugLog.combinedLog();
    const QStringList crashes = recentCrashReports(now, sources.crashFolder);
    // A blank line separates the sections, and an empty log or crash list gets a placeholder so
    // that its heading is not left bare.
    return QStringList{
        header(description, now),
        section(QStringLiteral("Settings (logins masked)"),
                SettingsTransferService::snapshot(sources.config, sources.defaults, now)),
        section(QStringLiteral("Logs tab (newest ") + QString::number(logEntryCount) +
                    QLatin1Char(')'),
                logSection(sources.logStore)),
        section(QStringLiteral("Diagnostic log"), diagnostic.isEmpty() ? emptySection : diagnostic),
        section(QStringLiteral("Crash reports (last 7 days)"),
                crashes.isEmpty() ? QStringLiteral("(none)") : crashes.join(lineBreak + lineBreak)),
    }
        .join(lineBreak + lineBreak);
}

// Blank output lines are dropped and the others indented under the summary. Without output the
// block ends in the summary's line break, which shows as a blank line before the next block.
QString BugReportService::entryBlock(const LogEntry &entry)
{
    QString block = QLatin1Char('[') +
                    IcuDateTime::formatStyle(entry.date, IcuDateTime::Style::Short,
                                             IcuDateTime::Style::Medium) +
                    QStringLiteral("] [") + rawValue(entry.category) + QStringLiteral("] [") +
                    status(entry) + QStringLiteral("] ") + entry.summary + lineBreak;
    QStringList lines;
    for (const QString &line : entry.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(QStringLiteral("    ") + line);
    return block + lines.join(lineBreak);
}

QString BugReportService::subject()
{
    return QStringLiteral("Ondrel Bug Report (") + AppInfo::versionDescription() + QLatin1Char(')');
}

QString BugReportService::emailBody(const QString &description, bool attachedLogs)
{
    return QStringList{
        QStringLiteral("What happened:"),
        describedOrPlaceholder(description),
        QString(),
        QStringLiteral("---"),
        QStringLiteral("Ondrel ") + AppInfo::versionDescription(),
        AppInfo::osDescription(),
        QStringLiteral("Diagnostic logs: ") +
            (attachedLogs ? QStringLiteral("attached") : QStringLiteral("not attached")),
    }
        .join(lineBreak);
}

QUrl BugReportService::mailtoUrl(const QString &subject, const QString &body)
{
    return MailComposer::mailtoUrl(Endpoints::supportAddress(), subject, body);
}

// Tries the mail program first, since only that route can carry the file. The mailto address holds
// just subject and body, so the file is then shown to the member, but only once the address has
// opened.
BugReportService::Outcome BugReportService::compose(const QString &description,
                                                    const std::optional<QString> &attachment,
                                                    const Actions &actions)
{
    const QString mailSubject = subject();
    // Fixed before it is known which route works, so "attached" means that a file was supplied,
    // not that the mail program already has it.
    const QString body = emailBody(description, attachment.has_value());
    if (actions.mail(mailSubject, body, attachment))
        return Outcome::composed;
    if (!actions.open(mailtoUrl(mailSubject, body)))
        return Outcome::notOpened;
    if (!attachment)
        return Outcome::mailtoOpened;
    actions.reveal(*attachment);
    return Outcome::manualAttachment;
}

QStringList BugReportService::recentCrashReports(const QDateTime &now, const QString &folder)
{
    QList<CrashFile> files = crashFiles(folder);
    // A file exactly seven days old is kept. One dated after now has a negative age and is kept as
    // well.
    files.removeIf([&now](const CrashFile &file) {
        return file.modified.secsTo(now) > crashMaximumAgeSeconds;
    });
    // Files with equal times keep the order in which crashFiles found them.
    std::stable_sort(files.begin(), files.end(), [](const CrashFile &left, const CrashFile &right) {
        return left.modified > right.modified;
    });
    QStringList summaries;
    // The limit counts files, not summaries: if one of the newest three cannot be read, two are
    // returned and no older file takes its place.
    for (qsizetype index = 0; index < std::min<qsizetype>(files.size(), crashReportCount);
         ++index) {
        if (const auto text = readUtf8(files.at(index).path))
            summaries.append(summarizeCrashReport(*text, files.at(index).name));
    }
    return summaries;
}

// Expects one line of JSON as a header and a second JSON object as the rest of the text. If either
// part is missing or does not parse, the beginning of the raw text is returned instead.
QString BugReportService::summarizeCrashReport(const QString &text, const QString &fileName)
{
    qsizetype start = 0;
    // Leading line breaks would make the header look empty. For "\n{a}\n{b}" start becomes 1 and
    // cut 4, which leaves {a} and {b}.
    while (start < text.size() && text.at(start) == QLatin1Char('\n'))
        ++start;
    const qsizetype cut = text.indexOf(QLatin1Char('\n'), start);
    if (cut < 0)
        return fallbackSummary(text, fileName);
    const QString headerText = text.mid(start, cut - start);
    const QString bodyText = text.mid(cut + 1);
    if (headerText.trimmed().isEmpty() || bodyText.trimmed().isEmpty())
        return fallbackSummary(text, fileName);
    const auto head = jsonObject(headerText);
    const auto body = jsonObject(bodyText);
    if (!head || !body)
        return fallbackSummary(text, fileName);

    const QString unknown = QStringLiteral("?");
    // A missing key shows as "?", so one absent field does not cost the rest of the summary.
    QStringList lines{
        QStringLiteral("--- ") + fileName,
        QStringLiteral("Version: ") + valueOr(*head, QStringLiteral("app_version"), unknown) +
            QStringLiteral(" (") + valueOr(*head, QStringLiteral("build_version"), unknown) +
            QStringLiteral("), ") + valueOr(*head, QStringLiteral("os_version"), unknown),
        QStringLiteral("Launched: ") + valueOr(*body, QStringLiteral("procLaunch"), unknown) +
            QStringLiteral(" · Crashed: ") + valueOr(*body, QStringLiteral("captureTime"), unknown),
    };
    // The exception line is optional, as are the reason and the threads after it; unusable data
    // leaves a part out without affecting the others.
    const QJsonValue exception = body->value(QStringLiteral("exception"));
    if (exception.isObject()) {
        const QJsonObject object = exception.toObject();
        lines.append(QStringLiteral("Exception: ") +
                     valueOr(object, QStringLiteral("type"), unknown) + QLatin1Char(' ') +
                     valueOr(object, QStringLiteral("signal"), {}) + QLatin1Char(' ') +
                     valueOr(object, QStringLiteral("subtype"), {}));
    }
    if (const auto reason = reasonLine(*body))
        lines.append(*reason);
    lines.append(threadLines(*body));
    return lines.join(lineBreak);
}
