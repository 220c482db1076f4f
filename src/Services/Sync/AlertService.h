#pragma once

#include <QCoroTask>

// The modal alert a sync shows when the computer is offline.
class AlertService
{
public:
    virtual ~AlertService() = default;
    // Finishes when the member has closed the alert.
    virtual QCoro::Task<> showNoInternetAlert() = 0;
};
