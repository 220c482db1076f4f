#pragma once

#include <QIconEngine>
#include <QString>

// Draws one bundled symbol at whatever size is asked for, in the palette colour of the icon mode,
// so a symbol stays sharp at every size and follows a palette change.
class SymbolIconEngine : public QIconEngine
{
public:
    explicit SymbolIconEngine(QString symbol, bool fullColor = false);

    // Drawn in the palette's text colour (highlighted text when selected, dimmed when disabled);
    // null for a symbol the table does not map.
    static QIcon icon(const QString &symbol);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QString m_symbol;
    bool m_fullColor;
};
