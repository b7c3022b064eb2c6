#include "utils/json_reader.h"

#include "utils/errors.h"

#include <QByteArrayView>
#include <QString>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JsonReaderDetail {

// One parser for both encodings: Char is char16_t for UTF-16 text and unsigned char for
// UTF-8 text, which is read in place; only the strings it holds are converted.
template <class Char>
class Parser {
public:
    Parser(const Char* text, qsizetype size, const JsonReadOptions& options)
        : _p(text), _n(size), _options(options) {}
    // UTF-8 text that the strings read from it may keep referring to.
    Parser(const QByteArray& document, const JsonReadOptions& options)
        : _p(reinterpret_cast<const Char*>(document.constData()))
        , _n(document.size())
        , _document(new JsonSourceBytes)
        , _options(options) {
        _document->bytes = document;
    }
    ~Parser() {
        if (_document && _document->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete _document;
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    qsizetype pos() const { return _pos; }

    void skipBlanks() {
        const qsizetype start = _pos;
        while (_pos < _n) {
            const Char c = _p[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++_pos;
        }
        if (_pos != start)
            ++_nonCanonical;
    }

    // Offsets in messages count UTF-16 units whatever the text's encoding.
    qsizetype utf16Offset(qsizetype at) const {
        if constexpr (sizeof(Char) == 2)
            return at;
        else
            return QString::fromUtf8(reinterpret_cast<const char*>(_p), std::min(at, _n)).size();
    }

    [[noreturn]] void fail() const { fail(_pos); }
    [[noreturn]] void fail(qsizetype at) const {
        throw FormatException(JsonReader::invalidMessage(utf16Offset(at)));
    }

    JsonValue readWhole() {
        JsonValue value = readValue(0);
        skipBlanks();
        if (_pos != _n)
            fail();
        return value;
    }

    JsonValue readValue(int depth) {
        skipBlanks();
        if (_options.maxValues >= 0 && ++_count > _options.maxValues)
            fail();
        if (_pos >= _n)
            fail();
        const Char c = _p[_pos];
        switch (c) {
            case '{':
                if (depth >= _options.maxDepth)
                    fail();
                return readObject(depth);
            case '[':
                if (depth >= _options.maxDepth)
                    fail();
                return readArray(depth);
            case '"':
                return readString();
            case 't':
                if (matchLiteral("true", 4))
                    return JsonValue(true);
                fail();
            case 'f':
                if (matchLiteral("false", 5))
                    return JsonValue(false);
                fail();
            case 'n':
                if (matchLiteral("null", 4))
                    return JsonValue();
                fail();
            default:
                return JsonValue(readNumber());
        }
    }

private:
    // A string literal as it stands in the text, without its quotation marks.
    struct Literal {
        const Char* begin;
        qsizetype size;
        bool escaped;
        bool ascii;
    };

    JsonValue readString() {
        const Literal literal = delimitString();
        if constexpr (sizeof(Char) == 1) {
            if (!literal.escaped && _document && _n <= std::numeric_limits<qint32>::max())
                return JsonValue(JsonString(_document, static_cast<qint32>(literal.begin - _p),
                                            static_cast<qint32>(literal.size), literal.ascii));
        }
        return JsonValue(decode(literal));
    }

    bool matchLiteral(const char* lit, qsizetype len) {
        if (_n - _pos < len)
            return false;
        for (qsizetype i = 0; i < len; ++i) {
            if (_p[_pos + i] != static_cast<Char>(lit[i]))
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
        if (_pos < _n && _p[_pos] == '}') {
            ++_pos;
            return JsonValue(JsonObject());
        }
        const size_t base = _memberStack.size();
        for (;;) {
            skipBlanks();
            if (_pos >= _n || _p[_pos] != '"')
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
            if (existing >= 0) {
                if (_options.rejectDuplicateKeys)
                    throw FormatException(QStringLiteral("Duplicate key at offset ") +
                                          QString::number(utf16Offset(_pos)));
                ++_nonCanonical;  // the writer drops the earlier member
            }
            skipBlanks();
            if (_pos >= _n || _p[_pos] != ':')
                fail();
            ++_pos;
            _recordItems = depth == 0 && _options.spans && key == _options.spansOfMember;
            if (_recordItems)
                _options.spans->clear();  // a repeated member replaces the earlier one
            JsonValue value = readValue(depth + 1);
            _recordItems = false;
            if (existing >= 0) {
                _memberStack[static_cast<size_t>(existing)].second = std::move(value);
            } else {
                _memberStack.emplace_back(std::move(key), std::move(value));
                if (_largeIndex.depthBase == base)
                    _largeIndex.keys.emplace(_memberStack.back().first, _memberStack.size() - 1);
            }
            skipBlanks();
            if (_pos < _n && _p[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == '}') {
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
        const bool record = _recordItems && depth == 1;
        _recordItems = false;
        ++_pos;  // past '['
        skipBlanks();
        if (_pos < _n && _p[_pos] == ']') {
            ++_pos;
            return JsonValue(JsonArray());
        }
        const size_t base = _itemStack.size();
        for (;;) {
            if (record) {
                skipBlanks();
                const qsizetype start = _pos;
                const quint64 marks = _nonCanonical;
                _itemStack.push_back(readValue(depth + 1));
                recordSpan(start, marks);
            } else {
                _itemStack.push_back(readValue(depth + 1));
            }
            skipBlanks();
            if (_pos < _n && _p[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_pos < _n && _p[_pos] == ']') {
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

    // The item is canonical when nothing on the way was one the writer would write
    // otherwise (blanks, escapes it does not use, a replaced member, ill-formed text).
    void recordSpan(qsizetype start, quint64 marks) {
        JsonSourceSpan span{start, _pos - start, marks == _nonCanonical};
        if (span.canonical) {
            if constexpr (sizeof(Char) == 2)
                span.canonical = QStringView(_p + start, span.length).isValidUtf16();
            else
                span.canonical =
                    QByteArrayView(reinterpret_cast<const char*>(_p + start), span.length).isValidUtf8();
        }
        _options.spans->push_back(span);
    }

    // Keys repeat across the records of a document: share one copy of each short key,
    // found by its text as it stands before anything is decoded.
    QString readKey() {
        const Literal literal = delimitString();
        if (literal.escaped || literal.size > 64)
            return decode(literal);  // long or escaped keys are not worth sharing
        const std::string_view raw(reinterpret_cast<const char*>(literal.begin),
                                   static_cast<size_t>(literal.size) * sizeof(Char));
        const auto it = _keyCache.find(raw);
        if (it != _keyCache.end())
            return it->second;
        QString key = decode(literal);
        // The raw view points into the text, which outlives the parser.
        if (_keyCache.size() < 4096)
            _keyCache.emplace(raw, key);
        return key;
    }

    static int hexDigit(Char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The literal is first delimited (escapes skipped, raw control characters refused
    // where they stand), then decoded; a bad escape fails after the closing quotation mark.
    Literal delimitString() {
        const qsizetype open = _pos;
        ++_pos;
        bool escaped = false;
        unsigned bits = 0;
        for (;;) {
            if (_pos >= _n)
                fail(_n);
            const Char c = _p[_pos];
            bits |= c;
            if (c == '"')
                break;
            if (c < 0x20)
                fail(_pos + 1);
            if (c == '\\') {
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
        return Literal{_p + open + 1, close - open - 1, escaped, bits < 0x80};
    }

    static QString plain(const Char* begin, qsizetype size) {
        if constexpr (sizeof(Char) == 2)
            return QString(reinterpret_cast<const QChar*>(begin), size);
        else
            return QString::fromUtf8(reinterpret_cast<const char*>(begin), size);
    }

    QString decode(const Literal& literal) {
        if (!literal.escaped)
            return plain(literal.begin, literal.size);
        const Char* begin = literal.begin;
        const qsizetype len = literal.size;
        QString out;
        out.reserve(len);
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < len; ++i) {
            if (begin[i] != '\\')
                continue;
            if (i > runStart)
                out.append(plain(begin + runStart, i - runStart));
            ++i;
            switch (begin[i]) {
                case '"':
                    out.append(u'"');
                    break;
                case '\\':
                    out.append(u'\\');
                    break;
                case '/':
                    out.append(u'/');
                    ++_nonCanonical;
                    break;
                case 'b':
                    out.append(u'\b');
                    break;
                case 'f':
                    out.append(u'\f');
                    break;
                case 'n':
                    out.append(u'\n');
                    break;
                case 'r':
                    out.append(u'\r');
                    break;
                case 't':
                    out.append(u'\t');
                    break;
                case 'u': {
                    int code = 0;
                    for (int k = 1; k <= 4; ++k) {
                        if (i + k >= len)
                            fail();
                        const int h = hexDigit(begin[i + k]);
                        if (h < 0)
                            fail();
                        code = code * 16 + h;
                    }
                    out.append(QChar(static_cast<char16_t>(code)));
                    ++_nonCanonical;  // the writer spells few characters so
                    i += 4;
                    break;
                }
            default:
                fail();
            }
            runStart = i + 1;
        }
        if (len > runStart)
            out.append(plain(begin + runStart, len - runStart));
        return out;
    }

    bool isDigit(qsizetype i) const { return i < _n && _p[i] >= '0' && _p[i] <= '9'; }

    JsonNumber readNumber() {
        const qsizetype start = _pos;
        qsizetype i = _pos;
        if (i < _n && _p[i] == '-')
            ++i;
        if (!isDigit(i))
            fail();
        if (_p[i] == '0') {
            ++i;
        } else {
            while (isDigit(i))
                ++i;
        }
        bool integer = true;
        if (i < _n && _p[i] == '.' && isDigit(i + 1)) {
            integer = false;
            i += 1;
            while (isDigit(i))
                ++i;
        }
        if (i < _n && (_p[i] == 'e' || _p[i] == 'E')) {
            qsizetype j = i + 1;
            if (j < _n && (_p[j] == '+' || _p[j] == '-'))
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
        // The literal as 8-bit characters: UTF-8 text is used in place.
        char stackBuf[64];
        std::string heapBuf;
        const char* buf;
        if constexpr (sizeof(Char) == 1) {
            buf = reinterpret_cast<const char*>(_p + start);
        } else {
            char* out = stackBuf;
            if (len > static_cast<qsizetype>(sizeof stackBuf)) {
                heapBuf.resize(static_cast<size_t>(len));
                out = heapBuf.data();
            }
            for (qsizetype k = 0; k < len; ++k)
                out[k] = static_cast<char>(_p[start + k]);
            buf = out;
        }
        JsonNumber number;
        if (integer) {
            qint64 v = 0;
            auto res = std::from_chars(buf, buf + len, v);
            if (res.ec == std::errc() && res.ptr == buf + len) {
                number._int = v;
                if (v == 0 && buf[0] == '-')  // "-0" is the only integer text that is not canonical
                    number._text = QByteArray(buf, len);
                return number;
            }
        }
        number._text = QByteArray(buf, len);
        double d = 0;
        auto res = std::from_chars(buf, buf + len, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Too small reads as zero; only too large fails.
            if (auto tiny = JsonNumber::fromText(QString::fromLatin1(buf, len)))
                return *tiny;
            fail();
        }
        if (res.ec != std::errc() || res.ptr != buf + len || !std::isfinite(d))
            fail();
        number._double = d;
        return number;
    }

    struct LargeIndex {
        size_t depthBase = static_cast<size_t>(-1);
        std::unordered_map<QString, size_t> keys;
    };

    std::vector<JsonObject::Member> _memberStack;
    std::vector<JsonValue> _itemStack;
    LargeIndex _largeIndex;
    std::unordered_map<std::string_view, QString> _keyCache;
    const Char* _p;
    qsizetype _n;
    JsonSourceBytes* _document = nullptr;  // shared with the strings that refer to it
    qsizetype _pos = 0;
    qint64 _count = 0;
    quint64 _nonCanonical = 0;  // grows at every spot the writer would spell otherwise
    bool _recordItems = false;
    const JsonReadOptions& _options;
};

}  // namespace JsonReaderDetail

QString JsonReader::invalidMessage(qsizetype offset) {
    return QStringLiteral("Invalid JSON at offset ") + QString::number(offset);
}

JsonValue JsonReader::parsePrefix(QStringView text, qsizetype* end, const JsonReadOptions& options) {
    JsonReaderDetail::Parser<char16_t> parser(text.utf16(), text.size(), options);
    JsonValue value = parser.readValue(0);
    if (end)
        *end = parser.pos();
    return value;
}

JsonValue JsonReader::parse(QStringView text, const JsonReadOptions& options) {
    JsonReaderDetail::Parser<char16_t> parser(text.utf16(), text.size(), options);
    return parser.readWhole();
}

JsonValue JsonReader::parse(const QByteArray& utf8, const JsonReadOptions& options) {
    // Bytes the array does not own (fromRawData) are copied once, so strings may keep them.
    QByteArray document = utf8;
    if (!document.data_ptr().isMutable())
        document = QByteArray(utf8.constData(), utf8.size());
    JsonReaderDetail::Parser<unsigned char> parser(document, options);
    return parser.readWhole();
}
