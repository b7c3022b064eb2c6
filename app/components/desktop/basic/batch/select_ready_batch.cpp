#include "components/desktop/basic/batch/select_ready_batch.h"

#include "components/desktop/basic/batch/show_batch.h"
#include "components/desktop/common/simple_inputs.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {

std::shared_ptr<MatBatchDao> selectReadyBatchDao(const std::shared_ptr<MatBatchDao>& given) {
    return given ? given : std::make_shared<MatBatchDao>(AppDio::instance());
}

}  // namespace

SelectReadyBatch::SelectReadyBatch(SelectReadyBatchConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectReadyBatch"));
    _config.batches = selectReadyBatchDao(_config.batches);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _selected = _config.batchId;
    _combo = new VMComboBox({}, this);
    row->addWidget(_combo, 1);
    // Entries name their stock type once its dictionary arrives.
    connect(&BlocProvider::of(parent).dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type) {
                if (type == u"biz_stock_type")
                    refresh();
            });
    refresh();
    scheduleSelection();
}

QString SelectReadyBatch::comboValue(const std::optional<QString>& batchId) {
    return batchId.value_or(QStringLiteral("0"));
}

void SelectReadyBatch::setConfig(SelectReadyBatchConfig config) {
    std::shared_ptr<MatBatchDao> dao = _config.batches;
    _config = std::move(config);
    if (!_config.batches)
        _config.batches = dao;
    refresh();
    scheduleSelection();
}

bool SelectReadyBatch::matches(const StandardBatchVo& entry) const {
    return _config.stockType == -1 ? entry.stockType > 0 : entry.stockType == _config.stockType;
}

StockEntryPtr SelectReadyBatch::entryOf(const std::optional<QString>& batchId) const {
    if (!batchId)
        return {};
    for (const StockEntryPtr& entry : _config.batchList)
        if (entry && entry->batchId == batchId && matches(*entry))
            return entry;
    return {};
}

void SelectReadyBatch::refresh() {
    VMComboBoxConfig c;
    for (const StockEntryPtr& entry : _config.batchList) {
        if (!entry || !matches(*entry))
            continue;
        const show_batch::Line line =
            show_batch::line(*entry, _config.taken, _config.unitId, _config.stockType == -1);
        c.items.append({QVariant(comboValue(entry->batchId)), line.plain()});
    }
    c.value = QVariant(comboValue(_selected));
    c.clearable = true;
    c.isExpanded = _config.isExpanded;
    QPointer<SelectReadyBatch> self(this);
    c.onChanged = [self](const std::optional<QVariant>& value) {
        if (self)
            self->choose(value ? value->toString() : QStringLiteral("0"));
    };
    _combo->setConfig(std::move(c));
}

void SelectReadyBatch::choose(const QString& value) {
    _selected = value == u"0" ? std::nullopt : std::optional<QString>(value);
    refresh();
    report(entryOf(_selected), _selected);
}

void SelectReadyBatch::report(const StockEntryPtr& entry, const std::optional<QString>& batchId) {
    if (_config.onBatchChanged)
        _config.onBatchChanged(entry);
    if (_config.onChanged)
        _config.onChanged(batchId);
}

void SelectReadyBatch::scheduleSelection() {
    // After the frame, so the host's form is built before the first report.
    const int generation = ++_generation;
    QPointer<SelectReadyBatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self && self->_generation == generation)
                self->initialSelection();
        },
        Qt::QueuedConnection);
}

void SelectReadyBatch::initialSelection() {
    _selected = _config.batchId;
    if (_selected && !entryOf(_selected)) {
        _selected.reset();
        refresh();
        report({}, std::nullopt);
    }
    if (!_selected && !_config.batchList.empty()) {
        StockEntryPtr candidate = _config.focusBatchId ? entryOf(_config.focusBatchId) : StockEntryPtr();
        if (!candidate) {
            for (const StockEntryPtr& entry : _config.batchList)
                if (entry && matches(*entry)) {
                    candidate = entry;
                    break;
                }
        }
        if (candidate && candidate->batchId) {
            _selected = candidate->batchId;
            refresh();
            report(candidate, _selected);
        }
    }
    if (_config.batchList.empty())
        return;
    QPointer<SelectReadyBatch> self(this);
    const int generation = _generation;
    auto fill = [](QPointer<SelectReadyBatch> self, int generation, std::shared_ptr<MatBatchDao> dao,
                   StockEntries lines, qint64 stockType) -> QCoro::Task<> {
        auto where = [stockType](const StandardBatchVo& e) {
            return stockType == -1 ? e.stockType > 0 : e.stockType == stockType;
        };
        bool any = false;
        try {
            any = co_await dao->hydrateStandardBatchs(lines, where);
        } catch (...) {
            debugPrint(QStringLiteral("批次加载失败: ") + describeError(std::current_exception()));
            co_return;
        }
        if (!any || !self)
            co_return;
        self->refresh();
        if (self->_generation == generation)
            self->report(self->entryOf(self->_selected), self->_selected);
    };
    startDetached(fill(self, generation, _config.batches, _config.batchList, _config.stockType));
}

// ---- SelectUsedDistributedBatch ----------------------------------------------------------

SelectUsedDistributedBatch::SelectUsedDistributedBatch(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectUsedDistributedBatch"));
    _config.batches = selectReadyBatchDao(_config.batches);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _picker = new SelectReadyBatch(pickerConfig(), this);
    row->addWidget(_picker);
    QPointer<SelectUsedDistributedBatch> self(this);
    auto load = [](QPointer<SelectUsedDistributedBatch> self, QString nodeId,
                   QString nextNodeId) -> QCoro::Task<> {
        // The ids travel as encoded query values, never pasted into the path.
        JsonObject query{{QStringLiteral("nodeId"), JsonValue(nodeId)},
                         {QStringLiteral("nextNodeId"), JsonValue(nextNodeId)}};
        const QString path = QStringLiteral("biz/batch/r/select_used_distributed_list.ajax");
        std::optional<JsonArray> list;
        try {
            list = co_await CommonDao::loadListByUrl(path, std::move(query));
        } catch (...) {
            debugPrint(QStringLiteral("已领批次加载失败: ") + describeError(std::current_exception()));
            co_return;
        }
        if (!self || !list)
            co_return;
        StockEntries loaded;
        for (const JsonValue& element : *list)
            loaded.push_back(std::make_shared<StockDistributedVo>(StockDistributedVo::fromJson(element)));
        self->_loaded = std::move(loaded);
        self->_picker->setConfig(self->pickerConfig());
    };
    startDetached(load(self, _config.nodeId, _config.nextNodeId));
}

void SelectUsedDistributedBatch::setConfig(Config config) {
    std::shared_ptr<MatBatchDao> dao = _config.batches;
    _config = std::move(config);
    if (!_config.batches)
        _config.batches = dao;
    _picker->setConfig(pickerConfig());
}

SelectReadyBatchConfig SelectUsedDistributedBatch::pickerConfig() const {
    SelectReadyBatchConfig c;
    c.batchId = _config.batchId;
    c.onChanged = _config.onChanged;
    c.onBatchChanged = _config.onBatchChanged;
    c.unitId = _config.unitId;
    c.batchList = _loaded;
    c.stockType = 0;
    c.taken = true;
    c.batches = _config.batches;
    return c;
}
