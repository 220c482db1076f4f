#include "Views/MessageBoxAlertService.h"

#include <QCoroSignal>
#include <QMessageBox>

#include <memory>

namespace {

struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<> MessageBoxAlertService::showNoInternetAlert()
{
    const std::unique_ptr<QMessageBox, LaterDeleter> box(new QMessageBox());
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Ondrel"));
    box->setText(message);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    // Shown without a nested event loop, like open(); open() itself would make the box modal to
    // a parent it does not have, which blocks nothing.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    box->raise();
    box->activateWindow();
    QDialog *shown = box.get();
    co_await qCoro(shown, &QDialog::finished);
}
