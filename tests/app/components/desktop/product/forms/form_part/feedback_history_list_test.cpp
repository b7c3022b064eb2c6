#include "components/desktop/product/forms/form_part/feedback_history_list.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "dao/dao_utils.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/app_global_keys.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTableView>

namespace {

StockAllocationVo historyRecord(const QString& json) {
    return StockAllocationVo::fromJson(JsonReader::parse(json));
}

QString historyActions(const QList<FeedbackHistoryAction>& actions) {
    QStringList out;
    for (const FeedbackHistoryAction& a : actions)
        out << a.label + (a.inMore ? QStringLiteral("(更多)") : QString());
    return out.join(u',');
}

}  // namespace

TEST(FeedbackHistoryRulesTest, ActionsByTypeAndStatus) {
    struct Case {
        const char* type;
        const char* sts;
        const char* expected;
    };
    const Case cases[] = {
        {"RS", "Y", "加工人员,撤销"}, {"CST", "Y", "加工人员,撤销"}, {"RX", "Y", "加工人员,撤销"},
        {"RW", "Y", "撤销"},          {"RS", "N", "撤销"},           {"RS", "R", "撤销(更多)"},
        {"CS", "R", "撤销(更多)"},
    };
    for (const Case& c : cases) {
        const StockAllocationVo record =
            historyRecord(QStringLiteral(R"({"allocType":"%1","sts":"%2"})").arg(c.type, c.sts));
        EXPECT_EQ(historyActions(feedback_history::actions(record)), QString::fromUtf8(c.expected))
            << c.type << " " << c.sts;
    }
}

TEST(FeedbackHistoryRulesTest, LinkMarkQuantityLookAndCounterparty) {
    EXPECT_FALSE(feedback_history::showsLinkMark(historyRecord(R"({"allocType":"RS"})")));
    EXPECT_TRUE(feedback_history::showsLinkMark(
        historyRecord(R"({"allocType":"RS","relatedNodeStock":{"id":"N2"}})")));
    EXPECT_FALSE(feedback_history::showsLinkMark(
        historyRecord(R"({"allocType":"CX","relatedNodeStock":{"id":"N2"}})")));

    using Look = std::pair<QString, bool>;
    EXPECT_EQ(feedback_history::quantityLook(historyRecord(R"({"sts":"R","number":"5"})")),
              Look("#969CA6", true));
    EXPECT_EQ(feedback_history::quantityLook(historyRecord(R"({"sts":"Y","number":"5"})")),
              Look("#409EFF", false));
    EXPECT_EQ(feedback_history::quantityLook(historyRecord(R"({"sts":"Y","number":"-5"})")),
              Look("#67C23A", false));
    EXPECT_EQ(feedback_history::quantityLook(historyRecord(R"({"sts":"Y"})")), Look("#67C23A", false));

    using Party = std::pair<QString, QString>;
    EXPECT_EQ(feedback_history::counterparty(
                  historyRecord(R"({"employeId":"E","customerId":"C","partnerId":"P"})")),
              Party("employe", "E"));
    EXPECT_EQ(feedback_history::counterparty(historyRecord(R"({"customerId":"C","partnerId":"P"})")),
              Party("customer", "C"));
    EXPECT_EQ(feedback_history::counterparty(historyRecord(R"({"partnerId":"P"})")), Party("partner", "P"));
    EXPECT_EQ(feedback_history::counterparty(historyRecord("{}")), Party());
}

namespace {

class FeedbackHistoryListTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = readRight ? QStringList{QStringLiteral("biz_allocation_r")} : QStringList{};
        PickerWindowTest::SetUp();
        window->resize(1300, 520);
        addUnits();
        if (LocalBLoC* employes = provider->local(QStringLiteral("employe")))
            employes->add(pickerRecord(QStringLiteral("E1"), QStringLiteral("李四")));
        const JsonValue dictionaries = JsonReader::parse(QStringLiteral(R"({
            "biz_alloc_type":{"RS":{"value":"RS","text":"生产报工"},"RW":{"value":"RW","text":"委外入库"}},
            "biz_stock_type":{"0":{"value":"0","text":"合格品"},"1":{"value":"1","text":"不良品"}},
            "biz_alloc_sts":{"Y":{"value":"Y","text":"已确认","webClass":"success"},"R":{"value":"R","text":"已撤销","webClass":"info"}}})"));
        server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                     [dictionaries](const RecordedRequest& r) {
                         const JsonValue* entries =
                             dictionaries.toObject().find(r.queryValue(QStringLiteral("dickey")));
                         return FakeReply::json(entries ? *entries : JsonValue(JsonObject()));
                     });
        server.route(QStringLiteral("biz/allocation/r/list.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(
                JsonReader::parse(QStringLiteral(R"({"total":2,"begin":0,"pageSize":20,"dataList":[
                {"id":"A1","serialNumber":"RS0001","createDate":"2024-03-05T08:30:00.000","allocType":"RS","sts":"Y",
                 "stockType":0,"number":"10","realAmount":"10","unitId":"ge","employeId":"E1","batchCode":"B-01","memo":"早班"},
                {"id":"A2","serialNumber":"RS0002","createDate":"2024-03-05T09:00:00.000","allocType":"RS","sts":"R",
                 "stockType":1,"number":"2","realAmount":"24","unitId":"he","relatedNodeStock":{"id":"N9"}}]})")));
        });
        server.route(QStringLiteral("biz/allocation/r/sum.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(
                JsonReader::parse(QStringLiteral(R"({"realAmountSum":34,"secRealAmountSum":"1.5"})")));
        });
        server.route(QStringLiteral("biz/allocation/d/cancel_list.do"), [](const RecordedRequest&) {
            return FakeReply::success({}, QStringLiteral("撤销成功"));
        });
        homeKey().bind(&home);
        DaoUtils::setConfirmPostDialog(
            [this](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                confirmations << request.content;
                co_return co_await request.action();
            });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        PickerWindowTest::TearDown();
        DaoUtils::setConfirmPostDialog({});
        homeKey().unbind(&home);
    }
    QList<RecordedRequest> requestsTo(const QString& path) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }

    QWidget home;
    bool readRight = true;
    QStringList confirmations;
    QString folder;
};

class FeedbackHistoryNoRightTest : public FeedbackHistoryListTest {
protected:
    void SetUp() override {
        readRight = false;
        FeedbackHistoryListTest::SetUp();
    }
};

}  // namespace

TEST_F(FeedbackHistoryListTest, ListsTheNodesConfirmedReportsWithTotalsAndActions) {
    auto* list = new FeedbackHistoryList(QStringLiteral("N 1"), QStringLiteral("RS"), clock);
    place(list);
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()->rows().size() == 2; }));
    // The fixed search travels with every page.
    const JsonObject body =
        requestsTo(QStringLiteral("biz/allocation/r/list.ajax")).first().json().toObject();
    EXPECT_EQ(body.find(QStringLiteral("simple#nodeId"))->toString(), "N 1");
    EXPECT_EQ(body.find(QStringLiteral("simple#allocType"))->toString(), "RS");
    EXPECT_EQ(body.find(QStringLiteral("simple#sts"))->toString(), "Y");

    ASSERT_TRUE(waitUntil([&] { return list->totals()->shownText().contains(QStringLiteral("34")); }));
    EXPECT_EQ(list->totals()->shownText(), QStringLiteral("今日合计：34    辅助数量：1.5"));
    const auto sums = requestsTo(QStringLiteral("biz/allocation/r/sum.ajax"));
    ASSERT_FALSE(sums.isEmpty());
    EXPECT_EQ(sums.first().queryValue(QStringLiteral("today")), "true");

    QStringList headers;
    for (int c = 0; c < list->table()->model()->columnCount(); ++c)
        headers << list->table()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers.join(u','), "流水号,创建时间,所属产品,,类型,数量,对象,批次号,备注,状态,操作");

    // The confirmed report offers the correction first; the cancelled one only "撤销" in the menu.
    ASSERT_TRUE(waitUntil([&] { return list->findChildren<TableRowButton*>().size() >= 2; }));
    QList<TableRowButton*> bars =
        list->findChildren<TableRowButton*>(QStringLiteral("feedbackHistoryRowActions"));
    ASSERT_EQ(bars.size(), 2);
    std::sort(bars.begin(), bars.end(),
              [](auto* a, auto* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    ASSERT_EQ(bars[0]->buttons().size(), 1);
    EXPECT_EQ(bars[0]->buttons()[0]->text().trimmed(), "加工人员");
    ASSERT_TRUE(bars[0]->moreButton());
    EXPECT_TRUE(bars[1]->buttons().isEmpty());
    ASSERT_TRUE(bars[1]->moreButton());

    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(list->grab().save(folder + QStringLiteral("/feedback_history_list.png")));

    // Cancelling asks, posts the encoded id and reloads.
    const qsizetype pagesBefore = requestsTo(QStringLiteral("biz/allocation/r/list.ajax")).size();
    JsonObject row{{QStringLiteral("id"), QStringLiteral("A1&x")}};
    awaitTask(list->cancel(row));
    EXPECT_EQ(confirmations, QStringList{QStringLiteral("是否确认撤销该操作？")});
    const auto cancels = requestsTo(QStringLiteral("biz/allocation/d/cancel_list.do"));
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0].queryValue(QStringLiteral("listid")), "A1&x");
    ASSERT_TRUE(waitUntil(
        [&] { return requestsTo(QStringLiteral("biz/allocation/r/list.ajax")).size() > pagesBefore; }));
}

TEST_F(FeedbackHistoryNoRightTest, WithoutTheReadRightNothingIsAsked) {
    auto* list = new FeedbackHistoryList(QStringLiteral("N1"), QStringLiteral("RS"), clock);
    place(list);
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(list->hasReadRight());
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/r/list.ajax")).isEmpty());
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/r/sum.ajax")).isEmpty());
    EXPECT_TRUE(list->dataSource()->rows().isEmpty());
}
