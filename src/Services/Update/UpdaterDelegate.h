#pragma once

#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateItem.h"

#include <QSet>
#include <QString>

#include <functional>

// What the updater tells its owner. Called on the main thread.
class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;

    // Channels besides the default one that items may come from.
    virtual QSet<QString> allowedChannels() const = 0;
    // A sync or a booking runs: unpacking a background update waits until it ends.
    virtual bool isBusy() const = 0;
    virtual void didFindValidUpdate(const UpdateItem &item) = 0;
    virtual void didNotFindUpdate() = 0;
    // A downloaded, checked and unpacked update; running the handler switches to it and relaunches.
    // Answers whether the delegate takes charge; if the handler never runs, the switch happens
    // at quit.
    virtual bool willInstallUpdateOnQuit(const UpdateItem &item,
                                         std::function<void()> installNow) = 0;
    virtual void didAbort(const UpdateError &error) = 0;
    // The feed listed `count` items whose version is not one; the first of them, already cut.
    virtual void didSkipItems(qsizetype count, const QString &firstVersion) = 0;
};

// Told when the answers to a check the member started are done.
class UserDriverDelegate
{
public:
    virtual ~UserDriverDelegate() = default;
    virtual void willFinishUpdateSession() = 0;
};

// The questions and answers of a check the member started; message boxes in the program.
class UpdatePrompt
{
public:
    enum class Choice
    {
        installAndRelaunch,
        later
    };

    virtual ~UpdatePrompt() = default;
    virtual Choice offerUpdate(const QString &shortVersion) = 0;
    virtual void showUpToDate() = 0;
    virtual void showError(const QString &text) = 0;
};
