#include "components/common/machine_status/machine_status_global_query_matcher.h"

#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/machine_status/machine_task_load_vo.h"

#include <QRegularExpression>

namespace {

QString globalQueryNormalize(const std::optional<QString>& text) {
    return text ? text->trimmed().toLower() : QString();
}

bool globalQueryContains(const std::optional<QString>& text, const QString& keyword) {
    const QString normalized = globalQueryNormalize(text);
    return !normalized.isEmpty() && normalized.contains(keyword);
}

bool globalQueryMatchesItem(const LinkedHashMap<BasicLocalVoPtr>& lookup,
                            const std::optional<QString>& itemId, const QString& keyword) {
    const QString id = itemId ? itemId->trimmed() : QString();
    if (id.isEmpty())
        return false;
    const BasicLocalVoPtr* record = lookup.find(id);
    if (!record || !*record)
        return false;
    if (globalQueryContains((*record)->name, keyword) || globalQueryContains((*record)->vname(), keyword))
        return true;
    const auto* item = dynamic_cast<const ItemVo*>(record->get());
    return item && globalQueryContains(item->code, keyword);
}

bool globalQueryTaskMatches(const LinkedHashMap<BasicLocalVoPtr>& lookup, const TaskVo& task,
                            const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        const bool byNode = task.stockNode && (globalQueryContains(task.stockNode->name, keyword) ||
                                               globalQueryContains(task.stockNode->partName, keyword));
        if (!byNode && !globalQueryMatchesItem(lookup, task.belongItemId, keyword))
            return false;
    }
    return true;
}

bool globalQueryTagMatches(const LinkedHashMap<BasicLocalVoPtr>& lookup, const BizTagVo& tag,
                           const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        if (!globalQueryContains(tag.nodeName, keyword) && !globalQueryContains(tag.partName, keyword) &&
            !globalQueryMatchesItem(lookup, tag.belongItemId, keyword))
            return false;
    }
    return true;
}

}  // namespace

QStringList MachineStatusGlobalQueryMatcher::keywordsOf(const QString& query) {
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    for (const QString& piece : query.split(blanks)) {
        const QString keyword = piece.trimmed().toLower();
        if (!keyword.isEmpty() && !out.contains(keyword))
            out.append(keyword);
    }
    return out;
}

QString MachineStatusGlobalQueryMatcher::taskKeyOf(const TaskVo& task) {
    for (const auto* field : {&task.id, &task.code}) {
        const QString text = *field ? (*field)->trimmed() : QString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString MachineStatusGlobalQueryMatcher::tagKeyOf(const BizTagVo& tag) {
    for (const auto* field : {&tag.id, &tag.tagNo, &tag.cardNo}) {
        const QString text = *field ? (*field)->trimmed() : QString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

MachineStatusGlobalQueryMatch MachineStatusGlobalQueryMatcher::match(
    const LinkedHashMap<BasicLocalVoPtr>& itemLookup, const LinkedHashMap<MachineTaskLoadVo>& loadByMachineId,
    const QString& query, const std::vector<ShelfVo>& shelves) {
    MachineStatusGlobalQueryMatch result;
    const QStringList keywords = keywordsOf(query);
    if (keywords.isEmpty())
        return result;
    result.hasKeywords = true;
    for (const ShelfVo& shelf : shelves) {
        const QString shelfId = shelf.id ? shelf.id->trimmed() : QString();
        if (shelfId.isEmpty() || !shelf.tagList || shelf.tagList->empty())
            continue;
        bool noted = false;
        for (const JsonObject& json : *shelf.tagList) {
            const BizTagVo tag = BizTagVo::fromJson(JsonValue(json));
            if (!globalQueryTagMatches(itemLookup, tag, keywords))
                continue;
            const QString key = tagKeyOf(tag);
            if (!key.isEmpty())
                result.matchedTagKeys.insert(key);
            noted = true;
        }
        if (noted)
            result.matchedShelfIds.insert(shelfId);
    }
    for (const auto& [machineId, load] : loadByMachineId) {
        const QString id = machineId.trimmed();
        if (id.isEmpty())
            continue;
        bool noted = false;
        for (const TaskVo& task : load.tasks) {
            if (!globalQueryTaskMatches(itemLookup, task, keywords))
                continue;
            const QString key = taskKeyOf(task);
            if (!key.isEmpty())
                result.matchedTaskKeys.insert(key);
            noted = true;
        }
        if (noted)
            result.matchedMachineIds.insert(id);
    }
    return result;
}
