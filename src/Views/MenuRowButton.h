#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <QVariantAnimation>

class QHBoxLayout;

// A full-width panel row that behaves like a menu item: the row under the pointer, or held down,
// is drawn in the accent colour with white text; the pointer's highlight fades in and out over
// 0.1 s, a press shows at once; only one row of a window is under the pointer at a time;
// the whole rectangle takes clicks; Tab reaches it, shows its focus ring, and Return runs it.
class MenuRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MenuRowButton(QWidget *parent = nullptr);

    // The row's content; its labels take the row's text colour.
    QHBoxLayout *contentLayout() const { return m_content; }
    bool isHighlighted() const;
    // Quit has no Return of its own.
    void setRunsOnReturn(bool runs) { m_runsOnReturn = runs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    static constexpr int fadeMilliseconds = 100;
    static constexpr int pointerCheckMilliseconds = 100;

    void setHovered(bool hovered);
    void fadeTo(bool highlighted);
    void jumpTo(bool highlighted);
    void checkPointer();
    void updateLook();

    QHBoxLayout *m_content;
    QVariantAnimation m_fade;
    // A leave can go missing (a face of the panel swapped under the pointer, a popup's grab):
    // while highlighted, the row looks where the pointer is.
    QTimer m_pointerCheck;
    // 0 clear … 1 fully highlighted.
    double m_level = 0;
    bool m_hovered = false;
    bool m_runsOnReturn = true;
};
