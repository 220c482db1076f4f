#pragma once

#include "Views/TrayIconEngine.h"
#include <QAction>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class MenuBarIconViewModel;

// The tray icon: the pickleball, or while busy the spinner badge in its corner, with the update
// dot; the activity text goes into the tooltip since no text can sit beside a tray icon.
class MenuBarIconView : public QObject
{
    Q_OBJECT
public:
    using Install = std::function<void(QSystemTrayIcon &)>;

    static constexpr int frameSize = TrayIconEngine::frameSize;

    // The idle picture with the idle tooltip, until it follows a model: the icon can be on show
    // before the state it reflects exists.
    explicit MenuBarIconView(QObject *parent = nullptr);
    MenuBarIconView(MenuBarIconViewModel &model, Install installHooks, QObject *parent = nullptr);

    // From now on the picture and tooltip are the model's; an icon already on show gets its hooks.
    void follow(MenuBarIconViewModel &model, Install installHooks);
    // The right-click and background-sync hooks act once per process, however often this runs.
    void show();
    // Whether the icon went to a StatusNotifierItem host over the session bus rather than into an
    // X11 tray.
    static bool isStatusNotifierItem();
    QSystemTrayIcon &tray() { return m_tray; }
    // The menu a StatusNotifierItem host reads: its opening is a right click.
    QMenu &hostMenu() { return m_hostMenu; }
    // The picture now on show.
    QPixmap currentPixmap() const;

    // The icon drawn afresh from the picture's SVG at whatever size the tray asks for; no phase
    // means idle.
    static QIcon trayIcon(std::optional<int> phase, bool updateDot);
    // The frames made once, at the first call, and shared by every evaluation.
    const QPixmap &cachedFrame(int phase, bool updateDot) const;

Q_SIGNALS:
    void triggered();

private:
    void refresh();

    MenuBarIconViewModel *m_model = nullptr;
    Install m_installHooks;
    QSystemTrayIcon m_tray;
    static constexpr int hostMenuRefillMilliseconds = 1000;

    QMenu m_hostMenu;
    // The host menu's one hidden entry: taken away as the host opens the menu, which an emptied
    // menu makes the host close again, and put back for the next right click.
    QAction m_hostMenuEntry;
    QPixmap m_base;
    mutable QList<QPixmap> m_frames;
    mutable QList<QPixmap> m_framesWithDot;
    QPixmap m_idle;
    QPixmap m_idleWithDot;
    QPixmap m_current;
};
