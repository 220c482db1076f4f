/*
 * Holds the current topic id and emits topicIdChanged only when the new value differs from the old
 * one.
 */
#include "Stores/DocumentationSelectionStore.h"

DocumentationSelectionStore::DocumentationSelectionStore(OptionalText firstTopicId, QObject *parent)
    : QObject(parent)
    , m_topicId(std::move(firstTopicId))
{}

void DocumentationSelectionStore::setTopicId(const OptionalText &value)
{
    if (m_topicId == value)
        return;
    m_topicId = value;
    Q_EMIT topicIdChanged();
}
