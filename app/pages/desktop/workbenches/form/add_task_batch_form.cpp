#include "pages/desktop/workbenches/form/add_task_batch_form.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "dao/common_dao.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "model/sys/basic_local_vo.h"
#include "pages/desktop/stock/stock_list_page.h"
#include "pages/desktop/workbenches/form/update_task_form.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kAddTaskBatchRequired = QStringLiteral("此字段为必填项");

// The amount with exactly four decimals ("12.5000").
QString addTaskBatchFourPlaces(const Decimal& amount) {
    QString text = amount.truncate(4).toString();
    qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        text += QLatin1Char('.');
        dot = text.size() - 1;
    }
    while (text.size() - dot - 1 < 4)
        text += QLatin1Char('0');
    return text;
}

// A cell with its field and, after a refused save, the field's message.
QWidget* addTaskBatchInput(QWidget* field, bool missing, QWidget* parent) {
    if (!missing)
        return new FormInputTd(field, true, parent);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    field->setParent(box);
    column->addWidget(field);
    auto* message = new QLabel(kAddTaskBatchRequired, box);
    message->setObjectName(QStringLiteral("add-task-batch-error"));
    message->setStyleSheet(QStringLiteral("color:#d9363e;font-size:11px;"));
    column->addWidget(message);
    return new FormInputTd(box, true, parent);
}

}  // namespace

QList<std::shared_ptr<add_task_batch::Row>> add_task_batch::buildRows(const QList<StockVo>& nodes,
                                                                      const LocalUnitBloc& units,
                                                                      const IsoDateTime& now) {
    QList<std::shared_ptr<Row>> rows;
    for (const StockVo& node : nodes) {
        if (node.type != QStringLiteral("Purchase"))
            continue;
        std::optional<Decimal> amount;
        if (node.unitId) {
            try {
                Decimal value = node.realNeedAmount();
                const Decimal quantity = units.getUnitQuantity(node.unitId);
                if (quantity != Decimal(1))
                    value = (value / quantity).truncate(4);
                amount = value.isNegative() ? Decimal() : value;
            } catch (...) {
                // A broken unit chain: the row is left for the user to fill.
                debugPrint(QStringLiteral("采购数量换算失败：") + describeError(std::current_exception()));
            }
        }
        auto row = std::make_shared<Row>();
        row->task = std::make_shared<TaskVo>();
        row->task->nodeType = node.type;
        row->task->nodeId = node.id;
        if (node.itemIds && !node.itemIds->isEmpty())
            row->task->belongItemId = node.itemIds->first();
        row->task->plannedStartTime = now;
        row->task->number = amount;
        row->task->unitId = node.unitId;
        row->allowedItemIds = node.itemIds.value_or(QStringList());
        if (amount)
            row->placeholder = QStringLiteral("待采购：") + addTaskBatchFourPlaces(*amount);
        rows << row;
    }
    return rows;
}

JsonObject add_task_batch::body(const std::optional<QString>& code, const std::optional<QString>& supplierId,
                                const IsoDateTime& plannedStartTime, const QList<std::shared_ptr<Row>>& rows) {
    JsonObject out;
    out.insert(QStringLiteral("code"), code ? JsonValue(*code) : JsonValue());
    out.insert(QStringLiteral("supplierId"), supplierId ? JsonValue(*supplierId) : JsonValue());
    out.insert(QStringLiteral("plannedStartTime"), plannedStartTime.toString());
    JsonArray tasks;
    for (const std::shared_ptr<Row>& row : rows)
        tasks.append(row->task->toJson());
    out.insert(QStringLiteral("taskList"), JsonValue(std::move(tasks)));
    return out;
}

AddTaskBatchForm::AddTaskBatchForm(const QList<StockVo>& nodes, QWidget* parent)
    : QWidget(parent), _rows(std::make_shared<QList<std::shared_ptr<add_task_batch::Row>>>()) {
    setObjectName(QStringLiteral("add-task-batch-form"));
    setMaximumWidth(1520);
    _plannedStartTime = IsoDateTime::fromDateTime(AppClock::system().now().toLocalTime());
    BlocProvider* provider = BlocProvider::instance();
    _canEditPrice = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_purchase_price_w"));
    for (const StockVo& node : nodes) {
        if (node.type == QStringLiteral("Purchase") && node.id)
            _stockMap.insert(*node.id, std::make_shared<StockVo>(node));
    }
    LocalUnitBloc* units = provider ? &provider->unitBloc() : LocalUnitBloc::appUnitBloc();
    if (units)
        *_rows = add_task_batch::buildRows(nodes, *units, ExternalCycleValue::beijingNow(AppClock::system()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("添加采购工单");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral(" 保存");
    buttons.onSubmit = [this]() { return save(); };
    _save = new AsyncCommonDialogButton(std::move(buttons), this);
    _save->setObjectName(QStringLiteral("add-task-batch-save"));
    _save->footer()->cancelButton()->hide();
    column->addWidget(_save);
    rebuild();
}

AddTaskBatchForm::~AddTaskBatchForm() = default;

bool AddTaskBatchForm::dialogAlive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

void AddTaskBatchForm::setCode(const QString& text) {
    _code = text;
}

void AddTaskBatchForm::setSupplier(const std::optional<QString>& supplierId) {
    _supplierId = supplierId;
    for (const auto& row : *_rows)
        row->task->supplierId = supplierId;
    rebuild();
}

void AddTaskBatchForm::setPlannedStartTime(const IsoDateTime& time) {
    _plannedStartTime = time;
    for (const auto& row : *_rows)
        row->task->plannedStartTime = time;
    rebuild();
}

void AddTaskBatchForm::removeRow(int index) {
    if (index < 0 || index >= _rows->size())
        return;
    if (_rows->size() <= 1) {
        formTableWarnLastRow();
        return;
    }
    _rows->removeAt(index);
    rebuild();
}

bool AddTaskBatchForm::validate() {
    _fieldErrors.clear();
    for (int i = 0; i < _rows->size(); ++i) {
        const TaskVo& task = *_rows->at(i)->task;
        if (!task.belongItemId)
            _fieldErrors << QStringLiteral("%1:belongItemId").arg(i);
        if (!task.number)
            _fieldErrors << QStringLiteral("%1:number").arg(i);
        if (!task.supplierId)
            _fieldErrors << QStringLiteral("%1:supplierId").arg(i);
    }
    return _fieldErrors.isEmpty();
}

QCoro::Task<> AddTaskBatchForm::save() {
    if (_saving)
        co_return;
    if (!validate()) {
        rebuild();
        co_return;
    }
    QPointer<AddTaskBatchForm> self(this);
    _saving = true;
    rebuild();
    const JsonObject request = add_task_batch::body(_code, _supplierId, _plannedStartTime, *_rows);
    try {
        auto saving = CommonDao::doSave(QStringLiteral("biz/benches/w/insert_task_batch.do"), JsonValue(request));
        const CommonMessage reply = co_await std::move(saving);
        if (!self || !dialogAlive())
            co_return;
        _saving = false;
        if (reply.success) {
            InfoUtils::success(reply.message);
            completeWorkspaceControl(this, true);
            co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        debugPrint(QStringLiteral("批量采购未完成：") + describeError(std::current_exception()));
        _saving = false;
    }
    rebuild();
}

void AddTaskBatchForm::rebuild() {
    if (QWidget* focused = QApplication::focusWidget(); focused && _content && _content->isAncestorOf(focused))
        focused->clearFocus();
    delete _content;
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("add-task-batch-content"));
    _body->addWidget(_content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _save->setEnabled(!_saving);

    auto* header = new QHBoxLayout();
    header->setSpacing(16);
    auto* code = new QLineEdit(_code.value_or(QString()), _content);
    code->setObjectName(QStringLiteral("add-task-batch-code"));
    code->setPlaceholderText(QStringLiteral("默认自动生成"));
    connect(code, &QLineEdit::textEdited, this, [this](const QString& text) { setCode(text); });
    header->addWidget(taskFormCell(QStringLiteral("采购单号"), code, _content), 1, Qt::AlignTop);
    SelectMasterDataConfig supplier;
    supplier.value = _supplierId;
    QPointer<AddTaskBatchForm> self(this);
    supplier.onChanged = [self](const BasicLocalVoPtr& picked) {
        const std::optional<QString> id = picked ? picked->id : std::nullopt;
        // The picker goes with the rebuild: change after its signal has returned.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id] {
                if (self)
                    self->setSupplier(id);
            },
            Qt::QueuedConnection);
    };
    auto* supplierPicker = new SelectSupplier(std::move(supplier), _content);
    supplierPicker->setObjectName(QStringLiteral("add-task-batch-supplier"));
    header->addWidget(taskFormCell(QStringLiteral("统一供应商"), supplierPicker, _content), 1, Qt::AlignTop);
    VMDatePickerConfig date;
    date.value = _plannedStartTime.toDateTime();
    date.showTime = true;
    date.onChanged = [self](const std::optional<QDateTime>& picked) {
        if (!picked)
            return;
        const IsoDateTime time = IsoDateTime::fromDateTime(*picked);
        QMetaObject::invokeMethod(
            self.data(),
            [self, time] {
                if (self)
                    self->setPlannedStartTime(time);
            },
            Qt::QueuedConnection);
    };
    auto* datePicker = new VMDatePicker(std::move(date), AppClock::system(), _content);
    datePicker->setObjectName(QStringLiteral("add-task-batch-date"));
    header->addWidget(taskFormCell(QStringLiteral("发起日期"), datePicker, _content, true), 1, Qt::AlignTop);
    column->addLayout(header);

    using Row = add_task_batch::Row;
    FormTable<Row>::Config table;
    table.columns = {{ColumnWidth::flexible(1.3), QStringLiteral("node"), QStringLiteral("物料")},
                     {ColumnWidth::flexible(1.3), QStringLiteral("belongItemId"), QStringLiteral("所属产品")},
                     {ColumnWidth::fixed(200), QStringLiteral("number"), QStringLiteral("*目标数")},
                     {ColumnWidth::fixed(380), QStringLiteral("cycle"), QStringLiteral("本单周期与预计到货")},
                     {ColumnWidth::fixed(220), QStringLiteral("singlePrice"), QStringLiteral("单价")},
                     {ColumnWidth::flexible(1), QStringLiteral("supplierId"), QStringLiteral("供应商")},
                     {ColumnWidth::fixed(160), QStringLiteral("memo"), QStringLiteral("备注")}};
    table.btnCtrl = BtnCtrl::deleteOnly();
    table.rows = _rows;
    const QHash<QString, std::shared_ptr<StockVo>> stocks = _stockMap;
    const bool canEditPrice = _canEditPrice;
    const QStringList errors = _fieldErrors;
    table.rowBuilder = [stocks, canEditPrice, errors](QWidget* parent, const std::shared_ptr<Row>& row,
                                                      int index) -> QList<QWidget*> {
        TaskVo* task = row->task.get();
        const std::shared_ptr<StockVo> node = stocks.value(task->nodeId.value_or(QString()));
        const auto missing = [&errors, index](const char* key) {
            return errors.contains(QStringLiteral("%1:").arg(index) + QLatin1String(key));
        };
        QList<QWidget*> cells;
        cells << new FormTextTd(node ? stock_list::nodeNameCell(node->type, node->name.value_or(QString()),
                                                                node->partName, nullptr)
                                     : new QLabel(),
                                parent);
        SelectMasterDataConfig item;
        item.value = task->belongItemId;
        item.allowedIds = row->allowedItemIds;
        item.isRequired = true;
        item.onChanged = [task](const BasicLocalVoPtr& picked) {
            task->belongItemId = picked ? picked->id : std::nullopt;
        };
        auto* itemPicker = new SelectItem(std::move(item));
        itemPicker->setObjectName(QStringLiteral("add-task-batch-item"));
        cells << addTaskBatchInput(itemPicker, missing("belongItemId"), parent);
        InputUnitNumberConfig number;
        number.amount = task->number;
        number.unitId = task->unitId;
        number.chainUnitId = node ? node->unitId : task->unitId;
        number.isRequired = true;
        number.placeholder = row->placeholder.value_or(QString());
        number.onChanged = [task](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
            task->number = amount;
            task->unitId = unit;
        };
        auto* numberInput = new InputUnitNumber2(std::move(number));
        numberInput->setObjectName(QStringLiteral("add-task-batch-number"));
        cells << addTaskBatchInput(numberInput, missing("number"), parent);
        auto* cycle = new QWidget();
        auto* cycleColumn = new QVBoxLayout(cycle);
        cycleColumn->setContentsMargins(0, 0, 0, 0);
        cycleColumn->setSpacing(2);
        const auto labelled = [cycle](const QString& label, QWidget* field) {
            auto* line = new QHBoxLayout();
            auto* caption = new QLabel(label, cycle);
            caption->setFixedWidth(84);
            line->addWidget(caption);
            line->addWidget(field, 1);
            return line;
        };
        cycleColumn->addLayout(labelled(QStringLiteral("实际开始"),
                                        taskFormDateTimePicker(QStringLiteral("add-task-batch-actual-start"),
                                                         &task->actualStartTime, cycle)));
        cycleColumn->addLayout(labelled(QStringLiteral("采购开始"),
                                        taskFormDateTimePicker(QStringLiteral("add-task-batch-planned-start"),
                                                         &task->plannedStartTime, cycle)));
        // Two date lines: taller than a plain input cell.
        auto* cycleCell = new QWidget(parent);
        auto* cycleMargins = new QVBoxLayout(cycleCell);
        cycleMargins->setContentsMargins(5, 8, 5, 3);
        cycle->setParent(cycleCell);
        cycleMargins->addWidget(cycle);
        cycleCell->setFixedHeight(2 * 34 + 15);
        cells << cycleCell;
        if (canEditPrice) {
            InputUnitPriceConfig price;
            price.price = task->singlePrice;
            price.unitId = task->pricingUnitId;
            price.chainUnitId = node ? node->unitId : std::nullopt;
            price.amountUnitId = task->unitId;
            price.bizType = QStringLiteral("supplier");
            price.traderId = task->supplierId;
            price.targetId = task->nodeId;
            price.onChanged = [task](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                     const std::optional<QString>& trader, const std::optional<QString>&) {
                task->singlePrice = value;
                task->pricingUnitId = unit;
                if (trader && trader != task->supplierId)
                    task->supplierId = trader;
            };
            auto* priceInput = new InputUnitPrice(std::move(price));
            priceInput->setObjectName(QStringLiteral("add-task-batch-price"));
            cells << new FormInputTd(priceInput, false, parent);
        } else {
            auto* none = new QLabel(QStringLiteral("无权限"));
            none->setObjectName(QStringLiteral("add-task-batch-price-denied"));
            cells << new FormTextTd(none, parent);
        }
        SelectMasterDataConfig supplier;
        supplier.value = task->supplierId;
        supplier.isRequired = true;
        supplier.onChanged = [task](const BasicLocalVoPtr& picked) {
            task->supplierId = picked ? picked->id : std::nullopt;
        };
        auto* supplierPicker = new SelectSupplier(std::move(supplier));
        supplierPicker->setObjectName(QStringLiteral("add-task-batch-row-supplier"));
        cells << addTaskBatchInput(supplierPicker, missing("supplierId"), parent);
        auto* memo = new QLineEdit(task->memo.value_or(QString()));
        memo->setObjectName(QStringLiteral("add-task-batch-memo"));
        QObject::connect(memo, &QLineEdit::textEdited, memo, [task](const QString& text) { task->memo = text; });
        cells << new FormInputTd(memo, false, parent);
        return cells;
    };
    const QScreen* screen = this->screen();
    table.options.reservedHeight = 260;
    if (screen)
        table.options.maxHeight = screen->availableSize().height() - 260;
    auto* rowsTable = new FormTable<Row>(std::move(table), _content);
    rowsTable->setObjectName(QStringLiteral("add-task-batch-rows"));
    rowsTable->setMinimumWidth(1480);
    column->addWidget(rowsTable, 1);
}
