#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class UserDefaults;

// One line of an explanatory list: a coloured symbol in a fixed column, then a small secondary
// caption that wraps beside it.
class ExplanationRowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int symbolColumnWidth = 16;

    ExplanationRowView(const QString &icon, const QColor &color, const QString &text,
                       UserDefaults &defaults, QWidget *parent = nullptr);

    QLabel *symbol() const { return m_symbol; }
    QLabel *caption() const { return m_caption; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawSymbol();

    QString m_icon;
    QColor m_color;
    QLabel *m_symbol;
    QLabel *m_caption;
};
