#include "model/biz/qum_process_field.h"

const EnumTable<QumProcessField>& qumProcessFields() {
    static const EnumTable<QumProcessField> table{
        {QumProcessField::machineRequired, QStringLiteral("machineRequired"), 0, QString()},
        {QumProcessField::processingEmployeeConstrained, QStringLiteral("processingEmployeeConstrained"), 1,
         QString()},
        {QumProcessField::batchQuantity, QStringLiteral("batchQuantity"), 2, QString()},
        {QumProcessField::allowPartialBatch, QStringLiteral("allowPartialBatch"), 3, QString()},
        {QumProcessField::toolingCandidates, QStringLiteral("toolingCandidates"), 4, QString()},
        {QumProcessField::toolingCount, QStringLiteral("toolingCount"), 5, QString()},
    };
    return table;
}

namespace {

bool qumProcessFieldListed(const JsonArray& list, const QString& name) {
    for (const JsonValue& entry : list) {
        if (entry.isString() && entry.toString() == name)
            return true;
    }
    return false;
}

}  // namespace

std::vector<QumProcessField> QumProcessFields::visible(const JsonValue& stored) {
    std::vector<QumProcessField> out;
    const JsonArray* list = stored.asArray();
    if (!list)
        return out;
    for (const auto& entry : qumProcessFields().entries()) {
        if (qumProcessFieldListed(*list, entry.name))
            out.push_back(entry.value);
    }
    return out;
}

JsonArray QumProcessFields::withSelection(const JsonValue& stored,
                                          const std::set<QumProcessField>& selected) {
    JsonArray out;
    for (const auto& entry : qumProcessFields().entries()) {
        if (selected.count(entry.value))
            out.append(JsonValue(entry.name));
    }
    if (const JsonArray* list = stored.asArray()) {
        for (const JsonValue& entry : *list) {
            if (!entry.isString() || !qumProcessFields().fromName(entry.toString()))
                out.append(entry);
        }
    }
    return out;
}
