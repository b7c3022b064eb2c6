#include "model/basic/null_basic_local_vo.h"

#include "utils/json_fields.h"

NullBasicLocalVo::NullBasicLocalVo(QString id) {
    this->id = std::move(id);
    name = QStringLiteral("#异常#");
    sts = QStringLiteral("N");
}

JsonValue NullBasicLocalVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("tenantId"), tenantId);
    return w.toValue();
}
