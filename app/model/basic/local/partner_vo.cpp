#include "model/basic/local/partner_vo.h"

PartnerVo PartnerVo::fromJson(const JsonValue& json) {
    PartnerVo vo;
    vo.readFields(json, u"PartnerVo");
    return vo;
}
