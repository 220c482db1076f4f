/*
 * Holds the search text and derives the topic list from it on each request, while the selected
 * topic id lives in a selection store outside this object. A change in that store, from here or
 * elsewhere, is passed on as changed(), so a view needs just that one signal for both.
 */
#include "ViewModels/DocumentationViewModel.h"

#include "Stores/DocumentationSelectionStore.h"

#include <algorithm>

DocumentationViewModel::DocumentationViewModel(DocumentationSelectionStore &selection,
                                               QObject *parent)
    : QObject(parent)
    , m_selection(selection)
{
    connect(&m_selection, &DocumentationSelectionStore::topicIdChanged, this,
            &DocumentationViewModel::changed);
}

void DocumentationViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // The query is already stored, so slots that run when the selection moves see the new list. An
    // empty result leaves the selection where it was.
    const auto results = visibleTopics();
    const auto &current = m_selection.topicId();
    const bool selectedIsListed =
        current && std::any_of(results.begin(), results.end(),
                               [&current](const auto &topic) { return topic.id == *current; });
    if (!results.isEmpty() && !selectedIsListed)
        m_selection.setTopicId(results.first().id);
    // Needed when only the query changed. If the selection moved too, the store's signal may
    // already have sent changed() once.
    Q_EMIT changed();
}

QList<DocumentationTopic> DocumentationViewModel::visibleTopics() const
{
    return DocumentationTopic::matching(m_query, DocumentationTopic::all());
}

std::optional<DocumentationTopic> DocumentationViewModel::selectedTopic() const
{
    const auto &id = m_selection.topicId();
    if (!id)
        return std::nullopt;
    return DocumentationTopic::topic(*id, DocumentationTopic::all());
}

void DocumentationViewModel::select(const std::optional<QString> &topicId)
{
    m_selection.setTopicId(topicId);
}

// The query is not touched, so the opened topic may lie outside the visible list until the next
// change of the query.
void DocumentationViewModel::open(const QString &topicId)
{
    m_selection.setTopicId(topicId);
}

QList<DocumentationTopic> DocumentationViewModel::relatedTopics(const DocumentationTopic &topic)
{
    QList<DocumentationTopic> result;
    for (const QString &id : topic.related) {
        if (auto found = DocumentationTopic::topic(id, DocumentationTopic::all()))
            result.append(std::move(*found));
    }
    return result;
}

QList<TextFind::Segment> DocumentationViewModel::highlighted(const QString &text) const
{
    return TextFind::segments(text, m_query);
}
