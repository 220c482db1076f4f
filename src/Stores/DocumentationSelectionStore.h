#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The documentation topic on show; it outlives the window so the next opening returns to it.
class DocumentationSelectionStore : public QObject
{
    Q_OBJECT
public:
    using OptionalText = std::optional<QString>;

private:
    Q_PROPERTY(OptionalText topicId READ topicId WRITE setTopicId NOTIFY topicIdChanged)

public:
    // `firstTopicId`: the first built-in topic, none without topics.
    explicit DocumentationSelectionStore(OptionalText firstTopicId, QObject *parent = nullptr);

    const OptionalText &topicId() const { return m_topicId; }
    void setTopicId(const OptionalText &value);

Q_SIGNALS:
    void topicIdChanged();

private:
    OptionalText m_topicId;
};
