#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

// Linux has no Dock: the application is "regular" while one of its titled windows is on screen
// and "menu-bar-only" otherwise. The decision is kept here so that it can be read and tested.
class AppActivationService : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        menuBarOnly,
        regular
    };
    using WindowList = std::function<QWidgetList()>;

    static constexpr std::chrono::milliseconds recheckDelay{1000};

    explicit AppActivationService(WindowList windows = defaultWindows, QObject *parent = nullptr);

    static QWidgetList defaultWindows();

    Mode mode() const { return m_mode; }
    void promote();
    // Queued, so it runs after the closing window's close; with `retry` it looks once more a
    // second later when some other titled window is still on screen.
    void returnToMenuBarIfNoWindows(QWidget *closing, bool retry);

    // The no-tray panel window: on screen for long stretches, it must never keep the app regular.
    static void excludeFromTitledWindows(QWidget &window);
    static bool countsAsVisibleTitled(const QWidget &window);
    static bool hasVisibleTitledWindow(const QWidgetList &windows, const QWidget *closing);

Q_SIGNALS:
    void modeChanged(AppActivationService::Mode mode);

private:
    void check(QPointer<QWidget> closing, const QWidget *closingAddress, bool retry);
    void setMode(Mode mode);

    WindowList m_windows;
    Mode m_mode = Mode::menuBarOnly;
};
