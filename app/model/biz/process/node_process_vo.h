#pragma once

#include "model/biz/process/base_process_vo.h"

#include <memory>

// A step that belongs to one node: a process step that also knows its node and the
// template step it overrides. Nested node steps ("nodeProcess") read to any depth.
class NodeProcessVo : public BaseProcessVo {
public:
    std::optional<QString> nodeId;
    std::optional<QString> baseProcessId;

    // The ids, the rules version and the six scheduling rules alone (tooling candidates
    // deep-copied); nothing when no rule is set and the candidates are none or empty.
    std::shared_ptr<NodeProcessVo> retainingQumRules() const;

    static NodeProcessVo fromJson(const JsonValue& json);
    // The step keys, then "id", "nodeId" and "baseProcessId".
    JsonValue toJson() const override;
};
