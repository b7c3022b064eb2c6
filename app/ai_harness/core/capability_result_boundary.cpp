#include "ai_harness/core/capability_result_boundary.h"

#include "ai_harness/core/bounded_input_json.h"
#include "utils/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The shortest round-trip text of a double, written as the agent's stored texts write
// floating-point numbers: fixed notation from 1e-6 up to below 1e21 (integral values with ".0"),
// else one digit, an optional fraction and "e" with a sign.
QString capabilityResultDoubleText(double value) {
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string scientific(buf, res.ptr);
    const bool negative = scientific.front() == '-';
    const size_t e = scientific.find('e');
    QString digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits.append(QChar::fromLatin1(scientific[i]));
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first n digits
    QString out = negative ? QStringLiteral("-") : QString();
    if (k <= n && n <= 21) {
        out += digits + QString(n - k, u'0') + QStringLiteral(".0");
    } else if (0 < n && n <= 21) {
        out += digits.left(n) + u'.' + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        out += QStringLiteral("0.") + QString(-n, u'0') + digits;
    } else {
        out += digits.left(1);
        if (k > 1)
            out += u'.' + digits.mid(1);
        out += u'e' + QString(n - 1 >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
               QString::number(std::abs(n - 1));
    }
    return out;
}

void capabilityResultAppendCompact(QString& out, const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            out += u"null";
            return;
        case JsonValue::Type::Bool:
            out += value.toBool() ? u"true" : u"false";
            return;
        case JsonValue::Type::Number: {
            const JsonNumber& n = value.toNumber();
            out += n.isInteger() ? QString::number(n.toInt()) : capabilityResultDoubleText(n.toDouble());
            return;
        }
        case JsonValue::Type::String:
            JsonWriter::appendString(out, value.toString());
            return;
        case JsonValue::Type::Array: {
            out += u'[';
            bool first = true;
            for (const JsonValue& item : value.toArray()) {
                if (!first)
                    out += u',';
                first = false;
                capabilityResultAppendCompact(out, item);
            }
            out += u']';
            return;
        }
        case JsonValue::Type::Object: {
            out += u'{';
            bool first = true;
            for (const auto& [key, member] : value.toObject()) {
                if (!first)
                    out += u',';
                first = false;
                JsonWriter::appendString(out, key);
                out += u':';
                capabilityResultAppendCompact(out, member);
            }
            out += u'}';
            return;
        }
    }
}

qint64 capabilityResultTextBytes(QStringView text) {
    return BoundedInputJson::utf8Length(JsonWriter::quote(text));
}

}  // namespace

CapabilityResultBoundary::Verdict CapabilityResultBoundary::inspect(const JsonValue& value,
                                                                    const CapabilityResultLimits& limits) {
    struct Entry {
        const JsonValue* value;
        int depth;
    };
    std::vector<Entry> stack{{&value, 0}};
    qint64 visited = 0;
    qint64 bytes = 0;
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        if (++visited > limits.maxValues || entry.depth > limits.maxDepth)
            return tooLarge;
        const JsonValue& v = *entry.value;
        switch (v.type()) {
            case JsonValue::Type::Null:
                bytes += 4;
                break;
            case JsonValue::Type::Bool:
                bytes += v.toBool() ? 4 : 5;
                break;
            case JsonValue::Type::Number:
                bytes += v.toNumber().text().size();
                break;
            case JsonValue::Type::String:
                if (!limits.uncountedTexts) {
                    if (limits.maxBytes - bytes < v.toString().size())
                        return tooLarge;
                    bytes += capabilityResultTextBytes(v.toString());
                }
                break;
            case JsonValue::Type::Object: {
                const JsonObject& object = v.toObject();
                bytes += 2 + std::max<qint64>(object.size() - 1, 0);
                for (const auto& [key, member] : object) {
                    if (limits.maxBytes - bytes < key.size())
                        return tooLarge;
                    stack.push_back({&member, entry.depth + 1});
                    bytes += capabilityResultTextBytes(key) + 1;
                }
                break;
            }
            case JsonValue::Type::Array: {
                const JsonArray& array = v.toArray();
                for (const JsonValue& item : array)
                    stack.push_back({&item, entry.depth + 1});
                bytes += 2 + std::max<qint64>(array.size() - 1, 0);
                break;
            }
        }
        if (bytes > limits.maxBytes)
            return tooLarge;
    }
    return accepted;
}

JsonValue CapabilityResultBoundary::canonicalJson(const JsonValue& value) {
    if (const JsonArray* array = value.asArray()) {
        JsonArray copy;
        copy.reserve(array->size());
        for (const JsonValue& item : *array)
            copy.append(canonicalJson(item));
        return copy;
    }
    if (const JsonObject* object = value.asObject()) {
        std::vector<const JsonObject::Member*> members;
        members.reserve(static_cast<size_t>(object->size()));
        for (const auto& member : *object)
            members.push_back(&member);
        // QString's ordering compares UTF-16 code units.
        std::sort(
            members.begin(), members.end(),
            [](const JsonObject::Member* a, const JsonObject::Member* b) { return a->first < b->first; });
        JsonObject copy;
        copy.reserve(object->size());
        for (const auto* member : members)
            copy.appendUnique(member->first, canonicalJson(member->second));
        return copy;
    }
    return value;
}

QString CapabilityResultBoundary::compactJson(const JsonValue& value) {
    QString out;
    capabilityResultAppendCompact(out, value);
    return out;
}

bool CapabilityResultBoundary::jsonEquivalent(const JsonValue& a, const JsonValue& b) {
    return compactJson(canonicalJson(a)) == compactJson(canonicalJson(b));
}
