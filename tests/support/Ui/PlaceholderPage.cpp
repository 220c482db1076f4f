/*
 * Shows one centred title as a whole page, and hands such pages to the settings and documentation
 * windows through factories. The window factories return lambdas that make a new page at each
 * call. A page from forSettings follows the store's selected tab through a signal, while the pages
 * of settingsPages keep the title of the tab they were registered for.
 */
#include "support/Ui/PlaceholderPage.h"

#include "Stores/AppStore.h"
#include "Views/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    // Without this, QLabel would guess the format and could read a title with tags in it as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::font(TextStyle::title));
    m_title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
}

PlaceholderPage *PlaceholderPage::forSettings(AppStore &appState)
{
    auto *page = new PlaceholderPage(appState.settingsSelectedTab().rawValue());
    // The page is the context object, so the connection ends with it and the lambda never runs on
    // a deleted page.
    QObject::connect(&appState, &AppStore::settingsSelectedTabChanged, page, [page, &appState] {
        page->setTitle(appState.settingsSelectedTab().rawValue());
    });
    return page;
}

AppSettingsWindowService::PageFactory PlaceholderPage::settingsFactory()
{
    // The page has no parent here, so the caller has to take ownership of it.
    return [](AppStore &appState, BotConfigStore &) -> QWidget * { return forSettings(appState); };
}

DocumentationWindowService::PageFactory PlaceholderPage::documentationFactory()
{
    return [](DocumentationSelectionStore &) -> QWidget * {
        return new PlaceholderPage(DocumentationWindowService::title);
    };
}

SettingsPageFactory PlaceholderPage::settingsPages()
{
    SettingsPageFactory pages;
    const QList<std::pair<SettingsTab, QString>> shown = {
        {SettingsTab::general, QStringLiteral("gearshape")},
        {SettingsTab::reminders, QStringLiteral("bell")},
        {SettingsTab::calendar, QStringLiteral("calendar")},
        {SettingsTab::bookNow, QStringLiteral("calendar.badge.plus")},
        {SettingsTab::bookMissed, QStringLiteral("calendar.badge.exclamationmark")},
        {SettingsTab::logs, QStringLiteral("clock.arrow.circlepath")},
        {SettingsTab::whatsNew, QStringLiteral("sparkles")},
        {SettingsTab::contact, QStringLiteral("envelope.fill")},
        {SettingsTab::upcoming, QStringLiteral("star.circle")}};
    for (const auto &[tab, icon] : shown)
        pages.registerPage({.tab = tab,
                            .icon = icon,
                            .maker = [tab](AppStore &, BotConfigStore &) -> QWidget * {
                                return new PlaceholderPage(tab.rawValue());
                            },
                            .startsGroup = tab == SettingsTab::logs});
    return pages;
}

// Takes the standard set and registers one tab again with its icon and group flag unchanged and a
// new maker. A tab outside the set leaves it as it was, and the maker goes unused.
SettingsPageFactory PlaceholderPage::settingsPagesWith(const SettingsTab &tab,
                                                       SettingsPageFactory::Maker maker)
{
    SettingsPageFactory pages = settingsPages();
    for (SettingsPageDescriptor page : pages.pages()) {
        if (page.tab == tab) {
            page.maker = std::move(maker);
            pages.registerPage(page);
            // The maker has been moved from, so a second match would have none to use.
            break;
        }
    }
    return pages;
}

QString PlaceholderPage::title() const
{
    return m_title->text();
}

void PlaceholderPage::setTitle(const QString &title)
{
    m_title->setText(title);
}
