#pragma once

#include "model/basic/local/common_local_vo.h"

// Master data: a material type; only the common fields.
class MaterialTypeVo : public CommonLocalVo {
public:
    static MaterialTypeVo fromJson(const JsonValue& json) {
        MaterialTypeVo vo;
        readCommon(vo, json, u"MaterialTypeVo");
        return vo;
    }
};
