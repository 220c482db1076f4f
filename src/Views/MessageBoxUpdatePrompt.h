#pragma once

#include "Services/Update/UpdaterDelegate.h"

// The answers to a check the member started, as modal message boxes.
class MessageBoxUpdatePrompt final : public UpdatePrompt
{
public:
    Choice offerUpdate(const QString &shortVersion) override;
    void showUpToDate() override;
    void showError(const QString &text) override;
};
