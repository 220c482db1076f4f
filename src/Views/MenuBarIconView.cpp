#include "Views/MenuBarIconView.h"

#include "ViewModels/MenuBarIconViewModel.h"
#include "Views/SymbolIcons.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <algorithm>

MenuBarIconView::MenuBarIconView(QObject *parent)
    : QObject(parent)
    , m_base(SymbolIcons::pickleball(frameSize))
    , m_idle(TrayIconEngine::idleFrame(m_base, false))
    , m_idleWithDot(TrayIconEngine::idleFrame(m_base, true))
{
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT triggered();
            });
    // Hosts such as gtk-sni-tray answer a right click only by opening the item's menu and never
    // call its ContextMenu method; its opening is the right click. The menu shows nothing: it
    // holds one hidden entry, taken away as it opens, and a host closes a menu that loses its
    // last entry.
    m_hostMenuEntry.setVisible(false);
    m_hostMenu.addAction(&m_hostMenuEntry);
    connect(&m_hostMenu, &QMenu::aboutToShow, this, [this] {
        Q_EMIT m_tray.activated(QSystemTrayIcon::Context);
        if (!m_hostMenu.actions().contains(&m_hostMenuEntry))
            return;
        m_hostMenu.removeAction(&m_hostMenuEntry);
        QTimer::singleShot(hostMenuRefillMilliseconds, this,
                           [this] { m_hostMenu.addAction(&m_hostMenuEntry); });
    });
    refresh();
}

MenuBarIconView::MenuBarIconView(MenuBarIconViewModel &model, Install installHooks, QObject *parent)
    : MenuBarIconView(parent)
{
    follow(model, std::move(installHooks));
}

void MenuBarIconView::follow(MenuBarIconViewModel &model, Install installHooks)
{
    m_model = &model;
    m_installHooks = std::move(installHooks);
    connect(&model, &MenuBarIconViewModel::changed, this, &MenuBarIconView::refresh);
    connect(&model, &MenuBarIconViewModel::spinnerPhaseChanged, this, &MenuBarIconView::refresh);
    refresh();
    if (m_tray.isVisible())
        m_installHooks(m_tray);
}

void MenuBarIconView::show()
{
    // A StatusNotifierItem host reads the item's menu once, as the item registers; an X11 tray
    // would open it on a right click, so it goes again when the icon turns out to sit in one.
    m_tray.setContextMenu(&m_hostMenu);
    m_tray.show();
    if (!isStatusNotifierItem())
        m_tray.setContextMenu(nullptr);
    if (m_installHooks)
        m_installHooks(m_tray);
}

bool MenuBarIconView::isStatusNotifierItem()
{
    // Qt registers each item under this name, on a bus connection of its own.
    const QString ours =
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QStringList names = bus.interface()->registeredServiceNames().value();
    return std::any_of(names.begin(), names.end(),
                       [&ours](const QString &name) { return name.startsWith(ours); });
}

QPixmap MenuBarIconView::currentPixmap() const
{
    return m_current;
}

QIcon MenuBarIconView::trayIcon(std::optional<int> phase, bool updateDot)
{
    return QIcon(new TrayIconEngine(phase, updateDot));
}

const QPixmap &MenuBarIconView::cachedFrame(int phase, bool updateDot) const
{
    // Drawn at the first run rather than before the icon first shows.
    QList<QPixmap> &frames = updateDot ? m_framesWithDot : m_frames;
    if (frames.isEmpty()) {
        for (int step = 0; step < MenuBarIconViewModel::spinnerSteps; ++step)
            frames.append(TrayIconEngine::spinnerFrame(m_base, step, updateDot));
    }
    return frames.at(phase % MenuBarIconViewModel::spinnerSteps);
}

void MenuBarIconView::refresh()
{
    const bool busy = m_model && m_model->isBusy();
    const bool dot = m_model && m_model->updateAvailable();
    const int step = busy ? m_model->spinnerPhase() % MenuBarIconViewModel::spinnerSteps : 0;
    const QPixmap &next = busy ? cachedFrame(step, dot) : (dot ? m_idleWithDot : m_idle);
    if (next.cacheKey() != m_current.cacheKey()) {
        m_current = next;
        m_tray.setIcon(trayIcon(busy ? std::optional(step) : std::nullopt, dot));
    }
    m_tray.setToolTip(m_model ? m_model->toolTip() : MenuBarIconViewModel::idleToolTip);
}
