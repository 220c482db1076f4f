/*
 * Turns the feed's XML events into update items, tracking by element depth which item and which of
 * its fields is open. A field's text gathers between its tags and is stored at its end tag; the
 * item is judged at its own end tag and kept, skipped with a count, or dropped. The result is
 * handed out only when the whole document proved well-formed.
 */
#include "Services/Update/UpdateFeedParser.h"

#include "Services/Network/Characters.h"
#include "Services/Update/FeedXmlReader.h"
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateFeedKeys.h"

#include <algorithm>
#include <optional>

namespace {

// What one field keeps of its raw text: enough for any bounded text in UTF-8, with room to see
// that it was longer.
constexpr qsizetype maximumFieldBytes = UpdateFeedParser::maximumTextLength * 4 + 4;

bool isVersion(const QString &text)
{
    // The ranges are compared by hand so that only ASCII letters and digits pass: "1.2.0-beta" is
    // a version, "1.2/3" is not.
    return !text.isEmpty() && text.size() <= UpdateFeedParser::maximumVersionLength &&
           std::all_of(text.cbegin(), text.cend(), [](QChar character) {
               return (character >= QLatin1Char('0') && character <= QLatin1Char('9')) ||
                      (character >= QLatin1Char('a') && character <= QLatin1Char('z')) ||
                      (character >= QLatin1Char('A') && character <= QLatin1Char('Z')) ||
                      QStringLiteral(" .-+_").contains(character);
           });
}

QString boundedText(const QString &text)
{
    return UpdateFeedParser::bounded(text, UpdateFeedParser::maximumTextLength);
}

bool is(QByteArrayView name, QLatin1StringView key)
{
    return name == QByteArrayView(key.data(), key.size());
}

bool isComplete(const UpdateItem &item)
{
    // A missing or unreadable build number is 0 or whatever the item started with, so the test for
    // a positive one catches both.
    return item.build > 0 && !item.shortVersion.isEmpty() && item.archiveUrl.isValid();
}

// Gathers the items: each child element of an item is one field, and its text is all the text
// inside it, nested elements' included.
class ItemReader final : public FeedXmlReader
{
public:
    UpdateFeedParser::Result takeResult() { return std::move(m_result); }

private:
    void startElement(QByteArrayView name, const Attributes &attributes) override
    {
        ++m_depth;
        if (!m_itemDepth) {
            if (is(name, UpdateFeedKeys::item)) {
                m_itemDepth = m_depth;
                // A fresh item, so no field of the one before carries over.
                m_item = UpdateItem();
            }
            return;
        }
        // Only direct children of the item open a field. Deeper elements leave the field and its
        // text alone, so "a<b>c</b>" inside a description gathers as "ac".
        if (m_depth != *m_itemDepth + 1)
            return;
        m_field = name.toByteArray();
        m_text.clear();
        if (is(name, UpdateFeedKeys::enclosure))
            readEnclosure(attributes);
    }

    void endElement(QByteArrayView) override
    {
        // The depth still counts the element being closed, so it is compared before it goes down.
        if (m_itemDepth && m_depth == *m_itemDepth + 1) {
            readField(QString::fromUtf8(m_text).trimmed());
        } else if (m_itemDepth && m_depth == *m_itemDepth) {
            addItem();
            m_itemDepth.reset();
        }
        --m_depth;
    }

    void characters(QByteArrayView text) override
    {
        // Text directly inside the item, between its fields, belongs to none and is passed over.
        // Past the cap the rest of a field is dropped while parsing goes on.
        if (m_itemDepth && m_depth > *m_itemDepth && m_text.size() < maximumFieldBytes)
            m_text += text.first(std::min(text.size(), maximumFieldBytes - m_text.size()));
    }

    void cdata(QByteArrayView data) override { characters(data); }

    void readEnclosure(const Attributes &attributes)
    {
        const QByteArrayView url = attributes.value(UpdateFeedKeys::enclosureUrl).value_or("");
        m_item.archiveUrl = QUrl(QString::fromUtf8(url).trimmed());
        bool ok = false;
        const qint64 length =
            QString::fromUtf8(attributes.value(UpdateFeedKeys::enclosureLength).value_or(""))
                .toLongLong(&ok);
        // A length that is missing, not a number or not positive leaves the item's initial value.
        if (ok && length > 0)
            m_item.archiveLength = length;
    }

    void readField(const QString &text)
    {
        // A field that appears twice takes its later value, except that an empty channel never
        // replaces an earlier one. The version stays uncut here because addItem checks it in full.
        if (is(m_field, UpdateFeedKeys::title))
            m_item.title = boundedText(text);
        else if (is(m_field, UpdateFeedKeys::shortVersion))
            m_item.shortVersion = text;
        else if (is(m_field, UpdateFeedKeys::build))
            m_item.build = text.toLongLong();
        else if (is(m_field, UpdateFeedKeys::channel) && !text.isEmpty())
            m_item.channel =
                UpdateFeedParser::bounded(text, UpdateFeedParser::maximumVersionLength);
        else if (is(m_field, UpdateFeedKeys::signature))
            m_item.signature = QByteArray::fromBase64(text.toLatin1());
        else if (is(m_field, UpdateFeedKeys::pubDate))
            m_item.pubDate = boundedText(text);
        else if (is(m_field, UpdateFeedKeys::description))
            m_item.description = boundedText(text);
        else if (is(m_field, UpdateFeedKeys::detailedNotes))
            m_item.detailedNotes = boundedText(text);
    }

    void addItem()
    {
        // An incomplete item is dropped without being counted; only a complete one with an
        // unacceptable version adds to the skipped items.
        if (!isComplete(m_item))
            return;
        if (!isVersion(m_item.shortVersion)) {
            // The count is tested before it goes up, so only the first skipped version is quoted.
            if (m_result.skippedItems++ == 0)
                m_result.firstSkippedVersion =
                    UpdateFeedParser::bounded(m_item.shortVersion, UpdateFeedParser::quotedLength);
            return;
        }
        m_result.items.append(std::move(m_item));
    }

    UpdateFeedParser::Result m_result;
    int m_depth = 0;
    // The depth of the open item, empty outside one. With the item at depth 3 its fields are at 4,
    // and anything deeper is text of a field.
    std::optional<int> m_itemDepth;
    UpdateItem m_item;
    QByteArray m_field;
    QByteArray m_text;
};

} // namespace

UpdateFeedParser::Result UpdateFeedParser::parse(const QByteArray &document)
{
    ItemReader reader;
    // A fault anywhere discards even the items completed before it, so a feed that broke off is
    // never taken for a shorter one.
    if (!reader.read(document))
        throw UpdateError(UpdateError::feedInvalid,
                          QStringLiteral("The update feed could not be read."));
    return reader.takeResult();
}

QString UpdateFeedParser::bounded(const QString &text, qsizetype length)
{
    // A text whose UTF-16 size already fits is returned without counting its characters.
    if (text.size() <= length || Characters::count(text) <= length)
        return text;
    // One place is kept for the ellipsis: with a length of 200, a text of 250 characters becomes
    // its first 199 and "…".
    return Characters::prefix(text, length - 1) + QStringLiteral("…");
}
