#pragma once

#include <QList>
#include <QWidget>

class ConflictPickerViewModel;
class QVBoxLayout;
class SessionRowButton;
struct ConflictCandidate;

// The two columns of the Book Now conflict picker: sessions open now on the left, the next
// opening's sessions on the right. An empty column is not drawn.
class ConflictPickerView : public QWidget
{
    Q_OBJECT
public:
    explicit ConflictPickerView(ConflictPickerViewModel &model, QWidget *parent = nullptr);

private:
    enum class Column
    {
        previous,
        next
    };

    QVBoxLayout *column(Column side);
    void refresh();
    void refreshColumn(Column side);
    const QList<ConflictCandidate> &candidates(Column side) const;

    ConflictPickerViewModel &m_model;
    QList<SessionRowButton *> m_prevRows;
    QList<SessionRowButton *> m_nextRows;
};
