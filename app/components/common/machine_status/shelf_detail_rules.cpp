#include "components/common/machine_status/shelf_detail_rules.h"

#include "components/common/machine_status/machine_status_task_summary.h"
#include "model/basic/local/shelf_vo.h"

namespace {

QString shelfDetailRulesTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

}  // namespace

QString ShelfDetailTexts::shelfTitle(const ShelfVo& shelf) {
    if (shelf.name && !shelf.name->isEmpty())
        return *shelf.name;
    if (shelf.id && !shelf.id->isEmpty())
        return *shelf.id;
    return QStringLiteral("库位");
}

QString ShelfDetailTexts::headerCounter(qint64 lots, qint64 tags) {
    return QString::number(lots) + QStringLiteral("批 / ") + QString::number(tags) + QStringLiteral("签");
}

QString ShelfDetailTexts::stripCounter(qint64 lots, qint64 tags) {
    return QString::number(lots) + QStringLiteral("批/") + QString::number(tags) + QStringLiteral("签");
}

QString ShelfDetailTexts::partSuffix(const ShelfTagLotSummary& lot) {
    const QString part = shelfDetailRulesTrimmed(lot.partName);
    return part.isEmpty() ? QString() : QStringLiteral("- ") + part;
}

QString ShelfDetailTexts::metaText(const ShelfTagLotSummary& lot) {
    QStringList parts;
    if (shelfDetailRulesTrimmed(lot.nodeType) != u"Purchase")
        parts << lot.nodeText();
    const QString batch = lot.batchText();
    if (!batch.isEmpty())
        parts << u'#' + batch;
    return parts.join(QStringLiteral("  ·  "));
}

QString ShelfDetailTexts::lotQuantity(const ShelfTagLotSummary& lot, const QString& unitName) {
    if (!lot.hasKnownNumber())
        return QStringLiteral("数量未知");
    return lot.quantityText() + u' ' + unitName;
}

QString ShelfDetailTexts::tagCode(const BizTagVo& tag) {
    for (const auto* field : {&tag.tagNo, &tag.cardNo}) {
        const QString text = shelfDetailRulesTrimmed(*field);
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("-");
}

QString ShelfDetailTexts::tagQuantity(const BizTagVo& tag, const QString& unitName) {
    if (!tag.number || tag.number->isZero())
        return QStringLiteral("数量未知");
    return unitName.isEmpty() ? tag.number->toString() : tag.number->toString() + u' ' + unitName;
}

QString ShelfDetailTexts::chooserTagNumber(const BizTagVo& tag) {
    for (const auto* field : {&tag.tagNo, &tag.cardNo, &tag.id})
        if (*field)
            return (*field)->isEmpty() ? QStringLiteral("未生成编号") : **field;
    return QStringLiteral("未生成编号");
}

QString ShelfDetailTexts::resetConfirmText(qint64 count) {
    return QStringLiteral("重置后将清空该批 ") + QString::number(count) +
           QStringLiteral(" 张标签关联的业务信息，确定继续吗？");
}

QString ShelfDetailTexts::moveTargetText(const std::vector<ShelfVo>& shelves, const QString& shelfId) {
    for (const ShelfVo& shelf : shelves) {
        if (shelf.id != shelfId)
            continue;
        const QString name = shelfDetailRulesTrimmed(shelf.name);
        if (!name.isEmpty())
            return QStringLiteral("库位“") + name + QStringLiteral("”");
        break;
    }
    return QStringLiteral("目标库位");
}

QString ShelfDetailTexts::moveConfirmText(qint64 count, const QString& target) {
    return QStringLiteral("确定将该批 ") + QString::number(count) + QStringLiteral(" 张标签移动到") + target +
           QStringLiteral("吗？");
}

QString ShelfDetailTexts::resolveLoadingText(const QString& actionKind) {
    return actionKind == u"STOCK_OUT" ? QStringLiteral("正在加载出料数据…")
                                      : QStringLiteral("正在加载领料派工数据…");
}

bool ShelfLotActionRules::quantityChangeReady(const BizTagVo& tag) {
    return tag.id && !tag.id->isEmpty() && tag.number && tag.unitId && !tag.unitId->isEmpty() &&
           tag.realAmount;
}

bool ShelfLotActionRules::dispatchIssuesMaterial(const std::vector<BizTagVo>& tags) {
    return !tags.empty() && tags.front().tagStatusType == u"STOCK";
}

ShelfLotActionRules::PerTagMove ShelfLotActionRules::perTagMove(
    const std::vector<BizTagVo>& distinctTags, const QMap<QString, std::optional<QString>>& shelfIdsByTagId) {
    PerTagMove move;
    for (const BizTagVo& tag : distinctTags) {
        const QString id = shelfDetailRulesTrimmed(tag.id);
        move.tagIds << id;
        move.shelfIds << shelfIdsByTagId.value(id).value_or(QString());
    }
    return move;
}

ShelfTagDragPauseTracker::Change ShelfTagDragPauseTracker::update(
    const std::optional<MachineStatusShelfTagDragPayload>& payload, bool* changed) {
    std::optional<QStringList> next;
    if (payload)
        next = payload->tagIds();
    if (changed)
        *changed = next != _current;
    Change change = Change::none;
    if (!_current && next)
        change = Change::begin;
    else if (_current && !next)
        change = Change::end;
    _current = std::move(next);
    return change;
}
