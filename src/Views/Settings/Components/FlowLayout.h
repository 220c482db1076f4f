#pragma once

#include <QLayout>
#include <QList>

// Sets its items left to right in lines, starting a new line when the next item would not fit;
// the same spacing separates items on a line and the lines. Items keep their ideal size: one
// wider than the line still gets a line of its own, neither shrunk nor clipped.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    struct Row
    {
        QList<int> indices;
        int width = 0;
        int height = 0;
    };

    // Lines for an available width; an empty layout gives none.
    QList<Row> arrange(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int spacing() const;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int m_spacing;
    QList<QLayoutItem *> m_items;
};
