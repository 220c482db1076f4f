#pragma once

#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppStore;
class UserDefaults;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The What's New page: loading, failure, or the releases with one of them open.
class ReleaseNotesSettingsView : public QWidget
{
    Q_OBJECT
public:
    ReleaseNotesSettingsView(AppStore &appState, UserDefaults &defaults,
                             std::shared_ptr<ReleaseNotesSettingsViewModel> model,
                             QWidget *parent = nullptr);

    ReleaseNotesSettingsViewModel &model() const { return *m_model; }

private:
    void rebuild();
    QWidget *loadingView();
    QWidget *failureView(const QString &error);
    QWidget *listView();
    QWidget *entryRow(const AppcastEntry &entry, bool isLatest, bool wasExpanded);
    QWidget *notesBox(const QStringList &notes);
    QWidget *betaHeader();

    AppStore &m_appState;
    UserDefaults &m_defaults;
    std::shared_ptr<ReleaseNotesSettingsViewModel> m_model;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    // The release open in the list last built, when the content was a list; a change to it
    // springs open the new release and closes the old one.
    std::optional<std::optional<QUuid>> m_builtExpandedId;
};
