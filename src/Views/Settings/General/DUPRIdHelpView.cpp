/*
 * Shows short instructions with links in a pop-over next to the widget that opened it. The
 * constructor builds the text, presentBeside places and shows the window, and mousePressEvent
 * deals with the press that closes it.
 */
#include "Views/Settings/General/DUPRIdHelpView.h"

#include "Services/Network/Endpoints.h"
#include "Views/AppFont.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

QLabel *markdownLine(const QString &markdown, UserDefaults &defaults, QWidget *parent)
{
    // The label opens its links itself, so no linkActivated handler is needed.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::MarkdownText);
    label->setText(markdown);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    AppFont::apply(*label, TextStyle::callout, std::nullopt, AppFont::Design::standard, defaults);
    return label;
}

} // namespace

DUPRIdHelpView::DUPRIdHelpView(UserDefaults &defaults, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_title(new QLabel(QStringLiteral("Where's my DUPR ID?"), this))
{
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popoverWidth);
    m_title->setTextFormat(Qt::PlainText);
    AppFont::apply(*m_title, TextStyle::headline, std::nullopt, AppFont::Design::standard,
                   defaults);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    column->addWidget(m_title);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // The escaped dots keep "1." and "2." as plain text; unescaped, Markdown would turn each line
    // into a list of its own. The escaped plus sign is shown as it is.
    m_steps = {
        markdownLine(QStringLiteral("1\\. In the DUPR app, open **MyDUPR** and tap the share "
                                    "button next to **\\+**."),
                     defaults, this),
        markdownLine(QStringLiteral("2\\. Tap **Copy DUPR ID**, then paste it here."), defaults,
                     this),
        markdownLine(QStringLiteral("No DUPR app handy? Search your name on [Korvel DUPR "
                                    "Lookup](%1) and copy the DUPR ID shown next to it.")
                         .arg(Endpoints::ratingLookupPage()),
                     defaults, this),
    };
    m_steps.last()->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel *step : std::as_const(m_steps))
        lines->addWidget(step);
    column->addLayout(lines);
    column->addStretch(1);
}

void DUPRIdHelpView::presentBeside(QWidget &anchor)
{
    m_anchor = &anchor;
    // The size has to be settled before height() is used below. For an anchor 20 by 20 at (100,
    // 200) and a pop-over 160 high, trailing is (120, 210) and the window goes to (120, 130),
    // centred on the anchor.
    adjustSize();
    const QPoint trailing = anchor.mapToGlobal(QPoint(anchor.width(), anchor.height() / 2));
    move(trailing.x(), trailing.y() - height() / 2);
    show();
}

void DUPRIdHelpView::mousePressEvent(QMouseEvent *event)
{
    // Qt closes a pop-up on a press outside it and may then replay that press to the widget
    // underneath. On the anchor this would open the pop-over again at once, so replay is turned
    // off for that area. It has to happen before the base class call, which does the closing.
    if (m_anchor && !rect().contains(event->position().toPoint())) {
        const QRect anchorArea(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        if (anchorArea.contains(event->globalPosition().toPoint()))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    QFrame::mousePressEvent(event);
}
