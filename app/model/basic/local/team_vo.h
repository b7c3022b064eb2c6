#pragma once

#include "model/basic/local/common_local_vo.h"

// Master data: a team; only the common fields.
class TeamVo : public CommonLocalVo {
public:
    static TeamVo fromJson(const JsonValue& json) {
        TeamVo vo;
        readCommon(vo, json, u"TeamVo");
        return vo;
    }
};
