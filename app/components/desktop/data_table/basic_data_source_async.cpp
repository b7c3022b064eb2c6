#include "components/desktop/data_table/basic_data_source_async.h"

#include "components/common/search_data/search_data_holder.h"
#include "dao/basic_dao.h"
#include "utils/app_scope.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QHash>
#include <QPointer>

BasicDataSourceAsync::BasicDataSourceAsync(bool hasResource, QString url, DataRowsBuilder rowsBuilder,
                                           std::shared_ptr<SearchDataHolder> holder,
                                           DataPageLoader pageLoader, QObject* parent)
    : QObject(parent)
    , _hasResource(hasResource)
    , _url(std::move(url))
    , _rowsBuilder(std::move(rowsBuilder))
    , _holder(std::move(holder))
    , _pageLoader(std::move(pageLoader)) {}

BasicDataSourceAsync::~BasicDataSourceAsync() {
    dispose();
}

QCoro::Task<DataSourcePage> BasicDataSourceAsync::getRows(qint64 start, qint64 count) {
    if (_disposed)
        co_return DataSourcePage{0, {}, true};
    const quint64 seq = ++_requestSeq;
    _resetPending = false;
    clearSelection();
    if (!_hasResource)
        co_return DataSourcePage{};

    // A throw-away copy: the request must not touch the page's holder.
    const JsonValue copied = JsonReader::parse(JsonWriter::write(JsonValue(_holder->toJson())));
    auto copy = SearchDataHolder::create(copied.isObject() ? copied.toObject() : JsonObject());
    copy->clearChanged();
    _holder->clearChanged();

    CommonPage page;
    page.begin = start;
    page.pageSize = count;
    page.end = 0;
    page.currentPage = 0;

    QPointer<BasicDataSourceAsync> self(this);
    std::optional<CommonPage> loaded;
    if (_pageLoader)
        loaded = co_await _pageLoader(copy, page);
    if (!loaded)
        loaded = co_await BasicDao::searchPage(_url, copy, page);
    if (!self || self->_disposed || self->_requestSeq != seq)
        co_return DataSourcePage{0, {}, true};

    DataSourcePage out;
    out.total = loaded->total;
    const std::vector<JsonObject> records = loaded->dataList.value_or(std::vector<JsonObject>{});
    out.rows = _rowsBuilder ? _rowsBuilder(*this, records) : QList<DataTableRow>{};
    if (_dataChanged)
        _dataChanged();
    co_return out;
}

QCoro::Task<> BasicDataSourceAsync::loadPage(qint64 start, qint64 count) {
    if (_disposed)
        co_return;
    const quint64 loadSeq = ++_loadSeq;
    _lastStart = start;
    _lastCount = count;
    _state = LoadState::loading;
    _error = nullptr;
    QPointer<BasicDataSourceAsync> self(this);
    Q_EMIT changedNotified();
    DataSourcePage page;
    try {
        page = co_await getRows(start, count);
    } catch (...) {
        if (!self || _disposed || _loadSeq != loadSeq)
            co_return;
        _state = LoadState::error;
        _error = std::current_exception();
        _rows.clear();
        notifyListeners();
        co_return;
    }
    if (!self || _disposed || page.dropped || _loadSeq != loadSeq)
        co_return;
    _rows = std::move(page.rows);
    _total = page.total;
    _state = LoadState::data;
    notifyListeners();
}

void BasicDataSourceAsync::refreshDatasource() {
    if (_disposed)
        return;
    if (_holder->isChanged()) {
        ++_queryVersion;
        ++_requestSeq;
        _resetPending = true;
        if (_queryReset)
            _queryReset();
        notifyListeners();
        return;
    }
    startDetachedLoad(_lastStart, _lastCount);
}

void BasicDataSourceAsync::setRowSelected(int row, bool selected) {
    if (selected)
        _selected.insert(row);
    else
        _selected.remove(row);
    notifyListeners();
}

void BasicDataSourceAsync::clearSelection() {
    _selected.clear();
}

void BasicDataSourceAsync::addDataChangedListener(Listener dataChanged, Listener queryReset,
                                                  const void* owner) {
    _dataChanged = std::move(dataChanged);
    _queryReset = std::move(queryReset);
    _listenerOwner = owner;
}

void BasicDataSourceAsync::removeDataChangedListener(const void* owner) {
    if (owner != _listenerOwner)
        return;
    _dataChanged = {};
    _queryReset = {};
    _listenerOwner = nullptr;
}

void BasicDataSourceAsync::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    ++_requestSeq;
    ++_loadSeq;
    _dataChanged = {};
    _queryReset = {};
    _listenerOwner = nullptr;
}

void BasicDataSourceAsync::startDetachedLoad(qint64 start, qint64 count) {
    startDetached(loadPage(start, count));
}

void BasicDataSourceAsync::notifyListeners() {
    if (!_disposed)
        Q_EMIT changedNotified();
}

// ---- DataSourceFactory -------------------------------------------------------------------

DataSourceFactory& DataSourceFactory::instance() {
    return AppScope::require().service<DataSourceFactory>();
}

std::shared_ptr<BasicDataSourceAsync> DataSourceFactory::getDataSource(
    TableId id, bool cache, bool hasResource, const void* owner, QString url, DataRowsBuilder rowsBuilder,
    std::shared_ptr<SearchDataHolder> holder) {
    if (!cache)
        return std::make_shared<BasicDataSourceAsync>(hasResource, std::move(url), std::move(rowsBuilder),
                                                      std::move(holder));
    auto& list = _sources[static_cast<int>(id)];
    for (const auto& [o, source] : list)
        if (o == owner)
            return source;
    auto source = std::make_shared<BasicDataSourceAsync>(hasResource, std::move(url), std::move(rowsBuilder),
                                                         std::move(holder));
    list.append({owner, source});
    return source;
}

void DataSourceFactory::removeDataSource(TableId id, const void* owner) {
    auto it = _sources.find(static_cast<int>(id));
    if (it == _sources.end())
        return;
    it->removeIf([owner](const auto& entry) { return entry.first == owner; });
    if (it->isEmpty())
        _sources.erase(it);
}

void DataSourceFactory::refreshDatasource(TableId id) {
    const auto list = _sources.value(static_cast<int>(id));
    for (const auto& entry : list)
        entry.second->refreshDatasource();
}

int DataSourceFactory::registeredCount(TableId id) const {
    return static_cast<int>(_sources.value(static_cast<int>(id)).size());
}
