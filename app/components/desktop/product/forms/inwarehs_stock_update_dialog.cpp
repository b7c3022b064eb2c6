#include "components/desktop/product/forms/inwarehs_stock_update_dialog.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/form_part/process_name_widget.h"
#include "dao/common_dao.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr int inwarehsStockUpdateFixedWidth = 130 + 100 + 200 + 100 + 150;

bool inwarehsStockUpdateAlive(const QPointer<InwarehsStockUpdateDialog>& form) {
    if (!form)
        return false;
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(form.data());
    return !handle || handle->isAlive();
}

QWidget* inwarehsStockUpdateField(const QString& label, QWidget* value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label + QStringLiteral("："), box);
    caption->setStyleSheet(QStringLiteral("color:#606266"));
    value->setParent(box);
    layout->addWidget(caption);
    layout->addWidget(value, 1);
    return box;
}

}  // namespace

InwarehsStockUpdateDialog::InwarehsStockUpdateDialog(std::shared_ptr<StockAllocationVo> allocationVo,
                                                     QWidget* parent)
    : QWidget(parent), _record(std::move(allocationVo)) {
    if (!_record || !_record->unitId)
        throw ArgumentError(QStringLiteral("allocationVo"));
    setObjectName(QStringLiteral("inwarehsStockUpdateDialog"));
    setMaximumWidth(1280);
    _recordId = _record->id.value_or(QString());
    _nodeId = _record->nodeId.value_or(QString());
    if (BlocProvider* provider = BlocProvider::instance())
        _hasProductPriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_product_price_w"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("修改加工记录");
    layout->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inwarehsStockUpdateScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 12, 20, 12);

    auto* facts = new QHBoxLayout();
    auto* type = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(_record->stockType));
    type->setObjectName(QStringLiteral("inwarehsStockUpdateType"));
    type->setStyleSheet(_record->stockType < 1 ? QStringLiteral("color:#000000")
                                               : QStringLiteral("color:#F56C6C"));
    ShowItemNumberConfig number;
    number.number = _record->number;
    number.amount = _record->realAmount;
    number.unitId = _record->unitId;
    auto* quantity = new ShowItemNumber(std::move(number));
    quantity->setObjectName(QStringLiteral("inwarehsStockUpdateNumber"));
    facts->addWidget(inwarehsStockUpdateField(QStringLiteral("类型"), type, content), 1);
    facts->addWidget(inwarehsStockUpdateField(QStringLiteral("数量"), quantity, content), 1);
    body->addLayout(facts);

    auto* tabs = new QTabWidget(content);
    tabs->setObjectName(QStringLiteral("inwarehsStockUpdateTabs"));
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:100px;}"));
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 6, 0, 0);
    _table = new QTableWidget(0, 7, page);
    _table->setObjectName(QStringLiteral("inwarehsStockUpdateTable"));
    _table->setHorizontalHeaderLabels({QStringLiteral("工序名称"), QStringLiteral("员工类型"),
                                       QStringLiteral("员工"), QStringLiteral("工价"), QStringLiteral("数量"),
                                       QStringLiteral("时长"), QStringLiteral("备注")});
    _table->verticalHeader()->hide();
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int widths[] = {0, 0, 130, 100, 200, 100, 150};
    for (int c = 2; c < 7; ++c)
        _table->setColumnWidth(c, widths[c]);
    _table->setMinimumHeight(260);
    pageLayout->addWidget(_table, 1);
    _stateLabel = new QLabel(page);
    _stateLabel->setObjectName(QStringLiteral("inwarehsStockUpdateState"));
    _stateLabel->setAlignment(Qt::AlignCenter);
    pageLayout->addWidget(_stateLabel);
    tabs->addTab(page, QStringLiteral("加工人员"));
    body->addWidget(tabs, 1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("保存");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto task = save();
        co_await std::move(task);
    };
    _button = new AsyncCommonDialogButton(std::move(buttons), this);
    _button->setObjectName(QStringLiteral("inwarehsStockUpdateSave"));
    layout->addWidget(_button);

    refresh();
    startDetached(buildRows());
}

InwarehsStockUpdateDialog::~InwarehsStockUpdateDialog() = default;

QCoro::Task<> InwarehsStockUpdateDialog::buildRows() {
    QPointer<InwarehsStockUpdateDialog> self(this);
    std::shared_ptr<StockAllocationVo> record = _record;
    const QString recordId = _recordId;
    const QString nodeId = _nodeId;
    record->feedbackList = std::vector<ProcessFeedbackVo>();
    _load.start();
    auto pending = ProductionReportUpdateRows::fetch(recordId, nodeId);
    const ProductionReportUpdateAnswers answers = co_await std::move(pending);
    if (!inwarehsStockUpdateAlive(self) || self->_record != record ||
        record->id.value_or(QString()) != recordId || record->nodeId.value_or(QString()) != nodeId)
        co_return;
    // A failed load leaves the rows empty and the save refused: it would post them empty.
    _load.answered(ProductionReportUpdateRows::apply(*record, answers));
    refresh();
    Q_EMIT rowsShown();
}

ProcessFeedbackVo* InwarehsStockUpdateDialog::rowAt(int row) const {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return nullptr;
    return &(*_record->feedbackList)[static_cast<std::size_t>(row)];
}

void InwarehsStockUpdateDialog::refresh() {
    switch (_load.state()) {
        case ProductionReportUpdateLoad::State::Loading:
            _stateLabel->setText(QStringLiteral("正在加载加工记录..."));
            _stateLabel->setStyleSheet(QStringLiteral("color:#909399"));
            break;
        case ProductionReportUpdateLoad::State::Failed:
            _stateLabel->setText(QStringLiteral("加工记录加载失败，请关闭后重新打开"));
            _stateLabel->setStyleSheet(QStringLiteral("color:#F56C6C"));
            break;
        case ProductionReportUpdateLoad::State::Ready:
            _stateLabel->clear();
            break;
    }
    _stateLabel->setVisible(_load.state() != ProductionReportUpdateLoad::State::Ready);
    const int count = _record->feedbackList ? static_cast<int>(_record->feedbackList->size()) : 0;
    _table->clearContents();
    _table->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const ProcessFeedbackVo& row = *rowAt(r);
        _table->setRowHeight(r, 48);
        _table->setCellWidget(
            r, 0,
            new ProcessNameWidget(row.processParentId.has_value(),
                                  row.processRequiredFlag == QStringLiteral("Y"), row.vname()));
        auto* type = new ShowEmployeType(row.employeTypeId);
        type->setContentsMargins(6, 0, 6, 0);
        _table->setCellWidget(r, 1, type);
        _table->setCellWidget(r, 2, employeCell(r));
        _table->setCellWidget(r, 3, priceCell(r));
        _table->setCellWidget(r, 4, numberCell(r));
        _table->setCellWidget(r, 5, durationCell(r));
        _table->setCellWidget(r, 6, memoCell(r));
    }
    fitNameColumns();
}

QWidget* InwarehsStockUpdateDialog::employeCell(int r) {
    SelectMasterDataConfig config;
    const ProcessFeedbackVo* row = rowAt(r);
    config.value = row->employeId;
    config.employeTypeGetter = [this, r]() -> std::optional<QString> {
        const ProcessFeedbackVo* current = rowAt(r);
        return current ? current->employeTypeId : std::nullopt;
    };
    config.onChanged = [this, r](const BasicLocalVoPtr& choice) {
        ProcessFeedbackVo* current = rowAt(r);
        if (!current)
            return;
        const auto* employe = dynamic_cast<const EmployeVo*>(choice.get());
        current->employeId = choice ? choice->id : std::nullopt;
        current->teamId = employe ? employe->teamId : std::nullopt;
    };
    auto* picker = new SelectEmploye(std::move(config));
    picker->setObjectName(QStringLiteral("inwarehsStockUpdateEmploye_%1").arg(r));
    return picker;
}

QWidget* InwarehsStockUpdateDialog::priceCell(int r) {
    if (!_hasProductPriceW) {
        auto* none = new QLabel(QStringLiteral("无权限"));
        none->setObjectName(QStringLiteral("inwarehsStockUpdatePrice_%1").arg(r));
        none->setContentsMargins(6, 0, 6, 0);
        none->setStyleSheet(QStringLiteral("color:#909399"));
        return none;
    }
    const ProcessFeedbackVo* row = rowAt(r);
    DecimalBoxConfig config;
    config.value = row->singlePrice;
    config.precision = 6;
    config.placeholder = ProductionReportUpdateRows::wagePlaceholder(*row);
    config.onChanged = [this, r](const std::optional<Decimal>& value) {
        if (ProcessFeedbackVo* current = rowAt(r))
            current->singlePrice = value;
    };
    auto* box = new DecimalBox(std::move(config));
    box->setObjectName(QStringLiteral("inwarehsStockUpdatePrice_%1").arg(r));
    return box;
}

QWidget* InwarehsStockUpdateDialog::numberCell(int r) {
    const ProcessFeedbackVo* row = rowAt(r);
    InputUnitNumberConfig config;
    config.amount = row->number;
    config.unitId = row->unitId ? row->unitId : _record->unitId;
    config.compareUnitId = _record->unitId;
    config.chainUnitId = _record->unitId;
    config.onChanged = [this, r](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        // Stored as entered: the server converts the row's own unit.
        if (ProcessFeedbackVo* current = rowAt(r)) {
            current->number = amount;
            current->unitId = unitId;
        }
    };
    auto* input = new InputUnitNumber2(std::move(config));
    input->setObjectName(QStringLiteral("inwarehsStockUpdateNumber_%1").arg(r));
    return input;
}

QWidget* InwarehsStockUpdateDialog::durationCell(int r) {
    DecimalBoxConfig config;
    config.value = rowAt(r)->duration;
    config.onChanged = [this, r](const std::optional<Decimal>& value) {
        if (ProcessFeedbackVo* current = rowAt(r))
            current->duration = value;
    };
    auto* box = new DecimalBox(std::move(config));
    box->setObjectName(QStringLiteral("inwarehsStockUpdateDuration_%1").arg(r));
    return box;
}

QWidget* InwarehsStockUpdateDialog::memoCell(int r) {
    auto* edit = new QLineEdit(rowAt(r)->memo.value_or(QString()));
    edit->setObjectName(QStringLiteral("inwarehsStockUpdateMemo_%1").arg(r));
    connect(edit, &QLineEdit::textChanged, this, [this, r](const QString& text) {
        if (ProcessFeedbackVo* current = rowAt(r))
            current->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    return edit;
}

void InwarehsStockUpdateDialog::fitNameColumns() {
    // The name and the employee type share what the fixed columns leave, 2.2 : 1.2.
    const int rest = std::max(170, _table->viewport()->width() - inwarehsStockUpdateFixedWidth);
    const int name = rest * 22 / 34;
    _table->setColumnWidth(0, name);
    _table->setColumnWidth(1, rest - name);
}

void InwarehsStockUpdateDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitNameColumns();
}

QCoro::Task<bool> InwarehsStockUpdateDialog::save() {
    QPointer<InwarehsStockUpdateDialog> self(this);
    std::shared_ptr<StockAllocationVo> record = _record;
    if (record->id.value_or(QString()) != _recordId || record->nodeId.value_or(QString()) != _nodeId)
        co_return false;
    if (!_load.canSave()) {
        InfoUtils::warning(_load.refusal());
        co_return false;
    }
    refresh();
    auto pending = CommonDao::doSave(QStringLiteral("biz/process/w/update_by_allocation.do"), *record);
    const CommonMessage reply = co_await std::move(pending);
    if (!inwarehsStockUpdateAlive(self))
        co_return false;
    if (!reply.success) {
        refresh();
        co_return false;
    }
    InfoUtils::success(reply.message);
    completeWorkspaceControl(this, QVariant(true));
    co_return true;
}
