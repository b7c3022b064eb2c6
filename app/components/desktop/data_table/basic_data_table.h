#pragma once

#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/data_table_cell.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class DataTablePaginator;
class ElPagination;
class QLabel;
class QTableView;

// One column of a list table: its heading, a fixed width (0 lets it share the rest),
// whether it holds numbers, an optional control per row (row buttons) and an optional
// sort callback run by a click on the heading.
struct DataColumn {
    QString label;
    int width = 0;
    bool numeric = false;
    std::function<QWidget*(const DataTableRow& row, int rowIndex, QWidget* parent)> cellWidget;
    std::function<void()> onSort;
    // A cell painted by the table's delegate, read for each cell in sight; wins over
    // `cellWidget`. Its links, menu and press run through the view.
    std::function<DataCell(const DataTableRow& row, int rowIndex)> cell = nullptr;
    // The plain tooltip of a painted cell, made when the pointer rests on it.
    std::function<QString(const DataTableRow& row)> cellToolTip = nullptr;
    // A widget carrying a painted cell's rich tooltip, made only for the one cell under the
    // pointer and laid over it (presses still reach the cell).
    std::function<QWidget*(const DataTableRow& row, QWidget* parent)> cellHover = nullptr;
};

// The rows of the source's current page, padded with blank rows to the page size in the
// normal mode; a cell is read in constant time and no row is ever measured.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void reset(BasicDataSourceAsync* source, QList<DataColumn> columns, bool checkbox, int fillerRows);
    int realRows() const;
    int checkboxOffset() const { return _checkbox ? 1 : 0; }
    const QList<DataColumn>& columns() const { return _columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPointer<BasicDataSourceAsync> _source;
    QList<DataColumn> _columns;
    bool _checkbox = false;
    int _fillerRows = 0;
};

struct BasicDataTableConfig {
    BasicDataSourceAsync* source = nullptr;  // owned by the page
    QList<DataColumn> columns;
    std::function<QList<DataColumn>()> columnsBuilder;  // re-read after every load
    bool showCheckboxColumn = false;
    std::function<QWidget*(QWidget* parent)> footer;
    bool hasResource = true;
    int minWidth = 680;
    double fontSize = 13;
    int dataRowHeight = 40;
    bool compact = false;
    std::function<void()> onDataChanged;
    std::function<std::optional<QString>(std::exception_ptr)> errorMessageOf;
    // The current route's option: "Default", "Auto rows" or empty.
    QString routeOption;
};

// The one table of every desktop list page over a server-paged source: loading overlay,
// error view with retry, empty and no-right views, a restart at the first page when the
// conditions change (keeping the page size), its pager below, and a compact form for
// dialogs and panels.
class BasicDataTable : public QWidget {
    Q_OBJECT
public:
    BasicDataTable(BasicDataTableConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~BasicDataTable() override;

    // The page rebuilds the table with new settings (another source is followed).
    void setConfig(BasicDataTableConfig config);

    QTableView* view() const { return _view; }
    DataTableModel* model() const { return _model; }
    DataTablePaginator* paginator() const { return _paginator; }
    ElPagination* pager() const { return _pager; }
    qint64 rowsPerPage() const { return _rowsPerPage; }
    bool queryPending() const { return _queryPending; }
    QWidget* loadingOverlay() const { return _loading; }
    QWidget* loadingBox() const { return _loadingBox; }
    QWidget* errorView() const { return _error; }
    QLabel* errorLabel() const { return _errorLabel; }
    QWidget* emptyView() const { return _empty; }
    // "Default,Auto rows": the columns' labels, which key the inner table.
    QString tableKey() const;
    // The fixed height of the compact table for its state.
    int compactHeight() const;

    // The rows per page that fill a table of that height ("Auto rows"); never fewer than 1.
    static qint64 autoRowsFor(int tableHeight, int headerHeight, int rowHeight);

    // The source's row behind a view row (a real row, not a filler).
    const DataTableRow& dataSourceRow(int row) const;
    // The painted cell at a view row and column; none for other columns and filler rows.
    std::optional<DataCell> paintedCell(int row, int column) const;
    // Where a painted cell's link (or kDataCellMoreLabel) lies in the viewport; empty when absent.
    QRect paintedActionRect(int row, int column, const QString& label) const;
    // The "更多" button of the last menu opened from a painted cell.
    QWidget* openedMoreButton() const { return _moreButton; }
    // The widget laid over the hovered painted cell for its rich tooltip.
    QWidget* hoverHost() const { return _hoverHost; }
    // Runs a press on a painted cell at a viewport position (the delegate's and tests' way in).
    bool pressPaintedCell(const QModelIndex& index, const QRect& rect, const QPoint& pos);
    void openMoreMenu(const QRect& rect, QList<RowButtonItem> items);

    // Moves to the page holding `row` (the paginator's request).
    void goToRow(qint64 row);
    void setRowsPerPage(qint64 rows);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void readColumns();
    void onQueryReset();
    void onDataSourceChanged();
    void onSourceNotified();
    void recreateTable();
    void refreshView();
    void layoutOverlays();
    void updateCellWidgets();
    void updateHoverHost(const QPoint& viewportPos);
    static void dropWidget(QPointer<QWidget>& widget);
    void dropOverlays();
    const DataColumn* activeColumn(int viewColumn) const;
    // "Auto rows": fits the page size to the table's height once resizing rests.
    void scheduleAutoRows();
    void fitAutoRows();
    QString errorMessage() const;

    BasicDataTableConfig _config;
    AppClock& _clock;
    QList<DataColumn> _activeColumns;
    qint64 _rowsPerPage = 20;
    bool _queryPending = false;
    QString _builtKey;
    int _builtQueryVersion = -1;

    QTableView* _view;
    DataTableModel* _model;
    DataTablePaginator* _paginator;
    ElPagination* _pager;
    QWidget* _pagerLine;
    QWidget* _footerHost;
    QWidget* _loading;
    QWidget* _loadingBox;
    QWidget* _error;
    QLabel* _errorLabel;
    QWidget* _empty;
    std::unique_ptr<AppTimer> _loadingTimer;
    std::unique_ptr<AppTimer> _autoRowsTimer;
    QMetaObject::Connection _sourceConnection;
    bool _scrollResetQueued = false;
    // Rows carrying cell widgets, so scrolling visits only those and the rows in sight.
    QList<int> _widgetRows;
    QPointer<QWidget> _moreButton;
    QPointer<QWidget> _hoverHost;
    QPersistentModelIndex _hoverIndex;
};
