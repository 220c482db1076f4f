/*
 * Assembles a priority row's pop-over once, in the constructor, from two sources. The item
 * supplies the title and description, and the optional catalog supplies the sessions, the schedule
 * summary and the club's text, looked up by the item's key. A missing catalog is turned into empty
 * values early on, so the layout code runs the same way in both cases. popUp shows the finished
 * frame below its anchor.
 */
#include "Views/Settings/Reminders/SessionPriorityInfoView.h"

#include "Models/PriorityItem.h"
#include "Views/Settings/Reminders/PopoverParts.h"
#include "Views/Settings/Reminders/SessionFactsView.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int padding = 12;

} // namespace

SessionPriorityInfoView::SessionPriorityInfoView(const PriorityItem &item,
                                                 const std::optional<SessionCatalog> &catalog,
                                                 const QDateTime &now, UserDefaults &defaults,
                                                 QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    // The frame deletes itself on closing, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popoverWidth);
    // A key that the catalog does not hold gives an empty list, the same as having no catalog.
    const QList<Session> sessions =
        catalog ? catalog->sessionsByKey.value(item.key()) : QList<Session>();
    const std::optional<QString> summary =
        catalog ? SessionCatalog::scheduleSummary(sessions, catalog->timezone, now) : std::nullopt;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    m_title =
        PopoverParts::plainLabel(item.info().displayName, TextStyle::headline, defaults, this);
    m_detail = PopoverParts::secondaryLabel(item.info().detail, TextStyle::caption, defaults, this);
    m_facts = new SessionFactsView(sessions, summary, defaults, this);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addWidget(m_facts);
    // The divider is added only together with the text, so no stray line ends the pop-over when
    // there is none.
    if (const std::optional<QString> special =
            catalog ? catalog->specialDescription(item.key()) : std::nullopt) {
        column->addWidget(PopoverParts::divider(this));
        // The text gets the width inside margins and frame: with a frame width of 1, 300 - 2 * (12
        // + 1) = 274.
        m_special = PopoverParts::cappedText(*special, popoverWidth - 2 * (padding + frameWidth()),
                                             specialTextMaximumHeight, defaults, this);
        column->addWidget(m_special);
    }
    column->addStretch(1);
}

void SessionPriorityInfoView::popUp(const QWidget &anchor)
{
    PopoverParts::showBelow(*this, anchor);
}
