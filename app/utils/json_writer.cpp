#include "utils/json_writer.h"

#include <algorithm>

namespace {

void jsonWriterAppendHex4(QString& out, char16_t c) {
    static const char16_t digits[] = u"0123456789abcdef";
    out.append(u"\\u");
    out.append(QChar(digits[(c >> 12) & 0xF]));
    out.append(QChar(digits[(c >> 8) & 0xF]));
    out.append(QChar(digits[(c >> 4) & 0xF]));
    out.append(QChar(digits[c & 0xF]));
}

}  // namespace

void JsonWriter::appendString(QString& out, QStringView text) {
    out.append(u'"');
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    auto flush = [&](qsizetype upTo) {
        if (upTo > runStart)
            out.append(QStringView(p + runStart, upTo - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF))
            continue;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            ++i;  // a proper pair is written as it stands
            continue;
        }
        flush(i);
        runStart = i + 1;
        switch (c) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case u'\b': out.append(u"\\b"); break;
        case u'\t': out.append(u"\\t"); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\f': out.append(u"\\f"); break;
        case u'\r': out.append(u"\\r"); break;
        default: jsonWriterAppendHex4(out, c); break;
        }
    }
    flush(n);
    out.append(u'"');
}

QString JsonWriter::quote(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    appendString(out, text);
    return out;
}

void JsonWriter::appendValue(QString& out, const JsonValue& value, KeyOrder order) {
    switch (value.type()) {
    case JsonValue::Type::Null: out.append(u"null"); return;
    case JsonValue::Type::Bool: out.append(value.toBool() ? u"true" : u"false"); return;
    case JsonValue::Type::Number: out.append(value.toNumber().text()); return;
    case JsonValue::Type::String: appendString(out, value.toString()); return;
    case JsonValue::Type::Array: {
        out.append(u'[');
        bool first = true;
        for (const JsonValue& item : *value.asArray()) {
            if (!first)
                out.append(u',');
            first = false;
            appendValue(out, item, order);
        }
        out.append(u']');
        return;
    }
    case JsonValue::Type::Object: {
        const JsonObject& object = *value.asObject();
        out.append(u'{');
        auto writeMember = [&](const JsonObject::Member& m, bool first) {
            if (!first)
                out.append(u',');
            appendString(out, m.first);
            out.append(u':');
            appendValue(out, m.second, order);
        };
        if (order == KeyOrder::Sorted && object.size() > 1) {
            std::vector<const JsonObject::Member*> members;
            members.reserve(static_cast<size_t>(object.size()));
            for (const auto& m : object)
                members.push_back(&m);
            // QString's operator< compares UTF-16 code units.
            std::sort(members.begin(), members.end(),
                      [](const JsonObject::Member* a, const JsonObject::Member* b) { return a->first < b->first; });
            bool first = true;
            for (const auto* m : members) {
                writeMember(*m, first);
                first = false;
            }
        } else {
            bool first = true;
            for (const auto& m : object) {
                writeMember(m, first);
                first = false;
            }
        }
        out.append(u'}');
        return;
    }
    }
}

QString JsonWriter::write(const JsonValue& value, KeyOrder order) {
    QString out;
    appendValue(out, value, order);
    return out;
}

QByteArray JsonWriter::writeUtf8(const JsonValue& value, KeyOrder order) { return write(value, order).toUtf8(); }
