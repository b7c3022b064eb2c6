#pragma once

#include "utils/decimal.h"
#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// One search condition of a snapshot: its wire key, label, shown text and the value
// sent to the server. Values are JSON; decimals, date-times and real numbers enter
// through the helpers below, which check them as the snapshot does.
class SearchDataSnapshotEntry {
public:
    // Validates the key, name and text and normalises the value with a budget of its own.
    // Throws FormatException with the fixed texts of the snapshot's limits.
    SearchDataSnapshotEntry(QString key, std::optional<QString> name, std::optional<QString> text,
                            JsonValue value, bool isSider = false);

    const QString& key() const { return _key; }
    const std::optional<QString>& name() const { return _name; }
    const std::optional<QString>& text() const { return _text; }
    const JsonValue& value() const { return _value; }
    bool isSider() const { return _isSider; }

    // {"key", "name", "text", "value", "is_sider"}: a fresh copy the caller may change.
    JsonObject toJson() const;

    // A decimal as its text ("invalid decimal value" when too long).
    static JsonValue decimalValue(const Decimal& value);
    // A date-time as its ISO-8601 text ("invalid date value" when too long).
    static JsonValue dateValue(const IsoDateTime& value);
    // A real number; infinities and NaN fail ("search data numbers must be finite").
    static JsonValue realValue(double value);

private:
    friend class SearchDataSnapshot;
    struct Validated {};
    SearchDataSnapshotEntry(Validated, QString key, std::optional<QString> name, std::optional<QString> text,
                            JsonValue value, bool isSider);

    QString _key;
    std::optional<QString> _name;
    std::optional<QString> _text;
    JsonValue _value;
    bool _isSider = false;
};

// An immutable, validated, canonical copy of a list page's search state: the conditions
// sorted by key and the raw parameters in sorted key order. Two snapshots of the same
// state are equal whatever order it was built in.
class SearchDataSnapshot {
public:
    // Throws FormatException when a limit is broken (conditions, parameters, lengths,
    // depth, values, size) or a parameter is a result-slice key ("pageSize" and the like).
    explicit SearchDataSnapshot(std::vector<SearchDataSnapshotEntry> entries = {},
                                JsonObject searchParames = {});

    const std::vector<SearchDataSnapshotEntry>& entries() const { return _entries; }
    const JsonObject& searchParames() const { return _searchParames; }
    const QString& canonicalJson() const { return _canonicalJson; }

    // {"searchData": [...], "searchParames": {...}}: a fresh copy the caller may change.
    JsonObject toJson() const;
    // The condition under the key, or nothing.
    std::optional<SearchDataSnapshotEntry> operator[](const QString& key) const;

    bool operator==(const SearchDataSnapshot& other) const { return _canonicalJson == other._canonicalJson; }
    size_t hash() const;

    static constexpr int maxFilters = 128;
    static constexpr int maxParameters = 128;
    static constexpr int maxTextLength = 4096;  // Unicode code points
    static constexpr int maxDepth = 8;
    static constexpr int maxValues = 1024;
    static constexpr int maxCanonicalBytes = 65536;

private:
    std::vector<SearchDataSnapshotEntry> _entries;
    JsonObject _searchParames;
    QString _canonicalJson;
};

size_t qHash(const SearchDataSnapshot& snapshot, size_t seed = 0);
