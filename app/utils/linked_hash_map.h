#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <iterator>
#include <list>
#include <utility>

// A map from text keys that iterates in insertion order. Replacing a value keeps
// the key's first position; lookups and removals are single hash accesses.
template <class V>
class LinkedHashMap {
public:
    using Entry = std::pair<const QString, V>;
    using const_iterator = typename std::list<Entry>::const_iterator;
    using iterator = typename std::list<Entry>::iterator;

    LinkedHashMap() = default;
    LinkedHashMap(const LinkedHashMap& other) { *this = other; }
    LinkedHashMap(LinkedHashMap&& other) noexcept = default;
    LinkedHashMap& operator=(const LinkedHashMap& other) {
        if (this != &other) {
            clear();
            for (const Entry& e : other._entries)
                insert(e.first, e.second);
        }
        return *this;
    }
    LinkedHashMap& operator=(LinkedHashMap&& other) noexcept = default;

    qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    bool contains(const QString& key) const { return _index.contains(key); }

    // The value under the key, or nullptr.
    const V* find(const QString& key) const {
        auto it = _index.constFind(key);
        return it == _index.constEnd() ? nullptr : &(*it)->second;
    }
    V* find(const QString& key) {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &(*it)->second;
    }
    // The value under the key, or a default-constructed value.
    V value(const QString& key) const {
        const V* v = find(key);
        return v ? *v : V();
    }

    // Stores the value; an existing key keeps its position.
    void insert(const QString& key, V value) {
        if (V* existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        _entries.emplace_back(key, std::move(value));
        _index.insert(key, std::prev(_entries.end()));
    }

    // Removes the key; returns whether it was present.
    bool remove(const QString& key) {
        auto it = _index.find(key);
        if (it == _index.end())
            return false;
        _entries.erase(*it);
        _index.erase(it);
        return true;
    }
    // Removes and returns the value (default-constructed when absent).
    V take(const QString& key) {
        auto it = _index.find(key);
        if (it == _index.end())
            return V();
        V out = std::move((*it)->second);
        _entries.erase(*it);
        _index.erase(it);
        return out;
    }

    void clear() {
        _entries.clear();
        _index.clear();
    }

    const Entry& first() const { return _entries.front(); }
    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(size());
        for (const Entry& e : _entries)
            out.append(e.first);
        return out;
    }

    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }

private:
    std::list<Entry> _entries;
    QHash<QString, iterator> _index;
};
