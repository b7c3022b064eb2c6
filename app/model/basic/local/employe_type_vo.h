#pragma once

#include "model/basic/local/common_local_vo.h"

// Master data: an employee type; only the common fields.
class EmployeTypeVo : public CommonLocalVo {
public:
    static EmployeTypeVo fromJson(const JsonValue& json) {
        EmployeTypeVo vo;
        readCommon(vo, json, u"EmployeTypeVo");
        return vo;
    }
};
