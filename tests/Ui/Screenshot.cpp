#include "Ui/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace Screenshot {

void capture(QWidget &widget, QSize size, const QString &name)
{
    widget.resize(size);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // What a member sees: the window once its pending events (a page just added is shown on the
    // next pass) have run.
    QCoreApplication::processEvents();
    captureWhole(widget, name);
}

void captureWhole(QWidget &widget, const QString &name)
{
    const QPixmap pixmap = widget.grab();
    ASSERT_EQ(pixmap.devicePixelRatio(), 1.0);
    ASSERT_EQ(pixmap.size(), widget.size());
    const QImage image = pixmap.toImage();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("ONDREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

} // namespace Screenshot
