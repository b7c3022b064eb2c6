#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <vector>

// One table per enumeration: its values in order with name, wire code and label.
//   enum class NodeType { Purchase, Production };
//   const EnumTable<NodeType>& nodeTypes();  // static const table in the .cpp
template <class E, class Code = int>
class EnumTable {
public:
    struct Entry {
        E value;
        QString name;
        Code code;
        QString label;
    };

    EnumTable(std::initializer_list<Entry> entries) : _entries(entries) {}

    const std::vector<Entry>& entries() const { return _entries; }
    std::vector<E> values() const {
        std::vector<E> out;
        for (const auto& e : _entries)
            out.push_back(e.value);
        return out;
    }
    const Entry& entry(E value) const {
        for (const auto& e : _entries) {
            if (e.value == value)
                return e;
        }
        return _entries.front();  // every enumerator has a row; see the table's test
    }
    const QString& name(E value) const { return entry(value).name; }
    const Code& code(E value) const { return entry(value).code; }
    const QString& label(E value) const { return entry(value).label; }
    std::optional<E> fromName(QStringView name) const {
        for (const auto& e : _entries) {
            if (e.name == name)
                return e.value;
        }
        return std::nullopt;
    }
    std::optional<E> fromCode(const Code& code) const {
        for (const auto& e : _entries) {
            if (e.code == code)
                return e.value;
        }
        return std::nullopt;
    }

private:
    std::vector<Entry> _entries;
};
