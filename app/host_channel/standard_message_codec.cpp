#include "host_channel/standard_message_codec.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

enum StandardMessageCodecTag : std::uint8_t {
    kStandardNull = 0,
    kStandardTrue = 1,
    kStandardFalse = 2,
    kStandardInt32 = 3,
    kStandardInt64 = 4,
    kStandardFloat64 = 6,
    kStandardString = 7,
    kStandardUint8List = 8,
    kStandardList = 12,
    kStandardMap = 13,
};

// Deeper nesting is refused rather than recursed into: the input comes from the other process.
constexpr int kStandardMaxDepth = 64;

template <typename T>
void standardWriteLittleEndian(ChannelBytes& out, T value) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void standardWriteSize(ChannelBytes& out, std::size_t size) {
    if (size < 254) {
        out.push_back(static_cast<std::uint8_t>(size));
    } else if (size <= 0xffff) {
        out.push_back(254);
        standardWriteLittleEndian<std::uint16_t>(out, static_cast<std::uint16_t>(size));
    } else {
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw ChannelFormatError("value too large for the channel");
        out.push_back(255);
        standardWriteLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(size));
    }
}

void standardAlign(ChannelBytes& out, std::size_t alignment) {
    while (out.size() % alignment != 0)
        out.push_back(0);
}

template <typename T>
T standardReadLittleEndian(const std::uint8_t* bytes) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return static_cast<T>(bits);
}

}  // namespace

const std::string* ChannelValue::asString() const {
    const auto* text = std::get_if<ChannelString>(&_value);
    return text ? &text->utf8 : nullptr;
}

const ChannelValue* ChannelValue::find(std::string_view key) const {
    const ChannelMap* map = asMap();
    if (!map)
        return nullptr;
    for (const auto& [k, v] : *map) {
        const std::string* name = k.asString();
        if (name && *name == key)
            return &v;
    }
    return nullptr;
}

void writeChannelValue(ChannelBytes& out, const ChannelValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.push_back(kStandardNull);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.push_back(v ? kStandardTrue : kStandardFalse);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                out.push_back(kStandardInt32);
                standardWriteLittleEndian(out, v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.push_back(kStandardInt64);
                standardWriteLittleEndian(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.push_back(kStandardFloat64);
                standardAlign(out, 8);
                std::uint64_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                standardWriteLittleEndian(out, bits);
            } else if constexpr (std::is_same_v<T, ChannelString>) {
                out.push_back(kStandardString);
                standardWriteSize(out, v.utf8.size());
                out.insert(out.end(), v.utf8.begin(), v.utf8.end());
            } else if constexpr (std::is_same_v<T, ChannelBytes>) {
                out.push_back(kStandardUint8List);
                standardWriteSize(out, v.size());
                out.insert(out.end(), v.begin(), v.end());
            } else if constexpr (std::is_same_v<T, ChannelList>) {
                out.push_back(kStandardList);
                standardWriteSize(out, v.size());
                for (const ChannelValue& item : v)
                    writeChannelValue(out, item);
            } else {
                out.push_back(kStandardMap);
                standardWriteSize(out, v.size());
                for (const auto& [key, item] : v) {
                    writeChannelValue(out, key);
                    writeChannelValue(out, item);
                }
            }
        },
        value.storage());
}

ChannelBytes encodeChannelValue(const ChannelValue& value) {
    ChannelBytes out;
    writeChannelValue(out, value);
    return out;
}

const std::uint8_t* ChannelReader::take(std::size_t count) {
    if (count > _size - _pos)
        throw ChannelFormatError("truncated channel message");
    const std::uint8_t* start = _data + _pos;
    _pos += count;
    return start;
}

std::uint8_t ChannelReader::readByte() {
    return *take(1);
}

void ChannelReader::align(std::size_t alignment) {
    const std::size_t padding = (alignment - _pos % alignment) % alignment;
    take(padding);
}

std::size_t ChannelReader::readSize() {
    const std::uint8_t first = readByte();
    if (first < 254)
        return first;
    if (first == 254)
        return standardReadLittleEndian<std::uint16_t>(take(2));
    return standardReadLittleEndian<std::uint32_t>(take(4));
}

ChannelValue ChannelReader::readValue() {
    return readValueAtDepth(0);
}

ChannelValue ChannelReader::readValueAtDepth(int depth) {
    if (depth > kStandardMaxDepth)
        throw ChannelFormatError("channel message nested too deeply");
    const std::uint8_t tag = readByte();
    switch (tag) {
        case kStandardNull:
            return {};
        case kStandardTrue:
            return true;
        case kStandardFalse:
            return false;
        case kStandardInt32:
            return standardReadLittleEndian<std::int32_t>(take(4));
        case kStandardInt64:
            return standardReadLittleEndian<std::int64_t>(take(8));
        case kStandardFloat64: {
            align(8);
            const auto bits = standardReadLittleEndian<std::uint64_t>(take(8));
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case kStandardString: {
            const std::size_t size = readSize();
            const std::uint8_t* bytes = take(size);
            return std::string(reinterpret_cast<const char*>(bytes), size);
        }
        case kStandardUint8List: {
            const std::size_t size = readSize();
            const std::uint8_t* bytes = take(size);
            return ChannelBytes(bytes, bytes + size);
        }
        case kStandardList: {
            const std::size_t count = readSize();
            // Every item takes at least one byte: a count beyond the rest is a lie.
            if (count > _size - _pos)
                throw ChannelFormatError("truncated channel message");
            ChannelList list;
            list.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(readValueAtDepth(depth + 1));
            return list;
        }
        case kStandardMap: {
            const std::size_t count = readSize();
            if (count > (_size - _pos) / 2)
                throw ChannelFormatError("truncated channel message");
            ChannelMap map;
            map.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                ChannelValue key = readValueAtDepth(depth + 1);
                ChannelValue item = readValueAtDepth(depth + 1);
                map.emplace_back(std::move(key), std::move(item));
            }
            return map;
        }
        default:
            throw ChannelFormatError("unsupported channel value type " + std::to_string(tag));
    }
}

void ChannelReader::expectEnd() const {
    if (!atEnd())
        throw ChannelFormatError("unexpected bytes after the channel message");
}

ChannelValue decodeChannelValue(const ChannelBytes& bytes) {
    ChannelReader reader(bytes);
    ChannelValue value = reader.readValue();
    reader.expectEnd();
    return value;
}
