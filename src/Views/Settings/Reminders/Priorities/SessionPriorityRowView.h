#pragma once

#include "Models/SessionCatalog.h"
#include "Stores/BotConfigStore.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QToolButton;
class SessionBadge;
class SessionChip;
class UserDefaults;

// One session type of a priority list: drag handle, on/off toggle, name with its DUPR and price
// badges and a one-line summary, the chips of the variants the schedule holds, and the dates and
// info buttons. It only asks: the owner flips the flag and opens the sheet.
class SessionPriorityRowView : public QWidget
{
    Q_OBJECT
public:
    SessionPriorityRowView(BotConfigStore::PriorityRow item, std::optional<SessionCatalog> catalog,
                           const QDateTime &now, UserDefaults &defaults, QWidget *parent = nullptr);

    const BotConfigStore::PriorityRow &item() const { return m_item; }
    bool isDupr() const;
    bool hasSessions() const;

    QCheckBox *toggle() const { return m_toggle; }
    QLabel *nameLabel() const { return m_name; }
    QList<SessionBadge *> badges() const { return m_badges; }
    QLabel *summaryLabel() const { return m_summary; }
    QList<SessionChip *> chips() const { return m_chips; }
    QLabel *detailLabel() const { return m_detail; }
    QWidget *middleBlock() const { return m_middle; }
    QToolButton *datesButton() const { return m_dates; }
    QToolButton *infoButton() const { return m_info; }

Q_SIGNALS:
    void toggleRequested();
    void calendarRequested();
    void infoRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildMiddle(const QDateTime &now, UserDefaults &defaults);
    QToolButton *iconButton(const QString &symbol, const QString &help);
    void refreshName();
    void elideSummary();

    BotConfigStore::PriorityRow m_item;
    std::optional<SessionCatalog> m_catalog;
    QList<Session> m_sessions;
    QString m_summaryText;
    QCheckBox *m_toggle = nullptr;
    QLabel *m_name = nullptr;
    QList<SessionBadge *> m_badges;
    QLabel *m_summary = nullptr;
    QList<SessionChip *> m_chips;
    QLabel *m_detail = nullptr;
    QWidget *m_middle = nullptr;
    QToolButton *m_dates = nullptr;
    QToolButton *m_info = nullptr;
};
