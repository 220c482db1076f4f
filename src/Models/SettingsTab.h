#pragma once

#include <QList>
#include <QString>

#include <optional>

// The pages of the settings window; the raw values are the page titles.
enum class SettingsTab
{
    general,
    reminders,
    calendar,
    bookNow,
    bookMissed,
    logs,
    whatsNew,
    contact,
    upcoming
};

class SettingsTabs
{
public:
    // Sidebar order.
    static QList<SettingsTab> allCases();
    static QString rawValue(SettingsTab tab);
    // Exact, case-sensitive.
    static std::optional<SettingsTab> fromRawValue(const QString &text);
};
