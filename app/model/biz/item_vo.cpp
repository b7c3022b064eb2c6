#include "model/biz/item_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/node_vo.h"

namespace {

std::optional<QStringList> itemVoDistinct(std::optional<QStringList> ids) {
    if (ids)
        ids->removeDuplicates();
    return ids;
}

}  // namespace

ItemVo::ItemVo() = default;
ItemVo::~ItemVo() = default;
ItemVo::ItemVo(const ItemVo&) = default;
ItemVo::ItemVo(ItemVo&&) noexcept = default;
ItemVo& ItemVo::operator=(const ItemVo&) = default;
ItemVo& ItemVo::operator=(ItemVo&&) noexcept = default;

ItemVo ItemVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ItemVo");
    ItemVo item;
    item.createUserId = r.string(u"createUserId");
    item.createDate = r.string(u"createDate");
    item.lastSyncTime = r.string(u"lastSyncTime");
    item.lastSyncUserId = r.string(u"lastSyncUserId");
    item.createByAi = r.boolean(u"createByAi");
    item.id = r.string(u"id");
    item.tenantId = r.integer(u"tenantId");
    item.sts = r.string(u"sts");
    item.itemMid = r.string(u"itemMid");
    item.typeId = r.string(u"typeId");
    item.name = r.string(u"name");
    item.code = r.string(u"code");
    item.picPath = r.string(u"picPath");
    item.unitId = r.string(u"unitId");
    item.userModified = r.boolean(u"userModified").value_or(false);
    item.singleWeight = r.decimal(u"singleWeight");
    item.singleWeightUnitId = r.string(u"singleWeightUnitId");
    item.memo = r.string(u"memo");
    item.materials = r.list<NodePath>(u"materials", [](const JsonValue& path) {
        NodePath nodes;
        for (const JsonValue& node : path.toArray())
            nodes.push_back(std::make_shared<NodeVo>(NodeVo::fromJson(node)));
        return nodes;
    });
    item.mainAttriIds = BizJson::strings(r, u"mainAttriIds");
    item.mainAttriValIds = itemVoDistinct(BizJson::strings(r, u"mainAttriValIds"));
    item.attriValIds = BizJson::strings(r, u"attriValIds");
    item.attriIds = BizJson::strings(r, u"attriIds");
    item.rootId = r.string(u"rootId");
    item.realRootId = r.string(u"realRootId");
    item.itemScore = BizJson::record<ItemScoreVo>(r, u"itemScore");
    if (const JsonObject* props = r.objectAt(u"customizeProps"))
        item.customizeProps = *props;
    return item;
}

JsonValue ItemVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("itemMid"), itemMid);
    w.put(QStringLiteral("rootId"), rootId);
    w.put(QStringLiteral("realRootId"), realRootId);
    w.put(QStringLiteral("typeId"), typeId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("picPath"), picPath);
    w.put(QStringLiteral("singleWeight"), singleWeight);
    w.put(QStringLiteral("singleWeightUnitId"), singleWeightUnitId);
    w.put(QStringLiteral("memo"), memo);
    w.putValue(QStringLiteral("itemScore"), BizJson::recordValue(itemScore));
    w.putValue(QStringLiteral("mainAttriIds"), BizJson::stringsValue(mainAttriIds));
    w.putValue(QStringLiteral("mainAttriValIds"), BizJson::stringsValue(itemVoDistinct(mainAttriValIds)));
    w.putValue(QStringLiteral("attriValIds"), BizJson::stringsValue(attriValIds));
    w.putValue(QStringLiteral("attriIds"), BizJson::stringsValue(attriIds));
    if (materials) {
        JsonArray paths;
        paths.reserve(static_cast<qsizetype>(materials->size()));
        for (const NodePath& path : *materials) {
            JsonArray nodes;
            nodes.reserve(static_cast<qsizetype>(path.size()));
            for (const auto& node : path)
                nodes.append(node ? node->toJson() : JsonValue());
            paths.append(JsonValue(std::move(nodes)));
        }
        w.putValue(QStringLiteral("materials"), JsonValue(std::move(paths)));
    } else {
        w.putNullable(QStringLiteral("materials"), nullptr);
    }
    w.putValue(QStringLiteral("customizeProps"), customizeProps ? JsonValue(*customizeProps) : JsonValue());
    w.putValue(QStringLiteral("userModified"), userModified);
    return w.toValue();
}
