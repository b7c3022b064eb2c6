#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: an employee.
class EmployeVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // ids of the employee's types
    std::optional<std::vector<QString>> employeTypes;
    // linked user account
    std::optional<QString> relationUserId;
    std::optional<QString> teamId;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static EmployeVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
