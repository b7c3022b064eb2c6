#include "components/desktop/product/forms/production_report_opener.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/forms/inwaresh_stock_dialog.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/app_clock.h"

#include <QCoroTask>
#include <QVariant>

void registerProductionReportOpener(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::productIn,
                [](NodeOperationLaunchInputs in,
                   NodeOperationReceiptCallback onReceipt) -> QCoro::Task<std::optional<bool>> {
                    if (!in.context || !in.stock)
                        co_return std::nullopt;
                    InwareshStockDialogInputs inputs;
                    inputs.node = in.stock;
                    inputs.belongItemId = in.itemId;
                    inputs.focusBatchId = in.focusBatchId;
                    inputs.physicalBatchRouteNodeIds = in.batchRoute;
                    if (in.task)
                        inputs.task = std::make_shared<TaskVo>(*in.task);
                    inputs.onOperationReceipt = [onReceipt](const NodeOperationReceipt& receipt) {
                        if (onReceipt)
                            onReceipt(receipt);
                    };
                    // On the mobile layout the report is its full page.
                    const QString page = QStringLiteral("InwarehsStockDialogMobile");
                    if (in.mobile && router().screens().hasScreen(page)) {
                        if (Navigator* navigator = Navigator::of(in.context.data())) {
                            auto pushed = pushNodeFormPage(navigator, page, QVariant::fromValue(inputs));
                            co_return co_await std::move(pushed);
                        }
                    }
                    WorkspaceContentBuilder builder = [inputs](QWidget* parent) -> QWidget* {
                        return new InwareshStockDialog(inputs, AppClock::system(), parent);
                    };
                    QCoro::Task<std::optional<QVariant>> shown =
                        showProductionDialog(in.context.data(), std::move(builder));
                    const std::optional<QVariant> result = co_await std::move(shown);
                    if (!result)
                        co_return std::nullopt;
                    co_return std::optional<bool>(result->toBool());
                });
}
