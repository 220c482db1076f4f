#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A symbol drawn at paint time in its own tint, or, without one, in the text colour its parent
// hands down: on a highlighted panel row it turns white with the row's text.
class TintedSymbol : public QWidget
{
    Q_OBJECT
public:
    explicit TintedSymbol(int size, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol, const QColor &tint = QColor());
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QString m_symbol;
    QColor m_tint;
};
