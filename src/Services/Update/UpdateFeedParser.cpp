#include "Services/Update/UpdateFeedParser.h"

#include "Services/Update/FeedXmlReader.h"
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateFeedKeys.h"

#include <optional>

namespace {

bool is(QByteArrayView name, QLatin1StringView key)
{
    return name == QByteArrayView(key.data(), key.size());
}

bool isComplete(const UpdateItem &item)
{
    return item.build > 0 && !item.shortVersion.isEmpty() && item.archiveUrl.isValid();
}

// Gathers the items: each child element of an item is one field, and its text is all the text
// inside it, nested elements' included.
class ItemReader final : public FeedXmlReader
{
public:
    QList<UpdateItem> takeItems() { return std::move(m_items); }

private:
    void startElement(QByteArrayView name, const Attributes &attributes) override
    {
        ++m_depth;
        if (!m_itemDepth) {
            if (is(name, UpdateFeedKeys::item)) {
                m_itemDepth = m_depth;
                m_item = UpdateItem();
            }
            return;
        }
        if (m_depth != *m_itemDepth + 1)
            return;
        m_field = name.toByteArray();
        m_text.clear();
        if (is(name, UpdateFeedKeys::enclosure))
            readEnclosure(attributes);
    }

    void endElement(QByteArrayView) override
    {
        if (m_itemDepth && m_depth == *m_itemDepth + 1) {
            readField(QString::fromUtf8(m_text).trimmed());
        } else if (m_itemDepth && m_depth == *m_itemDepth) {
            if (isComplete(m_item))
                m_items.append(std::move(m_item));
            m_itemDepth.reset();
        }
        --m_depth;
    }

    void characters(QByteArrayView text) override
    {
        if (m_itemDepth && m_depth > *m_itemDepth)
            m_text += text;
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
        if (ok && length > 0)
            m_item.archiveLength = length;
    }

    void readField(const QString &text)
    {
        if (is(m_field, UpdateFeedKeys::title))
            m_item.title = text;
        else if (is(m_field, UpdateFeedKeys::shortVersion))
            m_item.shortVersion = text;
        else if (is(m_field, UpdateFeedKeys::build))
            m_item.build = text.toLongLong();
        else if (is(m_field, UpdateFeedKeys::channel) && !text.isEmpty())
            m_item.channel = text;
        else if (is(m_field, UpdateFeedKeys::signature))
            m_item.signature = QByteArray::fromBase64(text.toLatin1());
        else if (is(m_field, UpdateFeedKeys::pubDate))
            m_item.pubDate = text;
        else if (is(m_field, UpdateFeedKeys::description))
            m_item.description = text;
        else if (is(m_field, UpdateFeedKeys::detailedNotes))
            m_item.detailedNotes = text;
    }

    QList<UpdateItem> m_items;
    int m_depth = 0;
    std::optional<int> m_itemDepth;
    UpdateItem m_item;
    QByteArray m_field;
    QByteArray m_text;
};

} // namespace

QList<UpdateItem> UpdateFeedParser::parse(const QByteArray &document)
{
    ItemReader reader;
    if (!reader.read(document))
        throw UpdateError(UpdateError::feedInvalid,
                          QStringLiteral("The update feed could not be read."));
    return reader.takeItems();
}
