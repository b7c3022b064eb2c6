#pragma once

#include "model/basic/local/partner_like_vo.h"

// Master data: a partner, an outside firm that works for the tenant.
class PartnerVo : public PartnerLikeVo {
public:
    static PartnerVo fromJson(const JsonValue& json);
};
