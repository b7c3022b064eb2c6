#include "components/desktop/product/forms/flow_form_save.h"

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "dao/common_dao.h"
#include "model/biz/biz_tag_split_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/common_message.h"
#include "state/local_unit_bloc.h"
#include "utils/info_utils.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> runFlowFormSave(QWidget* form, FlowFormSaveStep step) {
    QPointer<QWidget> self(form);
    auto pending = CommonDao::doSave(step.path, std::move(step.body));
    const CommonMessage reply = co_await std::move(pending);
    if (!self || (step.current && !step.current()))
        co_return false;
    if (!reply.success) {
        if (step.refused)
            step.refused();
        co_return false;
    }
    InfoUtils::success(reply.message);
    if (step.followUp) {
        auto follow = step.followUp(reply);
        co_await std::move(follow);
        if (!self)
            co_return false;
    }
    if (step.shown && !step.shown())
        co_return false;
    if (step.handReceipt)
        step.handReceipt();
    if (step.finish)
        step.finish();
    co_return true;
}

void flowFormCompleteDialog(QWidget* form) {
    if (form)
        completeWorkspaceControl(form, QVariant(true));
}

bool flowFormPrepareTagSplit(StockAllocationVo& record, BizTagBinderController& controller, bool skip) {
    if (skip || !controller.splitSourceTag()) {
        record.tagSplit.reset();
        return true;
    }
    const std::optional<BizTagSplitVo> split = controller.buildTagSplit();
    if (!split) {
        InfoUtils::warning(QStringLiteral("标签拆分数据不完整，请检查数量和单位"));
        return false;
    }
    record.tagSplit = std::make_shared<BizTagSplitVo>(*split);
    return true;
}

BizTagBinderOptions flowFormReceiptBinderOptions(const StockAllocationVo& record, const StockVo& node,
                                                 BizTagList value, bool preset,
                                                 std::function<void(const BizTagList&)> onChanged,
                                                 std::function<void(const BizTagList&)> onAppended) {
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::full;
    options.value = std::move(value);
    options.onChanged = std::move(onChanged);
    options.onTagAppended = [onAppended = std::move(onAppended)](const BizTagRef&, const BizTagList& all) {
        onAppended(all);
    };
    options.defaultNumber = record.number;
    options.totalNumber = record.number;
    options.unitId = record.unitId;
    options.taskId = record.taskId;
    options.shelfId = record.shelfId;
    options.belongItemId = record.belongItemId;
    options.batchId = record.batchId;
    options.batchCode = record.batchCode;
    options.nodeId = node.id;
    options.partName = node.partName;
    options.tagStatusType = QStringLiteral("STOCK");
    options.intent = preset ? BizTagBinderIntent::readAppend : BizTagBinderIntent::bind;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    options.printEnabled = true;
    options.qrCreateEnabled = true;
    options.initiallyExpanded = preset;
    options.collapsible = true;
    options.validateNodeTasks = true;
    options.listenGlobalCardScan = true;
    return options;
}

void flowFormSetTagUnits(BizTagBinderOptions& options, const LocalUnitBloc& units, bool splitRules) {
    const LocalUnitBloc* bloc = &units;
    if (splitRules) {
        options.toRealAmount = [bloc](const Decimal& quantity, const std::optional<QString>& unitId) {
            return BizTagSplitLogic::toAmount(quantity, unitId, *bloc);
        };
        options.fromRealAmount = [bloc](const Decimal& amount, const std::optional<QString>& unitId) {
            return BizTagSplitLogic::byAmount(amount, unitId, *bloc);
        };
        options.compareUnitType = [bloc](const std::optional<QString>& a, const std::optional<QString>& b) {
            return BizTagSplitLogic::sameBaseUnit(a, b, *bloc);
        };
        return;
    }
    options.toRealAmount = [bloc](const Decimal& quantity, const std::optional<QString>& unitId) {
        return bloc->toAmount(quantity, unitId);
    };
    options.fromRealAmount = [bloc](const Decimal& amount, const std::optional<QString>& unitId) {
        return bloc->byAmount(amount, unitId);
    };
    options.compareUnitType = [bloc](const std::optional<QString>& a, const std::optional<QString>& b) {
        return bloc->compareUnitType(a, b);
    };
}
