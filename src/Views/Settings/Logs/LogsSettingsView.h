#pragma once

#include "Platform/OwnedTasks.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class BotConfigStore;
class Clock;
class LogDetailView;
class LogEntryDelegate;
class LogEntryListModel;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeView;
class UserDefaults;

// The Logs page: the activity list grouped by day with find, ticks, copy, share, delete and undo
// on the left, the selected entry on the right. Undo runs are owned tasks holding the model, so
// they end and log their entry even when the page is gone.
class LogsSettingsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int listWidth = 230;

    LogsSettingsView(std::shared_ptr<LogsSettingsViewModel> model, AppStore &appState,
                     BotConfigStore &botConfig, const Clock &clock, UserDefaults &defaults,
                     QWidget *parent = nullptr);
    ~LogsSettingsView() override;

    LogsSettingsViewModel &model() const { return *m_model; }
    QTreeView &list() const { return *m_list; }
    // The entry's menu, or the ticked entries' menu, as a right click on that row shows it.
    std::unique_ptr<QMenu> contextMenu(const QUuid &entryId);
    QString headerCount() const;
    QString shareNotice() const;
    int runningUndos() const { return m_tasks.running(); }

    void startRevert(const QUuid &id);
    void startBatchRevert();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildListColumn();
    QWidget *buildHeader();
    QWidget *buildEmptyState();
    void scheduleRefresh();
    void refresh();
    void showSpinners();
    void entriesChanged();
    void applyFind(const QString &query);
    void currentFindChanged();
    void rowClicked(const QModelIndex &index);
    void showContextMenu(const QPoint &position);
    QList<LogEntry> checkedEntries() const;
    QList<QUuid> revertibleChecked() const;
    void deleteEntry(const QUuid &id);
    void deleteChecked();
    void copy(const QString &text);
    void share(const QString &text);
    QString textOf(const QList<LogEntry> &entries) const;

    std::shared_ptr<LogsSettingsViewModel> m_model;
    QPointer<AppStore> m_appState;
    QPointer<BotConfigStore> m_botConfig;
    const Clock &m_clock;
    UserDefaults &m_defaults;
    OwnedTasks m_tasks;
    LogEntryListModel *m_entries;
    LogEntryDelegate *m_delegate;
    QTreeView *m_list;
    QStackedWidget *m_states;
    QLabel *m_noMatch;
    QLabel *m_count;
    QLabel *m_shareNotice;
    QToolButton *m_done;
    QToolButton *m_select;
    QToolButton *m_clear;
    LogDetailView *m_detail;
    QTimer *m_clockTick;
    qsizetype m_entryCount = 0;
    bool m_refreshPending = false;
};
