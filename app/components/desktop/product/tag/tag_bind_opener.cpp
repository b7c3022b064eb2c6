#include "components/desktop/product/tag/tag_bind_opener.h"

#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_stock_bind_dialog.h"
#include "model/biz/stock_vo.h"

void registerTagBindOpener(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::tagBind,
                [](NodeOperationLaunchInputs in, NodeOperationReceiptCallback) -> QCoro::Task<std::optional<bool>> {
                    if (!in.context || !in.stock)
                        co_return std::nullopt;
                    // The node card issues for the whole node: no batch preselected.
                    auto shown = showBizTagStockBindDialog(in.context.data(), in.stock,
                                                           in.itemId.value_or(QString()), std::nullopt, false);
                    const bool saved = co_await std::move(shown);
                    co_return std::optional<bool>(saved);
                });
}
