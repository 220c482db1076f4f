/*
 * Builds the pop-over completely in its constructor, from the heading down to the optional
 * description, so nothing is refreshed later and a change to the session needs a new pop-over. The
 * chip label decides which catalog sessions count as the same kind. That group feeds the schedule
 * summary and the exact-session line, while the other lines describe the one session. popUp then
 * places the finished frame, and closing it emits dismissed and deletes the object.
 */
#include "Views/Settings/Reminders/SessionDetailView.h"

#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "Views/Settings/Reminders/PopoverParts.h"
#include "Views/Settings/Reminders/SessionFactsView.h"
#include "Views/Settings/Reminders/SymbolLabel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int padding = 12;

} // namespace

SessionDetailView::SessionDetailView(const Session &session, const QString &key,
                                     const std::optional<SessionCatalog> &catalog,
                                     const QString &zoneId, const QString &status,
                                     const QDateTime &now, UserDefaults &defaults, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_sessionId(session.id)
{
    // Closing deletes the object, so it has to be created with new and callers must not keep its
    // pointer after dismissed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popoverWidth);
    const QString chip = SessionCatalog::chipLabel(session);
    // Without a catalog the session stands in as a group of one, so the summary and the count
    // below still have a list to work on.
    const QList<Session> sameChip =
        catalog ? catalog->sessions(key, chip) : QList<Session>{session};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    m_chip = PopoverParts::plainLabel(chip, TextStyle::headline, defaults, this);
    m_name = PopoverParts::secondaryLabel(session.name, TextStyle::caption, defaults, this);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_chip);
    column->addWidget(m_name);
    column->addWidget(PopoverParts::divider(this));

    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    const auto addLine = [&](const QString &symbol, const QString &text) {
        auto *line = new SymbolLabel(symbol, text, TextStyle::caption, defaults, this);
        m_lines.append(line);
        lines->addWidget(line);
    };
    addLine(QStringLiteral("calendar"), PrioritiesTexts::whenText(session, zoneId));
    if (!session.location.isEmpty())
        addLine(QStringLiteral("mappin.and.ellipse"), session.location);
    addLine(QStringLiteral("ticket"), status);
    if (const std::optional<QString> opens = PrioritiesTexts::bookingOpensLine(session, zoneId))
        addLine(QStringLiteral("clock.badge"), *opens);
    column->addLayout(lines);

    m_facts = new SessionFactsView(
        {session}, SessionCatalog::scheduleSummary(sameChip, zoneId, now), defaults, this);
    column->addWidget(m_facts);
    // The count includes this session, so a group of one gives no line and m_exact stays null.
    if (const std::optional<QString> exact =
            PrioritiesTexts::exactSessionLine(static_cast<int>(sameChip.size()))) {
        m_exact = PopoverParts::secondaryLabel(*exact, TextStyle::caption, defaults, this);
        column->addWidget(m_exact);
    }
    if (PrioritiesTexts::showsDetails(session, catalog)) {
        column->addWidget(PopoverParts::divider(this));
        // The details are dereferenced unchecked, relying on showsDetails having answered true.
        // The width is what the margins and frame leave: with a frame width of 1 it is 320 - 2 *
        // (12 + 1) = 294.
        m_details =
            PopoverParts::cappedText(*session.details, popoverWidth - 2 * (padding + frameWidth()),
                                     detailsMaximumHeight, defaults, this);
        column->addWidget(m_details);
    }
    column->addStretch(1);
}

void SessionDetailView::popUp(const QWidget &anchor)
{
    PopoverParts::showBeside(*this, anchor);
}

void SessionDetailView::closeEvent(QCloseEvent *event)
{
    // The deletion asked for by WA_DeleteOnClose comes only after this handler, so receivers of
    // the signal can still read sessionId.
    QFrame::closeEvent(event);
    Q_EMIT dismissed();
}
