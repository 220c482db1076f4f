#pragma once

#include "Models/CompactJsonWriter.h"
#include "Models/Session.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>

// Each session's compact JSON as a store last wrote it, by id. A store rewrites its file with
// sessions that are mostly unchanged, and comparing a session costs a fraction of writing it.
class SessionTextCache
{
public:
    // Appends the session's text to the writer: the text of the last pass when the session is
    // unchanged since, else a new one.
    void write(CompactJsonWriter &writer, const Session &session);
    // Ends a pass: only the sessions written in it are kept for the next.
    void finishPass();

private:
    using Texts = QHash<QString, std::pair<Session, QByteArray>>;

    Texts m_lastPass;
    Texts m_thisPass;
};
