#pragma once

#include "Models/DocumentationTopic.h"

#include <QScrollArea>

#include <functional>

class QTextDocument;
class QTextEdit;

// One topic's page: header, summary, sections and the related-topic buttons, with the search's
// matches marked. Built anew for every topic, query and text size; starts at the top.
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

    // Summary and sections, selectable, marked through character formats.
    QTextEdit &body() const { return *m_body; }
    // The text of every marked piece, in order.
    QStringList markedTexts() const;

    static void fillBody(QTextDocument &document, const Content &content, const QColor &secondary);

private:
    QTextEdit *m_body;
};
