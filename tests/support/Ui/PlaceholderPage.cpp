#include "support/Ui/PlaceholderPage.h"

#include "Stores/AppStore.h"
#include "Views/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::font(TextStyle::title));
    m_title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
}

PlaceholderPage *PlaceholderPage::forSettings(AppStore &appState)
{
    auto *page = new PlaceholderPage(SettingsTabs::rawValue(appState.settingsSelectedTab()));
    QObject::connect(&appState, &AppStore::settingsSelectedTabChanged, page, [page, &appState] {
        page->setTitle(SettingsTabs::rawValue(appState.settingsSelectedTab()));
    });
    return page;
}

AppSettingsWindowService::PageFactory PlaceholderPage::settingsFactory()
{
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
    for (const SettingsTab tab : SettingsTabs::allCases())
        pages.registerPage(tab, [tab](AppStore &, BotConfigStore &) -> QWidget * {
            return new PlaceholderPage(SettingsTabs::rawValue(tab));
        });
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
