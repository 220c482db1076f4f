#pragma once

#include "ViewModels/Settings/FindHighlight.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class AppStore;
class QWidget;

// Marks a page block as a find target: it registers its texts and top edge while shown, keeps the
// edge current as the page moves, paints its highlight behind the block, reaching a little beyond
// it, and scrolls into view each time it becomes the current match.
class Findable : public QObject
{
    Q_OBJECT
public:
    static constexpr int scrollMargin = 24;
    // How far the highlight reaches beyond the block on every side.
    static constexpr int highlightReach = 3;

    static Findable *attach(QWidget &block, AppStore &appState, QString id, QStringList texts);

    const QString &id() const { return m_id; }
    void setTexts(const QStringList &texts);
    double opacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Findable(QWidget &block, AppStore &appState, QString id, QStringList texts);
    ~Findable() override;

    double top() const;
    void registerTarget();
    void unregisterTarget();
    void findStateChanged();
    void paintHighlight(QWidget &surface, const QRectF &area);
    // The surface under the block, on its parent, that carries the highlight.
    void placeHalo();

    QWidget &m_block;
    QPointer<QWidget> m_halo;
    QPointer<AppStore> m_appState;
    QString m_id;
    QStringList m_texts;
    bool m_registered = false;
    QMetaObject::Connection m_scrollConnection;
    ScrollLatch m_latch;
};
