#include "components/desktop/product/forms/outwarehs_batch_dialog.h"

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/flow_form_save.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/form_part/batch_fifo_submit_confirm.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "dao/common_dao.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool outwarehsBatchHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

OutwarehsBatchDialog::OutwarehsBatchDialog(OutwarehsBatchDialogInputs inputs, AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _s(std::make_unique<PickingSession>(std::move(inputs), DateFormatUtils::formatToDate(clock.now()), this,
                                          [this] { return alive(); }))
    , _clock(clock) {
    setObjectName(QStringLiteral("outwarehsBatchDialog"));
    setMaximumWidth(1680);
    QPointer<OutwarehsBatchDialog> self(this);
    const FlowFormFrame frame = buildFlowFormFrameOf(this, QStringLiteral("outwarehsBatchScroll"), !outwarehsBatchHasText(_s->inputs().taskId), _s->isReturn());
    _outer = frame.outer;
    _title = frame.title;
    _content = frame.content;
    _body = frame.body;

    _binderServices = std::make_unique<BizTagBinderServices>(BizTagBinderServices::fromApp(this));
    connect(_s.get(), &PickingSession::changed, this, [this] { refresh(); });
    connect(_s.get(), &PickingSession::rowsRebuilt, this, [this] { rebuildBody(); });
    // The form's own consumer: cards go to the selected row, not to the rows' panels.
    _s->listenForCards(_binderServices->scanHub, QStringLiteral("outwarehs_batch_dialog"), [self] {
        if (!self || !self->isVisible())
            return false;
        WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(self.data());
        return !handle || handle->isAlive();
    });
    rebuildBody();
    _s->start();
}

OutwarehsBatchDialog::~OutwarehsBatchDialog() {
    flowFormReleaseFocus(this);
    // The panels go before the controllers they work on.
    delete _table;
    _table = nullptr;
}

QSize OutwarehsBatchDialog::sizeHint() const {
    return {1680, std::max(QWidget::sizeHint().height(), 560)};
}

bool OutwarehsBatchDialog::alive() const {
    return flowFormDialogAlive(this);
}

BizTagBinder* OutwarehsBatchDialog::rowBinder(int row) const {
    return _table ? qobject_cast<BizTagBinder*>(_table->cellWidget(row, 9)) : nullptr;
}

OutwarehsBatchDialog::Shape OutwarehsBatchDialog::shape() const {
    QString weights;
    for (const std::shared_ptr<StockAllocationVo>& line : _s->rows())
        weights += _s->units().getUnitType(line->unitId) == QStringLiteral("W") ? u'W' : u'-';
    return {_s->isReturn(), static_cast<int>(_s->rows().size()), weights, _s->partnerId().value_or(QString())};
}

void OutwarehsBatchDialog::makeButton(bool returnMode) {
    delete _button;
    _button = flowFormSubmitButton(this, _outer, returnMode ? QStringLiteral("确认退回") : QStringLiteral("确认领取"),
                                   QStringLiteral("outwarehsBatchSubmit"), [this] { return save(); });
    _buttonReturn = returnMode;
}

void OutwarehsBatchDialog::refresh() {
    if (!(shape() == _shown)) {
        QPointer<OutwarehsBatchDialog> self(this);
        _rebuild.schedule([self] {
            if (self)
                self->rebuildBody();
        });
        return;
    }
    if (_table) {
        for (int r = 0; r < _table->rowCount(); ++r) {
            if (auto* input = qobject_cast<InputUnitNumber2*>(_table->cellWidget(r, 4)))
                input->setConfig(quantityConfig(r));
            if (auto* weight = _table->cellWidget(r, 6)) {
                if (auto* button = weight->findChild<QToolButton*>()) {
                    const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
                    button->setEnabled(material && material->singleWeight && *material->singleWeight > Decimal(0));
                }
                if (auto* input = weight->findChild<InputUnitNumber2*>()) {
                    const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
                    InputUnitNumberConfig config;
                    config.amount = line.secNumber;
                    config.unitId = line.secUnitId;
                    config.unitType = QStringLiteral("W");
                    config.onChanged = [this, r](const std::optional<Decimal>& amount,
                                                 const std::optional<QString>& unitId) {
                        _s->rowWeightChanged(r, amount, unitId);
                    };
                    input->setConfig(std::move(config));
                }
            }
            if (BizTagBinder* binder = rowBinder(r)) {
                BizTagBinderOptions options = binderOptions(r);
                const BizTagBinderOptions& shown = binder->options();
                if (!(BizTagBinderTarget::of(options) == BizTagBinderTarget::of(shown)) ||
                    options.selected != shown.selected || options.totalNumber != shown.totalNumber ||
                    options.splitEnabled != shown.splitEnabled)
                    binder->setOptions(std::move(options), _s->controller(r));
            }
        }
    }
    Q_EMIT refreshed();
}

BizTagBinderOptions OutwarehsBatchDialog::binderOptions(int r) {
    const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
    const LocalUnitBloc* units = &_s->units();
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::compact;
    options.value = [&line] {
        BizTagList tags;
        for (const BizTagVo& tag : line.tagList.value_or(std::vector<BizTagVo>()))
            tags.push_back(std::make_shared<BizTagVo>(tag));
        return tags;
    }();
    QPointer<OutwarehsBatchDialog> self(this);
    options.onChanged = [self, r](const BizTagList& tags) {
        if (!self || r >= static_cast<int>(self->_s->rows().size()))
            return;
        std::vector<BizTagVo> list;
        for (const BizTagRef& tag : tags) {
            if (tag)
                list.push_back(*tag);
        }
        self->_s->rows()[static_cast<std::size_t>(r)]->tagList = std::move(list);
    };
    const std::optional<Decimal> absolute = line.number ? std::optional<Decimal>(line.number->abs()) : std::nullopt;
    options.defaultNumber = absolute;
    options.totalNumber = absolute;
    options.unitId = line.unitId;
    options.taskId = _s->inputs().taskId;
    options.partnerId = line.partnerId;
    options.nodeId = line.nodeId;
    options.shelfId = line.shelfId;
    options.belongItemId = line.belongItemId;
    options.batchId = line.batchId;
    options.batchCode = line.batchCode;
    options.partName = material ? material->partName : std::nullopt;
    options.nextNodeId = line.relatedNodeId;
    options.tagStatusType = QStringLiteral("STOCK_OUT");
    options.toRealAmount = [units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return units->toAmount(quantity, unitId);
    };
    options.fromRealAmount = [units](const Decimal& amount, const std::optional<QString>& unitId) {
        return units->byAmount(amount, unitId);
    };
    options.compareUnitType = [units](const std::optional<QString>& a, const std::optional<QString>& b) {
        return units->compareUnitType(a, b);
    };
    options.checkUnitType = true;
    options.intent = BizTagBinderIntent::bind;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    options.collapsible = true;
    options.splitEnabled = !_s->isReturn();
    options.splitConsumeNumber = absolute;
    options.splitConsumeUnitId = line.unitId;
    if (absolute && outwarehsBatchHasText(line.unitId)) {
        try {
            options.splitConsumeRealAmount = units->toAmount(*absolute, line.unitId);
        } catch (const StateError&) {
            options.splitConsumeRealAmount.reset();
        }
    }
    options.selected = _s->selectedRow() == r;
    options.onTap = [self, r] {
        if (self)
            self->_s->select(r);
    };
    return options;
}

InputUnitNumberConfig OutwarehsBatchDialog::quantityConfig(int r) {
    const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
    InputUnitNumberConfig config;
    config.amount = line.number;
    config.unitId = line.unitId;
    config.compareUnitId = material ? material->unitId : std::nullopt;
    config.chainUnitId = config.compareUnitId;
    config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->rowQuantityChanged(r, amount, unitId);
    };
    return config;
}

void OutwarehsBatchDialog::rebuildBody() {
    _shown = shape();
    flowFormClearBody(_content, _body, _table);
    _table = nullptr;
    _partnerField = nullptr;
    _dateLabel = nullptr;
    _target = nullptr;
    const bool returnMode = _s->isReturn();
    if (!_button || (_buttonReturn != returnMode && !_button->busy()))
        makeButton(returnMode);
    _title->setTitle(FlowFormSteps::allocTypeTitle(_s->allocType()), returnMode);
    const StockVo& node = _s->node();

    // The processor of an outsourcing node, else the employee.
    SelectMasterDataConfig who;
    if (_s->outsource()) {
        who.value = _s->partnerId();
        who.isRequired = true;
        who.onChanged = [this](const BasicLocalVoPtr& choice) { _s->partnerChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new SelectPartner(std::move(who));
        picker->setObjectName(QStringLiteral("outwarehsBatchPartner"));
        PickingSession* session = _s.get();
        _partnerField = new NodeFormField(picker, [session] { return outwarehsBatchHasText(session->partnerId()); });
        _body->addWidget(flowFormField(QStringLiteral("加工商"), _partnerField, true, _content));
    } else {
        who.value = _s->employeId();
        who.onChanged = [this](const BasicLocalVoPtr& choice) { _s->employeChosen(choice ? choice->id : std::nullopt); };
        auto* picker = new SelectEmploye(std::move(who));
        picker->setObjectName(QStringLiteral("outwarehsBatchEmploye"));
        _body->addWidget(flowFormField(QStringLiteral("员工"), picker, false, _content));
    }

    // The date beside the production target.
    auto* second = new QWidget(_content);
    auto* line = new QHBoxLayout(second);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const QDateTime filled =
        QDateTime(QDate::fromString(_s->filledDate().value_or(QString()), Qt::ISODate), QTime(0, 0));
    auto* date = new FormDatePicker(filled, [this](const QDateTime& value) {
        _s->setFilledDate(DateFormatUtils::formatToDate(value));
    });
    date->setObjectName(QStringLiteral("outwarehsBatchFilledDate"));
    QWidget* dateField =
        flowFormField(returnMode ? QStringLiteral("退料时间") : QStringLiteral("领料时间"), date, false, second);
    _dateLabel = dateField->findChild<QLabel*>();
    line->addWidget(dateField, 1);
    InputUnitNumberConfig target;
    target.amount = _s->targetNumber();
    target.unitId = _s->targetUnitId() ? _s->targetUnitId() : node.unitId;
    target.compareUnitId = node.unitId;
    target.chainUnitId = node.unitId;
    target.placeholder = returnMode ? QStringLiteral("辅助批量退料") : QStringLiteral("辅助批量领料");
    target.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _s->targetChanged(amount, unitId);
    };
    _target = new InputUnitNumber2(std::move(target));
    _target->setObjectName(QStringLiteral("outwarehsBatchTarget"));
    line->addWidget(flowFormField(QStringLiteral("生产目标数"), _target, false, second), 1);
    _body->addWidget(second);

    // The material table.
    const int rows = static_cast<int>(_s->rows().size());
    _table = new QTableWidget(rows, 10, _content);
    _table->setObjectName(QStringLiteral("outwarehsBatchTable"));
    _table->setHorizontalHeaderLabels(
        {QStringLiteral("节点"), QStringLiteral("组成数"), QStringLiteral("结存数"), QStringLiteral("已领数"),
         returnMode ? QStringLiteral("*退料数") : QStringLiteral("*领料数"), QStringLiteral("只重"),
         QStringLiteral("重量"), QStringLiteral("批次"), QStringLiteral("备注"), QStringLiteral("标签")});
    _table->verticalHeader()->hide();
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const double widths[] = {1.8, 1.0, 1.0, 1.0, 2.2, 1.5, 2.0, 2.5, 2.0, 1.6};
    for (int c = 0; c < 10; ++c)
        _table->setColumnWidth(c, static_cast<int>(widths[c] * 80));
    _table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows; ++r) {
        _table->setRowHeight(r, 48);
        for (int c = 0; c < 10; ++c)
            _table->setCellWidget(r, c, cell(r, c));
    }
    _table->setMinimumHeight(std::min(8, std::max(rows, 1)) * 48 + 32);
    _body->addWidget(_table);
    _body->addStretch(1);
    Q_EMIT refreshed();
}

QWidget* OutwarehsBatchDialog::cell(int r, int column) {
    const StockAllocationVo& line = *_s->rows()[static_cast<std::size_t>(r)];
    const std::shared_ptr<StockVo>& material = _s->children()[static_cast<std::size_t>(r)];
    const LocalUnitBloc& units = _s->units();
    auto text = [r](const QString& value, const QString& name) {
        auto* label = new QLabel(value);
        label->setObjectName(name.arg(r));
        label->setContentsMargins(6, 0, 6, 0);
        return label;
    };
    const bool weightUnit = units.getUnitType(line.unitId) == QStringLiteral("W");
    switch (column) {
        case 0:
            return text(material ? material->name.value_or(QString()) +
                                       (outwarehsBatchHasText(material->partName)
                                            ? QStringLiteral(" · ") + *material->partName
                                            : QString())
                                 : QString(),
                        QStringLiteral("outwarehsBatchName_%1"));
        case 1: {
            const std::optional<Decimal> composition = _s->composition(r);
            const std::optional<QString> unit =
                material && material->connectUnitId ? material->connectUnitId : material ? material->unitId : std::nullopt;
            return text(composition ? units.showNumberAndUnit(*composition, unit, 4) : QString(),
                        QStringLiteral("outwarehsBatchComposition_%1"));
        }
        case 2:
            return text(material ? units.amountToStringByUnit(material->stockAmount, material->unitId, 4) : QString(),
                        QStringLiteral("outwarehsBatchStock_%1"));
        case 3:
            return text(material ? units.amountToStringByUnit(_s->issued(r), material->unitId, 4) : QString(),
                        QStringLiteral("outwarehsBatchIssued_%1"));
        case 4: {
            auto* input = new InputUnitNumber2(quantityConfig(r));
            input->setObjectName(QStringLiteral("outwarehsBatchNumber_%1").arg(r));
            return input;
        }
        case 5: {
            if (weightUnit || !material)
                return new QWidget();
            InputUnitNumberConfig config;
            config.amount = material->singleWeight;
            config.unitId = material->singleWeightUnitId;
            config.unitType = QStringLiteral("W");
            config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
                _s->rowSingleWeightChanged(r, amount, unitId);
            };
            auto* input = new InputUnitNumber2(std::move(config));
            input->setObjectName(QStringLiteral("outwarehsBatchSingleWeight_%1").arg(r));
            return input;
        }
        case 6: {
            if (weightUnit || !material)
                return new QWidget();
            auto* box = new QWidget();
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            InputUnitNumberConfig config;
            config.amount = line.secNumber;
            config.unitId = line.secUnitId;
            config.unitType = QStringLiteral("W");
            config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
                _s->rowWeightChanged(r, amount, unitId);
            };
            auto* input = new InputUnitNumber2(std::move(config), box);
            input->setObjectName(QStringLiteral("outwarehsBatchWeight_%1").arg(r));
            row->addWidget(input, 1);
            auto* calculate = new QToolButton(box);
            calculate->setObjectName(QStringLiteral("outwarehsBatchCalculate_%1").arg(r));
            calculate->setText(QStringLiteral("⚖"));
            calculate->setToolTip(QStringLiteral("根据只重自动计算"));
            calculate->setEnabled(material->singleWeight && *material->singleWeight > Decimal(0));
            connect(calculate, &QToolButton::clicked, this, [this, r] { _s->rowCountFromWeight(r); });
            row->addWidget(calculate);
            return box;
        }
        case 7: {
            if (!material)
                return new QWidget();
            QWidget* picker = nullptr;
            auto chosen = [this, r](const std::optional<QString>& batchId) { _s->rowBatchChosen(r, batchId); };
            if (_s->isReturn()) {
                SelectUsedDistributedBatch::Config config;
                config.batchId = line.batchId;
                config.unitId = material->unitId;
                config.nodeId = material->id.value_or(QString());
                config.nextNodeId = _s->nodeId();
                config.onChanged = chosen;
                picker = new SelectUsedDistributedBatch(std::move(config));
            } else {
                SelectReadyBatchConfig config;
                config.batchId = line.batchId;
                config.focusBatchId = _s->inputs().focusBatchId;
                config.batchList = flowFormStockEntries(material->allStockBatchList);
                config.unitId = material->unitId;
                config.stockType = 0;
                config.onChanged = chosen;
                picker = new SelectReadyBatch(std::move(config));
            }
            picker->setObjectName(QStringLiteral("outwarehsBatchBatch_%1").arg(r));
            return picker;
        }
        case 8: {
            auto* memo = new QLineEdit(line.memo.value_or(QString()));
            memo->setObjectName(QStringLiteral("outwarehsBatchMemo_%1").arg(r));
            connect(memo, &QLineEdit::textChanged, this, [this, r](const QString& value) { _s->rowMemoChanged(r, value); });
            return memo;
        }
        default: {
            auto* binder = new BizTagBinder(*_binderServices, binderOptions(r), _s->controller(r));
            binder->setObjectName(QStringLiteral("outwarehsBatchTags_%1").arg(r));
            return binder;
        }
    }
}

// ---- saving ---------------------------------------------------------------------------------

QCoro::Task<bool> OutwarehsBatchDialog::save() {
    QPointer<OutwarehsBatchDialog> self(this);
    // The fields validate as the record stands: a rebuild still pending runs first.
    if (!(shape() == _shown))
        rebuildBody();
    // 1.
    if (_partnerField && !_partnerField->validate())
        co_return false;
    // 2.-3.
    const bool picking = !_s->isReturn();
    _s->applyContextsBeforeSave();
    // 4.
    if (const QString error = _s->prepareSplits(); !error.isNull()) {
        InfoUtils::warning(error);
        co_return false;
    }
    // 5.
    if (picking && _s->hasLaterFifoBatchSelection()) {
        auto question = confirmDesktopNonFifoBatchSave(this);
        const bool goOn = co_await std::move(question);
        if (!self || !goOn)
            co_return false;
    }
    // 6.-10.
    const QString nodeId = _s->nodeId();
    FlowFormSaveStep step;
    step.path = PickingSession::savePath();
    step.body = _s->requestBody();
    // 8.
    step.current = [this, nodeId] { return alive() && _s->nodeId() == nodeId; };
    step.refused = [this] { refresh(); };
    auto saving = runFlowFormDialogSave(this, std::move(step));
    co_return co_await std::move(saving);
}
