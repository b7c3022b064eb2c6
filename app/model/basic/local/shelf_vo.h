#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a shelf (storage place) on the floor plan.
// The production tags on the shelf are kept as their JSON objects.
class ShelfVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // the warehouse (managed area) the shelf belongs to
    std::optional<QString> warehsId;
    std::optional<QString> factoryAreaId;
    // layout group on the floor plan
    std::optional<QString> layoutGroupId;
    std::optional<qint64> layoutRow;
    std::optional<qint64> layoutColumn;
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    std::optional<double> layoutWidth;
    std::optional<double> layoutHeight;
    // order within its group
    std::optional<qint64> layoutOrderby;
    // production tags held on the shelf
    std::optional<std::vector<JsonObject>> tagList;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static ShelfVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
