/*
 * Builds a topic's page once and afterwards changes just its marks and the body's height. fillBody
 * writes the text into the document and notes where each searchable piece starts; markMatches then
 * turns those positions and the query's segments into character formats. Formats add and remove no
 * characters, so the noted positions hold as long as the body's text is not edited. The body has
 * its own scroll bars off and is sized to its whole text, so the outer scroll area does the
 * scrolling.
 */
#include "Views/Documentation/DocumentationPageView.h"

#include "Models/TextFind.h"
#include "ViewModels/DocumentationViewModel.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int bodySize = 13;
constexpr int titleSize = 26;
constexpr int summarySize = 15;
constexpr int headingSize = 13;
constexpr int headerIconSize = 28;
constexpr int spacing = 18;
constexpr int bodyWidth = 500;

// A strongly negative text size offset is caught here: 13 - 20 gives -7, which becomes 1, as a
// pixel size must be positive. An invalid colour sets no foreground, leaving the widget's own text
// colour.
QTextCharFormat plainFormat(int pixelSize, bool bold, const QColor &color = QColor())
{
    QTextCharFormat format;
    QFont font;
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    format.setFont(font);
    if (color.isValid())
        format.setForeground(color);
    return format;
}

// Works on a copy of the text's format so that size and colour stay. The user property is the tag
// markedTexts looks for; the weight alone would not do, as headings are bold already.
QTextCharFormat matchFormat(const QTextCharFormat &base)
{
    QTextCharFormat format = base;
    format.setFontWeight(QFont::Bold);
    format.setFontUnderline(true);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(QColor(0xff, 0xcc, 0x00));
    format.setProperty(QTextFormat::UserProperty, true);
    return format;
}

// Selects the range and replaces its whole character format rather than merging, which is how
// putting the base format back also removes the underline and the tag.
void applyFormat(QTextCursor &cursor, int position, qsizetype length, const QTextCharFormat &format)
{
    cursor.setPosition(position);
    cursor.setPosition(position + static_cast<int>(length), QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// A new document already holds one empty block, so the first call formats that one; inserting
// would leave a blank line on top. The block format is made afresh per call, so a bullet's indent
// does not carry over.
void newBlock(QTextCursor &cursor, bool first, int topMargin, int indent = 0)
{
    QTextBlockFormat block;
    block.setTopMargin(first ? 0 : topMargin);
    block.setIndent(0);
    block.setLeftMargin(indent);
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
}

} // namespace

void DocumentationPageView::fillBody(const Content &content, const QColor &secondary)
{
    const qint64 offset = content.textSizeOffset;
    const int body = static_cast<int>(bodySize + offset);
    QTextCursor cursor(m_body->document());
    // The position is noted before the insert moves the cursor. A summary of 40 characters starts
    // at 0 and the next heading at 41, as the block break takes one position.
    const auto insertSearchable = [&](const QString &text, const QTextCharFormat &format) {
        m_searchables.append({cursor.position(), text, format});
        cursor.insertText(text, format);
    };
    newBlock(cursor, true, 0);
    insertSearchable(content.topic.summary,
                     plainFormat(static_cast<int>(summarySize + offset), false, secondary));
    for (const auto &section : content.topic.sections) {
        newBlock(cursor, false, spacing);
        insertSearchable(section.heading,
                         plainFormat(static_cast<int>(headingSize + offset), true));
        for (const QString &paragraph : section.paragraphs) {
            newBlock(cursor, false, 8);
            insertSearchable(paragraph, plainFormat(body, false));
        }
        for (const QString &bullet : section.bullets) {
            newBlock(cursor, false, 8, 16);
            // The bullet sign goes in outside the searchable texts: a query cannot match it, and
            // the item's own position starts three characters later.
            cursor.insertText(QStringLiteral("•  "), plainFormat(body, false, secondary));
            insertSearchable(bullet, plainFormat(body, false));
        }
    }
}

// Earlier marks go back to the text's own format before the new ones are set, all in one edit so
// that only the changed lines are laid out again.
void DocumentationPageView::markMatches(const QString &query)
{
    m_query = query;
    const TextFind::Query find(query);
    QTextCursor cursor(m_body->document());
    cursor.beginEditBlock();
    for (Searchable &searchable : m_searchables) {
        const QList<TextFind::Segment> segments =
            find.isBlank() ? QList<TextFind::Segment>() : find.segments(searchable.text);
        const bool marked = std::any_of(segments.begin(), segments.end(),
                                        [](const TextFind::Segment &s) { return s.isMatch; });
        if (searchable.marked)
            applyFormat(cursor, searchable.position, searchable.text.size(), searchable.format);
        searchable.marked = marked;
        if (!marked)
            continue;
        const QTextCharFormat format = matchFormat(searchable.format);
        int position = searchable.position;
        // Segments must cover the text in order without gaps, since their lengths are summed: for
        // a text at 41, "Book " followed by a matching "now" marks 46 to 48.
        for (const TextFind::Segment &segment : segments) {
            if (segment.isMatch)
                applyFormat(cursor, position, segment.text.size(), format);
            position += static_cast<int>(segment.text.size());
        }
    }
    cursor.endEditBlock();
}

void DocumentationPageView::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    markMatches(query);
    // Bold matches are wider and can wrap a line anew, so the height is taken again.
    fitBodyHeight();
}

// Needs the document's text width set beforehand, because the height follows from the wrapping. A
// height of 120.3 is rounded up to 121 and, with the 4 added, gives 125.
void DocumentationPageView::fitBodyHeight()
{
    m_body->setFixedSize(bodyWidth,
                         static_cast<int>(std::ceil(m_body->document()->size().height())) + 4);
}

DocumentationPageView::DocumentationPageView(Content content, QWidget *parent)
    : QScrollArea(parent)
    , m_body(new QTextEdit)
    , m_topicId(content.topic.id)
    , m_textSizeOffset(content.textSizeOffset)
{
    setObjectName(QStringLiteral("documentationPage:") + content.topic.id);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 28, 28, 28);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    outer->addLayout(stack);
    outer->addStretch();
    page->setMaximumWidth(QWIDGETSIZE_MAX);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(SymbolIcons::pixmap(content.topic.icon, headerIconSize,
                                        palette().color(QPalette::Highlight)));
    header->addWidget(icon);
    auto *title = new QLabel(content.topic.title);
    title->setObjectName(QStringLiteral("documentationTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setFont(AppFont::font(TextStyle::largeTitle, content.textSizeOffset, QFont::Bold));
    // A long title at a large text size wraps rather than widen the page past its window.
    title->setWordWrap(true);
    header->addWidget(title, 1);
    stack->addLayout(header);

    m_body->setReadOnly(true);
    // Moving the marks would otherwise pile up undo steps nobody can take.
    m_body->setUndoRedoEnabled(false);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->viewport()->setAutoFillBackground(false);
    m_body->document()->setDocumentMargin(0);
    fillBody(content, palette().color(QPalette::PlaceholderText));
    // Not through setQuery, which would also measure the height before the wrap width is set.
    markMatches(content.query);
    // A fixed measure keeps the page's height known before it is laid out.
    m_body->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_body->setLineWrapColumnOrWidth(bodyWidth);
    m_body->document()->setTextWidth(bodyWidth);
    // adjustSize may choose a width of its own, so the text width is set again before the height
    // is measured.
    m_body->document()->adjustSize();
    m_body->document()->setTextWidth(bodyWidth);
    fitBodyHeight();
    // Inserting the text pushed the widget's own cursor to the end; it goes back to the top.
    m_body->moveCursor(QTextCursor::Start);
    stack->addWidget(m_body);

    const auto related = DocumentationViewModel::relatedTopics(content.topic);
    if (!content.topic.related.isEmpty()) {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        stack->addWidget(line);
        auto *worksWith = new QLabel(QStringLiteral("Works with"));
        worksWith->setFont(AppFont::font(TextStyle::headline, content.textSizeOffset));
        stack->addWidget(worksWith);
        // The buttons take as many lines as the page's width needs.
        auto *buttons = new FlowLayout(8);
        for (const auto &topic : related) {
            // "&" in a title is text, not a mnemonic.
            auto *button = new QPushButton(
                SymbolIconEngine::icon(topic.icon),
                QString(topic.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
            button->setObjectName(QStringLiteral("related:") + topic.id);
            // Copies the callback and the id, since content and topic are gone by the time of a
            // click. onOpen must hold a function: calling an empty std::function throws.
            connect(button, &QPushButton::clicked, this,
                    [onOpen = content.onOpen, id = topic.id] { onOpen(id); });
            buttons->addWidget(button);
        }
        stack->addLayout(buttons);
    }
    stack->addStretch();
    setWidget(page);
}

// Relies on the document's fragments, which are runs of one format: matches that touch come back
// as one text.
QStringList DocumentationPageView::markedTexts() const
{
    QStringList texts;
    for (QTextBlock block = m_body->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().property(QTextFormat::UserProperty).toBool())
                texts.append(fragment.text());
        }
    }
    return texts;
}
