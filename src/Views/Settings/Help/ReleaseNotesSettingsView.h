#pragma once

#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The What's New page: loading, failure, or the releases with one of them open.
class ReleaseNotesSettingsView : public QWidget
{
    Q_OBJECT
public:
    ReleaseNotesSettingsView(AppStore &appState,
                             std::shared_ptr<ReleaseNotesSettingsViewModel> model,
                             QWidget *parent = nullptr);

    ReleaseNotesSettingsViewModel &model() const { return *m_model; }

private:
    void rebuild();
    QWidget *loadingView();
    QWidget *failureView(const QString &error);
    QWidget *listView();
    QWidget *entryRow(const AppcastEntry &entry, bool isLatest);
    QWidget *betaHeader();

    AppStore &m_appState;
    std::shared_ptr<ReleaseNotesSettingsViewModel> m_model;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};
