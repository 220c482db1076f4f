#pragma once

#include <QWidget>

class AppStore;
class QLabel;

// Stands in for a page that is not built yet: its title, large and centred.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);

    // Follows the settings window's selected page.
    static PlaceholderPage *forSettings(AppStore &appState);

    QString title() const;
    void setTitle(const QString &title);

private:
    QLabel *m_title;
};
