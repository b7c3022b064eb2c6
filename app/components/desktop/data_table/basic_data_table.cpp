#include "components/desktop/data_table/basic_data_table.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/data_table/el_pagination.h"
#include "components/desktop/data_table/table_row_button.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString basicDataTableDefaultError = QStringLiteral("数据加载失败，请稍后重试。");

QWidget* basicDataTableLoadingPlaceHolder(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("loadingPlaceHolder"));
    auto* col = new QVBoxLayout(box);
    col->setAlignment(Qt::AlignCenter);
    auto* ring = new QProgressBar(box);
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(50, 8);
    auto* text = new QLabel(QStringLiteral("加载中..."), box);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(ring, 0, Qt::AlignCenter);
    col->addSpacing(16);
    col->addWidget(text, 0, Qt::AlignCenter);
    return box;
}

// Plain cells with a line under each row; painted cells drawn from their column's
// description, with their links, menu, press and tooltips handled here.
class DataTableRowDelegate : public QStyledItemDelegate {
public:
    DataTableRowDelegate(BasicDataTable* table, QObject* parent) : QStyledItemDelegate(parent), _table(table) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (const std::optional<DataCell> cell = _table->paintedCell(index.row(), index.column())) {
            painter->save();
            painter->setClipRect(option.rect);
            const DataCellGeometry g = dataCellGeometry(*cell, option.rect, option.font, numeric(index));
            paintDataCell(painter, *cell, g, option.font, option.palette.color(QPalette::Text));
            painter->restore();
        } else {
            QStyleOptionViewItem padded = option;
            padded.rect.adjust(4, 0, -4, 0);
            QStyledItemDelegate::paint(painter, padded, index);
        }
        painter->save();
        painter->setPen(QColor(0xEB, 0xEE, 0xF5));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (const std::optional<DataCell> cell = _table->paintedCell(index.row(), index.column())) {
            const DataCellGeometry g = dataCellGeometry(*cell, QRect(0, 0, 10000, option.rect.height()),
                                                        option.font, false);
            return QSize(g.contentWidth, option.rect.height());
        }
        return QStyledItemDelegate::sizeHint(option, index);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                _table->pressPaintedCell(index, option.rect, mouse->position().toPoint()))
                return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const std::optional<DataCell> cell = _table->paintedCell(index.row(), index.column());
        if (!cell || event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const DataCellGeometry g = dataCellGeometry(*cell, option.rect, option.font, numeric(index));
        QString tip = dataCellRunToolTip(*cell, g, event->pos());
        const int column = index.column() - _table->model()->checkboxOffset();
        const DataColumn& c = _table->model()->columns()[column];
        if (tip.isEmpty() && c.cellToolTip)
            tip = c.cellToolTip(_table->dataSourceRow(index.row()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }

private:
    bool numeric(const QModelIndex& index) const {
        const int column = index.column() - _table->model()->checkboxOffset();
        return column >= 0 && column < _table->model()->columns().size() && _table->model()->columns()[column].numeric;
    }

    BasicDataTable* _table;
};

}  // namespace

// ---- DataTableModel -----------------------------------------------------------------------

void DataTableModel::reset(BasicDataSourceAsync* source, QList<DataColumn> columns, bool checkbox,
                           int fillerRows) {
    beginResetModel();
    _source = source;
    _columns = std::move(columns);
    _checkbox = checkbox;
    _fillerRows = fillerRows;
    endResetModel();
}

int DataTableModel::realRows() const {
    return _source ? static_cast<int>(_source->rows().size()) : 0;
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : realRows() + _fillerRows;
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size()) + checkboxOffset();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!_source || index.row() >= realRows())
        return {};
    const int column = index.column() - checkboxOffset();
    if (column < 0) {
        if (role == Qt::CheckStateRole)
            return _source->selectedRows().contains(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const DataTableRow& row = _source->rows()[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            if (_columns[column].cellWidget || _columns[column].cell)
                return {};
            return column < row.cells.size() ? row.cells[column] : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (_columns[column].numeric ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
    }
}

bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!_source || role != Qt::CheckStateRole || index.column() != 0 || !_checkbox ||
        index.row() >= realRows())
        return false;
    _source->setRowSelected(index.row(), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= realRows())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (_checkbox && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const int column = section - checkboxOffset();
    return column >= 0 && column < _columns.size() ? QVariant(_columns[column].label) : QVariant(QString());
}

// ---- BasicDataTable -----------------------------------------------------------------------

BasicDataTable::BasicDataTable(BasicDataTableConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("basicDataTable"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _view = new QTableView(this);
    _view->setObjectName(QStringLiteral("basicDataTableView"));
    _model = new DataTableModel(this);
    _view->setModel(_model);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setShowGrid(false);
    _view->setWordWrap(false);
    _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->verticalHeader()->hide();
    // Fixed row heights: the view never measures a row's contents.
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->horizontalHeader()->setSectionsClickable(true);
    _view->horizontalHeader()->setHighlightSections(false);
    // No style sheet on the cells: a style-sheeted item costs many times a plain one, and the
    // table must stay smooth with 10,000 rows; the delegate draws the line under each row.
    _view->setFrameShape(QFrame::NoFrame);
    _view->setItemDelegate(new DataTableRowDelegate(this, _view));
    _view->viewport()->setMouseTracking(true);
    _view->viewport()->installEventFilter(this);
    QPalette palette = _view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    _view->setPalette(palette);
    _view->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: #F5F7FA; border: none; border-bottom: 1px solid #DCDFE6; "
        "padding: 0 4px; font-weight: bold; }"));
    connect(_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const int column = section - _model->checkboxOffset();
        if (column >= 0 && column < _activeColumns.size() && _activeColumns[column].onSort)
            _activeColumns[column].onSort();
    });
    connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // A menu button or tooltip host left behind would sit over another row.
        dropOverlays();
        updateCellWidgets();
    });
    connect(_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &BasicDataTable::dropOverlays);
    col->addWidget(_view, 1);

    _paginator = new DataTablePaginator(this);
    connect(_paginator, &DataTablePaginator::goToRowRequested, this, &BasicDataTable::goToRow);
    connect(_paginator, &DataTablePaginator::rowsPerPageRequested, this, &BasicDataTable::setRowsPerPage);

    _pagerLine = new QWidget(this);
    _pagerLine->setObjectName(QStringLiteral("basicDataTablePagerLine"));
    auto* line = new QHBoxLayout(_pagerLine);
    line->setContentsMargins(0, 0, 0, 0);
    _footerHost = new QWidget(_pagerLine);
    auto* footerLayout = new QHBoxLayout(_footerHost);
    footerLayout->setContentsMargins(8, 0, 0, 0);
    _pager = new ElPagination(_paginator, _config.compact, _pagerLine);
    line->addWidget(_footerHost);
    line->addWidget(_pager, 1);
    if (!_config.compact)
        _pagerLine->setStyleSheet(
            QStringLiteral("#basicDataTablePagerLine { border-top: 1px solid #DCDFE6; }"));
    col->addWidget(_pagerLine);

    _loading = new QWidget(this);
    _loading->setObjectName(QStringLiteral("basicDataTableLoading"));
    _loading->setAttribute(Qt::WA_StyledBackground);
    _loading->setStyleSheet(
        QStringLiteral("#basicDataTableLoading { background: rgba(255, 255, 255, 128); }"));
    auto* loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->setAlignment(Qt::AlignCenter);
    _loadingBox = basicDataTableLoadingPlaceHolder(_loading);
    _loadingBox->setFixedSize(150, 150);
    loadingLayout->addWidget(_loadingBox);
    _loading->hide();

    _error = new QWidget(this);
    _error->setObjectName(QStringLiteral("basicDataTableError"));
    auto* errorOuter = new QVBoxLayout(_error);
    errorOuter->setAlignment(Qt::AlignCenter);
    auto* errorBox = new QWidget(_error);
    errorBox->setObjectName(QStringLiteral("basicDataTableErrorBox"));
    errorBox->setAttribute(Qt::WA_StyledBackground);
    errorBox->setStyleSheet(
        QStringLiteral("#basicDataTableErrorBox { background: #E53935; border-radius: 6px; }"
                       "QLabel { color: white; }"
                       "QPushButton { color: white; border: 1px solid white; "
                       "border-radius: 4px; padding: 4px 12px; background: transparent; }"));
    errorBox->setFixedHeight(160);
    errorBox->setMinimumWidth(380);
    auto* errorCol = new QVBoxLayout(errorBox);
    errorCol->setAlignment(Qt::AlignCenter);
    _errorLabel = new QLabel(errorBox);
    _errorLabel->setObjectName(QStringLiteral("basicDataTableErrorText"));
    _errorLabel->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("⟳ Retry"), errorBox);
    retry->setObjectName(QStringLiteral("basicDataTableRetry"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (_config.source)
            _config.source->refreshDatasource();
    });
    errorCol->addWidget(_errorLabel, 0, Qt::AlignCenter);
    errorCol->addWidget(retry, 0, Qt::AlignCenter);
    errorOuter->addWidget(errorBox);
    _error->hide();

    _empty = new QWidget(this);
    _empty->setObjectName(QStringLiteral("basicDataTableEmpty"));
    _empty->setAttribute(Qt::WA_StyledBackground);
    _empty->setStyleSheet(
        QStringLiteral("#basicDataTableEmpty, #basicDataTableEmpty QWidget { background: white; }"));
    (new QVBoxLayout(_empty))->setContentsMargins(0, 0, 0, 0);
    _empty->hide();

    setMinimumWidth(0);
    attach();
}

BasicDataTable::~BasicDataTable() {
    detach();
}

void BasicDataTable::setConfig(BasicDataTableConfig config) {
    const bool otherSource = config.source != _config.source;
    if (otherSource)
        detach();
    _config = std::move(config);
    if (otherSource) {
        attach();
        return;
    }
    if (!_config.columnsBuilder)
        readColumns();
    refreshView();
}

void BasicDataTable::attach() {
    auto* source = _config.source;
    if (!source)
        return;
    _queryPending = source->queryVersion() >= 1 && source->state() == BasicDataSourceAsync::LoadState::none;
    readColumns();
    source->addDataChangedListener([this] { onDataSourceChanged(); }, [this] { onQueryReset(); }, this);
    _sourceConnection =
        connect(source, &BasicDataSourceAsync::changedNotified, this, &BasicDataTable::onSourceNotified);
    _paginator->setAttached(true);
    recreateTable();
}

void BasicDataTable::detach() {
    if (_config.source) {
        _config.source->removeDataChangedListener(this);
        disconnect(_sourceConnection);
    }
    _paginator->setAttached(false);
}

void BasicDataTable::readColumns() {
    _activeColumns = _config.columnsBuilder ? _config.columnsBuilder() : _config.columns;
}

QString BasicDataTable::tableKey() const {
    QStringList labels;
    for (const DataColumn& c : _activeColumns)
        labels << c.label;
    return labels.join(u',');
}

void BasicDataTable::recreateTable() {
    _builtKey = tableKey();
    _builtQueryVersion = _config.source ? _config.source->queryVersion() : -1;
    _paginator->setState(_paginator->rowCount(), _rowsPerPage, 0);
    QHeaderView* header = _view->horizontalHeader();
    _model->reset(_config.source, _activeColumns, _config.showCheckboxColumn, 0);
    const int offset = _model->checkboxOffset();
    if (offset)
        _view->setColumnWidth(0, 36);
    for (int i = 0; i < _activeColumns.size(); ++i) {
        const DataColumn& c = _activeColumns[i];
        header->setSectionResizeMode(i + offset, c.width > 0 ? QHeaderView::Fixed : QHeaderView::Stretch);
        if (c.width > 0)
            _view->setColumnWidth(i + offset, c.width);
    }
    QFont f = font();
    f.setPointSizeF(_config.fontSize * 0.75);
    _view->setFont(f);
    QFont hf = f;
    hf.setPointSizeF((_config.compact ? 12 : _config.fontSize) * 0.75);
    header->setFont(hf);
    header->setFixedHeight(_config.compact ? 34 : 46);
    header->setMinimumSectionSize(20);
    _view->verticalHeader()->setDefaultSectionSize(_config.dataRowHeight);
    _view->horizontalHeader()->setMinimumWidth(_config.minWidth);
    if (_config.source)
        startDetached(_config.source->loadPage(0, _rowsPerPage));
}

qint64 BasicDataTable::autoRowsFor(int tableHeight, int headerHeight, int rowHeight) {
    if (rowHeight <= 0)
        return 1;
    return std::max<qint64>(1, (tableHeight - headerHeight) / rowHeight);
}

void BasicDataTable::scheduleAutoRows() {
    if (_config.routeOption != u"Auto rows" || _config.compact)
        return;
    // Dragging a window edge would otherwise reload on every step.
    QPointer<BasicDataTable> self(this);
    _autoRowsTimer = _clock.singleShot(std::chrono::milliseconds(100), [self] {
        if (self)
            self->fitAutoRows();
    });
}

void BasicDataTable::fitAutoRows() {
    if (_config.routeOption != u"Auto rows" || _config.compact || _queryPending || !_config.source)
        return;
    const int frame = _view->frameWidth() * 2;
    const qint64 rows =
        autoRowsFor(_view->height() - frame, _view->horizontalHeader()->height(), _config.dataRowHeight);
    setRowsPerPage(rows);
}

void BasicDataTable::goToRow(qint64 row) {
    if (!_config.source)
        return;
    const qint64 first = _rowsPerPage > 0 ? row / _rowsPerPage * _rowsPerPage : 0;
    _paginator->setState(_paginator->rowCount(), _rowsPerPage, first);
    startDetached(_config.source->loadPage(first, _rowsPerPage));
}

void BasicDataTable::setRowsPerPage(qint64 rows) {
    if (rows <= 0 || rows == _rowsPerPage)
        return;
    _rowsPerPage = rows;
    goToRow(_paginator->firstRowIndex());
}

void BasicDataTable::onQueryReset() {
    _queryPending = true;
    if (_paginator->attached())
        _rowsPerPage = _paginator->rowsPerPage();
    readColumns();
    recreateTable();
}

void BasicDataTable::onDataSourceChanged() {
    if (_config.columnsBuilder || _queryPending) {
        _queryPending = false;
        readColumns();
    }
    scheduleAutoRows();
    if (!_scrollResetQueued) {
        _scrollResetQueued = true;
        QPointer<BasicDataTable> self(this);
        QTimer::singleShot(0, this, [this] {
            _scrollResetQueued = false;
            _view->scrollToTop();
        });
    }
    if (_config.onDataChanged)
        _config.onDataChanged();
}

void BasicDataTable::onSourceNotified() {
    refreshView();
}

QString BasicDataTable::errorMessage() const {
    auto* source = _config.source;
    if (source && source->error() && _config.errorMessageOf)
        if (std::optional<QString> m = _config.errorMessageOf(source->error()); m && !m->isEmpty())
            return *m;
    return basicDataTableDefaultError;
}

void BasicDataTable::refreshView() {
    auto* source = _config.source;
    if (!source)
        return;
    using State = BasicDataSourceAsync::LoadState;
    const State state = source->state();
    const bool loading = state == State::loading || state == State::none;
    if (loading) {
        if (!_loading->isVisible()) {
            _loadingBox->hide();
            _loading->show();
            _loading->raise();
            _loadingTimer =
                _clock.singleShot(std::chrono::milliseconds(500), [this] { _loadingBox->show(); });
        }
    } else {
        _loadingTimer.reset();
        _loading->hide();
    }

    if (state == State::data) {
        dropOverlays();
        const int real = static_cast<int>(source->rows().size());
        const int filler =
            !_config.compact && real > 0 ? std::max<int>(0, static_cast<int>(_rowsPerPage) - real) : 0;
        _model->reset(source, _activeColumns, _config.showCheckboxColumn, filler);
        if (tableKey() != _builtKey) {
            // A page-built column set changed with the data: the header follows.
            _builtKey = tableKey();
        }
        _paginator->setState(source->total(), _rowsPerPage, source->lastStart());
        const qint64 total = source->total();
        if (total > 0 && source->lastStart() >= total) {
            if (_config.routeOption == u"Auto rows")
                goToRow((total - 1) / _rowsPerPage * _rowsPerPage);
            else if (_config.routeOption != u"Default")
                goToRow(0);
        }
    }

    if (state == State::error) {
        debugPrint(QStringLiteral("数据表加载失败: ") + describeError(source->error()));
        _errorLabel->setText(QStringLiteral("Oops! ") + errorMessage());
        _error->show();
        _error->raise();
    } else {
        _error->hide();
    }

    const bool empty = state == State::data && source->rows().isEmpty();
    if (empty) {
        QLayout* layout = _empty->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!_config.hasResource) {
            layout->addWidget(makeNoResourceData(0, _empty));
        } else if (_config.compact) {
            auto* text = new QLabel(QStringLiteral("该条件下暂无数据"), _empty);
            text->setObjectName(QStringLiteral("basicDataTableEmptyText"));
            text->setAlignment(Qt::AlignCenter);
            layout->addWidget(text);
        } else {
            layout->addWidget(makeNoDataPlaceHolder(_empty));
        }
        _empty->show();
        _empty->raise();
    } else {
        _empty->hide();
    }
    if (_loading->isVisible())
        _loading->raise();

    if (_config.compact)
        setFixedHeight(compactHeight());
    layoutOverlays();
    updateCellWidgets();
}

int BasicDataTable::compactHeight() const {
    const auto* source = _config.source;
    const qint64 n = _paginator->rowCount();
    const qint64 f = _paginator->firstRowIndex();
    const qint64 rows = _paginator->attached() ? std::max<qint64>(0, std::min(_rowsPerPage, n - f)) : 0;
    const bool error = source && source->state() == BasicDataSourceAsync::LoadState::error;
    return (error ? 180 : static_cast<int>(std::max<qint64>(rows, 1)) * _config.dataRowHeight + 34) + 42;
}

void BasicDataTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
    updateCellWidgets();
    scheduleAutoRows();
}

void BasicDataTable::layoutOverlays() {
    const QRect area = _view->geometry();
    const QRect rows(area.left(), area.top() + _view->horizontalHeader()->height(), area.width(),
                     std::max(0, area.height() - _view->horizontalHeader()->height()));
    _loading->setGeometry(area);
    _error->setGeometry(rows);
    _empty->setGeometry(rows);
}

void BasicDataTable::updateCellWidgets() {
    const int real = _model->realRows();
    const int offset = _model->checkboxOffset();
    const int firstVisible = std::max(0, _view->rowAt(0));
    int lastVisible = _view->rowAt(_view->viewport()->height());
    if (lastVisible < 0)
        lastVisible = real - 1;
    lastVisible = std::min(lastVisible, real - 1);
    const int from = std::max(0, firstVisible - 2);
    const int to = std::min(real - 1, lastVisible + 2);
    // Only the rows in sight carry their controls; rows scrolled away give them up.
    QList<int> kept;
    for (int r : std::as_const(_widgetRows)) {
        if (r >= from && r <= to)
            continue;
        for (int c = 0; c < _activeColumns.size(); ++c)
            if (r < _model->rowCount() && _activeColumns[c].cellWidget && !_activeColumns[c].cell)
                _view->setIndexWidget(_model->index(r, c + offset), nullptr);
    }
    for (int r = from; r <= to; ++r) {
        bool any = false;
        for (int c = 0; c < _activeColumns.size(); ++c) {
            const DataColumn& column = _activeColumns[c];
            if (!column.cellWidget || column.cell)
                continue;
            any = true;
            const QModelIndex index = _model->index(r, c + offset);
            if (!_view->indexWidget(index))
                _view->setIndexWidget(index, column.cellWidget(_config.source->rows()[r], r, _view->viewport()));
        }
        if (any)
            kept << r;
    }
    _widgetRows = kept;
}

void BasicDataTable::dropWidget(QPointer<QWidget>& widget) {
    // Later, as it may be the receiver of the event that led here.
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
    widget = nullptr;
}

void BasicDataTable::dropOverlays() {
    dropWidget(_moreButton);
    dropWidget(_hoverHost);
    _hoverIndex = QPersistentModelIndex();
}

const DataColumn* BasicDataTable::activeColumn(int viewColumn) const {
    const int column = viewColumn - _model->checkboxOffset();
    const QList<DataColumn>& columns = _model->columns();
    return column >= 0 && column < columns.size() ? &columns[column] : nullptr;
}

const DataTableRow& BasicDataTable::dataSourceRow(int row) const {
    return _config.source->rows()[row];
}

std::optional<DataCell> BasicDataTable::paintedCell(int row, int column) const {
    const DataColumn* c = activeColumn(column);
    if (!c || !c->cell || !_config.source || row < 0 || row >= _model->realRows())
        return std::nullopt;
    return c->cell(_config.source->rows()[row], row);
}

QRect BasicDataTable::paintedActionRect(int row, int column, const QString& label) const {
    const std::optional<DataCell> cell = paintedCell(row, column);
    if (!cell)
        return {};
    const QRect rect = _view->visualRect(_model->index(row, column));
    const DataCellGeometry g = dataCellGeometry(*cell, rect, _view->font(), activeColumn(column)->numeric);
    if (label == kDataCellMoreLabel)
        return g.more;
    for (int i = 0; i < g.links.size(); ++i)
        if (g.split.links[i].label == label)
            return g.links[i];
    return {};
}

bool BasicDataTable::pressPaintedCell(const QModelIndex& index, const QRect& rect, const QPoint& pos) {
    const std::optional<DataCell> cell = paintedCell(index.row(), index.column());
    if (!cell || !rect.contains(pos))
        return false;
    const DataCellGeometry g = dataCellGeometry(*cell, rect, _view->font(), activeColumn(index.column())->numeric);
    for (int i = 0; i < g.links.size(); ++i) {
        if (!g.links[i].contains(pos))
            continue;
        if (const auto& run = g.split.links[i].onPressed)
            startDetached(run());
        return true;
    }
    if (!g.more.isEmpty() && g.more.contains(pos)) {
        openMoreMenu(g.more, g.split.more);
        return true;
    }
    if (cell->onClick) {
        cell->onClick(_view);
        return true;
    }
    return false;
}

void BasicDataTable::openMoreMenu(const QRect& rect, QList<RowButtonItem> items) {
    // The menu keeps its own button's checks (window still taking input, same window once it
    // closed); that one button stands where the painted "更多" is while it is needed.
    dropWidget(_moreButton);
    auto* more = new TableRowMoreButton(std::move(items), _view->viewport());
    more->setGeometry(rect);
    more->show();
    _moreButton = more;
    more->open();
}

void BasicDataTable::updateHoverHost(const QPoint& viewportPos) {
    const QModelIndex index = _view->indexAt(viewportPos);
    if (index == _hoverIndex && (_hoverHost || !index.isValid()))
        return;
    dropWidget(_hoverHost);
    _hoverIndex = index;
    const DataColumn* c = index.isValid() ? activeColumn(index.column()) : nullptr;
    if (!c || !c->cell || !c->cellHover || index.row() >= _model->realRows())
        return;
    QWidget* host = c->cellHover(_config.source->rows()[index.row()], _view->viewport());
    if (!host)
        return;
    host->setGeometry(_view->visualRect(index));
    host->installEventFilter(this);
    for (QWidget* child : host->findChildren<QWidget*>())
        child->installEventFilter(this);
    host->show();
    _hoverHost = host;
}

bool BasicDataTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport()) {
        if (event->type() == QEvent::MouseMove)
            updateHoverHost(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave && _hoverHost && !_hoverHost->underMouse())
            dropWidget(_hoverHost);
        return false;
    }
    // Presses on the tooltip host belong to the cell under it.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && _hoverHost && (widget == _hoverHost || _hoverHost->isAncestorOf(widget))) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const QPointF pos = _view->viewport()->mapFromGlobal(mouse->globalPosition());
                QMouseEvent forwarded(mouse->type(), pos, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                      mouse->modifiers());
                QPointer<QWidget> viewport = _view->viewport();
                QApplication::sendEvent(viewport, &forwarded);
                return true;
            }
            case QEvent::ToolTip: {
                // The cell's plain tooltips still show under the host.
                auto* help = static_cast<QHelpEvent*>(event);
                QHelpEvent forwarded(QEvent::ToolTip, _view->viewport()->mapFromGlobal(help->globalPos()),
                                     help->globalPos());
                QApplication::sendEvent(_view->viewport(), &forwarded);
                return true;
            }
            case QEvent::Leave:
                if (widget == _hoverHost) {
                    QPointer<QWidget> host = _hoverHost;
                    // Gone once the pointer left it, after its tooltip saw the leave.
                    QTimer::singleShot(0, this, [this, host] {
                        if (host && host == _hoverHost && !host->underMouse()) {
                            dropWidget(_hoverHost);
                            _hoverIndex = QPersistentModelIndex();
                        }
                    });
                }
                return false;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
