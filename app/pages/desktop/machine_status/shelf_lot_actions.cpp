#include "pages/desktop/machine_status/shelf_lot_actions.h"

#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_move.h"
#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "dao/biz_tag_dao.h"
#include "model/biz/stock_vo.h"
#include "model/machine_status/machine_status_board_state.h"

#include <QLabel>

namespace {

QCoro::Task<CommonMessage> shelfLotActionsReset(std::shared_ptr<BizTagDao> dao, QStringList ids) {
    auto resetting = dao->resetTags(std::move(ids));
    co_return co_await std::move(resetting);
}

}  // namespace

ShelfLotFormPlan ShelfLotActions::formPlan(const ShelfTagLotResolvedAction& resolved, bool stockOut) {
    ShelfLotFormPlan plan;
    ShelfLotFormRequest request;
    request.target = resolved.option.stock;
    for (const BizTagRef& ref : resolved.tags) {
        if (ref)
            request.tags.push_back(*ref);
    }
    if (stockOut) {
        request.source = resolved.option.sourceStock;
        if (!request.source || !request.target) {
            plan.warning = QStringLiteral("缺少出料所需的来源节点或目标节点");
            return plan;
        }
        if (request.tags.empty() || request.tags.front().belongItemId.value_or(QString()).isEmpty()) {
            plan.warning = QStringLiteral("标签缺少产品信息，无法出料");
            return plan;
        }
    } else if (!request.target) {
        plan.warning = QStringLiteral("缺少派工所需的目标节点");
        return plan;
    }
    if (!request.tags.empty()) {
        request.itemId = request.tags.front().belongItemId.value_or(QString());
        request.batchId = request.tags.front().batchId;
    }
    request.issueMaterial = !stockOut && ShelfLotActionRules::dispatchIssuesMaterial(request.tags);
    plan.request = std::move(request);
    return plan;
}

QCoro::Task<std::optional<CommonMessage>> ShelfLotActions::askReset(QWidget* context,
                                                                    std::shared_ptr<BizTagDao> dao,
                                                                    std::vector<BizTagVo> distinctTags) {
    QStringList ids;
    for (const BizTagVo& tag : distinctTags)
        ids.append(tag.id.value_or(QString()).trimmed());
    ConfirmPostAction post = [dao, ids] { return shelfLotActionsReset(dao, ids); };
    const QString text = ShelfDetailTexts::resetConfirmText(qint64(distinctTags.size()));
    std::function<QWidget*(QWidget*)> content = [text](QWidget* parent) -> QWidget* {
        auto* label = new QLabel(text, parent);
        label->setObjectName(QStringLiteral("machineStatusResetTagsText"));
        label->setWordWrap(true);
        return label;
    };
    auto asking = showAdaptiveConfirmPostDialog(context, std::move(post), QStringLiteral("重置（清空）标签"),
                                                std::move(content));
    co_return co_await std::move(asking);
}

QSet<QString> ShelfLotActions::matchedTagIds(const MachineStatusBoardState& state,
                                             const LinkedHashMap<BasicLocalVoPtr>* items) {
    if (state.isEditing() || state.globalQuery().trimmed().isEmpty())
        return {};
    const LinkedHashMap<BasicLocalVoPtr> noItems;
    const MachineStatusGlobalQueryMatch match =
        MachineStatusGlobalQueryMatcher::match(items ? *items : noItems, state.loadByMachineId().map(),
                                               state.globalQuery(), state.shelves().items());
    QSet<QString> keys;
    for (const QString& key : match.matchedTagKeys.items())
        keys.insert(key);
    return keys;
}
