#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The owner of fire-and-forget tasks: keeps each alive until it ends and reports what it threw.
// Tasks that outlive the owner still end, but report nothing.
class OwnedTasks
{
public:
    using Report = std::function<void(const QString &what, const QString &error)>;

    explicit OwnedTasks(Report report);
    ~OwnedTasks();
    OwnedTasks(const OwnedTasks &) = delete;
    OwnedTasks &operator=(const OwnedTasks &) = delete;

    void start(QCoro::Task<> task, QString what);
    // Tasks started and not yet ended.
    int running() const;

private:
    struct Shared
    {
        Report report;
        int running = 0;
        bool ownerAlive = true;
    };

    static QCoro::Task<> guarded(QCoro::Task<> task, QString what, std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::vector<QCoro::Task<>> m_tasks;
};
