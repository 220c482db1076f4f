#include "Services/Update/FeedXmlReader.h"

#include <libxml/parser.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

QByteArrayView bytes(const xmlChar *text, int length)
{
    return {reinterpret_cast<const char *>(text), length};
}

QByteArrayView name(const xmlChar *text)
{
    return QByteArrayView(reinterpret_cast<const char *>(text));
}

struct ParserContextDeleter
{
    void operator()(xmlParserCtxt *context) const
    {
        // Holds the declarations of an internal subset, kept by libxml2 and never used here.
        xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

void ignoreMessage(void *, const char *, ...) {}

// libxml2 reports through the thread's error handlers, which print to the standard error stream
// by default, also for faults outside the parser context (a failed encoding conversion). They are
// silenced for one parse and put back after it.
class QuietErrors
{
public:
    QuietErrors()
        : m_generic(xmlGenericError)
        , m_genericContext(xmlGenericErrorContext)
        , m_structured(xmlStructuredError)
        , m_structuredContext(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreMessage);
        xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    }

    ~QuietErrors()
    {
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    }

    Q_DISABLE_COPY_MOVE(QuietErrors)

private:
    xmlGenericErrorFunc m_generic;
    void *m_genericContext;
    xmlStructuredErrorFunc m_structured;
    void *m_structuredContext;
};

void initializeLibxml()
{
    static const bool initialized = [] {
        xmlInitParser();
        return true;
    }();
    Q_UNUSED(initialized);
}

} // namespace

std::optional<QByteArrayView> FeedXmlReader::Attributes::value(QLatin1StringView wanted) const
{
    if (!m_pairs)
        return std::nullopt;
    const QByteArrayView key(wanted.data(), wanted.size());
    for (const unsigned char *const *pair = m_pairs; pair[0]; pair += 2) {
        if (name(pair[0]) == key)
            return pair[1] ? name(pair[1]) : QByteArrayView();
    }
    return std::nullopt;
}

FeedXmlReader &FeedXmlReader::readerOf(void *context)
{
    return *static_cast<FeedXmlReader *>(context);
}

// The plain (SAX1) interface: element names come as written, prefix included, and no prefix is
// ever resolved, so an undeclared one is no error. libxml2 notes an internal subset's entities for
// itself but, with a handler of our own, looks them up only through the entity callbacks, and the
// external subset loads only through its callback: all of them stay unset. So no entity is ever
// expanded or fetched; a reference other than the predefined and character ones ends the parse, or
// is dropped when the document names an external subset.
bool FeedXmlReader::read(const QByteArray &document)
{
    if (document.size() > std::numeric_limits<int>::max())
        return false;
    initializeLibxml();
    const QuietErrors quiet;
    xmlSAXHandler handler{};
    handler.initialized = 1;
    handler.startElement = [](void *context, const xmlChar *element, const xmlChar **attributes) {
        readerOf(context).startElement(name(element), Attributes(attributes));
    };
    handler.endElement = [](void *context, const xmlChar *element) {
        readerOf(context).endElement(name(element));
    };
    handler.characters = [](void *context, const xmlChar *text, int length) {
        readerOf(context).characters(bytes(text, length));
    };
    handler.ignorableWhitespace = handler.characters;
    handler.cdataBlock = [](void *context, const xmlChar *data, int length) {
        readerOf(context).cdata(bytes(data, length));
    };
    // The first bytes go in alone so that libxml2 tells the encoding from them; the rest follows in
    // one piece, so a CDATA section always arrives whole.
    const int head = static_cast<int>(std::min<qsizetype>(document.size(), 4));
    const std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, this, document.constData(), head, nullptr));
    if (!context)
        return false;
    // Without XML_PARSE_HUGE libxml2 keeps its limits on depth, text size and amplification.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    xmlParseChunk(context.get(), document.constData() + head,
                  static_cast<int>(document.size()) - head, 1);
    return context->wellFormed != 0;
}
