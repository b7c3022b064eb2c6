#pragma once

// The binary message encoding of the native channels between the app and the host
// program: type tags, little-endian integers, length-prefixed UTF-8, byte lists, lists
// and maps. Plain C++ so that the host's Windows code and the app share one codec.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class ChannelValue;

using ChannelBytes = std::vector<std::uint8_t>;
using ChannelList = std::vector<ChannelValue>;
// Entries in their written order; keys may be any value.
using ChannelMap = std::vector<std::pair<ChannelValue, ChannelValue>>;

// Channel strings stay UTF-8 bytes as they came: the receiver decides what invalid text means.
struct ChannelString {
    std::string utf8;
    friend bool operator==(const ChannelString&, const ChannelString&) = default;
};

class ChannelValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, ChannelString,
                                 ChannelBytes, ChannelList, ChannelMap>;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool value) : _value(value) {}
    ChannelValue(std::int32_t value) : _value(value) {}
    ChannelValue(std::int64_t value) : _value(value) {}
    ChannelValue(double value) : _value(value) {}
    ChannelValue(const char* utf8) : _value(ChannelString{utf8}) {}
    ChannelValue(std::string utf8) : _value(ChannelString{std::move(utf8)}) {}
    ChannelValue(ChannelBytes bytes) : _value(std::move(bytes)) {}
    ChannelValue(ChannelList list) : _value(std::move(list)) {}
    ChannelValue(ChannelMap map) : _value(std::move(map)) {}

    const Storage& storage() const { return _value; }
    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    const bool* asBool() const { return std::get_if<bool>(&_value); }
    const std::int32_t* asInt32() const { return std::get_if<std::int32_t>(&_value); }
    const std::int64_t* asInt64() const { return std::get_if<std::int64_t>(&_value); }
    const std::string* asString() const;
    const ChannelList* asList() const { return std::get_if<ChannelList>(&_value); }
    const ChannelMap* asMap() const { return std::get_if<ChannelMap>(&_value); }

    // The value under a string key of a map; null when this is no map or the key is absent.
    const ChannelValue* find(std::string_view key) const;

    friend bool operator==(const ChannelValue& a, const ChannelValue& b) { return a._value == b._value; }

private:
    Storage _value;
};

// Malformed input: unknown tag, truncated data, trailing bytes, nesting too deep.
class ChannelFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends the encoding of one value.
void writeChannelValue(ChannelBytes& out, const ChannelValue& value);
ChannelBytes encodeChannelValue(const ChannelValue& value);

// Reads values one after another from a buffer.
class ChannelReader {
public:
    ChannelReader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    explicit ChannelReader(const ChannelBytes& bytes) : ChannelReader(bytes.data(), bytes.size()) {}

    ChannelValue readValue();
    std::uint8_t readByte();
    bool atEnd() const { return _pos == _size; }
    // Throws ChannelFormatError unless the whole buffer was read.
    void expectEnd() const;

private:
    ChannelValue readValueAtDepth(int depth);
    std::size_t readSize();
    const std::uint8_t* take(std::size_t count);
    void align(std::size_t alignment);

    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _pos = 0;
};

// Exactly one value filling the buffer.
ChannelValue decodeChannelValue(const ChannelBytes& bytes);
