#pragma once

#include "Stores/DocumentationSelectionStore.h"
#include "Views/ServiceWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppActivationService;
class QWidget;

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

    // Hosts a placeholder page until the documentation exists.
    static DocumentationWindowService &shared();
    static PageFactory placeholderFactory();

    void open(const std::optional<QString> &topicId = std::nullopt);
    ServiceWindow *window() const { return m_window; }
    DocumentationSelectionStore &selection() { return m_selection; }

private:
    void windowDidClose(const QPointer<ServiceWindow> &closing);
    void show(ServiceWindow &window);

    AppActivationService &m_activation;
    PageFactory m_makePage;
    DocumentationSelectionStore m_selection;
    QPointer<ServiceWindow> m_window;
};
