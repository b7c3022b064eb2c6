#pragma once

#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"
#include "model/biz/customer_finance_vo.h"
#include "pages/desktop/table/workspace_list_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class CustomerReceiptActionCoordinator;
class CustomerReceivableController;
class CustomerReceivableDao;
class CustomerReceivableSearchDataHolder;
class CustomerReceivableSummaryBar;
class QToolButton;
class RoutePageRegistry;
class TableSearchArea;
class VMDatePicker;
struct DataColumn;
struct DataTableRow;

// What the receivables page needs from the app; tests hand in their own.
struct CustomerReceivablePagePorts {
    BlocProvider* provider = nullptr;
    AppClock* clock = nullptr;
    std::shared_ptr<const CustomerReceivableDao> dao;
    // The stored choice to see the overview figures; none when never stored.
    std::function<std::optional<bool>()> readSummaryPreference;
    std::function<void(bool)> writeSummaryPreference;

    static CustomerReceivablePagePorts app(BlocProvider& provider);
};

// "/customer_receivable": one row per customer with its totals over the statistics period,
// the overview figures above (loaded only when switched on) and four row actions: create a
// bill, take a receipt, record an advance, open the customer's account. Every dialog that
// saved something reloads the table and the shown figures.
class CustomerReceivablePage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* summaryPreferenceKey = "customer_receivable_summary_visible";

    explicit CustomerReceivablePage(CustomerReceivablePagePorts ports, QWidget* parent = nullptr);
    ~CustomerReceivablePage() override;

    CustomerReceivableController& controller() const { return *_controller; }
    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }
    CustomerReceivableSummaryBar* summaryBar() const { return _summaryBar; }
    QToolButton* summaryToggle() const { return _summaryToggle; }
    VMDatePicker* startDatePicker() const;
    VMDatePicker* endDatePicker() const;
    const std::shared_ptr<CustomerReceivableSearchDataHolder>& holder() const { return _holder; }
    bool summaryEnabled() const { return _summaryEnabled; }

    // The row actions.
    QCoro::Task<> showReceivableDialog(CustomerReceivableSummaryVo row);
    QCoro::Task<> showReceiptDialog(CustomerReceivableSummaryVo row);
    QCoro::Task<bool> showAdvanceDialog(QString customerId);
    QCoro::Task<> showCustomerDocuments(QString customerId,
                                        CustomerAccountTab initialTab = CustomerAccountTab::receivable);

    QCoro::Task<> refreshFinanceData();
    QCoro::Task<> toggleSummary();
    void changeStatisticsStartDate(const std::optional<QString>& date);
    void changeStatisticsEndDate(const std::optional<QString>& date);

    static void registerRoute(RoutePageRegistry& screens);

private:
    QCoro::Task<> refreshVisibleSummary();
    QCoro::Task<> refreshSummaryForTableChange();
    QList<DataColumn> columns();
    QWidget* statisticsDateFilter(const QString& label, bool start, QWidget* parent);
    QWidget* actionCell(const DataTableRow& row, QWidget* parent);
    void onControllerChanged();
    void onHolderNotified();

    CustomerReceivablePagePorts _ports;
    WorkspaceListState _listState;
    bool _summaryEnabled = false;
    std::shared_ptr<CustomerReceivableSearchDataHolder> _holder;
    std::unique_ptr<CustomerReceivableController> _controller;
    std::unique_ptr<CustomerReceiptActionCoordinator> _receiptActions;
    BasicDataSourceAsync* _source = nullptr;
    TableSearchArea* _searchArea = nullptr;
    CustomerReceivableSummaryBar* _summaryBar = nullptr;
    QToolButton* _summaryToggle = nullptr;
    QPointer<VMDatePicker> _startPicker;
    QPointer<VMDatePicker> _endPicker;
    BasicDataTable* _table = nullptr;
};
