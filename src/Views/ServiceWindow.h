#pragma once

#include <QWidget>

// A titled top-level window that announces its close, for the window services.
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
    void closeEvent(QCloseEvent *event) override;
};
