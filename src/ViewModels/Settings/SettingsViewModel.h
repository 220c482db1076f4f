#pragma once

#include "Models/SettingsTab.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppStore;
class BotConfigStore;
class UserDefaults;

// The settings window's state and actions: page history, the find bar and the text size. The
// window itself only lays these out.
class SettingsViewModel : public QObject
{
    Q_OBJECT
public:
    SettingsViewModel(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                      QObject *parent = nullptr);

    AppStore &appState() const { return m_appState; }
    BotConfigStore &botConfig() const { return m_botConfig; }
    UserDefaults &defaults() const { return m_defaults; }

    // Reads the stored settings again, then runs the one-time install (the key filter).
    void contentFirstShown(const std::function<void()> &install);
    bool hasShownContent() const { return m_hasShownContent; }

    void select(SettingsTab tab);
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;

    qint64 fontSizeOffset() const;
    // The window's default font: 13 + the stored offset, never below 1 pixel.
    int rootPixelSize() const;
    // Index into the seven dynamic type sizes, extra small first.
    int dynamicTypeSizeIndex() const;

    QString findPlaceholder() const;
    QStringList findMatches() const;
    std::optional<QString> findCountText() const;
    void findStep(int step);
    void openFind();
    void closeFind();

Q_SIGNALS:
    void fontSizeOffsetChanged();
    // The find field should take or give up the keyboard focus.
    void findFocusRequested(bool focused);

private:
    void pageChanged();
    void queryChanged();
    void targetsChanged();

    AppStore &m_appState;
    BotConfigStore &m_botConfig;
    UserDefaults &m_defaults;
    bool m_hasShownContent = false;
    bool m_targetsCheckPending = false;
};

namespace SettingsFonts {

inline constexpr int rootBaseSize = 13;

int rootPixelSize(qint64 offset);
int dynamicTypeSizeIndex(qint64 offset);

} // namespace SettingsFonts
