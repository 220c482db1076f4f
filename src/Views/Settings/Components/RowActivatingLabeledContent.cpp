/*
 * Lays out a settings row from a label side and a content widget, and turns left clicks on the
 * label side into activation of the content. Both constructors end in build(), which hands the
 * content to m_anchor and installs the row as an event filter on the label side. A press noted
 * there and the release that follows lead to activate(), which a subclass can override to act
 * differently.
 */
#include "Views/Settings/Components/RowActivatingLabeledContent.h"

#include "Views/AppFont.h"
#include "Views/Settings/Components/InfoTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

// m_label has to stay declared before m_labelSide: its nullptr default is applied first, then
// textLabelSide() fills it through the reference. In the reverse order the default would overwrite
// the label.
RowActivatingLabeledContent::RowActivatingLabeledContent(const QString &label, QWidget *content,
                                                         UserDefaults &defaults,
                                                         const std::optional<QString> &info,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_labelSide(textLabelSide(label, info, defaults, m_label))
    , m_content(content)
{
    build();
}

RowActivatingLabeledContent::RowActivatingLabeledContent(QWidget *labelSide, QWidget *content,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_labelSide(labelSide)
    , m_content(content)
{
    build();
}

QWidget *RowActivatingLabeledContent::textLabelSide(const QString &label,
                                                    const std::optional<QString> &info,
                                                    UserDefaults &defaults, QLabel *&text)
{
    auto *side = new QWidget;
    text = new QLabel(label, side);
    text->setTextFormat(Qt::PlainText);
    AppFont::apply(*text, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    auto *row = new QHBoxLayout(side);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(text, 0, Qt::AlignVCenter);
    if (info)
        row->addWidget(new InfoTip(label, *info, defaults, side), 0, Qt::AlignVCenter);
    // The stretch makes the gap up to the content part of the label side, so a click there
    // activates the row too.
    row->addStretch(1);
    return side;
}

void RowActivatingLabeledContent::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_labelSide, 1);
    row->addWidget(m_content, 0, Qt::AlignVCenter);
    m_anchor.setView(m_content);
    m_labelSide->installEventFilter(this);
    // A field that has no name of its own is announced by its row's label.
    if (m_label && m_content->focusPolicy() != Qt::NoFocus && m_content->accessibleName().isEmpty())
        m_content->setAccessibleName(m_label->text());
}

bool RowActivatingLabeledContent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_labelSide)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // Another button leaves m_pressed false, and its press and release take the normal path.
        m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return m_pressed;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
        m_pressed = false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the label side cancels the click: with a width of 200, x = 199 still
        // counts and x = 200 does not. isEnabled() is asked here because an event filter runs
        // before QWidget drops mouse input for a disabled widget.
        if (mouse->button() == Qt::LeftButton &&
            m_labelSide->rect().contains(mouse->position().toPoint()) && isEnabled())
            activate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RowActivatingLabeledContent::activate()
{
    m_anchor.activate();
}
