#pragma once

#include "Services/Sync/SettingsWindowService.h"
#include "Views/ServiceWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class AppActivationService;
class QAction;
class QWidget;

// The one settings window: built on demand, reused while it exists, saved and dropped when closed.
class AppSettingsWindowService : public QObject, public SettingsWindowService
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(AppStore &, BotConfigStore &)>;

    static inline const QString title = QStringLiteral("Ondrel");

    AppSettingsWindowService(AppActivationService &activation, PageFactory makePage,
                             QObject *parent = nullptr);
    ~AppSettingsWindowService() override;

    void open(AppStore &appState, BotConfigStore &botConfig, SettingsTab tab) override;
    ServiceWindow *window() const { return m_window; }
    // The application's commands, so their shortcuts work inside the window.
    void setCommands(QList<QAction *> commands) { m_commands = std::move(commands); }
    // Quitting closes the window as its close button would, after committing the focused field
    // as Return does.
    void closeForQuit();

private:
    void windowDidClose(const QPointer<ServiceWindow> &closing);
    void promoteAndShow(ServiceWindow &window);

    AppActivationService &m_activation;
    PageFactory m_makePage;
    QPointer<ServiceWindow> m_window;
    QList<QAction *> m_commands;
    QPointer<AppStore> m_appState;
    QPointer<BotConfigStore> m_botConfig;
};
