#include "Services/Update/UpdateFeedParser.h"

#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateFeedKeys.h"

#include <QXmlStreamReader>

namespace {

void readEnclosure(const QXmlStreamAttributes &attributes, UpdateItem &item)
{
    item.archiveUrl = QUrl(attributes.value(UpdateFeedKeys::enclosureUrl).toString().trimmed());
    bool ok = false;
    const qint64 length = attributes.value(UpdateFeedKeys::enclosureLength).toLongLong(&ok);
    if (ok && length > 0)
        item.archiveLength = length;
}

void readField(QXmlStreamReader &reader, UpdateItem &item)
{
    const auto name = reader.qualifiedName();
    if (name == UpdateFeedKeys::enclosure) {
        readEnclosure(reader.attributes(), item);
        reader.skipCurrentElement();
        return;
    }
    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (name == UpdateFeedKeys::title)
        item.title = text;
    else if (name == UpdateFeedKeys::shortVersion)
        item.shortVersion = text;
    else if (name == UpdateFeedKeys::build)
        item.build = text.toLongLong();
    else if (name == UpdateFeedKeys::channel && !text.isEmpty())
        item.channel = text;
    else if (name == UpdateFeedKeys::signature)
        item.signature = QByteArray::fromBase64(text.toLatin1());
    else if (name == UpdateFeedKeys::pubDate)
        item.pubDate = text;
    else if (name == UpdateFeedKeys::description)
        item.description = text;
    else if (name == UpdateFeedKeys::detailedNotes)
        item.detailedNotes = text;
}

UpdateItem readItem(QXmlStreamReader &reader)
{
    UpdateItem item;
    while (reader.readNextStartElement())
        readField(reader, item);
    return item;
}

bool isComplete(const UpdateItem &item)
{
    return item.build > 0 && !item.shortVersion.isEmpty() && item.archiveUrl.isValid();
}

} // namespace

QList<UpdateItem> UpdateFeedParser::parse(const QByteArray &document)
{
    QList<UpdateItem> items;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == UpdateFeedKeys::item) {
            UpdateItem item = readItem(reader);
            if (isComplete(item))
                items.append(std::move(item));
        }
    }
    if (reader.hasError())
        throw UpdateError(UpdateError::feedInvalid,
                          QStringLiteral("The update feed could not be read."));
    return items;
}
