#include "components/desktop/basic/batch/batch_linker.h"

#include "components/desktop/common/pagination.h"
#include "components/desktop/common/simple_inputs.h"
#include "dao/common_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>

namespace {

std::optional<QString> batchLinkerId(const std::shared_ptr<MatBatchVo>& batch) {
    return batch ? batch->id : std::nullopt;
}

QString batchLinkerDerivedText(const MatBatchVo& batch) {
    if (batch.expandCode)
        return *batch.expandCode;
    if (batch.belongExpandNum)
        return QString::number(*batch.belongExpandNum);
    return batch.id.value_or(QStringLiteral("unknown"));
}

}  // namespace

bool BatchLinkDecision::operator==(const BatchLinkDecision& other) const {
    return batchLinkerId(batch) == batchLinkerId(other.batch) &&
           (batch != nullptr) == (other.batch != nullptr) && expandByBatchId == other.expandByBatchId &&
           memo == other.memo && suffix == other.suffix;
}

BatchLinker::BatchLinker(BatchLinkerConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("batchLinker"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignVCenter);
    QPointer<BatchLinker> self(this);
    _modeGroup = new RadioButtonGroup(
        {{QStringLiteral("传递"), 0, {}}, {QStringLiteral("衍生"), 1, {}}}, 0,
        [self](const std::optional<QVariant>& v) {
            if (self)
                self->chooseMode(v ? v->toInt() : 0);
        },
        this);
    _modeGroup->setFixedWidth(130);
    _modeGroup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(_modeGroup, 0, Qt::AlignVCenter);
    _sourceBox = new VMComboBox({}, this);
    _sourceBox->setFixedWidth(250);
    row->addWidget(_sourceBox, 0, Qt::AlignVCenter);
    _deriveArea = new QWidget(this);
    auto* derive = new QHBoxLayout(_deriveArea);
    derive->setContentsMargins(0, 0, 0, 0);
    derive->setSpacing(6);
    derive->setAlignment(Qt::AlignVCenter);
    derive->addWidget(new QLabel(QStringLiteral("⇢"), _deriveArea));
    _derivedBox = new VMComboBox({}, _deriveArea);
    _derivedBox->setFixedWidth(130);
    derive->addWidget(_derivedBox);
    TextInputConfig suffix;
    suffix.placeholder = QStringLiteral("输入后缀");
    suffix.onChanged = [self](const QString& text) {
        if (self)
            self->typeSuffix(text);
    };
    _suffixInput = new TextInput(suffix, _deriveArea);
    _suffixInput->setFixedWidth(130);
    derive->addWidget(_suffixInput);
    _toggle = new QToolButton(_deriveArea);
    _toggle->setObjectName(QStringLiteral("batchLinkerSuffixToggle"));
    _toggle->setText(QStringLiteral("⇄"));
    _toggle->setToolTip(QStringLiteral("切换[自动]或[自定义]后缀"));
    connect(_toggle, &QToolButton::clicked, this, [this] { toggleSuffix(); });
    derive->addWidget(_toggle);
    TextInputConfig memo;
    memo.placeholder = QStringLiteral("批次备注");
    memo.onChanged = [self](const QString& text) {
        if (self)
            self->typeMemo(text);
    };
    _memoInput = new TextInput(memo, _deriveArea);
    derive->addWidget(_memoInput, 1);
    row->addWidget(_deriveArea, 1, Qt::AlignVCenter);
    row->addStretch(0);

    _source = _config.batchList.empty() ? StockEntryPtr() : _config.batchList.front();
    refresh();
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->report();
        },
        Qt::QueuedConnection);
}

void BatchLinker::setConfig(BatchLinkerConfig config) {
    _config = std::move(config);
    if (_source) {
        StockEntryPtr same;
        for (const StockEntryPtr& entry : _config.batchList)
            if (entry && entry->batchId == _source->batchId) {
                same = entry;
                break;
            }
        if (!same) {
            _source.reset();
            _chosenDerived.reset();
            _derived.clear();
        } else {
            _source = same;
        }
    }
    if (!_source && !_config.batchList.empty())
        _source = _config.batchList.front();
    if (_mode == 1 && _source)
        selectExpandBatchs();
    refresh();
    report();
}

QString BatchLinker::expandText() const {
    const std::shared_ptr<MatBatchVo> record = _source ? _source->matBatchVo : nullptr;
    if (!record || !record->expandNum)
        return QStringLiteral("1*");
    return QString::number(*record->expandNum + 1) + QLatin1Char('*');
}

bool BatchLinker::isUnitMatch() const {
    if (!_source || !_source->matBatchVo || !_source->matBatchVo->unitId)
        return true;
    return BlocProvider::of(this).unitBloc().compareUnitType(_source->matBatchVo->unitId, _config.unitId);
}

BatchLinkDecision BatchLinker::decision() const {
    if (_mode == 0)
        return {_source ? _source->matBatchVo : nullptr, std::nullopt, std::nullopt, std::nullopt};
    if (_chosenDerived)
        return {_chosenDerived, std::nullopt, std::nullopt, std::nullopt};
    return {nullptr, _source ? _source->batchId : std::nullopt, _memo, _suffix};
}

void BatchLinker::report() {
    const BatchLinkDecision now = decision();
    if (_reported && *_reported == now)
        return;
    _reported = now;
    if (_config.onChanged)
        _config.onChanged(now);
}

void BatchLinker::chooseMode(int mode) {
    _mode = mode;
    if (_mode == 1) {
        selectExpandBatchs();
    } else {
        _chosenDerived.reset();
        _derived.clear();
    }
    refresh();
    report();
}

void BatchLinker::chooseSource(const StockEntryPtr& entry) {
    setCurBatchVo(entry);
    refresh();
    report();
}

void BatchLinker::setCurBatchVo(const StockEntryPtr& entry) {
    if (entry && _source && entry->batchId == _source->batchId)
        return;
    if (!entry) {
        _source.reset();
        _chosenDerived.reset();
        _derived.clear();
        return;
    }
    _source = entry;
    _chosenDerived.reset();
    if (_mode == 1)
        selectExpandBatchs();
}

void BatchLinker::chooseDerived(const std::shared_ptr<MatBatchVo>& batch) {
    _chosenDerived = batch;
    refresh();
    report();
}

void BatchLinker::toggleSuffix() {
    _customSuffix = !_customSuffix;
    if (_customSuffix)
        _chosenDerived.reset();
    else
        _suffix.reset();
    refresh();
    report();
}

void BatchLinker::typeSuffix(const QString& suffix) {
    _suffix = suffix;
    report();
}

void BatchLinker::typeMemo(const QString& memo) {
    _memo = memo;
    report();
}

void BatchLinker::selectExpandBatchs() {
    const int generation = ++_loadGeneration;
    if (_mode != 1 || !_source || !_source->batchId) {
        _derived.clear();
        _chosenDerived.reset();
        return;
    }
    QPointer<BatchLinker> self(this);
    auto load = [](QPointer<BatchLinker> self, int generation, QString nodeId,
                   QString sourceId) -> QCoro::Task<> {
        // Ids go as encoded query values.
        JsonObject query{{QStringLiteral("nodeId"), JsonValue(nodeId)},
                         {QStringLiteral("expandByBatchId"), JsonValue(sourceId)}};
        const QString path = QStringLiteral("biz/batch/r/select_by_node.ajax");
        std::vector<std::shared_ptr<MatBatchVo>> derived;
        try {
            const std::optional<JsonArray> list = co_await CommonDao::loadListByUrl(path, std::move(query));
            for (const JsonValue& element : list.value_or(JsonArray()))
                derived.push_back(std::make_shared<MatBatchVo>(MatBatchVo::fromJson(element)));
        } catch (...) {
            debugPrint(QStringLiteral("衍生批次加载失败: ") + describeError(std::current_exception()));
            derived.clear();
        }
        if (!self || self->_loadGeneration != generation)
            co_return;
        self->_derived = std::move(derived);
        if (self->_chosenDerived &&
            std::none_of(self->_derived.begin(), self->_derived.end(),
                         [&](const auto& b) { return b->id == self->_chosenDerived->id; }))
            self->_chosenDerived.reset();
        self->refresh();
        self->report();
    };
    startDetached(load(self, generation, _config.nodeId, *_source->batchId));
}

void BatchLinker::refresh() {
    QPointer<BatchLinker> self(this);
    // The pass-on choice warns when the source's unit is of another type than the node's.
    _modeGroup->setToolTip(QString());
    const QList<QRadioButton*> buttons = _modeGroup->buttons();
    if (!buttons.isEmpty())
        buttons.first()->setToolTip(
            isUnitMatch() ? QString() : QStringLiteral("当前批次单位与此节点单位类型不一致，请使用衍生"));
    _modeGroup->setValue(_mode);

    VMComboBoxConfig sources;
    for (int i = 0; i < int(_config.batchList.size()); ++i) {
        const StockEntryPtr& entry = _config.batchList[i];
        sources.items.append({QVariant(i), entry && entry->matBatchVo
                                               ? QStringLiteral("#") + entry->matBatchVo->code
                                               : QStringLiteral("加载中...")});
        if (entry == _source)
            sources.value = QVariant(i);
    }
    sources.onChanged = [self](const std::optional<QVariant>& v) {
        if (!self || !v)
            return;
        const int index = v->toInt();
        if (index >= 0 && index < int(self->_config.batchList.size()))
            self->chooseSource(self->_config.batchList[index]);
    };
    _sourceBox->setConfig(std::move(sources));

    _deriveArea->setVisible(_mode == 1);
    VMComboBoxConfig derived;
    derived.items.append({QVariant(-1), expandText()});
    derived.value = QVariant(-1);
    for (int i = 0; i < int(_derived.size()); ++i) {
        derived.items.append({QVariant(i), batchLinkerDerivedText(*_derived[i])});
        if (_chosenDerived && _derived[i]->id == _chosenDerived->id)
            derived.value = QVariant(i);
    }
    derived.onChanged = [self](const std::optional<QVariant>& v) {
        if (!self)
            return;
        const int index = v ? v->toInt() : -1;
        self->chooseDerived(index >= 0 && index < int(self->_derived.size()) ? self->_derived[index]
                                                                             : nullptr);
    };
    _derivedBox->setConfig(std::move(derived));
    _derivedBox->setVisible(!_customSuffix);
    _suffixInput->setVisible(_customSuffix);
    _memoInput->setVisible(!_chosenDerived);
}
