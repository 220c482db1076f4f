#pragma once

#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppStore;
class QLabel;
class QPropertyAnimation;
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
    // The parts of one release's row that change when it opens or closes.
    struct Row
    {
        QUuid id;
        QStringList notes;
        QVBoxLayout *column = nullptr;
        QWidget *header = nullptr;
        QWidget *preview = nullptr;
        QLabel *chevronDown = nullptr;
        QLabel *chevronUp = nullptr;
        // Made when the release first opens.
        QWidget *box = nullptr;
    };

    static constexpr int previewWidth = 200;

    void rebuild();
    void expansionChanged(const std::optional<QUuid> &previous);
    QPropertyAnimation *showExpansion(Row &row, bool expanded, bool spring);
    void keepInPlace(const QPointer<const QWidget> &header, int offset);
    QWidget *loadingView();
    QWidget *failureView(const QString &error);
    QWidget *listView();
    QWidget *entryRow(const AppcastEntry &entry, bool isLatest);
    QWidget *notesBox(const QStringList &notes);
    QWidget *betaHeader();

    AppStore &m_appState;
    std::shared_ptr<ReleaseNotesSettingsViewModel> m_model;
    UserDefaults &m_defaults;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QScrollArea> m_scroll;
    // The rows of the list shown, owned by its widgets.
    std::vector<Row> m_rows;
    // What keeps the release being opened in its place while the springs move.
    std::vector<QMetaObject::Connection> m_placeKeepers;
};
