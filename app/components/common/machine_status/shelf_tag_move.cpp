#include "components/common/machine_status/shelf_tag_move.h"

#include "dao/biz_tag_dao.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/info_utils.h"

#include <QSet>
#include <memory>

std::optional<QString> ShelfTagMove::cleanValue(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::vector<BizTagVo> ShelfTagMove::uniqueTags(const std::vector<BizTagVo>& tags) {
    std::vector<BizTagVo> out;
    QSet<QString> seen;
    for (const BizTagVo& tag : tags) {
        const auto id = cleanValue(tag.id);
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        out.push_back(tag);
    }
    return out;
}

std::optional<QString> ShelfTagMove::firstShelfId(const std::vector<BizTagVo>& tags) {
    for (const BizTagVo& tag : tags) {
        if (const auto shelf = cleanValue(tag.shelfId))
            return shelf;
    }
    return std::nullopt;
}

QMap<QString, std::optional<QString>> ShelfTagMove::initialShelfIdsByTagId(
    const std::vector<BizTagVo>& tags, const std::optional<QString>& fallbackShelfId) {
    QMap<QString, std::optional<QString>> out;
    for (const BizTagVo& tag : tags) {
        if (const auto id = cleanValue(tag.id)) {
            const auto shelf = cleanValue(tag.shelfId);
            out.insert(*id, shelf ? shelf : fallbackShelfId);
        }
    }
    return out;
}

QMap<QString, std::optional<QString>> ShelfTagMove::filledShelfIdsByTagId(
    const std::vector<BizTagVo>& tags, const std::optional<QString>& shelfId) {
    QMap<QString, std::optional<QString>> out;
    for (const BizTagVo& tag : tags) {
        if (const auto id = cleanValue(tag.id))
            out.insert(*id, cleanValue(shelfId));
    }
    return out;
}

std::optional<QString> ShelfTagMove::firstManagedAreaId(const std::vector<BizTagVo>& tags,
                                                        const std::vector<ShelfVo>& shelves) {
    for (const BizTagVo& tag : tags) {
        if (const auto area = cleanValue(tag.managedAreaId))
            return area;
    }
    QMap<QString, const ShelfVo*> byId;  // a later shelf of an id wins
    for (const ShelfVo& shelf : shelves) {
        if (const auto id = cleanValue(shelf.id))
            byId.insert(*id, &shelf);
    }
    for (const BizTagVo& tag : tags) {
        const auto shelfId = cleanValue(tag.shelfId);
        const ShelfVo* shelf = shelfId ? byId.value(*shelfId) : nullptr;
        if (shelf) {
            if (const auto warehouse = cleanValue(shelf->warehsId))
                return warehouse;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<ShelfTagLotResolvedAction>> ShelfTagLotActionResolver::resolve(
    const BizTagDao& dao, std::vector<BizTagVo> tags, QString actionCode) {
    if (tags.empty()) {
        InfoUtils::warning(QStringLiteral("当前批料没有可操作的标签"));
        co_return std::nullopt;
    }
    const BizTagVo first = tags.front();
    const QString itemId = first.belongItemId.value_or(QString());
    if (itemId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("标签缺少产品信息，无法打开表单"));
        co_return std::nullopt;
    }
    // A present node id decides, even an empty one.
    const QString nodeId = first.nodeId ? *first.nodeId : first.nextNodeId.value_or(QString());
    if (nodeId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("标签缺少节点信息，无法打开表单"));
        co_return std::nullopt;
    }
    auto loading = dao.loadStockPath(itemId, nodeId);
    const BizTagDao::StockPathReply reply = co_await std::move(loading);
    if (!reply.envelope.success) {
        InfoUtils::warning(reply.envelope.message);
        co_return std::nullopt;
    }
    std::vector<BizTagStockPath::Entry> entries;
    for (const StockVo& stock : reply.path)
        entries.push_back(std::make_shared<StockVo>(stock));
    const BizTagStockPath path(std::move(entries));
    const BizTagActionPlan plan =
        BizTagActionPlanner::build(path, BizTagActionPlanner::initialSelectedNodeId(first), first);
    if (const BizTagActionOption* option = plan.optionFor(actionCode)) {
        BizTagList refs;
        for (const BizTagVo& tag : tags)
            refs.push_back(std::make_shared<BizTagVo>(tag));
        co_return ShelfTagLotResolvedAction{BizTagBindingLogic::copyTagsForBinding(refs), *option};
    }
    InfoUtils::warning(actionCode == u"STOCK_OUT"  ? QStringLiteral("当前批料没有可用的出料节点")
                       : actionCode == u"DISPATCH" ? QStringLiteral("当前批料没有可用的派工节点")
                                                   : QStringLiteral("当前批料暂不支持该操作"));
    co_return std::nullopt;
}
