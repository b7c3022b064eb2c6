#pragma once

#include "model/basic/local/common_local_vo.h"

// Master data: an item series; only the common fields.
class ItemSeriesVo : public CommonLocalVo {
public:
    static ItemSeriesVo fromJson(const JsonValue& json) {
        ItemSeriesVo vo;
        readCommon(vo, json, u"ItemSeriesVo");
        return vo;
    }
};
