#pragma once

#include <QIconEngine>

#include <optional>

// The tray icon in one state (idle or a spinner phase, with or without the update dot), drawn
// from the picture's SVG at the size the tray host asks for, so no host scales a small bitmap.
class TrayIconEngine : public QIconEngine
{
public:
    static constexpr int frameSize = 36;

    TrayIconEngine(std::optional<int> phase, bool updateDot);

    // A spinner frame drawn with the given base picture; `phase` in 0…11.
    static QPixmap spinnerFrame(const QPixmap &base, int phase, bool updateDot,
                                int size = frameSize);
    static QPixmap idleFrame(const QPixmap &base, bool updateDot, int size = frameSize);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    std::optional<int> m_phase;
    bool m_updateDot;
};
