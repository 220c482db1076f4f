#pragma once

#include "Models/DocumentationTopic.h"
#include "Models/TextFind.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DocumentationSelectionStore;

// The documentation window without its widgets: the search, the filtered topic list and the
// rule that keeps the selection among the search results.
class DocumentationViewModel : public QObject
{
    Q_OBJECT
public:
    explicit DocumentationViewModel(DocumentationSelectionStore &selection,
                                    QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    // Filters again and moves the selection to the first result when it is not among them.
    void setQuery(const QString &query);

    QList<DocumentationTopic> visibleTopics() const;
    // None shows "Choose a topic".
    std::optional<DocumentationTopic> selectedTopic() const;
    void select(const std::optional<QString> &topicId);
    // A related topic's button: the search stays.
    void open(const QString &topicId);
    // The related ids that name a topic, in their order.
    static QList<DocumentationTopic> relatedTopics(const DocumentationTopic &topic);

    QList<TextFind::Segment> highlighted(const QString &text) const;

Q_SIGNALS:
    void changed();

private:
    DocumentationSelectionStore &m_selection;
    QString m_query;
};
