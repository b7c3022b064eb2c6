#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class JsonArray;
class JsonObject;
namespace JsonReaderDetail {
template <class Char>
class Parser;
}

// A JSON number keeps the text it was read from, so that "1.50", "1e2" and "-0"
// survive a round trip and canonical output stays byte-exact.
class JsonNumber {
public:
    JsonNumber() = default;
    static JsonNumber fromInt(qint64 value);
    static JsonNumber fromDouble(double value);  // throws UnsupportedError for NaN and infinities
    // Reads a JSON number literal; nullopt when the text is not one or is not finite.
    static std::optional<JsonNumber> fromText(QStringView text);

    // The source text; integers written canonically keep no copy of it.
    QString text() const { return _text.isNull() ? QString::number(_int) : QString::fromLatin1(_text); }
    // "-0" is the one integer that keeps its text.
    bool isInteger() const {
        return _text.isNull() || (_text.size() == 2 && _text[0] == '-' && _text[1] == '0');
    }
    // An integer whose text is the canonical form of its value (no copy of the text kept).
    bool isPlainInteger() const { return _text.isNull(); }
    // The kept text; empty for a plain integer.
    QLatin1StringView sourceText() const { return QLatin1StringView(_text.constData(), _text.size()); }
    qint64 toInt() const { return isInteger() ? _int : static_cast<qint64>(_double); }
    double toDouble() const { return isInteger() ? static_cast<double>(_int) : _double; }

    bool operator==(const JsonNumber& other) const {
        if (_text.isNull() && other._text.isNull())
            return _int == other._int;
        return text() == other.text();
    }

private:
    template <class Char>
    friend class JsonReaderDetail::Parser;
    union {
        qint64 _int = 0;  // when isInteger()
        double _double;   // otherwise
    };
    QByteArray _text;  // null when the text is the canonical form of the integer value
};

// The bytes of a document read from UTF-8, shared by the strings that refer to them.
struct JsonSourceBytes {
    std::atomic<qint32> refs{1};
    QByteArray bytes;
};

// The text of a JSON string. A string read from UTF-8 text without escapes refers to
// its bytes in the shared document and is decoded on first use (safely from any
// thread), so reading a document allocates nothing per string.
class JsonString {
public:
    JsonString() noexcept : _text() {}
    JsonString(QString text) noexcept : _text(std::move(text)) {}
    // The bytes at [offset, offset + size) of the document; ascii when all are below 0x80.
    JsonString(JsonSourceBytes* document, qint32 offset, qint32 size, bool ascii) noexcept;
    JsonString(const JsonString& other);
    JsonString(JsonString&& other) noexcept;
    JsonString& operator=(const JsonString& other);
    JsonString& operator=(JsonString&& other) noexcept;
    ~JsonString() {
        release();
        _text.~QString();
    }

    const QString& get() const {
        if (!_lazy)
            return _text;
        if (const QString* decoded = _source.decoded.load(std::memory_order_acquire))
            return *decoded;
        return decode();
    }
    // The text as a value of its own. Unlike get(), a text not yet decoded is decoded straight
    // into the result and not kept: records that copy every text out of a document would
    // otherwise pay a second allocation per string for a cache nobody reads again.
    QString copy() const;
    // The well-formed UTF-8 bytes the text was read from; null when there are none.
    QByteArrayView sourceUtf8() const;

private:
    struct Source {
        JsonSourceBytes* document;
        qint32 offset;
        qint32 size;
        mutable std::atomic<QString*> decoded;
    };
    const QString& decode() const;
    void release() noexcept;
    void take(JsonString&& other) noexcept;

    union {
        QString _text;   // when not lazy
        Source _source;  // when lazy
    };
    bool _lazy = false;
    bool _ascii = false;
};

// One JSON value. Containers are shared between copies and detached on the
// first write, so copying a parsed document is cheap.
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : _data(value) {}
    JsonValue(int value) : _data(JsonNumber::fromInt(value)) {}
    JsonValue(qint64 value) : _data(JsonNumber::fromInt(value)) {}
    JsonValue(double value) : _data(JsonNumber::fromDouble(value)) {}
    JsonValue(JsonNumber value) : _data(std::move(value)) {}
    JsonValue(QString value) : _data(JsonString(std::move(value))) {}
    JsonValue(const char* utf8) : _data(JsonString(QString::fromUtf8(utf8))) {}
    JsonValue(JsonString value) : _data(std::move(value)) {}
    JsonValue(JsonArray value);
    JsonValue(JsonObject value);

    Type type() const { return static_cast<Type>(_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Typed reads; each throws FormatException when the value has another type.
    bool toBool() const;
    const JsonNumber& toNumber() const;
    const QString& toString() const;
    const JsonArray& toArray() const;
    const JsonObject& toObject() const;

    // Typed reads that never throw: nullptr when the type differs.
    const JsonNumber* asNumber() const { return std::get_if<JsonNumber>(&_data); }
    const QString* asString() const {
        const JsonString* s = std::get_if<JsonString>(&_data);
        return s ? &s->get() : nullptr;
    }
    // The string's JsonString (for the writer), or nullptr when the type differs.
    const JsonString* asJsonString() const { return std::get_if<JsonString>(&_data); }
    const JsonArray* asArray() const;
    const JsonObject* asObject() const;

    // Write access to a container, detaching it from other copies first.
    JsonArray& mutableArray();
    JsonObject& mutableObject();

    // Object member or array element; null when absent or when this is no container.
    const JsonValue& operator[](QStringView key) const;
    const JsonValue& operator[](qsizetype index) const;
    const JsonValue& operator[](const char* latin1Key) const { return (*this)[QLatin1StringView(latin1Key)]; }
    const JsonValue& operator[](QLatin1StringView key) const;

    bool operator==(const JsonValue& other) const;

    static const JsonValue& null();
    static QString typeName(Type type);

private:
    std::variant<std::monostate, bool, JsonNumber, JsonString, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        _data;
};

// Small enough that an object of a dozen members fits in one small allocation.
static_assert(sizeof(JsonValue) <= 40);

// An ordered JSON array.
class JsonArray {
public:
    JsonArray() = default;
    JsonArray(std::initializer_list<JsonValue> values);

    qsizetype size() const { return static_cast<qsizetype>(_items.size()); }
    bool isEmpty() const { return _items.empty(); }
    const JsonValue& at(qsizetype index) const { return _items[static_cast<size_t>(index)]; }
    JsonValue& operator[](qsizetype index) { return _items[static_cast<size_t>(index)]; }
    const JsonValue& operator[](qsizetype index) const { return at(index); }
    void append(JsonValue value);
    void reserve(qsizetype n) { _items.reserve(static_cast<size_t>(n)); }
    void removeAt(qsizetype index) { _items.erase(_items.begin() + index); }

    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

    bool operator==(const JsonArray& other) const;

private:
    std::vector<JsonValue> _items;
};

// A JSON object that keeps its members in insertion (text) order.
// Lookups are linear for small objects and hashed once an object grows.
class JsonObject {
public:
    using Member = std::pair<QString, JsonValue>;

    JsonObject();
    JsonObject(std::initializer_list<Member> members);
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    qsizetype size() const { return static_cast<qsizetype>(_members.size()); }
    bool isEmpty() const { return _members.empty(); }
    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    // The member's value, or nullptr when the key is absent.
    const JsonValue* find(QStringView key) const;
    JsonValue* find(QStringView key);
    // The member's value, or a null value when the key is absent.
    const JsonValue& value(QStringView key) const;
    const JsonValue& operator[](QStringView key) const { return value(key); }
    // Replaces the value in place when the key exists, else appends the member.
    void insert(const QString& key, JsonValue value);
    // Appends without looking for an existing key; the caller knows the key is new.
    void appendUnique(QString key, JsonValue value);
    bool remove(QStringView key);
    QStringList keys() const;
    qsizetype indexOf(QStringView key) const;
    const Member& memberAt(qsizetype index) const { return _members[static_cast<size_t>(index)]; }
    void reserve(qsizetype n) { _members.reserve(static_cast<size_t>(n)); }

    auto begin() const { return _members.begin(); }
    auto end() const { return _members.end(); }

    // Equal members in equal order.
    bool operator==(const JsonObject& other) const;

private:
    void rebuildIndex() const;
    std::vector<Member> _members;
    struct Index;
    mutable std::unique_ptr<Index> _index;
};
