#include "Models/SettingsTab.h"

QList<SettingsTab> SettingsTabs::allCases()
{
    return {SettingsTab::general,  SettingsTab::reminders,  SettingsTab::calendar,
            SettingsTab::bookNow,  SettingsTab::bookMissed, SettingsTab::logs,
            SettingsTab::whatsNew, SettingsTab::contact,    SettingsTab::upcoming};
}

QString SettingsTabs::rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::reminders:
        return QStringLiteral("Reminders");
    case SettingsTab::calendar:
        return QStringLiteral("Calendar");
    case SettingsTab::bookNow:
        return QStringLiteral("Book Now");
    case SettingsTab::bookMissed:
        return QStringLiteral("Book Missed");
    case SettingsTab::logs:
        return QStringLiteral("Logs");
    case SettingsTab::whatsNew:
        return QStringLiteral("What's New");
    case SettingsTab::contact:
        return QStringLiteral("Contact");
    case SettingsTab::upcoming:
        return QStringLiteral("Upcoming");
    }
    Q_UNREACHABLE();
}

std::optional<SettingsTab> SettingsTabs::fromRawValue(const QString &text)
{
    for (const SettingsTab tab : allCases()) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}
