#pragma once

#include "Models/SessionCatalog.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <optional>

class PriorityItem;
class QLabel;
class QScrollArea;
class SessionFactsView;
class UserDefaults;

// The pop-over of a priority row's info button: what the session type is, facts drawn from the
// club's loaded schedule and the club's own text about the type. It only reads.
class SessionPriorityInfoView : public QFrame
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 300;
    static constexpr int specialTextMaximumHeight = 140;

    // `now` dates the schedule summary; without a catalog only the title and description show.
    SessionPriorityInfoView(const PriorityItem &item, const std::optional<SessionCatalog> &catalog,
                            const QDateTime &now, UserDefaults &defaults,
                            QWidget *parent = nullptr);

    // Opens as a pop-over hanging below the anchor; it deletes itself when closed.
    void popUp(const QWidget &anchor);

    QLabel *title() const { return m_title; }
    QLabel *detail() const { return m_detail; }
    SessionFactsView *facts() const { return m_facts; }
    // The club's text about the type, or null when there is none.
    QScrollArea *specialText() const { return m_special; }

private:
    QLabel *m_title;
    QLabel *m_detail;
    SessionFactsView *m_facts;
    QScrollArea *m_special = nullptr;
};
