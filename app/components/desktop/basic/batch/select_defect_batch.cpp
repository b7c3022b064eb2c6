#include "components/desktop/basic/batch/select_defect_batch.h"

#include "components/desktop/basic/batch/show_batch.h"
#include "components/desktop/common/simple_inputs.h"
#include "dao/app_dio.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/standard_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QPointer>

SelectDefectBatch::SelectDefectBatch(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectDefectBatch"));
    if (!_config.batches)
        _config.batches = std::make_shared<MatBatchDao>(AppDio::instance());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _combo = new VMComboBox({}, this);
    row->addWidget(_combo, 1);
    // Entries name their stock type once its dictionary arrives.
    connect(&BlocProvider::of(parent).dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type) {
                if (type == u"biz_stock_type")
                    refresh();
            });
    refresh();
    scheduleSync();
}

QString SelectDefectBatch::entryKey(const StandardBatchVo& entry) {
    return entry.batchId.value_or(QStringLiteral("default")) + QLatin1Char('_') +
           QString::number(entry.stockType);
}

void SelectDefectBatch::setConfig(Config config) {
    std::shared_ptr<MatBatchDao> dao = _config.batches;
    _config = std::move(config);
    if (!_config.batches)
        _config.batches = dao;
    refresh();
    scheduleSync();
}

StockEntryPtr SelectDefectBatch::entryWithKey(const std::optional<QString>& key) const {
    if (!key)
        return {};
    for (const StockEntryPtr& entry : _config.batchList)
        if (entry && entryKey(*entry) == *key)
            return entry;
    return {};
}

void SelectDefectBatch::refresh() {
    VMComboBoxConfig c;
    for (const StockEntryPtr& entry : _config.batchList) {
        if (!entry)
            continue;
        c.items.append(
            {QVariant(entryKey(*entry)), show_batch::line(*entry, true, _config.unitId, true).plain()});
    }
    c.value = QVariant(_selectedKey.value_or(QStringLiteral("0")));
    c.clearable = true;
    QPointer<SelectDefectBatch> self(this);
    c.onChanged = [self](const std::optional<QVariant>& value) {
        if (self)
            self->choose(value ? value->toString() : QStringLiteral("0"));
    };
    _combo->setConfig(std::move(c));
}

void SelectDefectBatch::choose(const QString& value) {
    _selectedKey = value == u"0" ? std::nullopt : std::optional<QString>(value);
    refresh();
    report(entryWithKey(_selectedKey));
}

void SelectDefectBatch::report(const StockEntryPtr& entry) {
    if (_config.onBatchChanged)
        _config.onBatchChanged(entry);
    if (_config.onChanged)
        _config.onChanged(entry ? entry->batchId : std::nullopt);
}

void SelectDefectBatch::scheduleSync() {
    const int generation = ++_generation;
    QPointer<SelectDefectBatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            if (self && self->_generation == generation)
                self->sync();
        },
        Qt::QueuedConnection);
}

void SelectDefectBatch::sync() {
    StockEntryPtr candidate;
    for (const StockEntryPtr& entry : _config.batchList)
        if (entry && entry->batchId == _config.batchId && entry->stockType == _config.stockType) {
            candidate = entry;
            break;
        }
    if (!candidate && !_config.batchList.empty())
        candidate = _config.batchList.front();
    if (!candidate) {
        if (!_selectedKey && !_config.batchId)
            return;
        _selectedKey.reset();
        refresh();
        report({});
        return;
    }
    if (entryKey(*candidate) != _selectedKey) {
        _selectedKey = entryKey(*candidate);
        refresh();
        report(candidate);
    }
    QPointer<SelectDefectBatch> self(this);
    auto fill = [](QPointer<SelectDefectBatch> self, int generation, std::shared_ptr<MatBatchDao> dao,
                   StockEntries lines) -> QCoro::Task<> {
        bool any = false;
        try {
            any = co_await dao->hydrateStandardBatchs(lines);
        } catch (...) {
            debugPrint(QStringLiteral("批次加载失败: ") + describeError(std::current_exception()));
            co_return;
        }
        if (!any || !self)
            co_return;
        self->refresh();
        if (self->_selectedKey && self->_generation == generation)
            self->report(self->entryWithKey(self->_selectedKey));
    };
    startDetached(fill(self, _generation, _config.batches, _config.batchList));
}
