#pragma once

#include "Services/Sync/AlertService.h"

// A warning message box, modal for the whole application since the tray has no window of its
// own, brought to the front and awaited until the member closes it.
class MessageBoxAlertService final : public AlertService
{
public:
    static inline const QString message = QStringLiteral("No Internet Connection");
    static inline const QString informativeText =
        QStringLiteral("Sync requires an internet connection. Please check your network and try "
                       "again.");

    QCoro::Task<> showNoInternetAlert() override;
};
