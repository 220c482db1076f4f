#pragma once

#include <QWidget>

// A titled top-level window that announces its close, for the window services. Its minimum size
// is the one it was made with, or what its page needs where that is more (a larger text size).
// Escape that no control inside takes closes it, as Ctrl+W does.
class ServiceWindow : public QWidget
{
    Q_OBJECT
public:
    ServiceWindow(const QString &title, QSize size, QSize minimumSize);

    void setPage(QWidget *page);
    // Brings a minimised or hidden window back, raised and active.
    void bringForward();

Q_SIGNALS:
    void closing();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSize m_minimumFloor;
};
