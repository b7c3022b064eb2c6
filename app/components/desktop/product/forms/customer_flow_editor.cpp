#include "components/desktop/product/forms/customer_flow_editor.h"

#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "model/biz/item_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

std::shared_ptr<ItemVo> customerFlowItem(const std::optional<QString>& itemId) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    if (!items || !itemId)
        return nullptr;
    return std::dynamic_pointer_cast<ItemVo>(items->get(*itemId));
}

LocalUnitBloc& customerFlowUnits() {
    return BlocProvider::of().unitBloc();
}

std::optional<QString> customerFlowTextOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QWidget* customerFlowLabelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label + QStringLiteral("："), box);
    caption->setFixedWidth(80);
    row->addWidget(caption);
    if (field) {
        field->setParent(box);
        row->addWidget(field, 1);
    } else {
        row->addStretch(1);
    }
    return box;
}

// The row table over the controller's own line list.
class CustomerFlowLineTable : public FormTable<StockAllocationVo> {
public:
    using FormTable<StockAllocationVo>::FormTable;
};

}  // namespace

CustomerFlowEditor::CustomerFlowEditor(CustomerFlowEditorConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("customerFlowEditor"));
    if (_config.stock)
        _stockUnit = _config.stock->unitId;
    CustomerFlowEditorController& controller = *_config.controller;
    const bool shipment = controller.direction() == CustomerFlowDirection::shipment;
    _cells.resize(controller.allocationList().size());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 12, 20, 12);
    body->setSpacing(12);

    // 1. The date and the host's customer field, each half the row.
    auto* first = new QHBoxLayout();
    const QDate filled = QDate::fromString(controller.filledDate(), Qt::ISODate);
    QPointer<CustomerFlowEditor> self(this);
    _date = new FormDatePicker(QDateTime(filled, QTime(0, 0)), [self](const QDateTime& value) {
        if (self)
            self->_config.controller->setFilledDate(DateFormatUtils::formatToDate(value));
    });
    _date->setObjectName(QStringLiteral("customer-flow-filled-date"));
    first->addWidget(customerFlowLabelled(shipment ? QStringLiteral("发货时间") : QStringLiteral("退货时间"),
                                          _date, content),
                     1);
    QWidget* customer = _config.customerSelectorBuilder ? _config.customerSelectorBuilder(content) : nullptr;
    if (customer)
        first->addWidget(customer, 1);
    else
        first->addStretch(1);
    body->addLayout(first);

    // 2. The host's header.
    if (_config.header) {
        if (QWidget* header = _config.header(content))
            body->addWidget(header);
    }

    // 3. The lines, or the empty text.
    if (controller.allocationList().empty()) {
        _empty = new QLabel(_config.emptyText, content);
        _empty->setObjectName(QStringLiteral("customerFlowEmpty"));
        _empty->setAlignment(Qt::AlignCenter);
        _empty->setStyleSheet(QStringLiteral("color:#909399; padding:40px;"));
        body->addWidget(_empty);
    } else {
        QList<TableColumn> columns;
        for (const auto& [title, flex] : _config.leadingColumns)
            columns.append({ColumnWidth::flexible(flex), title, title});
        const QString quantityTitle = shipment ? QStringLiteral("发货数") : QStringLiteral("退货数");
        columns.append({ColumnWidth::flexible(3), QStringLiteral("quantity"),
                        (_config.quantityRequired ? QStringLiteral("*") : QString()) + quantityTitle});
        columns.append({ColumnWidth::flexible(1.5), QStringLiteral("weight"), QStringLiteral("重量")});
        columns.append({ColumnWidth::flexible(3), QStringLiteral("batch"), QStringLiteral("批次")});
        columns.append({ColumnWidth::flexible(2.2), QStringLiteral("price"), QStringLiteral("单价")});
        columns.append({ColumnWidth::flexible(1.5), QStringLiteral("code"), QStringLiteral("客户编码")});
        columns.append({ColumnWidth::flexible(1.5), QStringLiteral("processMemo"), QStringLiteral("工艺说明")});
        columns.append({ColumnWidth::flexible(1.5), QStringLiteral("memo"), QStringLiteral("备注")});
        FormTable<StockAllocationVo>::Config table;
        table.columns = columns;
        table.btnCtrl = BtnCtrl::none();
        table.rows = std::make_shared<QList<std::shared_ptr<StockAllocationVo>>>();
        for (const auto& line : controller.allocationList())
            table.rows->append(line);
        table.rowBuilder = [this](QWidget* parent, const std::shared_ptr<StockAllocationVo>& line, int index) {
            return buildRow(parent, line, index);
        };
        _table = new CustomerFlowLineTable(std::move(table), content);
        _table->setObjectName(QStringLiteral("customerFlowTable"));
        body->addWidget(_table);
    }
    body->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // 4. The footer.
    AsyncCommonDialogButton::Config buttons;
    if (!controller.allocationList().empty()) {
        buttons.onSubmit = [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            auto task = self->submit();
            co_await std::move(task);
        };
    }
    _footer = new AsyncCommonDialogButton(std::move(buttons), this);
    _footer->setObjectName(QStringLiteral("customerFlowFooter"));
    layout->addWidget(_footer);

    connect(_config.controller.get(), &CustomerFlowEditorController::changed, this, [this] { refresh(); });
    startDetached(_config.controller->initializeBatches());
    refresh();
}

CustomerFlowEditor::~CustomerFlowEditor() = default;

bool CustomerFlowEditor::alive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

InputUnitNumber2* CustomerFlowEditor::quantityInput(int index) const {
    return index >= 0 && index < int(_cells.size()) ? _cells[index].quantity.data() : nullptr;
}

QWidget* CustomerFlowEditor::batchCell(int index) const {
    return index >= 0 && index < int(_cells.size()) ? _cells[index].batchHost.data() : nullptr;
}

std::optional<QString> CustomerFlowEditor::itemUnit(const StockAllocationVo& line) {
    std::shared_ptr<ItemVo> item = customerFlowItem(line.itemId);
    return item && item->unitId ? item->unitId : std::nullopt;
}

QList<QWidget*> CustomerFlowEditor::buildRow(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line,
                                             int index) {
    QList<QWidget*> cells;
    if (_config.leadingCellsBuilder)
        cells = _config.leadingCellsBuilder(parent, *line, index);
    while (cells.size() < _config.leadingColumns.size())
        cells.append(FormTextTd::text(QString(), parent));
    cells.append(quantityCell(parent, *line, index));
    cells.append(weightCell(parent, line, index));

    auto* batchHost = new QWidget(parent);
    batchHost->setObjectName(QStringLiteral("customer-flow-batch-") + QString::number(index));
    auto* batchLayout = new QVBoxLayout(batchHost);
    batchLayout->setContentsMargins(0, 0, 0, 0);
    _cells[index].batchHost = batchHost;
    cells.append(new FormInputTd(batchHost, false, parent));

    cells.append(priceCell(parent, line, index));

    const QStringList keys{QStringLiteral("customer-flow-customer-item-code-"),
                           QStringLiteral("customer-flow-process-memo-"), QStringLiteral("customer-flow-memo-")};
    std::optional<QString> StockAllocationVo::*fields[] = {&StockAllocationVo::customerItemCode,
                                                          &StockAllocationVo::processMemo,
                                                          &StockAllocationVo::memo};
    for (int i = 0; i < 3; ++i) {
        TextInputConfig text;
        text.value = (line.get()->*fields[i]).value_or(QString());
        auto field = fields[i];
        std::weak_ptr<StockAllocationVo> weak = line;
        text.onChanged = [weak, field](const QString& value) {
            if (auto record = weak.lock())
                (record.get()->*field) = customerFlowTextOrNone(value);
        };
        auto* input = new TextInput(std::move(text), parent);
        input->setObjectName(keys[i] + QString::number(index));
        if (i == 0)
            _cells[index].customerItemCode = input;
        cells.append(new FormInputTd(input, false, parent));
    }
    return cells;
}

QWidget* CustomerFlowEditor::quantityCell(QWidget* parent, const StockAllocationVo& line, int index) {
    CustomerFlowEditorController& controller = *_config.controller;
    const bool shipment = controller.direction() == CustomerFlowDirection::shipment;
    InputUnitNumberConfig number;
    // Shown positive in both directions; the controller stores the shipment negated.
    number.amount = customerFlowStoredQuantity(controller.direction(), line.number);
    number.unitId = line.unitId;
    const std::optional<QString> nodeUnit = _stockUnit;
    const std::optional<QString> productUnit = itemUnit(line);
    if (shipment) {
        number.chainUnitId = nodeUnit;
        // A product counted in another kind of unit cannot be shipped from this node.
        if (customerFlowItem(line.itemId))
            number.compareUnitId = productUnit ? productUnit : std::optional<QString>(QString());
    } else {
        number.chainUnitId = productUnit ? productUnit : nodeUnit;
    }
    number.isRequired = _config.quantityRequired;
    number.notZero = _config.quantityRequired;
    number.notNegative = true;
    QPointer<CustomerFlowEditor> self(this);
    number.onChanged = [self, index](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (self)
            self->_config.controller->setPrimaryQuantity(index, amount, unitId);
    };
    auto* input = new InputUnitNumber2(std::move(number), parent);
    input->setObjectName(QStringLiteral("customer-flow-quantity-") + QString::number(index));
    _cells[index].quantity = input;
    return new FormInputTd(input, input->hasValidator(), parent);
}

QWidget* CustomerFlowEditor::weightCell(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line,
                                        int index) {
    InputUnitNumberConfig weight;
    weight.amount = line->secNumber;
    weight.unitId = line->secUnitId;
    weight.unitType = QStringLiteral("W");
    std::weak_ptr<StockAllocationVo> weak = line;
    // Written straight into the line: nothing else follows the weight.
    weight.onChanged = [weak](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        if (auto record = weak.lock()) {
            record->secNumber = amount;
            record->secUnitId = unitId;
        }
    };
    auto* input = new InputUnitNumber2(std::move(weight), parent);
    input->setObjectName(QStringLiteral("customer-flow-secondary-quantity-") + QString::number(index));
    _cells[index].weight = input;
    return new FormInputTd(input, false, parent);
}

QWidget* CustomerFlowEditor::priceCell(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line,
                                       int index) {
    if (!_config.canWritePrice) {
        const QString text = _config.canReadPrice ? NumUtils::DecimalToString(line->singlePrice)
                                                  : QStringLiteral("无权限");
        auto* cell = FormTextTd::text(text, parent);
        cell->setObjectName(QStringLiteral("customer-flow-price-") + QString::number(index));
        return cell;
    }
    auto* host = new QWidget(parent);
    new QVBoxLayout(host);
    host->layout()->setContentsMargins(0, 0, 0, 0);
    _cells[index].priceHost = host;
    refreshPrice(index);
    return new FormInputTd(host, false, parent);
}

void CustomerFlowEditor::refreshPrice(int index) {
    LineCells& cells = _cells[index];
    if (!cells.priceHost)
        return;
    const std::shared_ptr<StockAllocationVo> line = _config.controller->allocationList()[index];
    if (cells.price && cells.priceCustomer == line->customerId)
        return;
    cells.priceCustomer = line->customerId;
    InputUnitPriceConfig price;
    price.price = line->singlePrice;
    price.unitId = line->pricingUnitId;
    const std::optional<QString> productUnit = itemUnit(*line);
    price.chainUnitId = productUnit ? productUnit : _stockUnit;
    price.amountUnitId = line->unitId;
    if (line->customerId && !line->customerId->isEmpty()) {
        price.bizType = QStringLiteral("customer");
        price.traderId = line->customerId;
        price.targetId = line->itemId;
    }
    std::weak_ptr<StockAllocationVo> weak = line;
    QPointer<CustomerFlowEditor> self(this);
    price.onChanged = [weak, self, index](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                          const std::optional<QString>&, const std::optional<QString>& code) {
        auto record = weak.lock();
        if (!record)
            return;
        record->singlePrice = value;
        record->pricingUnitId = unit;
        // A code the user typed stays; an empty one takes the history entry's.
        if (code && (!record->customerItemCode || record->customerItemCode->trimmed().isEmpty())) {
            record->customerItemCode = code;
            if (self && self->_cells[index].customerItemCode) {
                TextInputConfig text;
                text.value = *code;
                text.onChanged = [weak](const QString& typed) {
                    if (auto r = weak.lock())
                        r->customerItemCode = customerFlowTextOrNone(typed);
                };
                self->_cells[index].customerItemCode->setConfig(std::move(text));
            }
        }
    };
    if (cells.price) {
        cells.price->setConfig(std::move(price));
        return;
    }
    cells.price = new InputUnitPrice(std::move(price), cells.priceHost);
    cells.price->setObjectName(QStringLiteral("customer-flow-price-") + QString::number(index));
    cells.priceHost->layout()->addWidget(cells.price);
}

void CustomerFlowEditor::refresh() {
    CustomerFlowEditorController& controller = *_config.controller;
    const LocalUnitBloc& units = customerFlowUnits();
    const auto& lines = controller.allocationList();
    for (int i = 0; i < int(lines.size()) && i < int(_cells.size()); ++i) {
        LineCells& cells = _cells[i];
        if (cells.weight)
            cells.weight->setVisible(units.getUnitType(lines[i]->unitId) != QStringLiteral("W"));
        // The controller clears the code when the customer changes.
        if (cells.customerItemCode &&
            cells.customerItemCode->lineEdit()->text() != lines[i]->customerItemCode.value_or(QString())) {
            std::weak_ptr<StockAllocationVo> weak = lines[i];
            TextInputConfig text;
            text.value = lines[i]->customerItemCode.value_or(QString());
            text.onChanged = [weak](const QString& typed) {
                if (auto r = weak.lock())
                    r->customerItemCode = customerFlowTextOrNone(typed);
            };
            cells.customerItemCode->setConfig(std::move(text));
        }
        refreshBatch(i);
        refreshPrice(i);
    }
    if (_footer && _footer->footer() && !_footer->busy())
        _footer->footer()->submitButton()->setEnabled(!lines.empty() && !controller.submitting());
    if (_config.onChanged)
        _config.onChanged();
}

void CustomerFlowEditor::refreshBatch(int index) {
    LineCells& cells = _cells[index];
    if (!cells.batchHost)
        return;
    const CustomerFlowEditorController::BatchChoices* choices = _config.controller->batchListAt(index);
    const bool loaded = choices != nullptr;
    if (cells.batchControl && loaded == cells.batchShown &&
        (!loaded || *choices == cells.shownChoices))
        return;
    delete cells.batchControl;
    cells.batchControl = nullptr;
    cells.batchShown = loaded;
    cells.shownChoices = loaded ? *choices : CustomerFlowEditorController::BatchChoices();
    if (!loaded) {
        auto* ring = new QProgressBar(cells.batchHost);
        ring->setObjectName(QStringLiteral("customerFlowBatchLoading"));
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedSize(60, 8);
        cells.batchControl = ring;
        cells.batchHost->layout()->addWidget(ring);
        return;
    }
    const std::shared_ptr<StockAllocationVo> line = _config.controller->allocationList()[index];
    QWidget* control = _config.batchSelectorBuilder
                           ? _config.batchSelectorBuilder(cells.batchHost, *line, index, *choices)
                           : nullptr;
    if (!control) {
        SelectReadyBatchConfig batch;
        batch.batchId = line->batchId;
        batch.focusBatchId = _config.preferredBatchId;
        batch.batchList = *choices;
        batch.stockType = 0;
        batch.unitId = _stockUnit;
        batch.taken = _config.controller->direction() == CustomerFlowDirection::customerReturn;
        QPointer<CustomerFlowEditor> self(this);
        batch.onChanged = [self, index](const std::optional<QString>& batchId) {
            if (self)
                self->_config.controller->selectBatchId(index, batchId);
        };
        batch.onBatchChanged = [self, index](const StockEntryPtr& entry) {
            if (self)
                self->_config.controller->selectBatch(index, entry);
        };
        control = new SelectReadyBatch(std::move(batch), cells.batchHost);
    }
    cells.batchControl = control;
    cells.batchHost->layout()->addWidget(control);
}

bool CustomerFlowEditor::validate() {
    bool ok = true;
    if (_config.validateHost && !_config.validateHost())
        ok = false;
    for (LineCells& cells : _cells) {
        if (cells.quantity && cells.quantity->formBox() && !cells.quantity->formBox()->validate())
            ok = false;
    }
    return ok;
}

QCoro::Task<bool> CustomerFlowEditor::submit() {
    QPointer<CustomerFlowEditor> self(this);
    const bool valid = validate();
    // The controller outlives this editor until its post has ended.
    std::shared_ptr<CustomerFlowEditorController> controller = _config.controller;
    auto sent = controller->submit(valid);
    const std::optional<CommonMessage> reply = co_await std::move(sent);
    if (!self || !reply || !reply->success || !alive())
        co_return false;
    InfoUtils::success(reply->message);
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}

QWidget* customerFlowDialogFrame(const QString& title, int maxWidth, CustomerFlowEditor* editor,
                                 QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setMaximumWidth(maxWidth);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config bar;
    bar.title = title;
    layout->addWidget(new CommonDialogTitle(std::move(bar), frame));
    editor->setParent(frame);
    layout->addWidget(editor, 1);
    return frame;
}
