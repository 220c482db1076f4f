#pragma once

#include "Models/DocumentationTopic.h"

#include <QList>
#include <QScrollArea>
#include <QTextCharFormat>

#include <functional>

class QTextEdit;

// One topic's page: header, summary, sections and the related-topic buttons, with the search's
// matches marked. Built anew for every topic and text size, so it starts at the top; a new query
// only moves the marks.
class DocumentationPageView : public QScrollArea
{
    Q_OBJECT
public:
    struct Content
    {
        DocumentationTopic topic;
        QString query;
        qint64 textSizeOffset = 0;
        std::function<void(const QString &topicId)> onOpen;
    };

    explicit DocumentationPageView(Content content, QWidget *parent = nullptr);

    const QString &topicId() const { return m_topicId; }
    qint64 textSizeOffset() const { return m_textSizeOffset; }
    // Marks the query's matches in the text as laid out; the scroll position stays.
    void setQuery(const QString &query);

    // Summary and sections, selectable, marked through character formats.
    QTextEdit &body() const { return *m_body; }
    // The text of every marked piece, in order.
    QStringList markedTexts() const;

private:
    // A text of the body that the search marks: where it starts and its unmarked format.
    struct Searchable
    {
        int position = 0;
        QString text;
        QTextCharFormat format;
        bool marked = false;
    };

    void fillBody(const Content &content, const QColor &secondary);
    void markMatches(const QString &query);
    void fitBodyHeight();

    QTextEdit *m_body;
    QString m_topicId;
    qint64 m_textSizeOffset = 0;
    QString m_query;
    QList<Searchable> m_searchables;
};
