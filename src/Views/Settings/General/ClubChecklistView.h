#pragma once

#include <QList>
#include <QScrollArea>
#include <QSet>

#include <optional>

struct Club;
class QCheckBox;
class QLabel;
class UserDefaults;

// The picker's pop-over: every club of the table, the selected ones first. A club ticked here
// moves up into the selected group at once; one unticked keeps its place until the order is
// worked out again.
class ClubChecklistView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int listWidth = 300;
    static constexpr int listHeight = 320;

    struct Row
    {
        int clubId = 0;
        QWidget *widget = nullptr;
        QLabel *symbol = nullptr;
        QCheckBox *box = nullptr;
        QLabel *label = nullptr;
    };

    ClubChecklistView(QSet<int> selection, std::optional<int> homeClubId,
                      std::optional<QList<int>> availableClubIds, int limit, UserDefaults &defaults,
                      QWidget *parent = nullptr);

    static QList<int> sortedIds(const QSet<int> &selected);

    const QList<int> &displayOrder() const { return m_displayOrder; }
    const Row *row(int clubId) const;
    // Changes from outside: the bound set, the home club (which also orders the list again) and
    // the membership.
    void setSelection(const QSet<int> &selection);
    void setHomeClubId(std::optional<int> homeClubId);
    void setAvailableClubIds(const std::optional<QList<int>> &availableClubIds);
    // What a click on the club's label or Return on its check box does.
    void activate(int clubId);

Q_SIGNALS:
    void selectionChanged(const QSet<int> &selection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addRow(const Club &club, UserDefaults &defaults);
    void setTicked(int clubId, bool ticked);
    void recomputeOrder();
    void placeRows();
    void refreshRows();

    QSet<int> m_selection;
    std::optional<int> m_homeClubId;
    std::optional<QList<int>> m_availableClubIds;
    int m_limit;
    QList<int> m_displayOrder;
    QList<Row> m_rows;
    QWidget *m_list;
};
