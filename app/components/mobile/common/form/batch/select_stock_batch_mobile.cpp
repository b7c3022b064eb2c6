#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"

#include "components/desktop/basic/batch/show_batch.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_value.h"

#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

std::shared_ptr<MatBatchDao> stockBatchMobileDao(const std::shared_ptr<MatBatchDao>& given) {
    return given ? given : std::make_shared<MatBatchDao>(AppDio::instance());
}

}  // namespace

// ---- ShowBatchMobile ----------------------------------------------------------------------

ShowBatchMobile::ShowBatchMobile(const StandardBatchVo& entry, bool received,
                                 const std::optional<QString>& unitId, bool showStockType, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("showBatchMobile"));
    setTextFormat(Qt::RichText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto build = [this, batch = entry.matBatchVo, amount = entry.amount, received, unitId,
                        type = showStockType ? std::optional<qint64>(entry.stockType) : std::nullopt] {
        const show_batch::Line l = show_batch::line(batch, amount, received, unitId, type);
        const QString code =
            l.code.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
        setText(QStringLiteral("<span style=\"font-weight:600; color:#424242\">%1</span>").arg(code) +
                (l.stockType.isEmpty() ? QString()
                                       : QStringLiteral("<span style=\"font-size:12px\">%1</span>")
                                             .arg(l.stockType.toHtmlEscaped())) +
                QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(l.amountColor.name(), l.amount.toHtmlEscaped()));
        setToolTip(l.plain());
    };
    build();
    if (showStockType) {
        // The stock type's name fills in when its dictionary arrives.
        connect(&BlocProvider::of(parent).dictionaryBLoC(), &DictionaryBLoC::changed, this,
                [build](const QString& dictionary) {
                    if (dictionary == u"biz_stock_type")
                        build();
                });
    }
}

// ---- MobileBatchMenuField -----------------------------------------------------------------

MobileBatchMenuField::MobileBatchMenuField(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _frame = new MobileFieldFrame(this);
    column->addWidget(_frame);
    _content = new QWidget(_frame);
    auto* contentColumn = new QVBoxLayout(_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    _placeholder = new QLabel(QStringLiteral("请选择批次"), _content);
    _placeholder->setObjectName(QStringLiteral("batchPlaceholder"));
    _placeholder->setStyleSheet(QStringLiteral("font-size: 14px; color: #BDBDBD;"));
    contentColumn->addWidget(_placeholder);
    _frame->setContent(_content);
    auto* arrow = new QLabel(QStringLiteral("▾"), _frame);
    arrow->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    _frame->setSuffix(arrow);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

MobileBatchMenuField::~MobileBatchMenuField() {
    if (_menu)
        delete _menu.data();
}

void MobileBatchMenuField::showRows(std::vector<Row> rows, std::optional<QString> currentKey, bool received,
                                    std::optional<QString> unitId, bool showStockType) {
    _rows = std::move(rows);
    _currentKey = std::move(currentKey);
    _received = received;
    _unitId = std::move(unitId);
    _showStockType = showStockType;
    if (_shown)
        delete _shown.data();
    const MobileStockEntry current = entryOfKey(_currentKey);
    if (current) {
        _shown = new ShowBatchMobile(*current, _received, _unitId, _showStockType, _content);
        _content->layout()->addWidget(_shown);
    }
    _placeholder->setVisible(!current);
}

MobileStockEntry MobileBatchMenuField::entryOfKey(const std::optional<QString>& key) const {
    if (!key)
        return nullptr;
    const auto found =
        std::find_if(_rows.begin(), _rows.end(), [&](const Row& row) { return row.first == *key; });
    return found == _rows.end() ? nullptr : found->second;
}

QListWidget* MobileBatchMenuField::openMenu() {
    if (menu())
        return nullptr;
    auto* list = new QListWidget(this);
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName(QStringLiteral("batchMenu"));
    int height = 0;
    for (const Row& row : _rows) {
        auto* item = new QListWidgetItem(list);
        item->setData(Qt::UserRole, row.first);
        auto* line = new ShowBatchMobile(*row.second, _received, _unitId, _showStockType);
        line->setContentsMargins(12, 8, 12, 8);
        item->setSizeHint(QSize(width() - 4, line->sizeHint().height()));
        list->setItemWidget(item, line);
        height += item->sizeHint().height();
        if (row.first == _currentKey)
            list->setCurrentItem(item);
    }
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        const QString key = item->data(Qt::UserRole).toString();
        list->close();
        pickKey(key);
    });
    list->setGeometry(
        QRect(mapToGlobal(QPoint(0, this->height())), QSize(width(), std::clamp(height + 4, 40, 320))));
    list->show();
    _menu = list;
    return list;
}

void MobileBatchMenuField::pickKey(const QString& key) {
    picked(key);
}

void MobileBatchMenuField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openMenu();
}

QCoro::Task<bool> MobileBatchMenuField::hydrate(std::shared_ptr<MatBatchDao> dao, MobileStockEntries lines,
                                                std::function<bool(const StandardBatchVo&)> where) {
    try {
        co_return co_await dao->hydrateStandardBatchs(std::move(lines), std::move(where));
    } catch (...) {
        // The rows keep "默认批次" for batches without their record.
        debugPrint(QStringLiteral("批次加载失败: ") + describeError(std::current_exception()));
        co_return false;
    }
}

// ---- SelectReadyBatchMobile ---------------------------------------------------------------

SelectReadyBatchMobile::SelectReadyBatchMobile(SelectReadyBatchMobileConfig config, QWidget* parent)
    : MobileBatchMenuField(parent) {
    setObjectName(QStringLiteral("selectReadyBatchMobile"));
    setConfig(std::move(config));
}

void SelectReadyBatchMobile::setConfig(SelectReadyBatchMobileConfig config) {
    _config = std::move(config);
    _config.batches = stockBatchMobileDao(_config.batches);
    _currentId = _config.batchId;
    const MobileStockEntry found = findBatchByValue(_currentId);
    _currentKey = found ? std::optional<QString>(uniqueKey(found)) : std::nullopt;
    refresh();
    QTimer::singleShot(0, this, [this] { initByBatchs(); });
}

bool SelectReadyBatchMobile::isMatch(qint64 stockType) const {
    return _config.stockType == -1 ? stockType > 0 : stockType == _config.stockType;
}

QString SelectReadyBatchMobile::uniqueKey(const MobileStockEntry& entry) const {
    const auto at = std::find(_config.batchs.begin(), _config.batchs.end(), entry);
    const qsizetype position = at == _config.batchs.end() ? -1 : at - _config.batchs.begin();
    return entry->batchId.value_or(QStringLiteral("default")) + u'_' + QString::number(entry->stockType) +
           u'_' + QString::number(position);
}

MobileStockEntry SelectReadyBatchMobile::findBatchByValue(const std::optional<QString>& batchId) const {
    const auto found = std::find_if(
        _config.batchs.begin(), _config.batchs.end(),
        [&](const MobileStockEntry& e) { return e->batchId == batchId && isMatch(e->stockType); });
    return found == _config.batchs.end() ? nullptr : *found;
}

void SelectReadyBatchMobile::report(const MobileStockEntry& entry, const std::optional<QString>& id) {
    if (_config.onBatchChanged)
        _config.onBatchChanged(entry);
    if (_config.onChanged)
        _config.onChanged(id);
}

void SelectReadyBatchMobile::initByBatchs() {
    if (_currentId) {
        const MobileStockEntry found = findBatchByValue(_currentId);
        if (!found) {
            _currentId.reset();
            _currentKey.reset();
            refresh();
            report(nullptr, std::nullopt);
        } else {
            _currentKey = uniqueKey(found);
        }
    }
    if (!_currentId && !_config.batchs.empty()) {
        MobileStockEntry chosen;
        if (_config.preferredBatchId)
            chosen = findBatchByValue(_config.preferredBatchId);
        if (!chosen) {
            const auto first =
                std::find_if(_config.batchs.begin(), _config.batchs.end(),
                             [this](const MobileStockEntry& e) { return isMatch(e->stockType); });
            if (first != _config.batchs.end())
                chosen = *first;
        }
        if (chosen) {
            _currentId = chosen->batchId;
            _currentKey = uniqueKey(chosen);
            refresh();
            report(chosen, _currentId);
        }
    }
    refresh();
    selectMatBatchs();
}

void SelectReadyBatchMobile::selectMatBatchs() {
    if (_config.batchs.empty())
        return;
    auto fill = [](QPointer<SelectReadyBatchMobile> self, std::shared_ptr<MatBatchDao> dao,
                   MobileStockEntries lines, qint64 stockType) -> QCoro::Task<> {
        auto where = [stockType](const StandardBatchVo& e) {
            return stockType == -1 ? e.stockType > 0 : e.stockType == stockType;
        };
        auto loading = hydrate(std::move(dao), std::move(lines), std::move(where));
        const bool any = co_await std::move(loading);
        if (!any || !self)
            co_return;
        self->refresh();
        self->report(self->entryOfKey(self->_currentKey), self->_currentId);
    };
    startDetached(
        fill(QPointer<SelectReadyBatchMobile>(this), _config.batches, _config.batchs, _config.stockType));
}

void SelectReadyBatchMobile::picked(const QString& key) {
    _currentKey = key;
    const MobileStockEntry entry = entryOfKey(key);
    _currentId = entry ? entry->batchId : std::nullopt;
    refresh();
    report(entry, _currentId);
}

void SelectReadyBatchMobile::refresh() {
    std::vector<Row> rows;
    for (const MobileStockEntry& entry : _config.batchs) {
        if (isMatch(entry->stockType))
            rows.emplace_back(uniqueKey(entry), entry);
    }
    showRows(std::move(rows), _currentKey, _config.received, _config.unitId, _config.stockType == -1);
}

// ---- SelectDefectBatchMobile --------------------------------------------------------------

SelectDefectBatchMobile::SelectDefectBatchMobile(SelectDefectBatchMobileConfig config, QWidget* parent)
    : MobileBatchMenuField(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectDefectBatchMobile"));
    _config.batches = stockBatchMobileDao(_config.batches);
    refresh();
    QTimer::singleShot(0, this, [this] { initByBatchs(); });
}

void SelectDefectBatchMobile::setConfig(SelectDefectBatchMobileConfig config) {
    std::shared_ptr<MatBatchDao> dao = _config.batches;
    _config = std::move(config);
    if (!_config.batches)
        _config.batches = dao;
    refresh();
    initByBatchs();
}

QString SelectDefectBatchMobile::keyOf(const StandardBatchVo& entry) {
    return entry.batchId.value_or(QStringLiteral("default")) + u'_' + QString::number(entry.stockType);
}

void SelectDefectBatchMobile::report(const MobileStockEntry& entry) {
    if (_config.onBatchChanged)
        _config.onBatchChanged(entry);
    if (_config.onChanged)
        _config.onChanged(entry ? entry->batchId : std::nullopt);
}

void SelectDefectBatchMobile::initByBatchs() {
    MobileStockEntry candidate;
    const auto found =
        std::find_if(_config.batchs.begin(), _config.batchs.end(), [this](const MobileStockEntry& e) {
            return e->batchId == _config.batchId && e->stockType == _config.stockType;
        });
    if (found != _config.batchs.end())
        candidate = *found;
    else if (!_config.batchs.empty())
        candidate = _config.batchs.front();
    if (!candidate) {
        if (!_currentKey && !_config.batchId) {
            selectMatBatchs();
            return;
        }
        _currentKey.reset();
        refresh();
        report(nullptr);
        return;
    }
    if (keyOf(*candidate) != _currentKey) {
        _currentKey = keyOf(*candidate);
        refresh();
        report(candidate);
    }
    selectMatBatchs();
}

void SelectDefectBatchMobile::selectMatBatchs() {
    if (_config.batchs.empty())
        return;
    auto fill = [](QPointer<SelectDefectBatchMobile> self, std::shared_ptr<MatBatchDao> dao,
                   MobileStockEntries lines) -> QCoro::Task<> {
        auto loading = hydrate(std::move(dao), std::move(lines), {});
        const bool any = co_await std::move(loading);
        if (!any || !self)
            co_return;
        self->refresh();
        if (self->_currentKey)
            self->report(self->entryOfKey(self->_currentKey));
    };
    startDetached(fill(QPointer<SelectDefectBatchMobile>(this), _config.batches, _config.batchs));
}

void SelectDefectBatchMobile::picked(const QString& key) {
    _currentKey = key;
    refresh();
    report(entryOfKey(key));
}

void SelectDefectBatchMobile::refresh() {
    std::vector<Row> rows;
    for (const MobileStockEntry& entry : _config.batchs)
        rows.emplace_back(keyOf(*entry), entry);
    showRows(std::move(rows), _currentKey, true, _config.unitId, true);
}

// ---- SelectUsedDistributedBatchMobile -----------------------------------------------------

SelectUsedDistributedBatchMobile::SelectUsedDistributedBatchMobile(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectUsedDistributedBatchMobile"));
    _config.batches = stockBatchMobileDao(_config.batches);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _picker = new SelectReadyBatchMobile(pickerConfig(), this);
    column->addWidget(_picker);
    startDetached(selectBatchs());
}

QCoro::Task<> SelectUsedDistributedBatchMobile::selectBatchs() {
    QPointer<SelectUsedDistributedBatchMobile> self(this);
    // The ids travel as encoded query values, never pasted into the path.
    JsonObject query{{QStringLiteral("nodeId"), JsonValue(_config.nodeId)},
                     {QStringLiteral("nextNodeId"), JsonValue(_config.nextNodeId)}};
    const QString path = QStringLiteral("biz/batch/r/select_used_distributed_list.ajax");
    std::optional<JsonArray> list;
    try {
        auto loading = CommonDao::loadListByUrl(path, std::move(query));
        list = co_await std::move(loading);
    } catch (...) {
        debugPrint(QStringLiteral("已领批次加载失败: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !list)
        co_return;
    MobileStockEntries loaded;
    for (const JsonValue& element : *list)
        loaded.push_back(std::make_shared<StockDistributedVo>(StockDistributedVo::fromJson(element)));
    _loaded = std::move(loaded);
    _picker->setConfig(pickerConfig());
}

void SelectUsedDistributedBatchMobile::setConfig(Config config) {
    std::shared_ptr<MatBatchDao> dao = _config.batches;
    _config = std::move(config);
    if (!_config.batches)
        _config.batches = dao;
    _picker->setConfig(pickerConfig());
}

SelectReadyBatchMobileConfig SelectUsedDistributedBatchMobile::pickerConfig() const {
    SelectReadyBatchMobileConfig c;
    c.batchId = _config.batchId;
    c.onChanged = _config.onChanged;
    c.batchs = _loaded;
    c.unitId = _config.unitId;
    c.received = true;
    c.stockType = 0;
    c.batches = _config.batches;
    return c;
}
