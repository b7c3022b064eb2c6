#include "model/search_data_snapshot.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Counts the arrays' and objects' entries of one snapshot.
class SearchDataSnapshotBudget {
public:
    void add(qsizetype count) {
        _used += count;
        if (_used > SearchDataSnapshot::maxValues)
            throw FormatException(QStringLiteral("too many search data values"));
    }

private:
    qsizetype _used = 0;
};

qsizetype searchDataSnapshotCodePoints(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

void searchDataSnapshotCheckText(const QString& text, QStringView label, bool nonEmpty = false) {
    if ((nonEmpty && text.isEmpty()) ||
        searchDataSnapshotCodePoints(text) > SearchDataSnapshot::maxTextLength)
        throw FormatException(QStringLiteral("invalid ") + label.toString());
}

JsonValue searchDataSnapshotNormalise(const JsonValue& value, int depth, SearchDataSnapshotBudget& budget);

JsonObject searchDataSnapshotNormaliseObject(const JsonObject& object, int depth,
                                             SearchDataSnapshotBudget& budget) {
    if (depth > SearchDataSnapshot::maxDepth)
        throw FormatException(QStringLiteral("search data value is nested too deeply"));
    budget.add(object.size());
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    JsonObject out;
    out.reserve(keys.size());
    for (const QString& key : keys) {
        if (key.isEmpty() || searchDataSnapshotCodePoints(key) > SearchDataSnapshot::maxTextLength)
            throw FormatException(QStringLiteral("invalid search data object key"));
        out.appendUnique(key, searchDataSnapshotNormalise(object.value(key), depth + 1, budget));
    }
    return out;
}

JsonValue searchDataSnapshotNormalise(const JsonValue& value, int depth, SearchDataSnapshotBudget& budget) {
    if (depth > SearchDataSnapshot::maxDepth)
        throw FormatException(QStringLiteral("search data value is nested too deeply"));
    switch (value.type()) {
        case JsonValue::Type::Null:
        case JsonValue::Type::Bool:
            return value;
        case JsonValue::Type::Number:
            if (!std::isfinite(value.toNumber().toDouble()))
                throw FormatException(QStringLiteral("search data numbers must be finite"));
            return value;
        case JsonValue::Type::String:
            searchDataSnapshotCheckText(value.toString(), u"search data value");
            return value;
        case JsonValue::Type::Array: {
            const JsonArray& array = value.toArray();
            budget.add(array.size());
            JsonArray out;
            out.reserve(array.size());
            for (const JsonValue& element : array)
                out.append(searchDataSnapshotNormalise(element, depth + 1, budget));
            return JsonValue(std::move(out));
        }
        case JsonValue::Type::Object:
            return JsonValue(searchDataSnapshotNormaliseObject(value.toObject(), depth, budget));
    }
    throw FormatException(QStringLiteral("unsupported search data value: ") +
                          JsonValue::typeName(value.type()));
}

JsonValue searchDataSnapshotOptional(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue();
}

}  // namespace

SearchDataSnapshotEntry::SearchDataSnapshotEntry(QString key, std::optional<QString> name,
                                                 std::optional<QString> text, JsonValue value, bool isSider)
    : _key(std::move(key)), _name(std::move(name)), _text(std::move(text)), _isSider(isSider) {
    searchDataSnapshotCheckText(_key, u"filter key", true);
    if (_name)
        searchDataSnapshotCheckText(*_name, u"filter name");
    if (_text)
        searchDataSnapshotCheckText(*_text, u"filter text");
    SearchDataSnapshotBudget budget;
    _value = searchDataSnapshotNormalise(value, 0, budget);
}

SearchDataSnapshotEntry::SearchDataSnapshotEntry(Validated, QString key, std::optional<QString> name,
                                                 std::optional<QString> text, JsonValue value, bool isSider)
    : _key(std::move(key))
    , _name(std::move(name))
    , _text(std::move(text))
    , _value(std::move(value))
    , _isSider(isSider) {}

JsonObject SearchDataSnapshotEntry::toJson() const {
    return JsonObject{{QStringLiteral("key"), JsonValue(_key)},
                      {QStringLiteral("name"), searchDataSnapshotOptional(_name)},
                      {QStringLiteral("text"), searchDataSnapshotOptional(_text)},
                      {QStringLiteral("value"), _value},
                      {QStringLiteral("is_sider"), JsonValue(_isSider)}};
}

JsonValue SearchDataSnapshotEntry::decimalValue(const Decimal& value) {
    const QString text = value.toString();
    searchDataSnapshotCheckText(text, u"decimal value");
    return JsonValue(text);
}

JsonValue SearchDataSnapshotEntry::dateValue(const IsoDateTime& value) {
    const QString text = value.toString();
    searchDataSnapshotCheckText(text, u"date value");
    return JsonValue(text);
}

JsonValue SearchDataSnapshotEntry::realValue(double value) {
    if (!std::isfinite(value))
        throw FormatException(QStringLiteral("search data numbers must be finite"));
    return JsonValue(value);
}

SearchDataSnapshot::SearchDataSnapshot(std::vector<SearchDataSnapshotEntry> entries,
                                       JsonObject searchParames) {
    if (entries.size() > static_cast<size_t>(maxFilters))
        throw FormatException(QStringLiteral("too many search filters"));
    if (searchParames.size() > maxParameters)
        throw FormatException(QStringLiteral("too many search parameters"));
    for (const char16_t* forbidden : {u"currentPage", u"pageSize", u"begin", u"offset", u"limit"}) {
        if (searchParames.contains(QStringView(forbidden)))
            throw FormatException(
                QStringLiteral("result-slice parameters do not belong in a search data snapshot"));
    }
    SearchDataSnapshotBudget budget;
    QSet<QString> seen;
    _entries.reserve(entries.size());
    for (const SearchDataSnapshotEntry& entry : entries) {
        searchDataSnapshotCheckText(entry.key(), u"filter key", true);
        if (seen.contains(entry.key()))
            throw FormatException(QStringLiteral("duplicate search filter key"));
        seen.insert(entry.key());
        if (entry.name())
            searchDataSnapshotCheckText(*entry.name(), u"filter name");
        if (entry.text())
            searchDataSnapshotCheckText(*entry.text(), u"filter text");
        _entries.push_back(SearchDataSnapshotEntry(
            SearchDataSnapshotEntry::Validated{}, entry.key(), entry.name(), entry.text(),
            searchDataSnapshotNormalise(entry.value(), 0, budget), entry.isSider()));
    }
    std::stable_sort(
        _entries.begin(), _entries.end(),
        [](const SearchDataSnapshotEntry& a, const SearchDataSnapshotEntry& b) { return a.key() < b.key(); });
    _searchParames = searchDataSnapshotNormaliseObject(searchParames, 0, budget);
    JsonArray data;
    data.reserve(static_cast<qsizetype>(_entries.size()));
    for (const SearchDataSnapshotEntry& entry : _entries)
        data.append(JsonValue(entry.toJson()));
    const JsonValue canonical(JsonObject{{QStringLiteral("searchData"), JsonValue(std::move(data))},
                                         {QStringLiteral("searchParames"), JsonValue(_searchParames)}});
    _canonicalJson = JsonWriter::write(canonical);
    if (_canonicalJson.toUtf8().size() > maxCanonicalBytes)
        throw FormatException(QStringLiteral("search data snapshot is too large"));
}

JsonObject SearchDataSnapshot::toJson() const {
    return JsonReader::parse(_canonicalJson.toUtf8()).toObject();
}

std::optional<SearchDataSnapshotEntry> SearchDataSnapshot::operator[](const QString& key) const {
    for (const SearchDataSnapshotEntry& entry : _entries) {
        if (entry.key() == key)
            return entry;
    }
    return std::nullopt;
}

size_t SearchDataSnapshot::hash() const {
    return ::qHash(_canonicalJson);
}

size_t qHash(const SearchDataSnapshot& snapshot, size_t seed) {
    return ::qHash(snapshot.canonicalJson(), seed);
}
