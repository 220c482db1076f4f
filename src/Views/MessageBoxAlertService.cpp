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
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
    box->raise();
    box->activateWindow();
    co_await qCoro(box.get(), &QDialog::finished);
}
