#pragma once

#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppStore;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class UserDefaults;

// The What's New page: loading, failure, or the releases with one of them open.
class ReleaseNotesSettingsView : public QWidget
{
    Q_OBJECT
public:
    // `defaults` give the text size.
    ReleaseNotesSettingsView(AppStore &appState,
                             std::shared_ptr<ReleaseNotesSettingsViewModel> model,
                             UserDefaults &defaults, QWidget *parent = nullptr);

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
    std::shared_ptr<ReleaseNotesSettingsViewModel> m_model;
    UserDefaults &m_defaults;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    // The release open in the list last built, when the content was a list; a change to it
    // springs open the new release and closes the old one.
    std::optional<std::optional<QUuid>> m_builtExpandedId;
};
