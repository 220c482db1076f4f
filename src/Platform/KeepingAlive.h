#pragma once

#include <QCoroTask>

#include <memory>

// Runs a task while holding its owner, so that the owner outlives the task also after the page
// or window that started it has gone.
QCoro::Task<> keepingAlive(std::shared_ptr<const void> owner, QCoro::Task<> task);
