#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QLabel;

// One session row of a booking picker: a mark, the rank badge and title, the time and up to two
// detail lines; the whole row is one click target, reachable with Tab (which shows its focus
// ring), pressed with Space or Return or through its accessible press action, and named by its
// title and time.
class SessionRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        std::optional<QString> mark; // none: no mark column
        QColor markColor;
        int markPixelSize = 14;
        QString badge;
        QColor badgeColor;
        QString title;
        QColor titleColor;
        QString timeRange;
        QColor timeColor;
        std::optional<QString> detail;
        QColor detailColor;
        std::optional<QString> note;
        QColor noteColor;
        QColor background = Qt::transparent;
    };

    SessionRowButton(int spacing, QMargins margins, QWidget *parent = nullptr);

    void setLook(const Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static void setOptionalText(QLabel *label, const std::optional<QString> &text,
                                const QColor &color);

    QLabel *m_mark;
    QLabel *m_badge;
    QLabel *m_title;
    QLabel *m_time;
    QLabel *m_detail;
    QLabel *m_note;
};
