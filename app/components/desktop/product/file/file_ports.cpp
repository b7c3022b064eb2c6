#include "components/desktop/product/file/file_ports.h"

#include "components/desktop/product/view/production_dialogs.h"
#include "dao/dao_utils.h"
#include "dao/file_dao.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/info_utils.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

FilePorts FilePorts::app() {
    FilePorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.selectFiles = [](QString objectId, QString objectType, QString prefix) {
        return FileDao::selectFiles(std::move(objectId), std::move(objectType), std::move(prefix));
    };
    ports.uploadFile = [](QString path, QString objectId, QString objectType, HttpProgressCallback progress,
                          QString prefix) {
        return FileDao::uploadFile(std::move(path), std::move(objectId), std::move(objectType),
                                   std::move(progress), std::move(prefix));
    };
    ports.confirmPost = [](QString path, QString question, JsonObject parame) {
        return DaoUtils::postByUrl(std::move(path), std::move(question), std::move(parame));
    };
    ports.pickFile = [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QFileDialog> guard(dialog);
        dialog->open();
        const int result = co_await qCoro(dialog, &QFileDialog::finished);
        if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return guard->selectedFiles().first();
    };
    ports.fetchBytes = [](QString url) { return SysDao::getFileByUrl(std::move(url)); };
    ports.download = [](HttpCancelToken token, QString url, std::function<void(double)> progress,
                        QString path) {
        return SysDao::downloadFileWithDio(std::move(token), std::move(url), std::move(progress),
                                           std::move(path));
    };
    ports.openLocal = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    ports.documents = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
    ports.openDialog = [](QWidget* context, WorkspaceContentBuilder builder) {
        return showProductionDialog(context, std::move(builder));
    };
    ports.successToast = [](const QString& text) { InfoUtils::success(text); };
    return ports;
}
