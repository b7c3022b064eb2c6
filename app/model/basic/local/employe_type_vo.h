#pragma once

#include "model/sys/basic_local_vo.h"

// Master data: an employee type; only the common fields.
class EmployeTypeVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static EmployeTypeVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
