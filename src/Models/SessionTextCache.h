#pragma once

#include "Models/CompactJsonWriter.h"
#include "Models/Session.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// Each session's compact JSON as a store last wrote it, by id. A store rewrites its file with
// sessions that are mostly unchanged, and comparing a session costs a fraction of writing it.
class SessionTextCache
{
public:
    // Appends the sessions to the writer as one array, in one pass: a session unchanged since
    // the last pass takes its text from there. Only the sessions of this pass are kept.
    void writeArray(CompactJsonWriter &writer, const QList<Session> &sessions);

private:
    using Texts = QHash<QString, std::pair<Session, QByteArray>>;

    void write(CompactJsonWriter &writer, const Session &session);

    Texts m_lastPass;
    Texts m_thisPass;
};
