/*
 * Offers one text as tooltip, accessible description and pop-over. A click and the action handed
 * to TabAccessible both end in present(), which builds a new pop-over each time. That frame
 * deletes itself on closing, and the guarded pointers then turn null, so no closing code is needed
 * here.
 */
#include "Views/Settings/Components/InfoTip.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/SymbolIcons.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

InfoTip::InfoTip(const QString &subject, const QString &text, UserDefaults &defaults,
                 QWidget *parent)
    : QToolButton(parent)
    , m_text(text)
    , m_defaults(defaults)
{
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    setIconSize(QSize(12, 12));
    setIcon(SymbolIcons::pixmap(QStringLiteral("info.circle"), 12, Palette::secondaryText(*this)));
    // Wrapped as escaped rich text, so the tooltip shows the text as given and wraps it.
    setToolTip(QStringLiteral("<p>%1</p>").arg(m_text.toHtmlEscaped()));
    setAccessibleName(QStringLiteral("More info about ") + subject);
    setAccessibleDescription(m_text);
    connect(this, &QToolButton::clicked, this, &InfoTip::present);
    TabAccessible::install(*this, [this] { present(); });
}

bool InfoTip::isPresented() const
{
    // Deletion on close is deferred, so the pointer can briefly outlive the visible pop-over; both
    // tests are needed.
    return m_popover && m_popover->isVisible();
}

void InfoTip::present()
{
    if (isPresented())
        return;
    // A popup window closes on a click outside it, and as a child it goes when the button does.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *label = new QLabel(m_text, popover);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setFixedWidth(popoverTextWidth);
    AppFont::apply(*label, TextStyle::callout, std::nullopt, AppFont::Design::standard, m_defaults);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
    column->addWidget(label);
    m_popover = popover;
    m_popoverLabel = label;
    // The size must be settled before the move, which centres by width: a 260-wide pop-over under
    // a button centred at 300 starts at 170.
    popover->adjustSize();
    // The pop-over hangs below the button, its arrow on the button's bottom edge.
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popover->move(below.x() - popover->width() / 2, below.y());
    popover->show();
}
