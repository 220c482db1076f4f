#pragma once

#include "Stores/ConfirmationPreferenceStore.h"

#include <QString>
#include <QUuid>

#include <functional>

// A question that a page asks before it destroys or replaces data.
struct ConfirmationRequest
{
    QUuid id = QUuid::createUuid();
    ConfirmationPreferenceStore::Kind kind = ConfirmationPreferenceStore::Kind::restoreDefaults;
    QString title;
    QString message;
    QString confirmTitle;
    bool isDestructive = false;
    std::function<void()> onConfirm;
    std::function<void()> onCancel = [] {};
};
