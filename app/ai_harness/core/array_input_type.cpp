#include "ai_harness/core/array_input_type.h"

#include "ai_harness/core/bounded_input_json.h"
#include "utils/errors.h"

namespace {

QString arrayInputItemPath(const QString& path, qsizetype index) {
    return path + u'[' + QString::number(index) + u']';
}

}  // namespace

ArrayInputType::ArrayInputType(InputTypePtr item, qsizetype minimum, qsizetype maximum)
    : _item(std::move(item)), _minimum(minimum), _maximum(maximum) {}

QString ArrayInputType::category() const {
    return QStringLiteral("array");
}

JsonObject ArrayInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("item"), _item->identity());
    json.appendUnique(QStringLiteral("minimum"), qint64(_minimum));
    json.appendUnique(QStringLiteral("maximum"), qint64(_maximum));
    return json;
}

JsonObject ArrayInputType::describe() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("item"), _item->describe());
    json.appendUnique(QStringLiteral("min"), qint64(_minimum));
    json.appendUnique(QStringLiteral("max"), qint64(_maximum));
    return json;
}

bool ArrayInputType::withinBounds(const JsonArray& list) const {
    return list.size() >= _minimum && list.size() <= _maximum;
}

JsonValue ArrayInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                    const QString& path) const {
    const JsonArray* list = value.asArray();
    if (!list)
        return value;
    if (!withinBounds(*list))
        reject(path, QStringLiteral("bounded_array"));
    JsonArray normalized;
    normalized.reserve(list->size());
    for (qsizetype i = 0; i < list->size(); ++i)
        normalized.append(_item->normalize(BoundedInputJson::inputValue(*list, i), environment,
                                           arrayInputItemPath(path, i)));
    return normalized;
}

InputValue ArrayInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                 const QString& path) const {
    const JsonArray* list = value.asArray();
    if (!list || !withinBounds(*list))
        reject(path, QStringLiteral("bounded_array"));
    InputValue::List items;
    items.reserve(static_cast<size_t>(list->size()));
    for (qsizetype i = 0; i < list->size(); ++i) {
        const QString itemPath = arrayInputItemPath(path, i);
        const JsonValue& element = BoundedInputJson::inputValue(*list, i);
        if (element.isNull())
            throw InputRejection(itemPath, _item->category());
        const JsonValue normalized = _item->normalize(element, environment, itemPath);
        if (normalized.isNull())
            throw InputRejection(itemPath, _item->category());
        items.push_back(_item->parse(normalized, environment, itemPath));
    }
    return InputValue(std::move(items));
}

JsonValue ArrayInputType::candidateValue(const InputValue& value) const {
    if (const JsonValue* json = value.json(); json && json->isArray()) {
        JsonArray list;
        for (const JsonValue& element : json->toArray())
            list.append(_item->candidateValue(element));
        return list;
    }
    const InputValue::List* items = value.list();
    if (!items)
        throw ArgumentError(QStringLiteral("Expected list"));
    JsonArray list;
    list.reserve(static_cast<qsizetype>(items->size()));
    for (const InputValue& item : *items)
        list.append(_item->candidateValue(item));
    return list;
}

bool ArrayInputType::acceptsStructure(const JsonValue& value) const {
    if (value.isNull())
        return true;
    const JsonArray* list = value.asArray();
    if (!list)
        return false;
    for (const JsonValue& element : *list) {
        if (element.isNull() || !_item->acceptsStructure(element))
            return false;
    }
    return true;
}
