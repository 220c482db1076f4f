#include "Platform/AppInfo.h"
#include "Services/Update/UpdateInstaller.h"
#include "Services/Update/UpdateStartWatch.h"
#include "Views/OndrelApp.h"

#include <QApplication>

#include <cstring>

namespace {

bool isCall(int argc, char *argv[], int count, const char *argument)
{
    return argc == count && std::strcmp(argv[1], argument) == 0;
}

// The updater's check of a freshly unpacked build: the program, its libraries and the platform
// plugin it will run on load on this computer. The check inherits the display of the copy that
// installs; with none at all, the offscreen plugin still proves the plugins load.
int checkStart(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (isCall(argc, argv, 2, UpdateInstaller::startCheckArgument))
        return checkStart(argc, argv);
    if (isCall(argc, argv, 3, UpdateInstaller::watchArgument)) {
        const QCoreApplication watcher(argc, argv);
        return UpdateStartWatch::run(QCoreApplication::applicationFilePath(),
                                     QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(AppInfo::versionDescription());
    OndrelApp app;
    return app.run();
}
