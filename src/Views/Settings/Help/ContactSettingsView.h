#pragma once

#include "Views/Settings/Help/BugReportView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppStore;
class BotConfigStore;
class DocumentationWindowService;
class LogStore;
class QUrl;
class UserDefaults;

// The Contact page: documentation, feedback mail, the bug report, support links and the version.
class ContactSettingsView : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openDocumentation;
        std::function<void(const QUrl &url)> openUrl;
        // Makes the Report a Bug sheet over the page.
        std::function<BugReportView *(QWidget &page, const BotConfigStore &config)> makeBugReport;

        static Actions standard(DocumentationWindowService &documentation, UserDefaults &defaults,
                                LogStore &logStore);
    };

    ContactSettingsView(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                        Actions actions, QWidget *parent = nullptr);

    // The sheet while it is shown.
    BugReportView *bugReport() const { return m_bugReport; }
    void showBugReport();

private:
    QWidget *contactRow(const QString &icon, const QString &color, const QString &title,
                        const QString &detail, std::function<void()> action);

    AppStore &m_appState;
    BotConfigStore &m_botConfig;
    UserDefaults &m_defaults;
    Actions m_actions;
    QPointer<BugReportView> m_bugReport;
};
