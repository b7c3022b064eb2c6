#pragma once

#include "components/common/search_data/search_vo.h"
#include "dao/basic_dao.h"
#include "utils/linked_hash_map.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class CommonPage;
class SearchDataSnapshot;

// What the holder needs of a filterable field (a condition property of the desktop lists):
// every wire key its ways of filtering can produce, and the condition it holds now.
class SearchConditionSource {
public:
    virtual ~SearchConditionSource() = default;
    virtual QStringList searchKeys() const = 0;
    virtual SearchVoPtr currentSearchVo() const = 0;
};

// The search state of one list page: its active conditions in insertion order, the raw
// parameters the page sets itself (fixed filters, sorting), and the changed mark that
// makes the next load start at the first page. Listeners hear `notified`, synchronously.
class SearchDataHolder : public QObject, public SearchPageHolder {
    Q_OBJECT
public:
    explicit SearchDataHolder(JsonObject searchParames = {}, const QList<SearchVoPtr>& searchVos = {},
                              QObject* parent = nullptr);
    static std::shared_ptr<SearchDataHolder> create(JsonObject searchParames = {},
                                                    const QList<SearchVoPtr>& searchVos = {});

    // Stores the active conditions (the changed mark set when the list is not empty) and
    // takes the raw parameters when given. No notification.
    void init(std::optional<JsonObject> searchParames, const QList<SearchVoPtr>& searchVos = {});

    SearchVoPtr operator[](const QString& key) const;
    const LinkedHashMap<SearchVoPtr>& searchData() const { return _searchData; }
    // Written by pages directly; writing does not mark the holder changed.
    JsonObject& searchParames() { return _searchParames; }
    const JsonObject& searchParames() const { return _searchParames; }

    bool isChanged() const override { return _changed; }
    void clearChanged() override { _changed = false; }
    void markChanged() { _changed = true; }

    // An active record is stored (replacing the key's record in place); an inactive one is
    // ignored. Then `removeKey` is removed. Marks changed and notifies.
    void add(const SearchVoPtr& record, const std::optional<QString>& removeKey = std::nullopt);
    // add for an active record (true); remove of its key and `removeKey` otherwise.
    bool set(const SearchVoPtr& record, const std::optional<QString>& removeKey = std::nullopt);
    // True when a record was removed under `key`, else whether one went under `second`.
    bool remove(const QString& key, const std::optional<QString>& second = std::nullopt);
    void addAll(const QList<SearchVoPtr>& records);
    // Every condition goes; the raw parameters stay.
    void removeAll();
    void addByConditionProp(const SearchConditionSource& prop);
    void addByConditionPropList(const QList<const SearchConditionSource*>& props);

    // Conditions, then raw parameters (which win), then "currentPage", "pageSize" and
    // "begin" of the page, each only when not zero.
    JsonObject toJson() const;
    JsonObject toJson(const CommonPage& page) const override;

    // Throws FormatException when the state breaks the snapshot's limits.
    SearchDataSnapshot toSnapshot() const;
    void replaceFromSnapshot(const SearchDataSnapshot& snapshot);
    static std::shared_ptr<SearchDataHolder> fromSnapshot(const SearchDataSnapshot& snapshot);

Q_SIGNALS:
    void notified();

private:
    void addInternal(const SearchVoPtr& record, const std::optional<QString>& removeKey);
    void restoreSnapshot(const SearchDataSnapshot& snapshot);

    LinkedHashMap<SearchVoPtr> _searchData;
    JsonObject _searchParames;
    bool _changed = true;
};
