#include "components/desktop/safety_stock/safety_stock_openers.h"

#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "components/desktop/safety_stock/safety_stock_batch_page.h"
#include "components/desktop/safety_stock/safety_stock_page.h"
#include "model/biz/stock_vo.h"

#include <QVariant>

void registerSafetyStockOpeners(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::safetyStock,
                [](NodeOperationLaunchInputs in, NodeOperationReceiptCallback) -> QCoro::Task<std::optional<bool>> {
                    if (!in.context || !in.stock || !in.stock->id)
                        co_return std::nullopt;
                    // The card reloads the product once the dialog closed after a stored write.
                    auto saved = std::make_shared<bool>(false);
                    const QString nodeId = *in.stock->id;
                    WorkspaceContentBuilder builder = [nodeId, saved](QWidget* parent) -> QWidget* {
                        return new SafetyStockPage(nodeId, [saved] { *saved = true; }, parent);
                    };
                    auto shown = showProductionDialog(in.context.data(), std::move(builder));
                    co_await std::move(shown);
                    co_return std::optional<bool>(*saved);
                });
}

QWidget* safetyStockBatchPage(std::shared_ptr<ItemVo> product, std::function<void()> saved, QWidget* parent) {
    return new SafetyStockBatchPage(std::move(product), std::move(saved), parent);
}
