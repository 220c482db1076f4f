#pragma once

#include "Models/Club.h"
#include "ViewModels/Reminders/PrioritiesTexts.h"

#include <QWidget>

#include <optional>

class BotConfigStore;
class BusyIndicator;
class QLabel;
class QPushButton;
class SessionPrioritiesViewModel;
class UserDefaults;

// Where the selected club's chips come from: loading, the load's error, or the published
// schedule and ratings they are based on; Refresh loads the club again, skipping its cache.
class PrioritiesCatalogStatusView : public QWidget
{
    Q_OBJECT
public:
    PrioritiesCatalogStatusView(SessionPrioritiesViewModel &viewModel, BotConfigStore &config,
                                UserDefaults &defaults, QWidget *parent = nullptr);

    void setClub(const std::optional<Club> &club);
    PrioritiesTexts::CatalogStatus status() const { return m_status; }

    BusyIndicator *spinner() const { return m_spinner; }
    QLabel *warningSymbol() const { return m_warning; }
    QLabel *text() const { return m_text; }
    QPushButton *refreshButton() const { return m_refresh; }

private:
    void refresh();
    void reload();

    SessionPrioritiesViewModel &m_viewModel;
    BotConfigStore &m_config;
    std::optional<Club> m_club;
    PrioritiesTexts::CatalogStatus m_status;
    BusyIndicator *m_spinner;
    QLabel *m_warning;
    QLabel *m_text;
    QPushButton *m_refresh;
};
