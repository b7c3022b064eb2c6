#pragma once

#include "model/basic/local/common_local_vo.h"

// Master data: a material series; only the common fields.
class MaterialSeriesVo : public CommonLocalVo {
public:
    static MaterialSeriesVo fromJson(const JsonValue& json) {
        MaterialSeriesVo vo;
        readCommon(vo, json, u"MaterialSeriesVo");
        return vo;
    }
};
