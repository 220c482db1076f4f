/*
 * Writes a list of sessions as one JSON array, serialising only the new or changed ones. The
 * finished pass becomes the lookup for the next.
 */
#include "Models/SessionTextCache.h"

void SessionTextCache::writeArray(CompactJsonWriter &writer, const QList<Session> &sessions)
{
    writer.beginArray();
    for (const Session &session : sessions)
        write(writer, session);
    writer.endArray();
    // Swapping only now keeps lookups on the previous pass and forgets sessions no longer listed.
    m_lastPass = std::exchange(m_thisPass, {});
}

void SessionTextCache::write(CompactJsonWriter &writer, const Session &session)
{
    const auto known = m_lastPass.constFind(session.id);
    QByteArray text;
    if (known != m_lastPass.cend() && known->first == session) {
        text = known->second;
    } else {
        CompactJsonWriter sessionWriter;
        session.writeJson(sessionWriter);
        text = sessionWriter.text();
    }
    writer.rawValue(text);
    m_thisPass.insert(session.id, {session, std::move(text)});
}
