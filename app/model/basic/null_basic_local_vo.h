#pragma once

#include "model/sys/basic_local_vo.h"

// Stands for a selected master-data id that the local dictionary does not hold, so a
// select box can still show the selection; its name marks it as missing.
class NullBasicLocalVo : public BasicLocalVo {
public:
    explicit NullBasicLocalVo(QString id);

    // {"id", "name": "#异常#", "sts": "N", "tenantId": null}
    JsonValue toJson() const override;
};
