#pragma once

#include "Models/Club.h"
#include "Models/SessionCatalog.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/Reminders/PriorityEdits.h"

#include <QHash>
#include <QListView>
#include <QPointer>

#include <functional>
#include <optional>

class AppStore;
class SessionPrioritiesViewModel;
class SessionPriorityListModel;
class SessionPriorityRowView;
class UserDefaults;

// One club's priority list: the rows it shows for the club, dragged into a new order only
// within itself, as tall as its measured rows. It owns no settings: toggles and moves go to the
// owner, a move as the shown keys, the source offsets among them and the destination offset.
class SessionPriorityListView : public QListView
{
    Q_OBJECT
public:
    using ToggleHandler = std::function<void(const BotConfigStore::PriorityRow &)>;
    using MoveHandler = std::function<void(const QStringList &, const QList<int> &, int)>;

    struct Context
    {
        BotConfigStore &config;
        SessionPrioritiesViewModel &priorities;
        AppStore &appState;
        UserDefaults &defaults;
        // Every change the section makes to the settings.
        PriorityEdits edits{config};
    };

    explicit SessionPriorityListView(Context context, QWidget *parent = nullptr);

    void setHandlers(ToggleHandler onToggle, MoveHandler onMove);
    void setContent(const BotConfigStore::PriorityList &items, const std::optional<Club> &club,
                    const std::optional<SessionCatalog> &catalog);

    SessionPriorityListModel &listModel() const { return *m_model; }
    QStringList visibleKeys() const;
    QList<SessionPriorityRowView *> rows() const { return m_rows; }
    const QHash<QString, int> &rowHeights() const { return m_rowHeights; }
    int listHeight() const;

Q_SIGNALS:
    // A row asked for the dates of its session type, or for its information.
    void calendarRequested(const BotConfigStore::PriorityRow &item);
    void infoRequested(const BotConfigStore::PriorityRow &item, QWidget *anchor);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool accepts(const QMimeData *dropped) const;
    int destinationRow(const QPoint &position) const;
    void rebuild();
    void measure();
    QString findId(const QString &key) const;

    Context m_context;
    SessionPriorityListModel *m_model;
    ToggleHandler m_onToggle;
    MoveHandler m_onMove;
    BotConfigStore::PriorityList m_visible;
    std::optional<Club> m_club;
    std::optional<SessionCatalog> m_catalog;
    QList<SessionPriorityRowView *> m_rows;
    QHash<QString, int> m_rowHeights;
    int m_measuredWidth = -1;
};
