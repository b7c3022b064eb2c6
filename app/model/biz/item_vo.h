#pragma once

#include "model/biz/item_score_vo.h"
#include "model/sys/abstract_customize_vo.h"
#include "model/sys/basic_local_vo.h"
#include "utils/decimal.h"

#include <QStringList>
#include <memory>
#include <vector>

class NodeVo;

// A product or material of the master data (local namespace "item"). When the
// server sends it, "materials" holds the product's graph as node paths, each path a
// list of nodes in order toward the finished product; the product view puts stock
// rows there in production mode. All fields are assignable.
class ItemVo : public BasicLocalVo, public AbstractCustomizeVoImpl {
public:
    using NodePath = std::vector<std::shared_ptr<NodeVo>>;

    ItemVo();
    ~ItemVo() override;
    ItemVo(const ItemVo&);
    ItemVo(ItemVo&&) noexcept;
    ItemVo& operator=(const ItemVo&);
    ItemVo& operator=(ItemVo&&) noexcept;

    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> lastSyncTime;    // read, never written
    std::optional<QString> lastSyncUserId;  // read, never written
    std::optional<bool> createByAi;
    std::optional<QString> itemMid;  // the item's master record
    std::optional<QString> typeId;   // the item's series ("series")
    std::optional<QString> code;
    std::optional<QString> picPath;
    std::optional<QString> unitId;
    bool userModified = false;  // the user changed this variant's status in the item editor
    std::optional<Decimal> singleWeight;
    std::optional<QString> singleWeightUnitId;
    std::optional<QString> memo;
    std::optional<std::vector<NodePath>> materials;
    std::optional<QStringList> mainAttriIds;
    // A set: duplicates collapse on reading and writing, first occurrence first.
    std::optional<QStringList> mainAttriValIds;
    std::optional<QStringList> attriValIds;
    std::optional<QStringList> attriIds;
    std::optional<QString> rootId;
    std::optional<QString> realRootId;
    std::shared_ptr<ItemScoreVo> itemScore;

    // The row a form table inserts after this one: a blank item, not user-modified.
    ItemVo copy() const { return ItemVo(); }

    static ItemVo fromJson(const JsonValue& json);
    // 25 keys; each node of "materials" by its own class's writer.
    JsonValue toJson() const override;
};
