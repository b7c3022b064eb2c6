#include "model/basic/local/supplier_vo.h"

SupplierVo SupplierVo::fromJson(const JsonValue& json) {
    SupplierVo vo;
    vo.readFields(json, u"SupplierVo");
    return vo;
}
