#include "utils/json_value.h"

#include "utils/errors.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Integer literal: optional minus and digits only.
bool jsonValueIsIntegerLiteral(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

// Matches -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? over the whole text.
bool jsonValueIsNumberLiteral(QStringView t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    if (i < n && t[i] == u'-')
        ++i;
    if (!digit(i))
        return false;
    if (t[i] == u'0') {
        ++i;
    } else {
        while (digit(i))
            ++i;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == n;
}

// A literal from_chars refuses as out of range: true when it is too small for a double
// (it then reads as zero, as every JSON decoder does), false when it is too large.
bool jsonValueLiteralUnderflows(QStringView t) {
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < t.size() && t[i] != u'.' && t[i] != u'e' && t[i] != u'E')
        ++i;
    const QStringView intDigits = t.mid(intStart, i - intStart);
    QStringView fraction;
    if (i < t.size() && t[i] == u'.') {
        const qsizetype fracStart = ++i;
        while (i < t.size() && t[i] != u'e' && t[i] != u'E')
            ++i;
        fraction = t.mid(fracStart, i - fracStart);
    }
    // Decimal exponent of the first significant digit.
    qint64 leading = 0;
    bool found = false;
    for (qsizetype k = 0; k < intDigits.size() && !found; ++k) {
        if (intDigits[k] != u'0') {
            leading = intDigits.size() - 1 - k;
            found = true;
        }
    }
    for (qsizetype k = 0; k < fraction.size() && !found; ++k) {
        if (fraction[k] != u'0') {
            leading = -(k + 1);
            found = true;
        }
    }
    if (!found)
        return true;
    qint64 exponent = 0;
    if (i < t.size()) {
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            negative = t[i++] == u'-';
        for (; i < t.size(); ++i)
            exponent = std::min<qint64>(exponent * 10 + (t[i].unicode() - u'0'), qint64(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    return leading + exponent < 0;
}

}  // namespace

JsonNumber JsonNumber::fromInt(qint64 value) {
    JsonNumber n;
    n._int = value;
    return n;
}

JsonNumber JsonNumber::fromDouble(double value) {
    if (!std::isfinite(value))
        throw UnsupportedError(QStringLiteral("Converting object to an encodable object failed: ") +
                               QString::number(value));
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    JsonNumber n;
    n._text = QByteArray(buf, res.ptr - buf);
    n._double = value;
    return n;
}

std::optional<JsonNumber> JsonNumber::fromText(QStringView text) {
    if (!jsonValueIsNumberLiteral(text))
        return std::nullopt;
    QByteArray latin = text.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    JsonNumber n;
    if (jsonValueIsIntegerLiteral(text)) {
        qint64 v = 0;
        auto res = std::from_chars(first, last, v);
        if (res.ec == std::errc() && res.ptr == last) {
            n._int = v;
            if (text == u"-0")
                n._text = QByteArrayLiteral("-0");
            return n;
        }
    }
    n._text = latin;
    double d = 0;
    auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last && jsonValueLiteralUnderflows(text))
        d = text.startsWith(u'-') ? -0.0 : 0.0;
    else if (res.ec != std::errc() || res.ptr != last || !std::isfinite(d))
        return std::nullopt;
    n._double = d;
    return n;
}

// ---- JsonString -----------------------------------------------------------

JsonString::JsonString(JsonSourceBytes* document, qint32 offset, qint32 size, bool ascii) noexcept
    : _source{document, offset, size, nullptr}, _lazy(true), _ascii(ascii) {
    document->refs.fetch_add(1, std::memory_order_relaxed);
}

JsonString::JsonString(const JsonString& other) : _text() {
    *this = other;
}

JsonString::JsonString(JsonString&& other) noexcept : _text() {
    take(std::move(other));
}

JsonString& JsonString::operator=(const JsonString& other) {
    if (this == &other)
        return *this;
    release();
    if (other._lazy) {
        // The copy decodes on its own first use.
        _text.~QString();
        new (&_source) Source{other._source.document, other._source.offset, other._source.size, nullptr};
        _source.document->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        _text = other._text;
    }
    _lazy = other._lazy;
    _ascii = other._ascii;
    return *this;
}

JsonString& JsonString::operator=(JsonString&& other) noexcept {
    if (this != &other) {
        release();
        take(std::move(other));
    }
    return *this;
}

// Expects this to hold nothing (released or just constructed empty).
void JsonString::take(JsonString&& other) noexcept {
    if (other._lazy) {
        _text.~QString();
        new (&_source) Source{other._source.document, other._source.offset, other._source.size,
                              other._source.decoded.load(std::memory_order_relaxed)};
        other._source.~Source();
        new (&other._text) QString();
        other._lazy = false;
        _lazy = true;
    } else {
        _text = std::move(other._text);
        _lazy = false;
    }
    _ascii = other._ascii;
}

// Leaves an empty owned text behind.
void JsonString::release() noexcept {
    if (!_lazy) {
        _text = QString();
        return;
    }
    delete _source.decoded.load(std::memory_order_relaxed);
    if (_source.document->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete _source.document;
    _source.~Source();
    new (&_text) QString();
    _lazy = false;
}

const QString& JsonString::decode() const {
    auto* fresh = new QString(copy());
    QString* expected = nullptr;
    if (_source.decoded.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
        return *fresh;
    delete fresh;  // another thread was first
    return *expected;
}

QString JsonString::copy() const {
    if (!_lazy)
        return _text;
    if (const QString* decoded = _source.decoded.load(std::memory_order_acquire))
        return *decoded;
    const char* bytes = _source.document->bytes.constData() + _source.offset;
    return _ascii ? QString::fromLatin1(bytes, _source.size) : QString::fromUtf8(bytes, _source.size);
}

QByteArrayView JsonString::sourceUtf8() const {
    if (!_lazy)
        return {};
    const QByteArrayView bytes(_source.document->bytes.constData() + _source.offset, _source.size);
    if (!_ascii && !bytes.isValidUtf8())
        return {};
    return bytes;
}

// ---- JsonValue ------------------------------------------------------------

JsonValue::JsonValue(JsonArray value) : _data(std::make_shared<JsonArray>(std::move(value))) {}
JsonValue::JsonValue(JsonObject value) : _data(std::make_shared<JsonObject>(std::move(value))) {}

QString JsonValue::typeName(Type type) {
    switch (type) {
    case Type::Null: return QStringLiteral("null");
    case Type::Bool: return QStringLiteral("bool");
    case Type::Number: return QStringLiteral("number");
    case Type::String: return QStringLiteral("string");
    case Type::Array: return QStringLiteral("array");
    case Type::Object: return QStringLiteral("object");
    }
    return {};
}

namespace {
[[noreturn]] void jsonValueWrongType(JsonValue::Type want, JsonValue::Type got) {
    throw FormatException(QStringLiteral("Expected a JSON %1 but found %2")
                              .arg(JsonValue::typeName(want), JsonValue::typeName(got)));
}
}  // namespace

bool JsonValue::toBool() const {
    if (auto b = std::get_if<bool>(&_data))
        return *b;
    jsonValueWrongType(Type::Bool, type());
}

const JsonNumber& JsonValue::toNumber() const {
    if (auto n = asNumber())
        return *n;
    jsonValueWrongType(Type::Number, type());
}

const QString& JsonValue::toString() const {
    if (auto s = std::get_if<JsonString>(&_data))
        return s->get();
    jsonValueWrongType(Type::String, type());
}

const JsonArray& JsonValue::toArray() const {
    if (auto a = asArray())
        return *a;
    jsonValueWrongType(Type::Array, type());
}

const JsonObject& JsonValue::toObject() const {
    if (auto o = asObject())
        return *o;
    jsonValueWrongType(Type::Object, type());
}

const JsonArray* JsonValue::asArray() const {
    auto p = std::get_if<std::shared_ptr<JsonArray>>(&_data);
    return p ? p->get() : nullptr;
}

const JsonObject* JsonValue::asObject() const {
    auto p = std::get_if<std::shared_ptr<JsonObject>>(&_data);
    return p ? p->get() : nullptr;
}

JsonArray& JsonValue::mutableArray() {
    auto p = std::get_if<std::shared_ptr<JsonArray>>(&_data);
    if (!p)
        jsonValueWrongType(Type::Array, type());
    if (p->use_count() > 1)
        *p = std::make_shared<JsonArray>(**p);
    return **p;
}

JsonObject& JsonValue::mutableObject() {
    auto p = std::get_if<std::shared_ptr<JsonObject>>(&_data);
    if (!p)
        jsonValueWrongType(Type::Object, type());
    if (p->use_count() > 1)
        *p = std::make_shared<JsonObject>(**p);
    return **p;
}

const JsonValue& JsonValue::operator[](QStringView key) const {
    if (auto o = asObject())
        return o->value(key);
    return null();
}

const JsonValue& JsonValue::operator[](QLatin1StringView key) const {
    if (auto o = asObject())
        return o->value(QString(key));
    return null();
}

const JsonValue& JsonValue::operator[](qsizetype index) const {
    if (auto a = asArray(); a && index >= 0 && index < a->size())
        return a->at(index);
    return null();
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return toBool() == other.toBool();
    case Type::Number: return toNumber() == other.toNumber();
    case Type::String: return toString() == other.toString();
    case Type::Array: return *asArray() == *other.asArray();
    case Type::Object: return *asObject() == *other.asObject();
    }
    return false;
}

const JsonValue& JsonValue::null() {
    static const JsonValue nullValue;
    return nullValue;
}

// ---- JsonArray ------------------------------------------------------------

JsonArray::JsonArray(std::initializer_list<JsonValue> values) : _items(values) {}

void JsonArray::append(JsonValue value) { _items.push_back(std::move(value)); }

bool JsonArray::operator==(const JsonArray& other) const { return _items == other._items; }

// ---- JsonObject -----------------------------------------------------------

namespace {
constexpr size_t kJsonObjectIndexThreshold = 16;
}

struct JsonObject::Index {
    QHash<QString, qsizetype> positions;
};

JsonObject::JsonObject() = default;
JsonObject::~JsonObject() = default;

JsonObject::JsonObject(std::initializer_list<Member> members) {
    for (const auto& m : members)
        insert(m.first, m.second);
}

JsonObject::JsonObject(const JsonObject& other) : _members(other._members) {}
JsonObject::JsonObject(JsonObject&& other) noexcept
    : _members(std::move(other._members)), _index(std::move(other._index)) {}

JsonObject& JsonObject::operator=(const JsonObject& other) {
    if (this != &other) {
        _members = other._members;
        _index.reset();
    }
    return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
    _members = std::move(other._members);
    _index = std::move(other._index);
    return *this;
}

void JsonObject::rebuildIndex() const {
    _index = std::make_unique<Index>();
    _index->positions.reserve(static_cast<qsizetype>(_members.size()));
    for (size_t i = 0; i < _members.size(); ++i)
        _index->positions.insert(_members[i].first, static_cast<qsizetype>(i));
}

qsizetype JsonObject::indexOf(QStringView key) const {
    if (_members.size() <= kJsonObjectIndexThreshold) {
        for (size_t i = 0; i < _members.size(); ++i) {
            if (_members[i].first == key)
                return static_cast<qsizetype>(i);
        }
        return -1;
    }
    if (!_index)
        rebuildIndex();
    return _index->positions.value(key.toString(), -1);
}

const JsonValue* JsonObject::find(QStringView key) const {
    qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &_members[static_cast<size_t>(i)].second;
}

JsonValue* JsonObject::find(QStringView key) {
    qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &_members[static_cast<size_t>(i)].second;
}

const JsonValue& JsonObject::value(QStringView key) const {
    const JsonValue* v = find(key);
    return v ? *v : JsonValue::null();
}

void JsonObject::insert(const QString& key, JsonValue value) {
    if (JsonValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    appendUnique(key, std::move(value));
}

void JsonObject::appendUnique(QString key, JsonValue value) {
    if (_index)
        _index->positions.insert(key, static_cast<qsizetype>(_members.size()));
    _members.emplace_back(std::move(key), std::move(value));
}

bool JsonObject::remove(QStringView key) {
    qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    _members.erase(_members.begin() + i);
    _index.reset();
    return true;
}

QStringList JsonObject::keys() const {
    QStringList out;
    out.reserve(size());
    for (const auto& m : _members)
        out.append(m.first);
    return out;
}

bool JsonObject::operator==(const JsonObject& other) const { return _members == other._members; }
