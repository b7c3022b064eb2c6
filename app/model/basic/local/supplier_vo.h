#pragma once

#include "model/basic/local/partner_like_vo.h"

// Master data: a supplier.
class SupplierVo : public PartnerLikeVo {
public:
    static SupplierVo fromJson(const JsonValue& json);
};
