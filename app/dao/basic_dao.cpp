#include "dao/basic_dao.h"

#include "dao/app_dio.h"
#include "dao/session_error_code.h"
#include "utils/info_utils.h"

QCoro::Task<CommonPage> BasicDao::searchPage(QString path, std::shared_ptr<SearchPageHolder> holder,
                                             CommonPage page) {
    if (holder->isChanged())
        page.resetToFirstPage();
    const HttpResponse response =
        co_await AppDio::instance().post(std::move(path), JsonValue(holder->toJson(page)));
    if (response.statusCode != 200)
        co_return page;
    holder->clearChanged();
    co_return CommonPage::fromJson(response.data);
}

CommonMessage BasicDao::processError(QWidget* context, const JsonValue& body) {
    if (context && isSessionOverErrorCode(body))
        InfoUtils::goToLogin(context);
    return CommonMessage(false, QStringLiteral("系统错误"));
}
