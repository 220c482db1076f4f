#pragma once

#include <QString>

// A page of the settings window, known by its title; the title is also the page's raw value. Any
// title names a page: the settings window lists the pages registered with it, in their order.
class SettingsTab
{
public:
    // The General page, the one a new window opens on.
    SettingsTab();
    explicit SettingsTab(QString title);

    const QString &rawValue() const { return m_title; }

    bool operator==(const SettingsTab &) const = default;

    // The pages other parts of the program open by name.
    static const SettingsTab general;
    static const SettingsTab reminders;
    static const SettingsTab calendar;
    static const SettingsTab bookNow;
    static const SettingsTab bookMissed;
    static const SettingsTab logs;
    static const SettingsTab whatsNew;
    static const SettingsTab contact;
    static const SettingsTab upcoming;

private:
    QString m_title;
};

inline const SettingsTab SettingsTab::general{QStringLiteral("General")};
inline const SettingsTab SettingsTab::reminders{QStringLiteral("Reminders")};
inline const SettingsTab SettingsTab::calendar{QStringLiteral("Calendar")};
inline const SettingsTab SettingsTab::bookNow{QStringLiteral("Book Now")};
inline const SettingsTab SettingsTab::bookMissed{QStringLiteral("Book Missed")};
inline const SettingsTab SettingsTab::logs{QStringLiteral("Logs")};
inline const SettingsTab SettingsTab::whatsNew{QStringLiteral("What's New")};
inline const SettingsTab SettingsTab::contact{QStringLiteral("Contact")};
inline const SettingsTab SettingsTab::upcoming{QStringLiteral("Upcoming")};
