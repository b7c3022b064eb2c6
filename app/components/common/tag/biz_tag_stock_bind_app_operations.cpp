#include "components/common/tag/biz_tag_stock_bind_controller.h"

#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QPointer>
#include <memory>

BizTagStockBindController::Operations BizTagStockBindController::Operations::fromApp(const QObject* context) {
    Operations ops;
    auto dao = std::make_shared<const BizTagDao>(AppDio::instance());
    auto batches = std::make_shared<MatBatchDao>(AppDio::instance());
    LocalUnitBloc* units = nullptr;
    try {
        units = &BlocProvider::of(context).unitBloc();
    } catch (const StateError&) {
    }
    QPointer<LocalUnitBloc> unitGuard(units);
    ops.loadBatches = [](QString stockId) {
        // The id goes into the query encoded.
        return CommonDao::loadListByUrl(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"),
                                        JsonObject{{QStringLiteral("stockId"), JsonValue(stockId)}});
    };
    ops.hydrateBatches = [batches](std::vector<std::shared_ptr<StockBatchVo>> list) -> QCoro::Task<> {
        MatBatchDao::Lines lines(list.begin(), list.end());
        QCoro::Task<bool> hydrate = batches->hydrateStandardBatchs(std::move(lines));
        co_await std::move(hydrate);
    };
    ops.fetchTag = [dao](BizTagVo tag) { return dao->fetchTag(std::move(tag)); };
    ops.saveTags = [dao](std::vector<BizTagVo> tags) { return dao->saveTags(std::move(tags)); };
    ops.quantityNormalizer = [unitGuard](const Decimal& q,
                                         const std::optional<QString>& unitId) -> std::optional<Decimal> {
        return unitGuard ? std::optional(unitGuard->normalizeBizTagQuantity(q, unitId)) : std::nullopt;
    };
    ops.toAmount = [unitGuard](const Decimal& q, const std::optional<QString>& unitId) {
        if (!unitGuard)
            throw StateError(QStringLiteral("单位字典不可用"));
        return unitGuard->toAmount(q, unitId);
    };
    ops.byAmount = [unitGuard](const Decimal& amount, const std::optional<QString>& unitId) {
        return unitGuard ? unitGuard->byAmount(amount, unitId) : amount;
    };
    ops.warning = [](const QString& text) { InfoUtils::warning(text); };
    ops.error = [](const QString& text) { InfoUtils::error(text); };
    ops.success = [](const QString& text) { InfoUtils::success(text); };
    return ops;
}
