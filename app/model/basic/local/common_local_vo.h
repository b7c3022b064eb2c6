#pragma once

#include "model/sys/basic_local_vo.h"

#include <QStringView>

// Master data that carries only the common fields: series, material types, teams and
// employee types share this record shape and differ only in their namespace.
class CommonLocalVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    JsonValue toJson() const override;

protected:
    // Reads the common fields; `record` names the record in read failures.
    static void readCommon(CommonLocalVo& vo, const JsonValue& json, QStringView record);
};
