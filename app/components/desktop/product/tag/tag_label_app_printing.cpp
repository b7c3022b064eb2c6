#include "components/desktop/product/tag/tag_label_app_printing.h"

#include "components/desktop/product/tag/tag_label_printer_dialog.h"
#include "components/desktop/product/tag/tag_label_qt_printing.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "dao/common_dao.h"
#include "model/biz/stock_vo.h"
#include "model/sys/user_detail_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_const.h"
#include "utils/app_preferences.h"
#include "utils/app_scope.h"
#include "utils/info_utils.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <utility>

AppTagLabelPrinting::AppTagLabelPrinting(const QString& standInFolder) {
    if (standInFolder.isEmpty()) {
        _printing = std::make_unique<QtTagLabelPrinting>();
    } else {
        auto standIn = std::make_unique<RecordingTagLabelPrinting>();
        standIn->folder = standInFolder;
        standIn->printerList = {TagLabelPrinter{standInPrinterUrl, standInPrinterName, true, true}};
        _printing = std::move(standIn);
    }

    TagLabelPrintService::Dependencies deps;
    deps.printing = _printing.get();
    deps.preferences = AppSp::hasPresf() ? &AppSp::presf() : nullptr;
    deps.userTemplate = [this]() { return userTemplate(BlocProvider::instance()); };
    deps.choosePrinter = chooseTagLabelPrinter;
    deps.numberAndUnit = [](const std::optional<Decimal>& number, const std::optional<QString>& unitId) {
        BlocProvider* provider = BlocProvider::instance();
        if (!number)
            return QString();
        if (!provider)
            return number->toString();
        return provider->unitBloc().showNumberAndUnit(*number, unitId);
    };
    deps.loadStockPath = [](QString itemId,
                            QString nodeId) -> QCoro::Task<std::vector<std::shared_ptr<NodeVo>>> {
        const BizTagDao dao(AppDio::instance());
        QCoro::Task<BizTagDao::StockPathReply> load = dao.loadStockPath(std::move(itemId), std::move(nodeId));
        const BizTagDao::StockPathReply reply = co_await std::move(load);
        std::vector<std::shared_ptr<NodeVo>> nodes;
        for (const StockVo& stock : reply.path)
            nodes.push_back(std::make_shared<StockVo>(stock));
        co_return nodes;
    };
    deps.post = [](QString path, JsonObject body) {
        return CommonDao::postByJson(std::move(path), std::move(body));
    };
    deps.notice = [](const QString& text, bool error) {
        if (error)
            InfoUtils::error(text);
        else
            InfoUtils::success(text);
    };
    _service = std::make_unique<TagLabelPrintService>(std::move(deps));
}

AppTagLabelPrinting& AppTagLabelPrinting::instance() {
    return AppScope::require().service<AppTagLabelPrinting>(
        [] { return std::make_unique<AppTagLabelPrinting>(standInFolderFromEnvironment()); });
}

QString AppTagLabelPrinting::standInFolderFromEnvironment() {
    const QByteArray value = qgetenv(AppConst::environmentName(u"labelPrinterFolder").toLatin1().constData());
    return QString::fromLocal8Bit(value).trimmed();
}

JsonObject* AppTagLabelPrinting::userTemplate(BlocProvider* provider) {
    if (!provider) {
        _heldTemplate.reset();
        return nullptr;
    }
    const UserDetailBLoC& users = provider->userDetailBLoC();
    if (_heldTemplate && _heldRevision == users.revision())
        return &*_heldTemplate;
    _heldTemplate.reset();
    _heldRevision = users.revision();
    const auto& templates = users.value().printTemplateMap;
    if (!templates)
        return nullptr;
    for (const auto& [code, list] : *templates) {
        if (code == TagLabelPrintService::templateCode && !list.empty()) {
            _heldTemplate = list.front();
            return &*_heldTemplate;
        }
    }
    return nullptr;
}
