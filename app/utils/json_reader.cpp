#include "utils/json_reader.h"

#include "utils/errors.h"

#include <charconv>
#include <cmath>

class JsonReader::Parser {
public:
    Parser(QStringView text, const JsonReadOptions& options)
        : _p(text.utf16()), _n(text.size()), _options(options) {}

    qsizetype pos() const { return _pos; }

    void skipBlanks() {
        while (_pos < _n) {
            const char16_t c = _p[_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++_pos;
        }
    }

    [[noreturn]] void fail() const { throw FormatException(invalidMessage(_pos)); }
    [[noreturn]] void fail(qsizetype at) const { throw FormatException(invalidMessage(at)); }

    JsonValue readValue(int depth) {
        skipBlanks();
        if (_options.maxValues >= 0 && ++_count > _options.maxValues)
            fail();
        if (_pos >= _n)
            fail();
        const char16_t c = _p[_pos];
        switch (c) {
        case u'{':
            if (depth >= _options.maxDepth)
                fail();
            return readObject(depth);
        case u'[':
            if (depth >= _options.maxDepth)
                fail();
            return readArray(depth);
        case u'"':
            return JsonValue(readString());
        case u't':
            if (matchLiteral(u"true", 4))
                return JsonValue(true);
            fail();
        case u'f':
            if (matchLiteral(u"false", 5))
                return JsonValue(false);
            fail();
        case u'n':
            if (matchLiteral(u"null", 4))
                return JsonValue();
            fail();
        default:
            return JsonValue(readNumber());
        }
    }

private:
    bool matchLiteral(const char16_t* lit, qsizetype len) {
        if (_n - _pos < len)
            return false;
        for (qsizetype i = 0; i < len; ++i) {
            if (_p[_pos + i] != lit[i])
                return false;
        }
        _pos += len;
        return true;
    }

    JsonValue readObject(int depth) {
        ++_pos;  // past '{'
        JsonObject object;
        skipBlanks();
        if (_pos < _n && _p[_pos] == u'}') {
            ++_pos;
            return JsonValue(std::move(object));
        }
        for (;;) {
            skipBlanks();
            if (_pos >= _n || _p[_pos] != u'"')
                fail();
            QString key = readString();
            if (JsonValue* existing = object.find(key)) {
                if (_options.rejectDuplicateKeys)
                    throw FormatException(QStringLiteral("Duplicate key at offset ") + QString::number(_pos));
                skipBlanks();
                if (_pos >= _n || _p[_pos] != u':')
                    fail();
                ++_pos;
                *existing = readValue(depth + 1);
            } else {
                skipBlanks();
                if (_pos >= _n || _p[_pos] != u':')
                    fail();
                ++_pos;
                object.appendUnique(std::move(key), readValue(depth + 1));
            }
            skipBlanks();
            if (_pos < _n && _p[_pos] == u',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == u'}') {
                ++_pos;
                return JsonValue(std::move(object));
            }
            fail();
        }
    }

    JsonValue readArray(int depth) {
        ++_pos;  // past '['
        JsonArray array;
        skipBlanks();
        if (_pos < _n && _p[_pos] == u']') {
            ++_pos;
            return JsonValue(std::move(array));
        }
        for (;;) {
            array.append(readValue(depth + 1));
            skipBlanks();
            if (_pos < _n && _p[_pos] == u',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == u']') {
                ++_pos;
                return JsonValue(std::move(array));
            }
            fail();
        }
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // The literal is first delimited (escapes skipped, raw control characters
    // refused where they stand), then decoded; a bad escape fails after the
    // closing quotation mark.
    QString readString() {
        const qsizetype open = _pos;
        ++_pos;
        bool escaped = false;
        for (;;) {
            if (_pos >= _n)
                fail(_n);
            const char16_t c = _p[_pos];
            if (c == u'"')
                break;
            if (c < 0x20)
                fail(_pos + 1);
            if (c == u'\\') {
                escaped = true;
                _pos += 2;
                if (_pos > _n)
                    fail(_n);
                continue;
            }
            ++_pos;
        }
        const qsizetype close = _pos;
        ++_pos;  // past the closing quotation mark
        const char16_t* begin = _p + open + 1;
        const qsizetype len = close - open - 1;
        if (!escaped)
            return QString(reinterpret_cast<const QChar*>(begin), len);
        QString out;
        out.reserve(len);
        for (qsizetype i = 0; i < len; ++i) {
            char16_t c = begin[i];
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            ++i;
            switch (begin[i]) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                int code = 0;
                for (int k = 1; k <= 4; ++k) {
                    if (i + k >= len)
                        fail();
                    int h = hexDigit(begin[i + k]);
                    if (h < 0)
                        fail();
                    code = code * 16 + h;
                }
                out.append(QChar(static_cast<char16_t>(code)));
                i += 4;
                break;
            }
            default:
                fail();
            }
        }
        return out;
    }

    bool isDigit(qsizetype i) const { return i < _n && _p[i] >= u'0' && _p[i] <= u'9'; }

    JsonNumber readNumber() {
        const qsizetype start = _pos;
        qsizetype i = _pos;
        if (i < _n && _p[i] == u'-')
            ++i;
        if (!isDigit(i))
            fail();
        if (_p[i] == u'0') {
            ++i;
        } else {
            while (isDigit(i))
                ++i;
        }
        bool integer = true;
        if (i < _n && _p[i] == u'.' && isDigit(i + 1)) {
            integer = false;
            i += 1;
            while (isDigit(i))
                ++i;
        }
        if (i < _n && (_p[i] == u'e' || _p[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < _n && (_p[j] == u'+' || _p[j] == u'-'))
                ++j;
            if (isDigit(j)) {
                integer = false;
                i = j;
                while (isDigit(i))
                    ++i;
            }
        }
        _pos = i;
        const qsizetype len = i - start;
        char stackBuf[64];
        std::string heapBuf;
        char* buf = stackBuf;
        if (len > static_cast<qsizetype>(sizeof stackBuf)) {
            heapBuf.resize(static_cast<size_t>(len));
            buf = heapBuf.data();
        }
        for (qsizetype k = 0; k < len; ++k)
            buf[k] = static_cast<char>(_p[start + k]);
        JsonNumber number;
        number._text = QString(reinterpret_cast<const QChar*>(_p + start), len);
        if (integer) {
            qint64 v = 0;
            auto res = std::from_chars(buf, buf + len, v);
            if (res.ec == std::errc() && res.ptr == buf + len) {
                number._int = v;
                number._isInteger = true;
                return number;
            }
        }
        double d = 0;
        auto res = std::from_chars(buf, buf + len, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Too small reads as zero; only too large fails.
            if (auto tiny = JsonNumber::fromText(number._text))
                return *tiny;
            fail();
        }
        if (res.ec != std::errc() || res.ptr != buf + len || !std::isfinite(d))
            fail();
        number._double = d;
        number._isInteger = false;
        return number;
    }

    const char16_t* _p;
    qsizetype _n;
    qsizetype _pos = 0;
    qint64 _count = 0;
    const JsonReadOptions& _options;
};

QString JsonReader::invalidMessage(qsizetype offset) {
    return QStringLiteral("Invalid JSON at offset ") + QString::number(offset);
}

JsonValue JsonReader::parsePrefix(QStringView text, qsizetype* end, const JsonReadOptions& options) {
    Parser parser(text, options);
    JsonValue value = parser.readValue(0);
    if (end)
        *end = parser.pos();
    return value;
}

JsonValue JsonReader::parse(QStringView text, const JsonReadOptions& options) {
    Parser parser(text, options);
    JsonValue value = parser.readValue(0);
    parser.skipBlanks();
    if (parser.pos() != text.size())
        parser.fail();
    return value;
}

JsonValue JsonReader::parse(const QByteArray& utf8, const JsonReadOptions& options) {
    const QString text = QString::fromUtf8(utf8);
    return parse(QStringView(text), options);
}
