/*
 * Turns the selected club, the view model's state and the two ratings into one status, and shows
 * it with a spinner, a warning sign, a text and a button. A new club, a change in the view model
 * and a change of either rating all lead to refresh(), which recomputes the status from scratch.
 * reload() just starts a load; its progress reaches the screen through the view model's changed
 * signal. With no club selected the whole view is hidden.
 */
#include "Views/Settings/Reminders/Priorities/PrioritiesCatalogStatusView.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/SymbolIconEngine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The standard spinner at 0.6 of its size.
constexpr int spinnerDiameter = BusyIndicator::defaultDiameter * 6 / 10;
constexpr int symbolSize = 12;

// Recolours the symbol by its shape: SourceIn keeps the alpha of the pixels already there and
// takes the colour from the fill, so transparent parts stay transparent.
QPixmap orangeTriangle()
{
    QPixmap pixmap =
        SymbolIconEngine::icon(QStringLiteral("exclamationmark.triangle")).pixmap(symbolSize);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Palette::color(Palette::NamedColor::orange));
    return pixmap;
}

} // namespace

PrioritiesCatalogStatusView::PrioritiesCatalogStatusView(SessionPrioritiesViewModel &viewModel,
                                                         BotConfigStore &config,
                                                         UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_config(config)
    , m_spinner(new BusyIndicator(this, spinnerDiameter))
    , m_warning(new QLabel(this))
    , m_text(new QLabel(this))
    , m_refresh(new QPushButton(QStringLiteral("Refresh"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_warning->setPixmap(orangeTriangle());
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*m_text, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    m_refresh->setFlat(true);
    // A push button inside a dialog is auto-default, so Return pressed in another field could
    // otherwise start a reload.
    m_refresh->setAutoDefault(false);
    AppFont::apply(*m_refresh, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   defaults);
    // This path calls reload() directly and not through click(), so it must check the enabled
    // state itself. Mouse clicks need no such check, as a disabled button emits no clicked signal.
    TabAccessible::install(*m_refresh, [this] {
        if (m_refresh->isEnabled())
            reload();
    });
    connect(m_refresh, &QPushButton::clicked, this, &PrioritiesCatalogStatusView::reload);

    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_warning, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addWidget(m_refresh, 0, Qt::AlignVCenter);

    connect(&m_viewModel, &SessionPrioritiesViewModel::changed, this,
            &PrioritiesCatalogStatusView::refresh);
    // The ratings are inputs to the status, so it has to be computed again when one changes, even
    // with no new load.
    connect(&m_config, &BotConfigStore::duprDoublesChanged, this,
            &PrioritiesCatalogStatusView::refresh);
    connect(&m_config, &BotConfigStore::duprSinglesChanged, this,
            &PrioritiesCatalogStatusView::refresh);
    // No club is set yet, so this first call hides the view until setClub() brings one.
    refresh();
}

void PrioritiesCatalogStatusView::setClub(const std::optional<Club> &club)
{
    m_club = club;
    refresh();
}

void PrioritiesCatalogStatusView::refresh()
{
    using Kind = PrioritiesTexts::CatalogStatus::Kind;
    setVisible(m_club.has_value());
    // Without a club the status falls back to a default one, so status() does not keep reporting
    // the previous club's.
    m_status = m_club ? PrioritiesTexts::catalogStatus(m_viewModel, *m_club, m_config.duprDoubles(),
                                                       m_config.duprSingles())
                      : PrioritiesTexts::CatalogStatus{};
    // The spinner and the warning test the same kind, so they never show together; any other kind
    // hides both.
    m_spinner->setVisible(m_status.kind == Kind::loading);
    m_warning->setVisible(m_status.kind == Kind::error);
    m_text->setText(m_status.text);
    // An empty text hides its label, so no blank item takes up room in the row.
    m_text->setVisible(!m_status.text.isEmpty());
    m_refresh->setEnabled(m_status.refreshEnabled);
}

// Does nothing without a club. The last argument asks for a load that passes over the cache.
void PrioritiesCatalogStatusView::reload()
{
    if (m_club)
        m_viewModel.startLoad(*m_club, m_config, true);
}
