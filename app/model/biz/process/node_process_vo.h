#pragma once

#include "model/biz/process/base_process_vo.h"

// A step that belongs to one node: a process step that also knows its node and the
// template step it overrides. Nested node steps ("nodeProcess") read to any depth.
class NodeProcessVo : public BaseProcessVo {
public:
    std::optional<QString> nodeId;
    std::optional<QString> baseProcessId;

    static NodeProcessVo fromJson(const JsonValue& json);
    // The step keys, then "id", "nodeId" and "baseProcessId".
    JsonValue toJson() const override;
};
