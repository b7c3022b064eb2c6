#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// An item's planning scores. The five scores are never null.
class ItemScoreVo {
public:
    explicit ItemScoreVo(QString id) : id(std::move(id)) {}

    QString id;               // required
    double orderScore = 0;    // delivery date, shown as "交期: "
    double processScore = 0;  // waiting work, shown as "待工: "
    double heatScore = 0;
    double lagScore = 0;
    double customerScore = 0;
    std::optional<QString> createDate;
    std::optional<QString> modifyDate;

    // Fails when "id" is absent or null.
    static ItemScoreVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
