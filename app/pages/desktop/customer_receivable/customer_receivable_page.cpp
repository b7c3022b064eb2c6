#include "pages/desktop/customer_receivable/customer_receivable_page.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/customer_receipt_action_coordinator.h"
#include "components/common/customer_receivable/customer_receivable_controller.h"
#include "components/common/customer_receivable/customer_receivable_summary_rules.h"
#include "components/common/customer_receivable/receipt_draft_controller.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/customer_receivable/customer_account_dialog.h"
#include "components/desktop/customer_receivable/customer_advance_dialog.h"
#include "components/desktop/customer_receivable/customer_receipt_dialog.h"
#include "components/desktop/customer_receivable/customer_receivable_dialog.h"
#include "components/desktop/customer_receivable/customer_receivable_summary_bar.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/app_dio.h"
#include "dao/customer_receivable_http_dao.h"
#include "state/bloc_provider.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString customerReceivablePageSummaryPath = QStringLiteral("biz/customer_receivable/r/summary.ajax");

CustomerReceivableSummaryVo customerReceivablePageRecord(const JsonObject& record) {
    return CustomerReceivableSummaryVo::fromJson(JsonValue(record));
}

DataColumn customerReceivablePageColumn(const QString& label, bool numeric, int width = 0) {
    DataColumn column;
    column.label = label;
    column.numeric = numeric;
    column.width = width;
    return column;
}

// A right-aligned amount that is a link while its action is open.
QWidget* customerReceivablePageAmountCell(const QString& text, const QString& below, bool emphasised,
                                          std::function<void()> onTap, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    QWidget* figure = nullptr;
    QString style = emphasised ? QStringLiteral("font-weight: 600; color: #FFD13438;") : QString();
    if (onTap) {
        auto* link = new QPushButton(text, cell);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: right; padding: 0;"
                                           " text-decoration: underline; font-weight: 600; color: %1; }")
                                .arg(emphasised ? QStringLiteral("#FFD13438") : QStringLiteral("#FF1677FF")));
        QObject::connect(link, &QPushButton::clicked, cell, std::move(onTap));
        figure = link;
    } else {
        auto* label = new QLabel(text, cell);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(style);
        figure = label;
    }
    figure->setObjectName(QStringLiteral("customerReceivableCellFigure"));
    layout->addWidget(figure, 0, Qt::AlignRight);
    if (!below.isEmpty()) {
        auto* count = new QLabel(below, cell);
        count->setAlignment(Qt::AlignRight);
        count->setStyleSheet(QStringLiteral("color: #FF8A94A6; font-size: 11px;"));
        layout->addWidget(count, 0, Qt::AlignRight);
    }
    return cell;
}

// Runs a row action on the page while it lives; by value, as the row's button may go first.
QCoro::Task<> customerReceivablePageRun(QPointer<CustomerReceivablePage> page,
                                        std::function<QCoro::Task<>(CustomerReceivablePage&)> action) {
    if (!page)
        co_return;
    auto task = action(*page);
    co_await std::move(task);
}

}  // namespace

CustomerReceivablePagePorts CustomerReceivablePagePorts::app(BlocProvider& provider) {
    CustomerReceivablePagePorts ports;
    ports.provider = &provider;
    ports.clock = &AppClock::system();
    ports.dao = std::make_shared<CustomerReceivableHttpDao>(AppDio::instance());
    const QString key = QString::fromLatin1(CustomerReceivablePage::summaryPreferenceKey);
    ports.readSummaryPreference = [key]() -> std::optional<bool> {
        return AppSp::hasPresf() ? AppSp::presf().getBool(key) : std::nullopt;
    };
    ports.writeSummaryPreference = [key](bool visible) {
        if (AppSp::hasPresf())
            AppSp::presf().setBool(key, visible);  // a failed write only loses the choice
    };
    return ports;
}

CustomerReceivablePage::CustomerReceivablePage(CustomerReceivablePagePorts ports, QWidget* parent)
    : QWidget(parent)
    , _ports(std::move(ports))
    , _listState(this)
    , _holder(std::make_shared<CustomerReceivableSearchDataHolder>(_ports.clock->now().date())) {
    setObjectName(QStringLiteral("customerReceivablePage"));
    _listState.didChangeDependencies();

    _summaryEnabled = _ports.readSummaryPreference ? _ports.readSummaryPreference().value_or(false) : false;
    _controller = std::make_unique<CustomerReceivableController>(*_ports.dao);
    _receiptActions =
        std::make_unique<CustomerReceiptActionCoordinator>(CustomerOutstandingReceivableLoader(*_ports.dao));
    _controller->summaryVisible = _summaryEnabled;
    connect(_controller.get(), &CustomerReceivableController::changed, this,
            [this] { onControllerChanged(); });

    DataRowsBuilder rows = [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records) {
            const CustomerReceivableSummaryVo summary = customerReceivablePageRecord(record);
            const CustomerReceivableSummaryRowRules rules = CustomerReceivableSummaryRowRules::of(summary);
            out.append(DataTableRow{
                record,
                {summary.customerId.value_or(QString()), rules.amountText(summary.sendAmount),
                 rules.amountText(summary.returnAmount), rules.amountText(summary.pendingReceivableAmount),
                 rules.amountText(summary.receivableAmount), rules.amountText(summary.discountAmount),
                 rules.amountText(summary.receivedAmount), rules.amountText(summary.unpaidAmount),
                 rules.amountText(summary.advanceBalanceAmount), QString()}});
        }
        return out;
    };
    _source =
        new BasicDataSourceAsync(true, customerReceivablePageSummaryPath, std::move(rows), _holder, {}, this);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.context.dictionaries = &_ports.provider->dictionaryBLoC();
    search.context.locals = [provider = _ports.provider](const QString& key) { return provider->local(key); };
    search.context.clock = _ports.clock;
    search.itemsBuilder = [this, context = search.context](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        QWidget* customer = makeSearchLocalVo(_holder, QStringLiteral("simple#customerId"),
                                              QStringLiteral("客户"), QStringLiteral("customer"),
                                              QStringLiteral("客户查询"), refresh, context, {}, parent);
        customer->setFixedWidth(220);
        return QList<QWidget*>{customer, statisticsDateFilter(QStringLiteral("统计起始日期"), true, parent),
                               statisticsDateFilter(QStringLiteral("统计结束日期"), false, parent)};
    };
    search.actions = [this](QWidget* parent) {
        _summaryToggle = new QToolButton(parent);
        _summaryToggle->setObjectName(QStringLiteral("customerReceivableSummaryToggle"));
        _summaryToggle->setToolTip(QStringLiteral("加载/隐藏统计"));
        _summaryToggle->setAutoRaise(true);
        connect(_summaryToggle, &QToolButton::clicked, this, [this] { startDetached(toggleSummary()); });
        return QList<QWidget*>{_summaryToggle};
    };
    _searchArea = new TableSearchArea(search, body);
    layout->addWidget(_searchArea);
    connect(_holder.get(), &SearchDataHolder::notified, this, [this] { onHolderNotified(); });

    _summaryBar = new CustomerReceivableSummaryBar(body);
    layout->addWidget(_summaryBar);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns();
    table.hasResource = true;
    table.minWidth = 1580;
    table.fontSize = 13;
    table.dataRowHeight = 48;
    table.onDataChanged = [self = QPointer<CustomerReceivablePage>(this)] {
        if (self)
            startDetached(self->refreshSummaryForTableChange());
    };
    _table = new BasicDataTable(table, *_ports.clock, body);
    layout->addWidget(_table, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(body));
    onControllerChanged();
}

CustomerReceivablePage::~CustomerReceivablePage() {
    // The table follows the source until it goes: it goes first. A receipt action in
    // flight ends as superseded and opens nothing.
    delete _table;
    _source->dispose();
    _receiptActions->dispose();
    disconnect(_controller.get(), nullptr, this, nullptr);
    disconnect(_holder.get(), nullptr, this, nullptr);
}

VMDatePicker* CustomerReceivablePage::startDatePicker() const {
    return _startPicker.data();
}

VMDatePicker* CustomerReceivablePage::endDatePicker() const {
    return _endPicker.data();
}

QList<DataColumn> CustomerReceivablePage::columns() {
    QPointer<CustomerReceivablePage> self(this);
    auto run = [self](std::function<QCoro::Task<>(CustomerReceivablePage&)> action) {
        if (self)
            startDetached(action(*self));
    };
    DataColumn customer = customerReceivablePageColumn(QStringLiteral("客户"), false);
    customer.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const std::optional<QString> id = customerReceivablePageRecord(row.record).customerId;
        auto* name = new ShowCustomer(id && !id->isEmpty() ? id : std::nullopt, {}, parent);
        name->setObjectName(QStringLiteral("customerReceivableCustomerName"));
        return name;
    };
    DataColumn pending = customerReceivablePageColumn(QStringLiteral("待建应收"), true);
    pending.cellWidget = [run](const DataTableRow& row, int, QWidget* parent) {
        const CustomerReceivableSummaryVo summary = customerReceivablePageRecord(row.record);
        const auto rules = CustomerReceivableSummaryRowRules::of(summary);
        std::function<void()> tap;
        if (rules.canCreate)
            tap = [run, summary] {
                run([summary](CustomerReceivablePage& p) { return p.showReceivableDialog(summary); });
            };
        return customerReceivablePageAmountCell(
            rules.amountText(summary.pendingReceivableAmount),
            QString::number(summary.pendingLineCount.value_or(0)) + QStringLiteral(" 笔"), false,
            std::move(tap), parent);
    };
    DataColumn unpaid = customerReceivablePageColumn(QStringLiteral("未收金额"), true);
    unpaid.cellWidget = [run](const DataTableRow& row, int, QWidget* parent) {
        const CustomerReceivableSummaryVo summary = customerReceivablePageRecord(row.record);
        const auto rules = CustomerReceivableSummaryRowRules::of(summary);
        std::function<void()> tap;
        if (rules.canReceive)
            tap = [run, summary] {
                run([summary](CustomerReceivablePage& p) { return p.showReceiptDialog(summary); });
            };
        return customerReceivablePageAmountCell(rules.amountText(summary.unpaidAmount), {},
                                                rules.amountsVisible, std::move(tap), parent);
    };
    DataColumn advance = customerReceivablePageColumn(QStringLiteral("预收余额"), true);
    advance.cellWidget = [run](const DataTableRow& row, int, QWidget* parent) {
        const CustomerReceivableSummaryVo summary = customerReceivablePageRecord(row.record);
        const auto rules = CustomerReceivableSummaryRowRules::of(summary);
        std::function<void()> tap;
        if (rules.canRecordAdvance) {
            const QString id = summary.customerId.value_or(QString());
            tap = [run, id] {
                run([id](CustomerReceivablePage& p) {
                    return p.showCustomerDocuments(id, CustomerAccountTab::advance);
                });
            };
        }
        return customerReceivablePageAmountCell(rules.amountText(summary.advanceBalanceAmount), {}, false,
                                                std::move(tap), parent);
    };
    DataColumn actions = customerReceivablePageColumn(QStringLiteral("操作"), false, 310);
    actions.cellWidget = [this](const DataTableRow& row, int, QWidget* parent) {
        return actionCell(row, parent);
    };
    return {customer,
            customerReceivablePageColumn(QStringLiteral("发货金额"), true),
            customerReceivablePageColumn(QStringLiteral("退货金额"), true),
            pending,
            customerReceivablePageColumn(QStringLiteral("应收金额"), true),
            customerReceivablePageColumn(QStringLiteral("优惠金额"), true),
            customerReceivablePageColumn(QStringLiteral("已收金额"), true),
            unpaid,
            advance,
            actions};
}

QWidget* CustomerReceivablePage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<CustomerReceivablePage> self(this);
    const CustomerReceivableSummaryVo summary = customerReceivablePageRecord(row.record);
    const auto rules = CustomerReceivableSummaryRowRules::of(summary);
    const QString id = summary.customerId.value_or(QString());
    auto item = [self](const QString& label, bool enabled,
                       std::function<QCoro::Task<>(CustomerReceivablePage&)> action) {
        RowButtonItem button{label, {}, [self, action] { return customerReceivablePageRun(self, action); }};
        button.disabled = !enabled;
        return button;
    };
    QList<RowButtonItem> items{
        item(QStringLiteral("创建应收"), rules.canCreate,
             [summary](CustomerReceivablePage& p) { return p.showReceivableDialog(summary); }),
        item(QStringLiteral("收款"), rules.canReceive,
             [summary](CustomerReceivablePage& p) { return p.showReceiptDialog(summary); }),
        item(QStringLiteral("预收款"), rules.canRecordAdvance,
             [id](CustomerReceivablePage& p) -> QCoro::Task<> {
                 auto advance = p.showAdvanceDialog(id);
                 co_await std::move(advance);
             }),
        item(QStringLiteral("查看"), rules.canView,
             [id](CustomerReceivablePage& p) { return p.showCustomerDocuments(id); })};
    auto* buttons = new TableRowButton(4, items, parent);
    buttons->setObjectName(QStringLiteral("customerReceivableRowActions"));
    return buttons;
}

QWidget* CustomerReceivablePage::statisticsDateFilter(const QString& label, bool start, QWidget* parent) {
    auto* field = new QWidget(parent);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(label, field));
    VMDatePicker2Config config;
    config.value =
        (start ? _holder->statisticsStartDate() : _holder->statisticsEndDate()).value_or(QString());
    config.onChanged = [this, start](const std::optional<QString>& date) {
        start ? changeStatisticsStartDate(date) : changeStatisticsEndDate(date);
    };
    auto* picker = new VMDatePicker(toDatePickerConfig(config), *_ports.clock, field);
    picker->setObjectName(start ? QStringLiteral("customerReceivableStartDate")
                                : QStringLiteral("customerReceivableEndDate"));
    layout->addWidget(picker, 1);
    field->setFixedWidth(280);
    (start ? _startPicker : _endPicker) = picker;
    return field;
}

void CustomerReceivablePage::changeStatisticsStartDate(const std::optional<QString>& date) {
    _holder->setStatisticsStartDate(date);
    _source->refreshDatasource();
}

void CustomerReceivablePage::changeStatisticsEndDate(const std::optional<QString>& date) {
    _holder->setStatisticsEndDate(date);
    _source->refreshDatasource();
}

void CustomerReceivablePage::onHolderNotified() {
    // A removed tag or the clear button also empties the picker.
    for (auto [picker, start] : {std::pair{_startPicker.data(), true}, std::pair{_endPicker.data(), false}}) {
        if (!picker)
            continue;
        const QString date =
            (start ? _holder->statisticsStartDate() : _holder->statisticsEndDate()).value_or(QString());
        if (picker->startField()->text() == date)
            continue;
        VMDatePicker2Config config;
        config.value = date;
        config.onChanged = [this, start](const std::optional<QString>& picked) {
            start ? changeStatisticsStartDate(picked) : changeStatisticsEndDate(picked);
        };
        picker->setConfig(toDatePickerConfig(config));
    }
}

void CustomerReceivablePage::onControllerChanged() {
    if (_summaryToggle) {
        const bool shown = _controller->summaryVisible;
        _summaryToggle->setIcon(
            style()->standardIcon(shown ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
        _summaryToggle->setCheckable(true);
        _summaryToggle->setChecked(shown);
        _summaryToggle->setEnabled(!_controller->summaryLoading());
    }
    _summaryBar->setSummaries(_controller->summaries(), _controller->summaryVisible);
}

// ---- Reloads -------------------------------------------------------------------------------

QCoro::Task<> CustomerReceivablePage::refreshFinanceData() {
    _source->refreshDatasource();
    auto summary = refreshVisibleSummary();
    co_await std::move(summary);
}

QCoro::Task<> CustomerReceivablePage::refreshVisibleSummary() {
    if (!_controller->summaryVisible)
        co_return;
    auto load = _controller->loadSummaryBySearchParams(_holder->toJson());
    co_await std::move(load);
}

QCoro::Task<> CustomerReceivablePage::refreshSummaryForTableChange() {
    // A load already running is left to finish, even for older conditions.
    if (!_summaryEnabled || _controller->summaryLoading())
        co_return;
    auto load = _controller->showSummaryBySearchParams(_holder->toJson());
    co_await std::move(load);
}

QCoro::Task<> CustomerReceivablePage::toggleSummary() {
    if (_summaryEnabled) {
        _summaryEnabled = false;
        _controller->hideSummary();
        if (_ports.writeSummaryPreference)
            _ports.writeSummaryPreference(false);
        co_return;
    }
    _summaryEnabled = true;
    auto load = _controller->showSummaryBySearchParams(_holder->toJson());
    if (_ports.writeSummaryPreference)
        _ports.writeSummaryPreference(true);
    co_await std::move(load);
}

// ---- Row actions ---------------------------------------------------------------------------

QCoro::Task<> CustomerReceivablePage::showReceivableDialog(CustomerReceivableSummaryVo row) {
    if (!row.customerId || row.customerId->isEmpty())
        co_return;
    QPointer<CustomerReceivablePage> self(this);
    std::function<QWidget*(QWidget*)> builder =
        [customerId = *row.customerId, start = _holder->statisticsStartDate(),
         end = _holder->statisticsEndDate(), dao = _ports.dao, clock = _ports.clock,
         dictionaries = _ports.provider ? &_ports.provider->dictionaryBLoC() : nullptr](QWidget* parent) {
            return static_cast<QWidget*>(
                new CustomerReceivableDialog(customerId, start, end, dao, *clock, parent, dictionaries));
        };
    auto dialog = _listState.showListBusinessDialog(std::move(builder));
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (!self)
        co_return;
    std::function<QCoro::Task<>()> refresh = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto refreshing = self->refreshFinanceData();
        co_await std::move(refreshing);
    };
    auto refreshing = refreshCustomerBalanceIfChanged(result, std::move(refresh));
    co_await std::move(refreshing);
}

QCoro::Task<> CustomerReceivablePage::showReceiptDialog(CustomerReceivableSummaryVo row) {
    if (!row.customerId || row.customerId->isEmpty())
        co_return;
    QPointer<CustomerReceivablePage> self(this);
    const QString customerId = *row.customerId;
    const std::optional<Decimal> advance = row.advanceBalanceAmount;
    std::shared_ptr<const CustomerReceivableDao> dao = _ports.dao;
    AppClock* clock = _ports.clock;
    auto onEmpty = [self] {
        if (self && isWidgetMounted(self.data()))
            InfoUtils::warning(QStringLiteral("暂无未收款或部分收款的应收单"));
    };
    DictionaryBLoC* dictionaries = _ports.provider ? &_ports.provider->dictionaryBLoC() : nullptr;
    auto openDialog = [self, customerId, advance, dao, clock,
                       dictionaries](std::vector<CustomerReceivableBillVo> bills) -> QCoro::Task<bool> {
        if (!self || !isWidgetMounted(self.data()))
            co_return false;
        std::function<QWidget*(QWidget*)> builder = [customerId, bills, advance, dao, clock,
                                                     dictionaries](QWidget* parent) {
            CustomerReceiptDialog::SaveAction save =
                [dao](CustomerReceiptCreateRequest request) -> QCoro::Task<bool> {
                auto saving = dao->saveReceipt(request.toJson());
                const CommonMessage reply = co_await std::move(saving);
                co_return reply.success;
            };
            return static_cast<QWidget*>(
                new CustomerReceiptDialog(customerId, bills, advance, std::move(save), *clock, parent, dictionaries));
        };
        auto dialog = self->_listState.showListBusinessDialog(std::move(builder));
        const std::optional<QVariant> result = co_await std::move(dialog);
        co_return result && result->typeId() == QMetaType::Bool && result->toBool();
    };
    auto refresh = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto refreshing = self->refreshFinanceData();
        co_await std::move(refreshing);
    };
    try {
        auto action = _receiptActions->run(customerId, onEmpty, openDialog, refresh);
        co_await std::move(action);
    } catch (...) {
        // The dialog reported its own failure; the page adds nothing.
    }
}

QCoro::Task<bool> CustomerReceivablePage::showAdvanceDialog(QString customerId) {
    if (!_listState.workspaceReadAlive())
        co_return false;
    QPointer<CustomerReceivablePage> self(this);
    std::shared_ptr<const CustomerReceivableDao> dao = _ports.dao;
    AppClock* clock = _ports.clock;
    DictionaryBLoC* dictionaries = &_ports.provider->dictionaryBLoC();
    std::function<QWidget*(QWidget*)> builder = [customerId, dao, clock, dictionaries](QWidget* parent) {
        CustomerAdvanceDialog::SaveAction save = [dao](CustomerAdvanceVo advance) -> QCoro::Task<bool> {
            auto saving = dao->saveAdvance(advance.toJson());
            const CommonMessage reply = co_await std::move(saving);
            co_return reply.success;
        };
        return static_cast<QWidget*>(
            new CustomerAdvanceDialog(customerId, std::move(save), *clock, dictionaries, parent));
    };
    auto dialog = _listState.showListBusinessDialog(std::move(builder));
    const std::optional<QVariant> result = co_await std::move(dialog);
    const bool saved = result && result->typeId() == QMetaType::Bool && result->toBool();
    if (saved && self && self->_listState.workspaceReadAlive()) {
        auto refresh = self->refreshFinanceData();
        co_await std::move(refresh);
    }
    co_return saved;
}

QCoro::Task<> CustomerReceivablePage::showCustomerDocuments(QString customerId,
                                                            CustomerAccountTab initialTab) {
    if (customerId.isEmpty() || !isWidgetMounted(this))
        co_return;
    QPointer<CustomerReceivablePage> self(this);
    auto changed = std::make_shared<bool>(false);
    std::shared_ptr<const CustomerReceivableDao> dao = _ports.dao;
    CustomerReceivableController* controller = _controller.get();
    AppClock* clock = _ports.clock;
    DictionaryBLoC* dictionaries = &_ports.provider->dictionaryBLoC();
    std::function<QWidget*(QWidget*)> builder = [=](QWidget* parent) {
        return static_cast<QWidget*>(new CustomerAccountDialog(
            customerId, *dao, *controller, initialTab, [changed] { *changed = true; }, *clock, dictionaries,
            parent));
    };
    auto dialog = _listState.showListBusinessDialog(std::move(builder));
    co_await std::move(dialog);
    if (*changed && self && self->_listState.workspaceReadAlive()) {
        auto refresh = self->refreshFinanceData();
        co_await std::move(refresh);
    }
}

void CustomerReceivablePage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("CustomerReceivablePage"),
                           [](const RoutePageContext&, QWidget* parent) {
                               return static_cast<QWidget*>(new CustomerReceivablePage(
                                   CustomerReceivablePagePorts::app(BlocProvider::of(parent)), parent));
                           });
}
