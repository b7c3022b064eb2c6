#pragma once

#include "model/basic/local/machine_type_vo.h"
#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a tool or mould that machines need.
class ToolingVo : public BasicLocalVo {
public:
    // true: removed from the machine by hand; otherwise released when processing completes
    std::optional<bool> disassemblyRequired;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    // machine types the tooling fits
    std::optional<std::vector<MachineTypeVo>> compatibleMachineTypes;

    static ToolingVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
