#include "ai_harness/core/input_page_policy.h"

#include "ai_harness/core/input_type.h"
#include "utils/errors.h"

namespace {

std::optional<qint64> inputPageInteger(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number || !number->isInteger())
        return std::nullopt;
    return number->toInt();
}

}  // namespace

JsonObject InputPage::toJson() const {
    JsonObject json;
    json.appendUnique(QStringLiteral("offset"), offset);
    json.appendUnique(QStringLiteral("limit"), limit);
    return json;
}

InputPagePolicy::InputPagePolicy(qint64 defaultLimit, qint64 maximumLimit, bool aligned)
    : _defaultLimit(defaultLimit), _maximumLimit(maximumLimit), _aligned(aligned) {}

JsonObject InputPagePolicy::describe() const {
    JsonObject json;
    json.appendUnique(QStringLiteral("default_limit"), _defaultLimit);
    json.appendUnique(QStringLiteral("maximum_limit"), _maximumLimit);
    json.appendUnique(QStringLiteral("aligned"), _aligned);
    return json;
}

InputPage InputPagePolicy::parse(const JsonValue& page, bool present) const {
    if (_defaultLimit < 1 || _maximumLimit < _defaultLimit)
        throw StateError(QStringLiteral("Invalid page registration"));
    if (!present)
        return InputPage{0, _defaultLimit};
    const JsonObject* object = page.asObject();
    if (!object)
        throw InputRejection(QStringLiteral("page"), QStringLiteral("page_object"));
    for (const auto& [key, member] : *object) {
        if (key != u"offset" && key != u"limit")
            throw InputRejection(QStringLiteral("page"), QStringLiteral("page_object"));
    }
    const auto offset = object->contains(u"offset") ? inputPageInteger(object->value(u"offset")) : qint64(0);
    if (!offset || *offset < 0)
        throw InputRejection(QStringLiteral("page.offset"), QStringLiteral("non_negative_integer"));
    const auto limit = object->contains(u"limit") ? inputPageInteger(object->value(u"limit")) : _defaultLimit;
    if (!limit || *limit < 1 || *limit > _maximumLimit)
        throw InputRejection(QStringLiteral("page.limit"), QStringLiteral("bounded_positive_integer"));
    if (_aligned && *offset % *limit != 0)
        throw InputRejection(QStringLiteral("page.offset"), QStringLiteral("page_aligned_offset"));
    return InputPage{*offset, *limit};
}

qint64 InputPagePolicy::backendPage(const InputPage& page) const {
    if (page.limit < 1 || page.offset % page.limit != 0)
        throw InputRejection(QStringLiteral("page.offset"), QStringLiteral("page_aligned_offset"));
    return page.offset / page.limit + 1;
}

JsonObject InputPagePolicy::nextPage(const InputPage& page) const {
    return InputPage{page.offset + page.limit, page.limit}.toJson();
}
