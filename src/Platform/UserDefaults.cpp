/*
 * Keeps typed preferences in a JSON object in memory, read from the file at construction and
 * handed whole to the background writer after each change. Getters look only at memory and check
 * the stored type. Setters update the object, then drop or replace the member's cached text, then
 * queue the write and announce the key. That order matters, because the file is put together from
 * the cached texts and a stale one would be written in place of the new value.
 */
#include "Platform/UserDefaults.h"

#include "Platform/AppPaths.h"
#include "Platform/BackgroundFileWriter.h"
#include "Platform/DamagedFile.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/JsonNumber.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Bytes are kept apart from text by wrapping them in an object with this one key.
const QString dataMarker = QStringLiteral("$data");

// Qt's indented text of a one-member object is "{\n", the member, "\n}\n".
constexpr qsizetype objectOpening = 2;
constexpr qsizetype objectClosing = 3;

// Gives one member as it stands inside a larger object: for key a and value true, Qt's "{\n
// \"a\": true\n}\n" loses 2 bytes in front and 3 at the end, leaving the indented line without a
// line break.
QByteArray indentedMember(const QString &key, const QJsonValue &value)
{
    const QByteArray text =
        QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Indented);
    return text.sliced(objectOpening, text.size() - objectOpening - objectClosing);
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults()
{
    BackgroundFileWriter::shared().waitFor(m_filePath);
}

QString UserDefaults::defaultFilePath()
{
    return AppPaths::configDirectory() + QStringLiteral("/defaults.json");
}

void UserDefaults::load()
{
    // A write still queued for this path, perhaps from an earlier object, has to finish first or
    // old contents would be read.
    BackgroundFileWriter::shared().waitFor(m_filePath);
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // After this or a parse failure the object starts empty, so getters give no value and the
        // next set writes only what was set since.
        DamagedFile::keep(m_filePath, file.errorString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        DamagedFile::keep(m_filePath, error.error != QJsonParseError::NoError
                                          ? error.errorString()
                                          : QStringLiteral("not a JSON object"));
        return;
    }
    m_values = document.object();
}

void UserDefaults::store()
{
    // The values stay in memory, so the member sees no change until the next start; the
    // diagnostic log keeps why they went missing then.
    // The destructor waits for the file's writes, so the object outlives the call.
    const QString fileName = QFileInfo(m_filePath).fileName();
    BackgroundFileWriter::shared().write(
        m_filePath, serialized(), std::nullopt, [this, fileName](const QString &reason) {
            logWarning(fileName + QStringLiteral(" could not be saved (") + reason +
                       QLatin1Char(')'));
            // The queued call emits from the event loop of this object's thread, and Qt drops it
            // if the object is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, reason] { Q_EMIT storeFailed(reason); }, Qt::QueuedConnection);
        });
}

// The bytes Qt's indented writer gives for the whole object, put together from the members'
// texts in the object's own order.
QByteArray UserDefaults::serialized()
{
    // Joining no members would leave an empty line between the braces, which Qt's writer does not
    // produce.
    if (m_values.isEmpty())
        return QByteArrayLiteral("{\n}\n");
    QByteArrayList members;
    members.reserve(m_values.size());
    for (auto member = m_values.constBegin(); member != m_values.constEnd(); ++member)
        members.append(memberText(member.key(), member.value()));
    return "{\n" + members.join(",\n") + "\n}\n";
}

// A cached text is returned without a look at the value, so whoever changes a member must drop or
// replace its entry before store runs. On a miss the text is made once and kept.
QByteArray UserDefaults::memberText(const QString &key, const QJsonValue &value)
{
    auto known = m_memberTexts.find(key);
    if (known == m_memberTexts.end())
        known = m_memberTexts.insert(key, indentedMember(key, value));
    return known.value();
}

std::optional<bool> UserDefaults::boolean(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    // A missing key reads as undefined, so the type test covers it too. Nothing is converted: a
    // stored 1 or "true" gives no value.
    if (!stored.isBool())
        return std::nullopt;
    return stored.toBool();
}

std::optional<qint64> UserDefaults::integer(const QString &key) const
{
    return JsonNumber::whole<qint64>(m_values.value(key));
}

std::optional<double> UserDefaults::real(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    if (!stored.isDouble())
        return std::nullopt;
    return stored.toDouble();
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

// One item that is not a string makes the whole list count as missing, while an empty array gives
// an empty list.
std::optional<QStringList> UserDefaults::stringList(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &item : stored.toArray()) {
        if (!item.isString())
            return std::nullopt;
        result.append(item.toString());
    }
    return result;
}

// Accepts only an object whose single member is the marker with a string. Decoding is strict, so a
// stray character gives no value instead of shortened bytes.
std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    const QJsonObject wrapper = stored.toObject();
    if (!stored.isObject() || wrapper.size() != 1 || !wrapper.value(dataMarker).isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        wrapper.value(dataMarker).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QJsonObject> UserDefaults::object(const QString &key) const
{
    const QJsonValue stored = m_values.value(key);
    // Wrapped bytes are an object in the file as well, so whatever data can decode is kept from
    // callers here.
    if (!stored.isObject() || data(key))
        return std::nullopt;
    return stored.toObject();
}

void UserDefaults::setBoolean(const QString &key, bool value)
{
    setValue(key, value);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    // JSON numbers are held as doubles here, exact for whole numbers up to 2^53, which leaves
    // ample room for times in milliseconds.
    setValue(key, static_cast<double>(value));
}

void UserDefaults::setReal(const QString &key, double value)
{
    setValue(key, value);
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    setValue(key, value);
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

// Base64 needs no escaping, so the member's text is Qt's text for an empty marker with the
// encoded bytes put between its quotes, without Qt writing them out character by character.
void UserDefaults::setData(const QString &key, const QByteArray &value)
{
    const QByteArray encoded = value.toBase64();
    QByteArray text = indentedMember(key, QJsonObject{{dataMarker, QString()}});
    // The last pair of quotes is the marker's empty value, even when the key is empty too, and +1
    // lands between them: "" becomes "AQI=" for the bytes 1 and 2.
    text.insert(text.lastIndexOf("\"\"") + 1, encoded);
    m_values.insert(key, QJsonObject{{dataMarker, QString::fromLatin1(encoded)}});
    // Replaces any older text, so the store below finds this one and does not have Qt render the
    // value.
    m_memberTexts.insert(key, std::move(text));
    storeAndAnnounce(key);
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    // Setting null or undefined means removing the key, so no setter puts a null into the object.
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    m_values.insert(key, value);
    // Has to come before the store, which would otherwise write the old text again.
    m_memberTexts.remove(key);
    storeAndAnnounce(key);
}

void UserDefaults::remove(const QString &key)
{
    // Removing an absent key causes neither a write nor a signal.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    m_memberTexts.remove(key);
    storeAndAnnounce(key);
}

void UserDefaults::storeAndAnnounce(const QString &key)
{
    // Queued before the signal, so a slot that sets another value has its newer write queued after
    // this one.
    store();
    Q_EMIT valueChanged(key);
}
