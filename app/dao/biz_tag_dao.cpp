#include "dao/biz_tag_dao.h"

#include "model/biz/stock_vo.h"
#include "utils/errors.h"

namespace {

JsonValue bizTagDaoTagList(const std::vector<BizTagVo>& tags) {
    JsonArray list;
    for (const BizTagVo& tag : tags)
        list.append(tag.toJson());
    return JsonValue(JsonObject{{QStringLiteral("tagList"), JsonValue(std::move(list))}});
}

JsonValue bizTagDaoStrings(const QStringList& values) {
    JsonArray array;
    for (const QString& value : values)
        array.append(JsonValue(value));
    return JsonValue(std::move(array));
}

JsonValue bizTagDaoDecimal(const std::optional<Decimal>& value) {
    return value ? JsonValue(value->toString()) : JsonValue();
}

BizTagDao::TagReply bizTagDaoWithTag(const CommonMessage& envelope, BizTagVo tag) {
    CommonMessage out(true, envelope.message);
    out.result = tag.toJson();
    return {std::move(out), std::move(tag)};
}

}  // namespace

QCoro::Task<BizTagDao::TagReply> BizTagDao::readTag(QString path, BizTagVo tag) const {
    const CommonMessage envelope = co_await _requests.doSave(std::move(path), tag.toJson());
    std::optional<BizTagVo> read;
    if (envelope.result.isObject())
        read = BizTagVo::mergeCreated(tag, BizTagVo::fromJson(envelope.result));
    else if (envelope.resultText || envelope.result.isString()) {
        tag.id = envelope.resultText ? *envelope.resultText : envelope.result.toString();
        read = tag;
    }
    if (envelope.success && read)
        co_return bizTagDaoWithTag(envelope, std::move(*read));
    co_return TagReply{envelope, std::nullopt};
}

QCoro::Task<BizTagDao::TagReply> BizTagDao::fetchTag(BizTagVo tag) const {
    return readTag(QStringLiteral("biz/tag/r/fetch.ajax"), std::move(tag));
}

QCoro::Task<BizTagDao::TagReply> BizTagDao::loadTag(BizTagVo tag) const {
    return readTag(QStringLiteral("biz/tag/r/load.ajax"), std::move(tag));
}

QCoro::Task<BizTagDao::TagReply> BizTagDao::saveTag(BizTagVo tag) const {
    const QString path = QStringLiteral("biz/tag/w/save.do");
    JsonValue body = bizTagDaoTagList(std::vector<BizTagVo>{tag});
    const CommonMessage envelope = co_await _requests.doSave(path, std::move(body));
    if (envelope.success && envelope.result.isObject())
        co_return bizTagDaoWithTag(envelope,
                                   BizTagVo::mergeCreated(tag, BizTagVo::fromJson(envelope.result)));
    co_return TagReply{envelope, std::nullopt};
}

QCoro::Task<CommonMessage> BizTagDao::saveTags(std::vector<BizTagVo> tags) const {
    return _requests.doSave(QStringLiteral("biz/tag/w/save.do"), bizTagDaoTagList(tags));
}

QCoro::Task<CommonMessage> BizTagDao::resetTag(QString tagId) const {
    return _requests.postByUrl(QStringLiteral("biz/tag/w/reset.do"),
                               {{QStringLiteral("tagId"), JsonValue(tagId)}});
}

QCoro::Task<CommonMessage> BizTagDao::resetTags(QStringList tagIds) const {
    QStringList ids;
    for (const QString& id : tagIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids.append(trimmed);
    }
    if (ids.isEmpty())
        co_return CommonMessage(false, QStringLiteral("标签无效"));
    for (const QString& id : ids) {
        const CommonMessage reset = co_await resetTag(id);
        if (!reset.success)
            co_return reset;
    }
    co_return CommonMessage(
        true, ids.size() == 1 ? QStringLiteral("标签已重置") : QStringLiteral("标签已批量重置"));
}

QCoro::Task<CommonMessage> BizTagDao::updateQuantity(BizTagVo tag, Decimal number,
                                                     std::optional<QString> unitId) const {
    const auto text = [](const std::optional<QString>& v) { return v ? JsonValue(*v) : JsonValue(); };
    JsonObject body{{QStringLiteral("tagId"), text(tag.id)},
                    {QStringLiteral("number"), JsonValue(number.toString())},
                    {QStringLiteral("unitId"), text(unitId)},
                    {QStringLiteral("expectedNumber"), bizTagDaoDecimal(tag.number)},
                    {QStringLiteral("expectedUnitId"), text(tag.unitId)},
                    {QStringLiteral("expectedRealAmount"), bizTagDaoDecimal(tag.realAmount)}};
    return _requests.doSave(QStringLiteral("biz/tag/w/update_quantity.do"), JsonValue(std::move(body)));
}

QCoro::Task<CommonMessage> BizTagDao::updateShelfTags(QStringList shelfIds, QStringList tagIds) const {
    JsonObject body{{QStringLiteral("tagIds"), bizTagDaoStrings(tagIds)},
                    {QStringLiteral("shelfIds"), bizTagDaoStrings(shelfIds)}};
    return _requests.doSave(QStringLiteral("biz/tag/w/update_shelf.do"), JsonValue(std::move(body)));
}

QCoro::Task<BizTagDao::StockPathReply> BizTagDao::loadStockPath(QString itemId, QString nodeId) const {
    std::exception_ptr failure;
    try {
        const QString path = QStringLiteral("biz/stock/r/load_stock_path.ajax");
        JsonObject parame{{QStringLiteral("itemId"), JsonValue(itemId)},
                          {QStringLiteral("nodeId"), JsonValue(nodeId)}};
        const std::optional<JsonArray> list = co_await _requests.loadListByUrl(path, std::move(parame));
        StockPathReply reply{CommonMessage(true, QString()), {}};
        JsonArray result;
        if (list) {
            for (const JsonValue& entry : *list) {
                if (!entry.isObject())
                    continue;
                reply.path.push_back(StockVo::fromJson(entry));
                result.append(entry);
            }
        }
        reply.envelope.result = JsonValue(std::move(result));
        co_return reply;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return StockPathReply{
        CommonMessage(false, QStringLiteral("加载标签节点路径失败：") + describeError(failure)), {}};
}
