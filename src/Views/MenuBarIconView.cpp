#include "Views/MenuBarIconView.h"

#include "ViewModels/MenuBarIconViewModel.h"
#include "Views/SymbolIcons.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>

MenuBarIconView::MenuBarIconView(MenuBarIconViewModel &model, Install installHooks, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_installHooks(std::move(installHooks))
    , m_base(SymbolIcons::pickleball(frameSize))
    , m_idle(TrayIconEngine::idleFrame(m_base, false))
    , m_idleWithDot(TrayIconEngine::idleFrame(m_base, true))
{
    for (int phase = 0; phase < MenuBarIconViewModel::spinnerSteps; ++phase) {
        m_frames.append(TrayIconEngine::spinnerFrame(m_base, phase, false));
        m_framesWithDot.append(TrayIconEngine::spinnerFrame(m_base, phase, true));
    }
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT triggered();
            });
    // Hosts such as gtk-sni-tray answer a right click only by opening the item's menu and never
    // call its ContextMenu method; the menu stays empty, its opening is the right click.
    connect(&m_hostMenu, &QMenu::aboutToShow, this,
            [this] { Q_EMIT m_tray.activated(QSystemTrayIcon::Context); });
    connect(&model, &MenuBarIconViewModel::changed, this, &MenuBarIconView::refresh);
    connect(&model, &MenuBarIconViewModel::spinnerPhaseChanged, this, &MenuBarIconView::refresh);
    refresh();
}

void MenuBarIconView::show()
{
    // A StatusNotifierItem host reads the item's menu once, as the item registers; an X11 tray
    // would open it on a right click, so it goes again when the icon turns out to sit in one.
    m_tray.setContextMenu(&m_hostMenu);
    m_tray.show();
    if (!isStatusNotifierItem())
        m_tray.setContextMenu(nullptr);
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
    const QList<QPixmap> &frames = updateDot ? m_framesWithDot : m_frames;
    return frames.at(phase % MenuBarIconViewModel::spinnerSteps);
}

void MenuBarIconView::refresh()
{
    const bool dot = m_model.updateAvailable();
    const QPixmap &next = m_model.isBusy() ? cachedFrame(m_model.spinnerPhase(), dot)
                                           : (dot ? m_idleWithDot : m_idle);
    if (next.cacheKey() != m_current.cacheKey()) {
        m_current = next;
        const std::optional<int> phase =
            m_model.isBusy()
                ? std::optional(m_model.spinnerPhase() % MenuBarIconViewModel::spinnerSteps)
                : std::nullopt;
        m_tray.setIcon(trayIcon(phase, dot));
    }
    m_tray.setToolTip(m_model.toolTip());
}
