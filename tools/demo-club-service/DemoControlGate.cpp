/*
 * Checks a control request in a fixed order: token, then method, then content type, then body,
 * stopping at the first that fails. A request without the right token gets 403 whatever else it
 * holds. The token is drawn once, at construction.
 */
#include "DemoControlGate.h"

#include <QRandomGenerator>

namespace {

QByteArray randomToken()
{
    // The fill works in whole 32-bit words: 16 bytes are 4 words and become 32 hex characters. A
    // size that is no multiple of 4 would leave uninitialized bytes at the end.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return bytes.toHex();
}

// Compares in time independent of where the texts differ.
bool sameText(QByteArrayView left, QByteArrayView right)
{
    // Equal sizes let the loop index both texts with one counter.
    if (left.size() != right.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i) {
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

bool isJsonContentType(const QByteArray &contentType)
{
    // "Application/JSON; charset=utf-8" becomes "application/json". Splitting an empty header
    // still gives one empty part, so first() is valid.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    return mediaType == "application/json";
}

} // namespace

DemoControlGate::DemoControlGate()
    : m_token(randomToken())
{}

std::optional<DemoResponse> DemoControlGate::refusal(const DemoRequest &request) const
{
    if (!carriesToken(request)) {
        return DemoResponse::error(403, QStringLiteral("The control token is missing or wrong"));
    }
    if (request.method == "GET" || request.method == "HEAD") {
        return std::nullopt;
    }
    if (!isJsonContentType(request.header("content-type"))) {
        return DemoResponse::error(415, QStringLiteral("Send the body as application/json"));
    }
    if (!request.jsonBody()) {
        return DemoResponse::error(400, QStringLiteral("A JSON object is required"));
    }
    return std::nullopt;
}

bool DemoControlGate::carriesToken(const DemoRequest &request) const
{
    return sameText(request.header(tokenHeader.toByteArray()), m_token);
}
