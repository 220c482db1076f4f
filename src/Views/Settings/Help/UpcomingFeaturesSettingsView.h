#pragma once

#include <QWidget>

class AppStore;
class UserDefaults;

// The Upcoming page: the released booking features and the coming ones. Read-only.
class UpcomingFeaturesSettingsView : public QWidget
{
    Q_OBJECT
public:
    UpcomingFeaturesSettingsView(AppStore &appState, UserDefaults &defaults,
                                 QWidget *parent = nullptr);
};
