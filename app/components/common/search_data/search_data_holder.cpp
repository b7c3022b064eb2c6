#include "components/common/search_data/search_data_holder.h"

#include "model/search_data_snapshot.h"
#include "model/sys/common_page.h"

#include <vector>

SearchDataHolder::SearchDataHolder(JsonObject searchParames, const QList<SearchVoPtr>& searchVos,
                                   QObject* parent)
    : QObject(parent), _searchParames(std::move(searchParames)) {
    for (const SearchVoPtr& r : searchVos)
        if (r && r->isActive())
            _searchData.insert(r->key(), r);
}

std::shared_ptr<SearchDataHolder> SearchDataHolder::create(JsonObject searchParames,
                                                           const QList<SearchVoPtr>& searchVos) {
    return std::make_shared<SearchDataHolder>(std::move(searchParames), searchVos);
}

void SearchDataHolder::init(std::optional<JsonObject> searchParames, const QList<SearchVoPtr>& searchVos) {
    for (const SearchVoPtr& r : searchVos)
        if (r && r->isActive())
            _searchData.insert(r->key(), r);
    if (!searchVos.isEmpty())
        _changed = true;
    if (searchParames)
        _searchParames = std::move(*searchParames);
}

SearchVoPtr SearchDataHolder::operator[](const QString& key) const {
    return _searchData.value(key);
}

void SearchDataHolder::addInternal(const SearchVoPtr& record, const std::optional<QString>& removeKey) {
    if (record && record->isActive())
        _searchData.insert(record->key(), record);
    if (removeKey)
        _searchData.remove(*removeKey);
    _changed = true;
}

void SearchDataHolder::add(const SearchVoPtr& record, const std::optional<QString>& removeKey) {
    addInternal(record, removeKey);
    Q_EMIT notified();
}

bool SearchDataHolder::set(const SearchVoPtr& record, const std::optional<QString>& removeKey) {
    _changed = true;
    if (record && record->isActive()) {
        add(record, removeKey);
        return true;
    }
    return remove(record->key(), removeKey);
}

bool SearchDataHolder::remove(const QString& key, const std::optional<QString>& second) {
    const bool first = _searchData.remove(key);
    const bool other = second ? _searchData.remove(*second) : false;
    _changed = true;
    Q_EMIT notified();
    return first || other;
}

void SearchDataHolder::addAll(const QList<SearchVoPtr>& records) {
    for (const SearchVoPtr& r : records)
        if (r && r->isActive())
            _searchData.insert(r->key(), r);
    if (!records.isEmpty())
        _changed = true;
    Q_EMIT notified();
}

void SearchDataHolder::removeAll() {
    _searchData.clear();
    _changed = true;
    Q_EMIT notified();
}

void SearchDataHolder::addByConditionProp(const SearchConditionSource& prop) {
    for (const QString& key : prop.searchKeys())
        _searchData.remove(key);
    if (SearchVoPtr current = prop.currentSearchVo())
        add(current);
    _changed = true;
    Q_EMIT notified();
}

void SearchDataHolder::addByConditionPropList(const QList<const SearchConditionSource*>& props) {
    for (const SearchConditionSource* p : props)
        addByConditionProp(*p);
    Q_EMIT notified();
}

JsonObject SearchDataHolder::toJson() const {
    JsonObject out;
    out.reserve(_searchData.size() + _searchParames.size() + 3);
    for (const auto& [key, record] : _searchData)
        out.insert(key, record->value());
    for (const auto& [name, value] : _searchParames)
        out.insert(name, value);
    return out;
}

JsonObject SearchDataHolder::toJson(const CommonPage& page) const {
    JsonObject out = toJson();
    if (page.currentPage != 0)
        out.insert(QStringLiteral("currentPage"), page.currentPage);
    if (page.pageSize != 0)
        out.insert(QStringLiteral("pageSize"), page.pageSize);
    if (page.begin != 0)
        out.insert(QStringLiteral("begin"), page.begin);
    return out;
}

SearchDataSnapshot SearchDataHolder::toSnapshot() const {
    std::vector<SearchDataSnapshotEntry> entries;
    entries.reserve(static_cast<size_t>(_searchData.size()));
    for (const auto& [key, record] : _searchData)
        entries.emplace_back(key, record->name(), record->text(), record->value(), record->isSider());
    return SearchDataSnapshot(std::move(entries), _searchParames);
}

void SearchDataHolder::restoreSnapshot(const SearchDataSnapshot& snapshot) {
    const JsonObject json = snapshot.toJson();
    LinkedHashMap<SearchVoPtr> restored;
    for (const JsonValue& e : json.value(u"searchData").toArray()) {
        const JsonObject& entry = e.toObject();
        const JsonValue& name = entry.value(u"name");
        const JsonValue& text = entry.value(u"text");
        auto record = std::make_shared<SearchVo>(
            entry.value(u"key").toString(), name.isString() ? std::optional(name.toString()) : std::nullopt,
            text.isString() ? std::optional(text.toString()) : std::nullopt, entry.value(u"value"),
            entry.value(u"is_sider").isBool() && entry.value(u"is_sider").toBool());
        const QString key = record->key();
        restored.insert(key, std::move(record));
    }
    _searchData = std::move(restored);
    _searchParames =
        json.value(u"searchParames").isObject() ? json.value(u"searchParames").toObject() : JsonObject();
}

void SearchDataHolder::replaceFromSnapshot(const SearchDataSnapshot& snapshot) {
    restoreSnapshot(snapshot);
    _changed = true;
    Q_EMIT notified();
}

std::shared_ptr<SearchDataHolder> SearchDataHolder::fromSnapshot(const SearchDataSnapshot& snapshot) {
    auto holder = create();
    holder->restoreSnapshot(snapshot);
    return holder;
}
