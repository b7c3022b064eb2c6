#include "pages/desktop/customer_receivable/customer_receivable_page.h"

#include "app/components/common/customer_receivable/scripted_customer_receivable_dao.h"
#include "app/components/desktop/basic/picker_test_support.h"
#include "app/components/desktop/customer_receivable/customer_receivable_screenshots.h"
#include "components/common/customer_receivable/customer_receivable_controller.h"
#include "components/common/customer_receivable/customer_receivable_summary_rules.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/customer_receivable/customer_receipt_dialog.h"
#include "components/desktop/customer_receivable/customer_receivable_summary_bar.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/navigator.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString receivablePageSummaryPath = QStringLiteral("biz/customer_receivable/r/summary.ajax");

JsonObject receivablePageSummary(const char* customerId,
                                 std::initializer_list<std::pair<const char*, JsonValue>> changes) {
    JsonObject row{{QStringLiteral("customerId"), QString::fromLatin1(customerId)},
                   {QStringLiteral("sendAmount"), QStringLiteral("1200")},
                   {QStringLiteral("returnAmount"), QStringLiteral("200")},
                   {QStringLiteral("pendingReceivableAmount"), QStringLiteral("300.50")},
                   {QStringLiteral("pendingLineCount"), 2},
                   {QStringLiteral("receivableAmount"), QStringLiteral("700")},
                   {QStringLiteral("discountAmount"), QStringLiteral("0")},
                   {QStringLiteral("receivedAmount"), QStringLiteral("200")},
                   {QStringLiteral("unpaidAmount"), QStringLiteral("500")},
                   {QStringLiteral("advanceBalanceAmount"), QStringLiteral("80")},
                   {QStringLiteral("hasPricePermission"), true}};
    for (const auto& [key, value] : changes) {
        if (value.isNull())
            row.remove(QString::fromLatin1(key));
        else
            row.insert(QString::fromLatin1(key), value);
    }
    return row;
}

class CustomerReceivablePageTest : public PickerWindowTest {
protected:
    FakeClock clock{QDateTime(QDate(2024, 3, 8), QTime(10, 0))};
    std::shared_ptr<ScriptedCustomerReceivableDao> dao = std::make_shared<ScriptedCustomerReceivableDao>();
    std::optional<bool> storedPreference;
    QList<bool> preferenceWrites;
    QStringList notices;
    JsonArray rows;
    std::unique_ptr<QWidget> host;
    Navigator* navigator = nullptr;
    QPointer<CustomerReceivablePage> page;

    void SetUp() override {
        PickerWindowTest::SetUp();
        provider->local(QStringLiteral("customer"))->add(pickerRecord("C1", "华东客户"));
        provider->local(QStringLiteral("customer"))->add(pickerRecord("C2", "华南客户"));
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
        server.route(receivablePageSummaryPath, [this](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(rows)},
                                                        {QStringLiteral("total"), qint64(rows.size())}}));
        });
    }
    void TearDown() override {
        host.reset();
        InfoUtils::setNoticePresenter({});
        PickerWindowTest::TearDown();
    }

    CustomerReceivablePage& openPage() {
        CustomerReceivablePagePorts ports;
        ports.provider = provider.get();
        ports.clock = &clock;
        ports.dao = dao;
        ports.readSummaryPreference = [this] { return storedPreference; };
        ports.writeSummaryPreference = [this](bool visible) {
            storedPreference = visible;
            preferenceWrites << visible;
        };
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(host.get());
        layout->addWidget(navigator);
        navigator->push(new PageRoute(QStringLiteral("customerReceivable"), [this, ports](QWidget* parent) {
            page = new CustomerReceivablePage(ports, parent);
            return page.data();
        }));
        host->resize(1700, 640);
        host->show();
        processEventsFor(std::chrono::milliseconds(0));
        EXPECT_TRUE(waitUntil([&] {
            return server.requestCount(receivablePageSummaryPath) > 0 && tableRows() == rows.size();
        }));
        processEventsFor(std::chrono::milliseconds(20));
        return *page;
    }
    int tableRows() const {
        if (!page)
            return -1;
        return static_cast<DataTableModel*>(page->table()->view()->model())->realRows();
    }
    QString cell(int row, int column) const {
        return page->table()->view()->model()->index(row, column).data().toString();
    }
    // The figure a cell shows: its own widget's figure where it has one.
    QString shown(int row, int column) const {
        if (QWidget* w = cellWidget(row, column)) {
            if (auto* button = w->findChild<QPushButton*>(QStringLiteral("customerReceivableCellFigure")))
                return button->text();
            if (auto* label = w->findChild<QLabel*>(QStringLiteral("customerReceivableCellFigure")))
                return label->text();
        }
        return cell(row, column);
    }
    QWidget* cellWidget(int row, int column) const {
        QTableView* view = page->table()->view();
        return view->indexWidget(view->model()->index(row, column));
    }
    // The enabled actions of a row's action bar, in order.
    QStringList enabledActions(int row) const {
        QStringList out;
        auto* bar = qobject_cast<TableRowButton*>(cellWidget(row, 9));
        if (!bar)
            return {QStringLiteral("<no bar>")};
        for (TableHyperlinkButton* b : bar->buttons()) {
            if (b->isEnabled())
                out << b->text().trimmed();
        }
        return out;
    }
    int loadSummaryCalls() const {
        return int(std::count_if(dao->calls.begin(), dao->calls.end(),
                                 [](const auto& c) { return c.method == QStringLiteral("loadSummary"); }));
    }
};

TEST_F(CustomerReceivablePageTest, RowsShowAmountsAndOfferActionsByPermissionAndFigures) {
    rows = JsonArray{
        JsonValue(receivablePageSummary("C1", {})),
        JsonValue(receivablePageSummary("C2", {{"hasPricePermission", false}})),
        JsonValue(receivablePageSummary("C1", {{"discountAmount", JsonValue()}})),
        JsonValue(
            receivablePageSummary("C1", {{"pendingLineCount", 0}, {"unpaidAmount", QStringLiteral("0")}})),
        JsonValue(receivablePageSummary("", {})),
    };
    openPage();
    ASSERT_EQ(tableRows(), 5);

    // The request carries the default statistics start, 1 January of this year.
    const JsonValue body = server.lastRequest(receivablePageSummaryPath)->json();
    ASSERT_TRUE(body.isObject());
    EXPECT_EQ(body.toObject().value(u"date#filledDate#>=").toString(), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(body.toObject().contains(u"date#filledDate#<="));
    EXPECT_EQ(page->searchArea()->tagTexts().join(u'|'), QStringLiteral("统计起始日期:2024-01-01"));

    struct Case {
        int row;
        QStringList amounts;  // 发货, 退货, 待建, 应收, 优惠, 已收, 未收, 预收
        QStringList actions;
    };
    const QStringList hidden(8, QStringLiteral("***"));
    const std::vector<Case> cases{
        {0, {"1200", "200", "300.5", "700", "0", "200", "500", "80"}, {"创建应收", "收款", "预收款", "查看"}},
        {1, hidden, {"查看"}},
        {2, hidden, {"查看"}},
        {3, {"1200", "200", "300.5", "700", "0", "200", "0", "80"}, {"预收款", "查看"}},
        {4, {"1200", "200", "300.5", "700", "0", "200", "500", "80"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QStringList amounts;
        for (int column = 1; column <= 8; ++column)
            amounts << shown(c.row, column);
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(enabledActions(c.row), c.actions);
        // A tappable figure is a button; a closed one is only text.
        const bool pendingLink = c.actions.contains(QStringLiteral("创建应收"));
        EXPECT_EQ(cellWidget(c.row, 3)->findChild<QPushButton*>() != nullptr, pendingLink);
        EXPECT_EQ(cellWidget(c.row, 7)->findChild<QPushButton*>() != nullptr,
                  c.actions.contains(QStringLiteral("收款")));
        EXPECT_EQ(cellWidget(c.row, 8)->findChild<QPushButton*>() != nullptr,
                  c.actions.contains(QStringLiteral("预收款")));
    }
    EXPECT_EQ(cellWidget(3, 3)->findChildren<QLabel*>().last()->text(), QStringLiteral("0 笔"));
    EXPECT_EQ(cellWidget(0, 3)->findChildren<QLabel*>().last()->text(), QStringLiteral("2 笔"));
    saveCustomerReceivableScreenshot(page.data(), QStringLiteral("customer_receivable_page.png"));
}

TEST_F(CustomerReceivablePageTest, OverviewStaysHiddenUntilSwitchedOnAndDropsALateReplyWhenSwitchedOff) {
    rows = JsonArray{JsonValue(receivablePageSummary("C1", {}))};
    openPage();
    // No stored choice: nothing loads and every figure is hidden.
    EXPECT_EQ(loadSummaryCalls(), 0);
    EXPECT_EQ(page->summaryBar()->figureText(QStringLiteral("未收金额")), QStringLiteral("***"));
    ASSERT_NE(page->summaryToggle(), nullptr);
    EXPECT_FALSE(page->summaryToggle()->isChecked());

    page->summaryToggle()->click();
    ASSERT_TRUE(waitUntil([&] { return dao->pendingCount() == 1; }));
    EXPECT_EQ(preferenceWrites, QList<bool>{true});
    EXPECT_FALSE(page->summaryToggle()->isEnabled());  // while loading
    EXPECT_EQ(dao->calls.back().parameters.value(u"date#filledDate#>=").toString(),
              QStringLiteral("2024-01-01"));
    dao->reply(0,
               JsonArray{JsonValue(receivablePageSummary("C1", {})),
                         JsonValue(receivablePageSummary("C2", {{"unpaidAmount", QStringLiteral("0.25")}}))});
    ASSERT_TRUE(waitUntil([&] {
        return page->summaryBar()->figureText(QStringLiteral("未收金额")) == QStringLiteral("500.25");
    }));
    EXPECT_EQ(page->summaryBar()->figureText(QStringLiteral("发货金额")), QStringLiteral("2400"));
    EXPECT_TRUE(page->summaryToggle()->isChecked());
    EXPECT_TRUE(page->summaryToggle()->isEnabled());

    // A reload after a write brings the figures again; switching off meanwhile hides them
    // at once and the late reply changes nothing.
    startDetached(page->refreshFinanceData());
    ASSERT_TRUE(waitUntil([&] { return dao->pendingCount() >= 2; }));
    EXPECT_FALSE(page->summaryToggle()->isEnabled());
    startDetached(page->toggleSummary());
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(preferenceWrites, (QList<bool>{true, false}));
    EXPECT_EQ(page->summaryBar()->figureText(QStringLiteral("未收金额")), QStringLiteral("***"));
    dao->reply(1, JsonArray{JsonValue(receivablePageSummary("C1", {}))});
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(page->summaryBar()->figureText(QStringLiteral("未收金额")), QStringLiteral("***"));
    EXPECT_FALSE(page->summaryToggle()->isChecked());
}

TEST_F(CustomerReceivablePageTest, AStoredChoiceLoadsTheOverviewWithTheTablesFirstPage) {
    storedPreference = true;
    dao->answer = [](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method == QStringLiteral("loadSummary"))
            return JsonArray{JsonValue(receivablePageSummary("C1", {}))};
        return std::nullopt;
    };
    rows = JsonArray{JsonValue(receivablePageSummary("C1", {}))};
    openPage();
    ASSERT_TRUE(waitUntil([&] { return loadSummaryCalls() == 1; }));
    ASSERT_TRUE(waitUntil(
        [&] { return page->summaryBar()->figureText(QStringLiteral("应收金额")) == QStringLiteral("700"); }));
    EXPECT_TRUE(preferenceWrites.isEmpty());

    // A new end date reloads the table and, through its first page, the figures.
    page->changeStatisticsEndDate(QStringLiteral("2024-02-29"));
    ASSERT_TRUE(waitUntil([&] { return loadSummaryCalls() == 2; }));
    EXPECT_EQ(dao->calls.back().parameters.value(u"date#filledDate#<=").toString(),
              QStringLiteral("2024-02-29"));
    EXPECT_EQ(server.lastRequest(receivablePageSummaryPath)
                  ->json()
                  .toObject()
                  .value(u"date#filledDate#<=")
                  .toString(),
              QStringLiteral("2024-02-29"));

    // Clearing every condition also empties the pickers and drops the dates from the request.
    page->searchArea()->clearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return loadSummaryCalls() == 3; }));
    EXPECT_TRUE(page->startDatePicker()->startField()->text().isEmpty());
    EXPECT_TRUE(page->endDatePicker()->startField()->text().isEmpty());
    EXPECT_FALSE(dao->calls.back().parameters.contains(u"date#filledDate#>="));
}

TEST_F(CustomerReceivablePageTest, ReceiptOpensTheDialogOnlyForOpenBillsAndWarnsOtherwise) {
    rows = JsonArray{JsonValue(receivablePageSummary("C1", {}))};
    bool open = false;
    dao->answer = [&open](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method != QStringLiteral("loadReceivables"))
            return std::nullopt;
        JsonObject settled{{QStringLiteral("id"), QStringLiteral("B1")},
                           {QStringLiteral("customerId"), QStringLiteral("C1")},
                           {QStringLiteral("sts"), QStringLiteral("Y")},
                           {QStringLiteral("unpaidAmount"), QStringLiteral("0")}};
        JsonArray bills{JsonValue(settled)};
        if (open)
            bills.append(JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("B2")},
                                              {QStringLiteral("customerId"), QStringLiteral("C1")},
                                              {QStringLiteral("sts"), QStringLiteral("N")},
                                              {QStringLiteral("receivableAmount"), QStringLiteral("500")},
                                              {QStringLiteral("unpaidAmount"), QStringLiteral("500")}}));
        return bills;
    };
    openPage();
    const auto receiptDialogs = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            count += int(top->findChildren<CustomerReceiptDialog*>().size()) +
                     (qobject_cast<CustomerReceiptDialog*>(top) ? 1 : 0);
        return count;
    };

    cellWidget(0, 7)->findChild<QPushButton*>()->click();
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("暂无未收款或部分收款的应收单")});
    EXPECT_EQ(receiptDialogs(), 0);
    const int tableLoads = server.requestCount(receivablePageSummaryPath);

    open = true;
    cellWidget(0, 7)->findChild<QPushButton*>()->click();
    ASSERT_TRUE(waitUntil([&] { return receiptDialogs() == 1; }));
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(server.requestCount(receivablePageSummaryPath), tableLoads);  // nothing saved, nothing reloaded
}

}  // namespace
