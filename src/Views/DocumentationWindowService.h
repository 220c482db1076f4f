#pragma once

#include "Stores/DocumentationSelectionStore.h"
#include "Views/ServiceWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppActivationService;
class QAction;
class QWidget;
class UserDefaults;

// The one documentation window: built on demand, reused while it exists, dropped when closed.
// The selected topic outlives the window.
class DocumentationWindowService : public QObject
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(DocumentationSelectionStore &)>;

    static inline const QString title = QStringLiteral("Ondrel Documentation");

    DocumentationWindowService(AppActivationService &activation, PageFactory makePage,
                               std::optional<QString> firstTopicId, QObject *parent = nullptr);
    ~DocumentationWindowService() override;

    // The built-in topics, sized by the app's text size in these defaults.
    static PageFactory documentationFactory(UserDefaults &defaults);
    static std::optional<QString> firstTopicId();

    void open(const std::optional<QString> &topicId = std::nullopt);
    ServiceWindow *window() const { return m_window; }
    // The application's commands, so their shortcuts work inside the window.
    void setCommands(QList<QAction *> commands) { m_commands = std::move(commands); }
    DocumentationSelectionStore &selection() { return m_selection; }

private:
    void windowDidClose(const QPointer<ServiceWindow> &closing);
    void show(ServiceWindow &window);

    AppActivationService &m_activation;
    PageFactory m_makePage;
    DocumentationSelectionStore m_selection;
    QPointer<ServiceWindow> m_window;
    QList<QAction *> m_commands;
};
