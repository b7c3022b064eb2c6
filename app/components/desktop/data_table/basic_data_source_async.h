#pragma once

#include "model/sys/common_page.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BasicDataSourceAsync;
class SearchDataHolder;

// One table row: the record it shows and the text of each column, built once per load so
// that the table reads a cell in constant time.
struct DataTableRow {
    JsonObject record;
    QStringList cells;
};

// A page answered to the table: the total number of records and the page's rows.
// `dropped` marks a reply that a newer request, a reset or a disposal overtook.
struct DataSourcePage {
    qint64 total = 0;
    QList<DataTableRow> rows;
    bool dropped = false;
};

using DataRowsBuilder =
    std::function<QList<DataTableRow>(BasicDataSourceAsync&, const std::vector<JsonObject>&)>;
// Replaces the standard page request; nothing falls back to it.
using DataPageLoader =
    std::function<QCoro::Task<std::optional<CommonPage>>(std::shared_ptr<SearchDataHolder>, CommonPage)>;

// The row source behind a desktop list table: it asks the server for one page at a time
// with the page's conditions. A reply that a newer request, a query reset or a disposal
// overtook never reaches the table; a change of conditions restarts at the first page; a
// user without the read right causes no request.
class BasicDataSourceAsync : public QObject {
    Q_OBJECT
public:
    enum class LoadState { none, loading, data, error };

    BasicDataSourceAsync(bool hasResource, QString url, DataRowsBuilder rowsBuilder,
                         std::shared_ptr<SearchDataHolder> holder, DataPageLoader pageLoader = {},
                         QObject* parent = nullptr);
    ~BasicDataSourceAsync() override;

    const QString& url() const { return _url; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    bool hasResource() const { return _hasResource; }
    int queryVersion() const { return _queryVersion; }
    bool disposed() const { return _disposed; }

    // One page for the table (first row index, row count).
    QCoro::Task<DataSourcePage> getRows(qint64 start, qint64 count);
    // The row-source side the table drives: loads a page, keeping the load state, rows and
    // total; an overtaken reply leaves the loading state for the newest one.
    QCoro::Task<> loadPage(qint64 start, qint64 count);
    // After a change of conditions: a query reset (the table goes back to page 1); else the
    // page shown last is loaded again.
    void refreshDatasource();

    LoadState state() const { return _resetPending ? LoadState::none : _state; }
    const QList<DataTableRow>& rows() const { return _rows; }
    qint64 total() const { return _total; }
    std::exception_ptr error() const { return _error; }
    qint64 lastStart() const { return _lastStart; }
    qint64 lastCount() const { return _lastCount; }

    const QSet<int>& selectedRows() const { return _selected; }
    void setRowSelected(int row, bool selected);
    void clearSelection();

    // The table's listeners; removing clears both only for the stored data listener.
    using Listener = std::function<void()>;
    void addDataChangedListener(Listener dataChanged, Listener queryReset, const void* owner);
    void removeDataChangedListener(const void* owner);
    bool hasListeners() const { return _listenerOwner != nullptr; }

    // Drops every reply in flight and every later call to the listeners.
    void dispose();

Q_SIGNALS:
    // The load state, rows or selection changed (never after disposal).
    void changedNotified();

private:
    void notifyListeners();
    void startDetachedLoad(qint64 start, qint64 count);

    bool _hasResource;
    QString _url;
    DataRowsBuilder _rowsBuilder;
    std::shared_ptr<SearchDataHolder> _holder;
    DataPageLoader _pageLoader;
    Listener _dataChanged;
    Listener _queryReset;
    const void* _listenerOwner = nullptr;
    int _queryVersion = 0;
    quint64 _requestSeq = 0;
    bool _resetPending = false;
    bool _disposed = false;

    LoadState _state = LoadState::none;
    QList<DataTableRow> _rows;
    qint64 _total = 0;
    std::exception_ptr _error;
    qint64 _lastStart = 0;
    qint64 _lastCount = 20;
    quint64 _loadSeq = 0;
    QSet<int> _selected;
};

// The two list tables other screens refresh after they write.
enum class TableId { FeedbackList, OrderList };

// The cached sources of those tables, by table id and owning page. Lives in the app scope.
class DataSourceFactory {
public:
    static DataSourceFactory& instance();

    // With `cache`, the owner's registered source (made on first use); else a new,
    // unregistered one.
    std::shared_ptr<BasicDataSourceAsync> getDataSource(TableId id, bool cache, bool hasResource,
                                                        const void* owner, QString url,
                                                        DataRowsBuilder rowsBuilder,
                                                        std::shared_ptr<SearchDataHolder> holder);
    void removeDataSource(TableId id, const void* owner);
    void refreshDatasource(TableId id);
    int registeredCount(TableId id) const;

private:
    QHash<int, QList<std::pair<const void*, std::shared_ptr<BasicDataSourceAsync>>>> _sources;
};
