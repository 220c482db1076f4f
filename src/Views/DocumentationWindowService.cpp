/*
 * Opens the documentation window, or brings forward the one already there. The first open builds a
 * window around the page the factory makes and listens for its closing; later opens only change
 * the selection and show it again. Closing drops the window, but the selection stays in this
 * service, so the next window starts from the same topic.
 */
#include "Views/DocumentationWindowService.h"

#include "Models/DocumentationTopic.h"
#include "Platform/UserDefaults.h"
#include "Views/AppActivationService.h"
#include "Views/Documentation/DocumentationView.h"
#include "Views/ServiceWindow.h"

#include <QTimer>

DocumentationWindowService::DocumentationWindowService(AppActivationService &activation,
                                                       PageFactory makePage,
                                                       std::optional<QString> firstTopicId,
                                                       QObject *parent)
    : QObject(parent)
    , m_activation(activation)
    , m_makePage(std::move(makePage))
    , m_selection(std::move(firstTopicId))
{}

DocumentationWindowService::~DocumentationWindowService()
{
    // The window is given no parent, so it is deleted here; once closed the pointer is null and
    // this does nothing.
    delete m_window.data();
}

DocumentationWindowService::PageFactory
DocumentationWindowService::documentationFactory(UserDefaults &defaults)
{
    return [&defaults](DocumentationSelectionStore &selection) -> QWidget * {
        return new DocumentationView(selection, defaults);
    };
}

std::optional<QString> DocumentationWindowService::firstTopicId()
{
    const auto &topics = DocumentationTopic::all();
    return topics.isEmpty() ? std::nullopt : std::optional(topics.first().id);
}

void DocumentationWindowService::open(const std::optional<QString> &topicId)
{
    // Opening without a topic keeps the current selection.
    if (topicId)
        m_selection.setTopicId(topicId);
    if (m_window) {
        show(*m_window);
        return;
    }
    auto *window = new ServiceWindow(title, QSize(900, 560), QSize(600, 380));
    window->setPage(m_makePage(m_selection));
    window->addActions(m_commands);
    const QPointer<ServiceWindow> guarded(window);
    connect(window, &ServiceWindow::closing, this, [this, guarded] { windowDidClose(guarded); });
    m_window = window;
    show(*window);
}

void DocumentationWindowService::windowDidClose(const QPointer<ServiceWindow> &closing)
{
    m_activation.returnToMenuBarIfNoWindows(closing, true);
    if (closing && closing == m_window) {
        m_window = nullptr;
        closing->deleteLater();
    }
}

void DocumentationWindowService::show(ServiceWindow &window)
{
    // Runs on the next event loop pass. With the window as context, Qt drops the call if the
    // window is destroyed first, so the raw pointer is not used after that.
    QTimer::singleShot(0, &window, [this, target = &window] {
        m_activation.promote();
        target->bringForward();
    });
}
