#include "Models/AppInfo.h"
#include "Views/OndrelApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(AppInfo::versionDescription());
    OndrelApp app;
    return app.run();
}
