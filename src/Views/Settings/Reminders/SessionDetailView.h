#pragma once

#include "Models/Session.h"
#include "Models/SessionCatalog.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QScrollArea;
class SessionFactsView;
class SymbolLabel;
class UserDefaults;

// The pop-over of one session in the dates sheet's day list: what it is, when and where it runs,
// its booking status, its facts and its own description where it differs from the club's
// standard text. It only reads; dates are in the club's zone.
class SessionDetailView : public QFrame
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 320;
    static constexpr int detailsMaximumHeight = 160;

    // `key` is the priority key of the sheet, `status` the row's status text, `now` dates the
    // schedule summary.
    SessionDetailView(const Session &session, const QString &key,
                      const std::optional<SessionCatalog> &catalog, const QString &zoneId,
                      const QString &status, const QDateTime &now, UserDefaults &defaults,
                      QWidget *parent = nullptr);

    // Opens as a pop-over on the anchor's trailing edge; it deletes itself when closed.
    void popUp(const QWidget &anchor);

    const QString &sessionId() const { return m_sessionId; }
    QLabel *chipLabel() const { return m_chip; }
    QLabel *nameLabel() const { return m_name; }
    // When, where (only with a location), status and booking opening (only when readable).
    const QList<SymbolLabel *> &infoLines() const { return m_lines; }
    SessionFactsView *facts() const { return m_facts; }
    // Null unless two or more sessions share the chip label.
    QLabel *exactSessionLine() const { return m_exact; }
    // Null unless the session's own description is shown.
    QScrollArea *details() const { return m_details; }

Q_SIGNALS:
    // The member closed the pop-over, by a click outside it or Escape.
    void dismissed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_sessionId;
    QLabel *m_chip;
    QLabel *m_name;
    QList<SymbolLabel *> m_lines;
    SessionFactsView *m_facts;
    QLabel *m_exact = nullptr;
    QScrollArea *m_details = nullptr;
};
