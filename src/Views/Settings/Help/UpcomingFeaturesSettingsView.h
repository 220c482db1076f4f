#pragma once

#include <QWidget>

class AppStore;

// The Upcoming page: the released booking features and the coming ones. Read-only.
class UpcomingFeaturesSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit UpcomingFeaturesSettingsView(AppStore &appState, QWidget *parent = nullptr);
};
