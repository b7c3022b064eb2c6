#include "components/desktop/product/tag/global_tag_action_state.h"

#include "model/biz/stock_vo.h"
#include "utils/errors.h"

#include <algorithm>
#include <memory>

namespace {

QString globalTagActionId(const BizTagStockPath::Entry& entry) {
    return entry && entry->id ? *entry->id : QString();
}

bool globalTagActionBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

int globalTagActionIndexOf(const BizTagStockPath& path, const BizTagStockPath::Entry& entry) {
    const auto& stocks = path.stocks();
    const auto it = std::find(stocks.begin(), stocks.end(), entry);
    return it == stocks.end() ? -1 : static_cast<int>(it - stocks.begin());
}

}  // namespace

GlobalTagActionState::GlobalTagActionState(BizTagVo tag, bool defaultSplitEnabled)
    : _readTag(std::move(tag)), _defaultSplitEnabled(defaultSplitEnabled) {
    _selectedNodeId = BizTagActionPlanner::initialSelectedNodeId(_readTag);
}

BizTagActionPlan GlobalTagActionState::plan() {
    const BizTagStockPath empty{{}};
    BizTagActionPlan plan = BizTagActionPlanner::build(_path ? *_path : empty, _selectedNodeId, _readTag);
    if (!_actionInitialised) {
        if (const BizTagActionOption* recommended = plan.recommended())
            _selectedAction = *recommended;
        else
            _selectedAction.reset();
        _actionInitialised = true;
    }
    if (plan.selectedStock && plan.selectedStock->id)
        _selectedNodeId = plan.selectedStock->id;
    return plan;
}

void GlobalTagActionState::setShelfId(const std::optional<QString>& shelfId) {
    _readTag.shelfId = globalTagActionBlank(shelfId) ? std::nullopt : shelfId;
}

bool GlobalTagActionState::adoptReloadedTag(const BizTagVo& tag) {
    const bool moved = tag.belongItemId != _readTag.belongItemId || tag.nodeId != _readTag.nodeId ||
                       tag.nextNodeId != _readTag.nextNodeId;
    _readTag = tag;
    _reloadFailed = false;
    _selectedAction.reset();
    _actionInitialised = false;
    if (moved) {
        _selectedNodeId = BizTagActionPlanner::initialSelectedNodeId(_readTag);
        _path.reset();
    }
    return moved;
}

std::optional<QString> GlobalTagActionState::pathStartNode(const BizTagVo& tag) {
    if (tag.nodeId)
        return tag.nodeId->isEmpty() ? std::nullopt : tag.nodeId;
    return globalTagActionBlank(tag.nextNodeId) ? std::nullopt : tag.nextNodeId;
}

bool GlobalTagActionState::sameAction(const BizTagActionOption& a, const BizTagActionOption* b) {
    if (!b)
        return false;
    return a.action == b->action && globalTagActionId(a.sourceStock) == globalTagActionId(b->sourceStock) &&
           globalTagActionId(a.stock) == globalTagActionId(b->stock) &&
           a.materialsSource == b->materialsSource;
}

bool GlobalTagActionState::supportsSplit(const BizTagActionOption* option, const BizTagVo& tag) {
    if (!option)
        return false;
    if (option->action == QStringLiteral("STOCK_OUT"))
        return true;
    if (option->action == QStringLiteral("DISPATCH"))
        return tag.tagStatusType == QStringLiteral("STOCK");
    if (option->action == QStringLiteral("REPORT"))
        return !(option->stock && option->stock->type == QStringLiteral("Purchase"));
    return false;
}

QString GlobalTagActionState::formIdentity(const BizTagActionOption& option, const BizTagVo& tag,
                                           bool split) {
    const QString splitText = split ? QStringLiteral("true") : QStringLiteral("false");
    const QString source = option.materialsSource.value_or(QStringLiteral("null"));
    const QString action = option.action;
    if (action == QStringLiteral("STOCK_OUT"))
        return QStringLiteral("stockOut-") + globalTagActionId(option.sourceStock) + u'-' +
               globalTagActionId(option.stock) + u'-' + splitText;
    if (action == QStringLiteral("DISPATCH"))
        return QStringLiteral("dispatch-") + globalTagActionId(option.stock) + u'-' + splitText;
    if (action == QStringLiteral("UPDATE_TASK"))
        return QStringLiteral("updateTask-") + tag.taskId.value_or(QString());
    if (action == QStringLiteral("REPORT")) {
        const QString type = option.stock ? option.stock->type.value_or(QString()) : QString();
        const QString node = globalTagActionId(option.stock);
        if (type == QStringLiteral("Purchase"))
            return QStringLiteral("purchaseReport-") + node + u'-' + source;
        return (type == QStringLiteral("Outsource") ? QStringLiteral("outsourceReport-")
                                                    : QStringLiteral("report-")) +
               node + u'-' + source + u'-' + splitText;
    }
    return action;
}

std::optional<QString> GlobalTagActionState::placeholderMessage(const BizTagActionOption& option,
                                                                const BizTagVo& tag) {
    const QString& action = option.action;
    if (action == QStringLiteral("STOCK_OUT"))
        return option.sourceStock && option.stock
                   ? std::nullopt
                   : std::optional<QString>(QStringLiteral("缺少出料所需的来源节点或目标节点"));
    if (action == QStringLiteral("DISPATCH"))
        return option.stock ? std::nullopt : std::optional<QString>(QStringLiteral("缺少派工所需的目标节点"));
    if (action == QStringLiteral("UPDATE_TASK"))
        return globalTagActionBlank(tag.taskId)
                   ? std::optional<QString>(QStringLiteral("缺少需要修改的派工单"))
                   : std::nullopt;
    if (action == QStringLiteral("REPORT"))
        return option.stock ? std::nullopt : std::optional<QString>(QStringLiteral("缺少报工所需的目标节点"));
    return QStringLiteral("当前处理方式暂未接入表单");
}

std::optional<std::pair<QString, QString>> GlobalTagActionState::processPrintRange() const {
    if (!_path)
        return std::nullopt;
    const BizTagStockPath& path = *_path;
    const auto initial = BizTagActionPlanner::initialSelectedNodeId(_readTag);
    BizTagStockPath::Entry own = path.stockOf(_readTag.nodeId);
    if (!own)
        own = path.stockOf(initial);
    if (!own)
        own = path.firstOrNull();
    const BizTagStockPath::Entry start = own ? path.nextOf(own) : nullptr;
    BizTagStockPath::Entry end = path.stockOf(_selectedNodeId);
    if (!end)
        end = path.stockOf(initial);
    const QString startId = globalTagActionId(start);
    const QString endId = globalTagActionId(end);
    if (startId.isEmpty() || endId.isEmpty())
        return std::nullopt;
    const int startIndex = globalTagActionIndexOf(path, path.stockOf(startId));
    const int endIndex = globalTagActionIndexOf(path, path.stockOf(endId));
    if (startIndex < 0 || endIndex < 0 || endIndex < startIndex)
        return std::nullopt;
    return std::make_pair(startId, endId);
}

QString GlobalTagActionState::stockName(const StockVo* stock) {
    if (!stock)
        return QStringLiteral("-");
    if (!globalTagActionBlank(stock->name))
        return *stock->name;
    if (stock->partName)
        return *stock->partName;
    return stock->id.value_or(QStringLiteral("-"));
}

QCoro::Task<BizTagStockPath> loadGlobalTagStockPath(BizTagVo tag, GlobalTagLoadStockPath load) {
    const auto start = GlobalTagActionState::pathStartNode(tag);
    if (globalTagActionBlank(tag.belongItemId))
        throw StateError(QStringLiteral("标签缺少产品信息"));
    if (!start) {
        if (tag.tagStatusType == QStringLiteral("SHIPPED"))
            co_return BizTagStockPath({});
        throw StateError(QStringLiteral("标签缺少节点信息"));
    }
    const BizTagDao::StockPathReply reply = co_await load(*tag.belongItemId, *start);
    if (!reply.envelope.success)
        throw StateError(reply.envelope.message);
    std::vector<BizTagStockPath::Entry> entries;
    for (const StockVo& stock : reply.path)
        entries.push_back(std::make_shared<StockVo>(stock));
    co_return BizTagStockPath(std::move(entries));
}
