#include "utils/json_reader.h"

#include "utils/errors.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    // Members are gathered on one scratch stack shared by all nesting levels, so each
    // container is allocated once at its final size.
    JsonValue readObject(int depth) {
        ++_pos;  // past '{'
        skipBlanks();
        if (_pos < _n && _p[_pos] == u'}') {
            ++_pos;
            return JsonValue(JsonObject());
        }
        const size_t base = _memberStack.size();
        for (;;) {
            skipBlanks();
            if (_pos >= _n || _p[_pos] != u'"')
                fail();
            QString key = readKey();
            qsizetype existing = -1;
            const size_t count = _memberStack.size() - base;
            if (count <= 16) {
                for (size_t i = base; i < _memberStack.size(); ++i) {
                    if (_memberStack[i].first == key) {
                        existing = static_cast<qsizetype>(i);
                        break;
                    }
                }
            } else {
                existing = findInLargeObject(base, key);
            }
            if (existing >= 0 && _options.rejectDuplicateKeys)
                throw FormatException(QStringLiteral("Duplicate key at offset ") + QString::number(_pos));
            skipBlanks();
            if (_pos >= _n || _p[_pos] != u':')
                fail();
            ++_pos;
            JsonValue value = readValue(depth + 1);
            if (existing >= 0) {
                _memberStack[static_cast<size_t>(existing)].second = std::move(value);
            } else {
                _memberStack.emplace_back(std::move(key), std::move(value));
                if (_largeIndex.depthBase == base)
                    _largeIndex.keys.emplace(_memberStack.back().first, _memberStack.size() - 1);
            }
            skipBlanks();
            if (_pos < _n && _p[_pos] == u',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == u'}') {
                ++_pos;
                JsonObject object;
                object.reserve(static_cast<qsizetype>(_memberStack.size() - base));
                for (size_t i = base; i < _memberStack.size(); ++i)
                    object.appendUnique(std::move(_memberStack[i].first), std::move(_memberStack[i].second));
                _memberStack.resize(base);
                if (_largeIndex.depthBase == base)
                    _largeIndex = {};
                return JsonValue(std::move(object));
            }
            fail();
        }
    }

    // Objects with many members get a hash of their keys; only the innermost large
    // object is indexed at a time, which is all a duplicate check needs.
    qsizetype findInLargeObject(size_t base, const QString& key) {
        if (_largeIndex.depthBase != base) {
            _largeIndex = {};
            _largeIndex.depthBase = base;
            for (size_t i = base; i < _memberStack.size(); ++i)
                _largeIndex.keys.emplace(_memberStack[i].first, i);
        }
        auto it = _largeIndex.keys.find(key);
        return it == _largeIndex.keys.end() ? -1 : static_cast<qsizetype>(it->second);
    }

    JsonValue readArray(int depth) {
        ++_pos;  // past '['
        skipBlanks();
        if (_pos < _n && _p[_pos] == u']') {
            ++_pos;
            return JsonValue(JsonArray());
        }
        const size_t base = _itemStack.size();
        for (;;) {
            JsonValue item = readValue(depth + 1);
            _itemStack.push_back(std::move(item));
            skipBlanks();
            if (_pos < _n && _p[_pos] == u',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == u']') {
                ++_pos;
                JsonArray array;
                array.reserve(static_cast<qsizetype>(_itemStack.size() - base));
                for (size_t i = base; i < _itemStack.size(); ++i)
                    array.append(std::move(_itemStack[i]));
                _itemStack.resize(base);
                return JsonValue(std::move(array));
            }
            fail();
        }
    }

    // Keys repeat across the records of a document: share one copy of each short key.
    QString readKey() {
        const qsizetype start = _pos;
        QString key = readString();
        if (key.size() > 32 || _pos - start != key.size() + 2)
            return key;  // long or escaped keys are not worth sharing
        std::u16string_view view(reinterpret_cast<const char16_t*>(key.utf16()), static_cast<size_t>(key.size()));
        auto it = _keyCache.find(view);
        if (it != _keyCache.end())
            return it->second;
        if (_keyCache.size() < 4096) {
            // The view points into the cached string's own shared buffer, which never moves.
            QString stored = key;
            std::u16string_view storedView(reinterpret_cast<const char16_t*>(stored.utf16()),
                                           static_cast<size_t>(stored.size()));
            _keyCache.emplace(storedView, std::move(stored));
        }
        return key;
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
        if (integer) {
            qint64 v = 0;
            auto res = std::from_chars(buf, buf + len, v);
            if (res.ec == std::errc() && res.ptr == buf + len) {
                number._int = v;
                number._isInteger = true;
                if (v == 0 && buf[0] == '-')  // "-0" is the only integer text that is not canonical
                    number._text = QString(reinterpret_cast<const QChar*>(_p + start), len);
                return number;
            }
        }
        number._text = QString(reinterpret_cast<const QChar*>(_p + start), len);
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

    struct LargeIndex {
        size_t depthBase = static_cast<size_t>(-1);
        std::unordered_map<QString, size_t> keys;
    };

    std::vector<JsonObject::Member> _memberStack;
    std::vector<JsonValue> _itemStack;
    LargeIndex _largeIndex;
    std::unordered_map<std::u16string_view, QString> _keyCache;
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
