#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a customer. "effectiveDeliveryMode" is accepted on reading and dropped.
class CustomerVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // delivery requirement, a code as on orders; written only when set
    std::optional<QString> deliveryMode;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static CustomerVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
