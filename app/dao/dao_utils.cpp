#include "dao/dao_utils.h"

#include "dao/common_dao.h"
#include "utils/app_global_keys.h"
#include "utils/app_scope.h"
#include "utils/errors.h"

namespace {

// The dialog the UI installed in the app scope.
struct DaoUtilsDialog {
    ConfirmPostDialog dialog;
};

ConfirmPostDialog& daoUtilsDialog() {
    return AppScope::require().service<DaoUtilsDialog>().dialog;
}

QCoro::Task<std::optional<CommonMessage>> daoUtilsShow(ConfirmPostRequest request) {
    QObject* home = homeKey().current();
    if (!home)
        throw StateError(QStringLiteral("The confirmation needs the home page"));
    const ConfirmPostDialog dialog = daoUtilsDialog();
    if (!dialog)
        throw StateError(QStringLiteral("No confirmation dialog is installed"));
    co_return co_await dialog(home, std::move(request));
}

}  // namespace

void DaoUtils::setConfirmPostDialog(ConfirmPostDialog dialog) {
    daoUtilsDialog() = std::move(dialog);
}

QCoro::Task<std::optional<CommonMessage>> DaoUtils::postByUrl(
    QString path, QString message, std::optional<JsonObject> parame, QString title,
    ConfirmPostRequest::ContentBuilder contentBuilder) {
    ConfirmPostRequest request;
    request.title = std::move(title);
    request.content = std::move(message);
    request.contentBuilder = std::move(contentBuilder);
    request.parame = std::make_shared<JsonObject>(parame.value_or(JsonObject()));
    request.action = [path, shared = request.parame]() { return CommonDao::postByUrl(path, *shared); };
    return daoUtilsShow(std::move(request));
}

QCoro::Task<std::optional<CommonMessage>> DaoUtils::postByConditions(QString path, QString message,
                                                                     JsonObject map) {
    ConfirmPostRequest request;
    request.title = QStringLiteral("提示");
    request.content = std::move(message);
    request.parame = std::make_shared<JsonObject>(std::move(map));
    request.action = [path, shared = request.parame]() { return CommonDao::postByJson(path, *shared); };
    return daoUtilsShow(std::move(request));
}

QCoro::Task<std::optional<CommonMessage>> DaoUtils::postByAction(
    std::function<QCoro::Task<CommonMessage>()> action) {
    ConfirmPostRequest request;
    request.title = QStringLiteral("提示");
    request.content = QStringLiteral("是否将通用节点转化为专用节点？\r\n同时影响当前节点以及后续节点");
    request.parame = std::make_shared<JsonObject>();
    request.action = std::move(action);
    return daoUtilsShow(std::move(request));
}
