/*
 * Implements a button that shows a shortened summary of the chosen clubs and opens a checklist in
 * a pop-over to change them. The button holds the selection, the home club and the available
 * clubs; a new checklist is built from these, and the setters also pass changes to one that
 * exists. A change in the checklist comes back by signal, updates the button's copy and is sent on
 * to the outside.
 */
#include "Views/Settings/General/MultiClubPickerView.h"

#include "ViewModels/General/ClubChoices.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/General/ClubChecklistView.h"
#include "Views/SymbolIcons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int chevronSize = 10;
constexpr int minimumGap = 4;
constexpr int labelInset = 8;

} // namespace

MultiClubPickerView::MultiClubPickerView(int limit, UserDefaults &defaults, QWidget *parent)
    : QPushButton(parent)
    , m_limit(limit)
    , m_defaults(defaults)
    , m_summary(new QLabel(this))
    , m_chevron(new QLabel(this))
{
    // Keeps Enter in a surrounding dialog from pressing this button by default.
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_summary->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long summary can't widen the button, and cutting the text
    // doesn't alter the label's width in turn.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets clicks on the label reach the button under it.
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppFont::apply(*m_summary, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    m_chevron->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.down"), chevronSize,
                                             palette().color(QPalette::PlaceholderText)));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(labelInset, 2, labelInset, 2);
    row->addWidget(m_summary, 1, Qt::AlignVCenter);
    m_summary->installEventFilter(this);
    row->addSpacing(minimumGap);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // A push button reckons its size hint from its own text, which is empty here, so the label
    // sets a floor: a label 17 pixels high gives 27.
    setMinimumHeight(m_summary->sizeHint().height() + 10);
    connect(this, &QPushButton::clicked, this, &MultiClubPickerView::present);
    TabAccessible::install(*this, [this] { present(); });
    refreshSummary();
}

QString MultiClubPickerView::summaryText() const
{
    return ClubChoices::summaryText(m_selection);
}

void MultiClubPickerView::setSelection(const QSet<int> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    refreshSummary();
    if (m_checklist)
        m_checklist->setSelection(selection);
}

void MultiClubPickerView::setHomeClubId(std::optional<int> homeClubId)
{
    m_homeClubId = homeClubId;
    if (m_checklist)
        m_checklist->setHomeClubId(homeClubId);
}

void MultiClubPickerView::setAvailableClubIds(const std::optional<QList<int>> &availableClubIds)
{
    m_availableClubIds = availableClubIds;
    if (m_checklist)
        m_checklist->setAvailableClubIds(availableClubIds);
}

bool MultiClubPickerView::isExpanded() const
{
    // Both tests count: closing hides the pop-over at once but deletes it a little later, so the
    // pointer can still be set when nothing is open.
    return m_popover && m_popover->isVisible();
}

void MultiClubPickerView::present()
{
    if (isExpanded())
        return;
    auto *frame = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    // Deletion on close also clears m_popover and m_checklist, as both are QPointers.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *checklist = new ClubChecklistView(m_selection, m_homeClubId, m_availableClubIds, m_limit,
                                            m_defaults, frame);
    layout->addWidget(checklist);
    connect(checklist, &ClubChecklistView::selectionChanged, this,
            [this](const QSet<int> &selection) {
                // Stored before the signal goes out, so a receiver that answers with setSelection
                // on the same set is stopped by the equality check there.
                m_selection = selection;
                refreshSummary();
                Q_EMIT selectionChanged(selection);
            });
    m_popover = frame;
    m_checklist = checklist;
    frame->adjustSize();
    // The point (0, height) is the button's lower left corner: with a height of 28 the pop-over
    // starts 28 pixels below the button's top.
    frame->move(mapToGlobal(QPoint(0, height())));
    frame->show();
}

bool MultiClubPickerView::eventFilter(QObject *watched, QEvent *event)
{
    // The summary is cut to the room its label gets, which changes with the width and text size.
    if (watched == m_summary &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        refreshSummary();
    return QPushButton::eventFilter(watched, event);
}

void MultiClubPickerView::refreshSummary()
{
    const QString text = summaryText();
    m_summary->setText(
        m_summary->fontMetrics().elidedText(text, Qt::ElideRight, m_summary->width()));
    // Screen readers get the whole summary, even where the label shows it cut off.
    setAccessibleName(text);
}
