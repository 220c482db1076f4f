#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <optional>

// Reads the update feed's XML as a stream of events for a subclass to gather what it needs.
// Element names come as written, prefix included, and text as UTF-8. No entity is ever expanded
// or fetched, no external subset is loaded, and libxml2's limits on depth, text size and
// amplification stay on; nothing is written to the standard error stream.
class FeedXmlReader
{
public:
    // The attributes of one start tag, valid during the call that passes them.
    class Attributes
    {
    public:
        explicit Attributes(const unsigned char *const *pairs)
            : m_pairs(pairs)
        {}
        std::optional<QByteArrayView> value(QLatin1StringView name) const;

    private:
        const unsigned char *const *m_pairs;
    };

    virtual ~FeedXmlReader() = default;

    // Passes the document's events to this reader. False when the document is not well-formed
    // XML to its end; the events before the fault have arrived by then.
    bool read(const QByteArray &document);

protected:
    virtual void startElement(QByteArrayView name, const Attributes &attributes) = 0;
    virtual void endElement(QByteArrayView name) = 0;
    virtual void characters(QByteArrayView text) = 0;
    virtual void cdata(QByteArrayView data) = 0;

private:
    static FeedXmlReader &readerOf(void *context);
};
