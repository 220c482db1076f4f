#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// A vertical list of radio rows, one per title; a click anywhere on a row selects it, even when it
// is already selected. Rows are identified by index; RadiosView maps them to an enumeration.
class RadioRowsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowSpacing = 6;

    explicit RadioRowsView(const QStringList &titles, QWidget *parent = nullptr);

    // -1, or any index outside the list, leaves every circle empty.
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    const QList<QPushButton *> &rows() const { return m_rows; }

Q_SIGNALS:
    // Only for the member's clicks, not for setSelectedIndex().
    void selected(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QList<QPushButton *> m_rows;
    int m_selected = -1;
};
