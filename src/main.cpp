#include "Platform/AppInfo.h"
#include "Services/Update/UpdateInstaller.h"
#include "Views/OndrelApp.h"

#include <QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    // The updater's check of a freshly unpacked build: reaching this line means the program and
    // the libraries it was built against load on this computer.
    if (argc == 2 && std::strcmp(argv[1], UpdateInstaller::startCheckArgument) == 0)
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(AppInfo::versionDescription());
    OndrelApp app;
    return app.run();
}
