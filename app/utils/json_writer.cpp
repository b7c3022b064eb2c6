#include "utils/json_writer.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace {

constexpr char jsonWriterHexDigits[] = "0123456789abcdef";

// The characters the writer escapes: the quotation mark, the backslash and controls
// get their short escape where JSON has one; every other one (and each unpaired
// surrogate) is written as \u with four lower-case hexadecimal digits.
int jsonWriterShortEscape(char16_t c) {
    switch (c) {
        case u'"':
            return '"';
        case u'\\':
            return '\\';
        case u'\b':
            return 'b';
        case u'\t':
            return 't';
        case u'\n':
            return 'n';
        case u'\f':
            return 'f';
        case u'\r':
            return 'r';
        default:
            return 0;
    }
}

// Compact JSON into UTF-8 bytes, written straight into a growing buffer.
class JsonWriterUtf8 {
public:
    QByteArray take() {
        _out.resize(_size);
        return std::move(_out);
    }

    void value(const JsonValue& value, JsonWriter::KeyOrder order) {
        switch (value.type()) {
            case JsonValue::Type::Null:
                ascii("null", 4);
                return;
            case JsonValue::Type::Bool:
                if (value.toBool())
                    ascii("true", 4);
                else
                    ascii("false", 5);
                return;
            case JsonValue::Type::Number:
                number(*value.asNumber());
                return;
            case JsonValue::Type::String: {
                // Text read from UTF-8 without escapes is already what the writer would write.
                const JsonString& text = *value.asJsonString();
                if (const QByteArrayView raw = text.sourceUtf8(); !raw.isNull()) {
                    char* out = room(raw.size() + 2);
                    *out++ = '"';
                    out = std::copy_n(raw.data(), raw.size(), out);
                    *out++ = '"';
                    _size += raw.size() + 2;
                } else {
                    string(text.get());
                }
                return;
            }
            case JsonValue::Type::Array: {
                put('[');
                bool first = true;
                for (const JsonValue& item : *value.asArray()) {
                    if (!first)
                        put(',');
                    first = false;
                    this->value(item, order);
                }
                put(']');
                return;
            }
            case JsonValue::Type::Object: {
                const JsonObject& object = *value.asObject();
                put('{');
                bool first = true;
                auto member = [&](const JsonObject::Member& m) {
                    if (!first)
                        put(',');
                    first = false;
                    key(m.first);
                    put(':');
                    this->value(m.second, order);
                };
                if (order == JsonWriter::KeyOrder::Sorted && object.size() > 1) {
                    for (const JsonObject::Member* m : JsonWriter::sortedMembers(object))
                        member(*m);
                } else {
                    for (const auto& m : object)
                        member(m);
                }
                put('}');
                return;
            }
        }
    }

private:
    char* room(qsizetype n) {
        if (_size + n > _out.size())
            _out.resize(std::max<qsizetype>(_out.size() * 2, _size + n + 256));
        return _out.data() + _size;
    }
    void put(char c) { *room(1) = c, ++_size; }
    void ascii(const char* text, qsizetype n) {
        std::copy_n(text, n, room(n));
        _size += n;
    }

    void number(const JsonNumber& number) {
        if (number.isPlainInteger()) {
            char* out = room(24);
            _size += std::to_chars(out, out + 24, number.toInt()).ptr - out;
            return;
        }
        const QLatin1StringView text = number.sourceText();
        std::copy_n(text.data(), text.size(), room(text.size()));
        _size += text.size();
    }

    void string(const QString& text) {
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        // At most three bytes per UTF-16 unit, six for an escaped one, plus the quotation marks.
        char* out = room(n * 6 + 2);
        *out++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                if (c >= 0x20 && c != u'"' && c != u'\\') {
                    *out++ = static_cast<char>(c);
                } else if (const int e = jsonWriterShortEscape(c)) {
                    *out++ = '\\';
                    *out++ = static_cast<char>(e);
                } else {
                    out = hex4(out, c);
                }
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
                ++i;
                *out++ = static_cast<char>(0xF0 | (u >> 18));
                *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out = hex4(out, c);  // an unpaired surrogate
            }
        }
        *out++ = '"';
        _size = out - _out.data();
    }

    // The records of a document share their keys' text (the reader keeps one copy of each),
    // so a key already written is copied from the earlier output instead of encoded again.
    // The values outlive the writer, so a text's address and length name its content.
    void key(const QString& text) {
        const auto address = reinterpret_cast<quintptr>(text.constData());
        KeyWritten& slot = _keys[((address >> 4) ^ static_cast<quintptr>(text.size())) % std::size(_keys)];
        if (slot.address == address && slot.size == text.size() && slot.length > 0) {
            char* out = room(slot.length);
            std::copy_n(_out.constData() + slot.offset, slot.length, out);
            _size += slot.length;
            return;
        }
        const qsizetype start = _size;
        string(text);
        slot = KeyWritten{address, text.size(), start, _size - start};
    }

    static char* hex4(char* out, char16_t c) {
        *out++ = '\\';
        *out++ = 'u';
        *out++ = jsonWriterHexDigits[(c >> 12) & 0xF];
        *out++ = jsonWriterHexDigits[(c >> 8) & 0xF];
        *out++ = jsonWriterHexDigits[(c >> 4) & 0xF];
        *out++ = jsonWriterHexDigits[c & 0xF];
        return out;
    }

    struct KeyWritten {
        quintptr address = 0;
        qsizetype size = 0;
        qsizetype offset = 0;  // where in the output it was written, quotation marks included
        qsizetype length = 0;
    };
    KeyWritten _keys[64];
    QByteArray _out;
    qsizetype _size = 0;
};

void jsonWriterAppendHex4(QString& out, char16_t c) {
    out.append(u"\\u");
    out.append(QLatin1Char(jsonWriterHexDigits[(c >> 12) & 0xF]));
    out.append(QLatin1Char(jsonWriterHexDigits[(c >> 8) & 0xF]));
    out.append(QLatin1Char(jsonWriterHexDigits[(c >> 4) & 0xF]));
    out.append(QLatin1Char(jsonWriterHexDigits[c & 0xF]));
}

}  // namespace

std::vector<const JsonObject::Member*> JsonWriter::sortedMembers(const JsonObject& object) {
    std::vector<const JsonObject::Member*> members;
    members.reserve(static_cast<size_t>(object.size()));
    for (const auto& m : object)
        members.push_back(&m);
    // QString's operator< compares UTF-16 code units.
    std::sort(members.begin(), members.end(),
              [](const JsonObject::Member* a, const JsonObject::Member* b) { return a->first < b->first; });
    return members;
}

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
        if (const int e = jsonWriterShortEscape(c)) {
            out.append(u'\\');
            out.append(QLatin1Char(static_cast<char>(e)));
        } else {
            jsonWriterAppendHex4(out, c);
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
        case JsonValue::Type::Null:
            out.append(u"null");
            return;
        case JsonValue::Type::Bool:
            out.append(value.toBool() ? u"true" : u"false");
            return;
        case JsonValue::Type::Number: {
            const JsonNumber& number = *value.asNumber();
            if (number.isPlainInteger()) {
                char buf[24];
                const auto res = std::to_chars(buf, buf + sizeof buf, number.toInt());
                out.append(QLatin1StringView(buf, res.ptr - buf));
            } else {
                out.append(number.sourceText());
            }
            return;
        }
        case JsonValue::Type::String:
            appendString(out, value.toString());
            return;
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
            bool first = true;
            auto writeMember = [&](const JsonObject::Member& m) {
                if (!first)
                    out.append(u',');
                first = false;
                appendString(out, m.first);
                out.append(u':');
                appendValue(out, m.second, order);
            };
            if (order == KeyOrder::Sorted && object.size() > 1) {
                for (const JsonObject::Member* m : sortedMembers(object))
                    writeMember(*m);
            } else {
                for (const auto& m : object)
                    writeMember(m);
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

QByteArray JsonWriter::writeUtf8(const JsonValue& value, KeyOrder order) {
    JsonWriterUtf8 writer;
    writer.value(value, order);
    return writer.take();
}
