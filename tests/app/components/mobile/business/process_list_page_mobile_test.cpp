#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/mobile/business/process_list_page_mobile.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/json_reader.h"

#include <QPushButton>

namespace {

TEST(FeedbackRecordRulesTest, TodayIsTheServersDayAndTotalsAreRedOnlyBelowZero) {
    // 00:30 on 18 December in UTC+08:00, still the 17th in UTC.
    const QDateTime now(QDate(2026, 12, 17), QTime(16, 30), QTimeZone::utc());
    struct Case {
        std::optional<QString> createDate;
        bool today;
    };
    const std::vector<Case> cases{{u"2026-12-18 00:05:00"_qs, true},  {u"2026-12-17 23:59:00"_qs, false},
                                  {u"2026-12-18T08:00:00"_qs, true},  {u"2026-12-17T16:10:00Z"_qs, true},
                                  {u"2026-12-17T15:59:00Z"_qs, false}, {QString(), false},
                                  {u"  "_qs, false},                   {u"不是日期"_qs, false},
                                  {std::nullopt, false}};
    for (const Case& c : cases)
        EXPECT_EQ(feedback_record::createdToday(c.createDate, now), c.today) << c.createDate.value_or(u"none"_qs).toStdString();

    ProcessFeedbackVo r;
    EXPECT_EQ(feedback_record::totalColor(r), u"#06C1D4"_qs);
    r.priceAmount = Decimal::parse(u"0");
    EXPECT_EQ(feedback_record::totalColor(r), u"#06C1D4"_qs);
    r.priceAmount = Decimal::parse(u"-0.01");
    EXPECT_EQ(feedback_record::totalColor(r), u"#F56C6C"_qs);
}

class ProcessListPageMobileTest : public ConfigPagesTest {
protected:
    void holdDictionary(const QString& type, const QList<std::pair<QString, QString>>& entries) {
        DictionaryEntries map;
        for (const auto& [value, text] : entries) {
            DictionaryVo entry;
            entry.value = value;
            entry.text = text;
            map.insert(value, entry);
        }
        provider->dictionaryBLoC().update(type, map);
    }
    void routeRecords() {
        holdDictionary(u"biz_stock_type"_qs, {{u"0"_qs, u"合格"_qs}, {u"1"_qs, u"不良"_qs}});
        holdDictionary(u"biz_feedback_sts"_qs, {{u"Y"_qs, u"已结算"_qs}, {u"R"_qs, u"已撤销"_qs}});
        auto employee = std::make_shared<EmployeVo>();
        employee->id = u"e1"_qs;
        employee->name = u"王师傅"_qs;
        employee->sts = u"Y"_qs;
        provider->local(u"employe"_qs)->add(employee);
        server.route(QStringLiteral("biz/process/r/list.ajax"), [](const RecordedRequest& r) {
            // Summed rows carry no id.
            if (r.json()[u"groupFields"].isArray())
                return FakeReply::json(JsonReader::parse(QStringLiteral(
                    R"({"dataList":[{"employeId":"e1","months":"2026-12","type":1,"number":"8","priceAmount":"-3.5"}],"total":1})")));
            return FakeReply::json(JsonReader::parse(QStringLiteral(
                R"({"dataList":[{"id":"f1","employeId":"e1","sts":"R","type":0,"number":"5","singlePrice":"1.2","priceAmount":"-6","memo":"  ","months":"2026-12","filledDate":"2026-12-17"},)"
                R"({"id":"f2","employeId":"e1","sts":"Y","type":1,"number":"2","singlePrice":"12.3400004","priceAmount":"24.68","batchCode":"B-7","allocationId":"a9"}],"total":2})")));
        });
    }
};

TEST_F(ProcessListPageMobileTest, WithoutTheReadRightNothingIsLoaded) {
    startWith({QStringLiteral("biz_product_price_r")});
    routeRecords();
    auto& page = show(std::make_unique<ProcessListPageMobile>(ProcessListPageMobileArgs{}, clock), QSize(390, 700));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(page.hasRight());
    EXPECT_EQ(server.requestCount(u"biz/process/r/list.ajax"_qs), 0);
    EXPECT_EQ(page.findChild<FeedbackRecordCard*>(), nullptr);
}

TEST_F(ProcessListPageMobileTest, RecordCardsTurnIntoSummaryCardsWhileSummedFieldsAreChosen) {
    startWith({QStringLiteral("biz_process_r")});
    routeRecords();
    ProcessListPageMobileArgs args;
    args.nodeId = u"n 1"_qs;
    args.batchId = u"b1"_qs;
    auto& page = show(std::make_unique<ProcessListPageMobile>(args, clock), QSize(390, 900));
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<FeedbackRecordCard*>().size() == 2; }));
    const JsonValue sent = server.lastRequest(u"biz/process/r/list.ajax"_qs)->json();
    EXPECT_EQ(sent[u"simple#nodeId"], JsonValue("n 1"));
    EXPECT_EQ(sent[u"simple#batchId"], JsonValue("b1"));
    EXPECT_FALSE(sent.toObject().contains(u"simple#taskId"));

    const QList<FeedbackRecordCard*> cards = page.findChildren<FeedbackRecordCard*>();
    FeedbackRecordCard* voided = cards[0];
    FeedbackRecordCard* plain = cards[1];
    // Without the price right: "***"; a void record is grey and struck through, never red.
    EXPECT_EQ(voided->findChild<QLabel*>(u"feedbackTotal"_qs)->text(), u"***"_qs);
    EXPECT_TRUE(voided->findChild<QLabel*>(u"feedbackTotal"_qs)->styleSheet().contains(u"line-through"_qs));
    EXPECT_FALSE(voided->findChild<QLabel*>(u"feedbackTotal"_qs)->styleSheet().contains(u"#F56C6C"_qs));
    EXPECT_EQ(plain->findChild<QLabel*>(u"feedbackPrice"_qs)->text(), u"***"_qs);
    // A memo of spaces still shows its row; a missing batch reads "-"; no duration by default.
    const auto rowTexts = [](FeedbackRecordCard* card) {
        QStringList texts;
        for (QLabel* l : card->findChild<QWidget*>(u"feedbackDetails"_qs)->findChildren<QLabel*>())
            texts << l->text();
        return texts;
    };
    EXPECT_TRUE(rowTexts(voided).contains(u"备注"_qs));
    EXPECT_FALSE(rowTexts(plain).contains(u"备注"_qs));
    EXPECT_TRUE(rowTexts(voided).contains(u"-"_qs));
    EXPECT_TRUE(rowTexts(plain).contains(u"B-7"_qs));
    EXPECT_FALSE(rowTexts(plain).contains(u"时长"_qs));
    EXPECT_NE(voided->findChild<FeedbackMonthCell*>(), nullptr);
    EXPECT_EQ(plain->findChild<FeedbackMonthCell*>(), nullptr);
    // The details fold open and shut.
    EXPECT_FALSE(plain->expanded());
    plain->toggleButton()->click();
    EXPECT_TRUE(plain->expanded());
    EXPECT_EQ(plain->toggleButton()->text(), u"收起明细 ▴"_qs);
    ASSERT_TRUE(waitUntil([&] { return plain->findChild<QWidget*>(u"feedbackDetails"_qs)->height() > 40; }));
    shoot(&page, QStringLiteral("process_list_mobile_records"));

    page.scaffold()->searchDataHolder()->set(
        std::make_shared<SummaryFieldSearchVo>(QList<FieldOption>{{u"employe_id"_qs, u"员工"_qs}}));
    awaitTask(page.scaffold()->doSearch());
    ASSERT_TRUE(waitUntil([&] { return page.findChild<FeedbackRecordSummaryCard*>() != nullptr; }));
    EXPECT_EQ(page.findChildren<FeedbackRecordCard*>().size(), 0);
    auto* card = page.findChild<FeedbackRecordSummaryCard*>();
    EXPECT_NE(card->findChild<QLabel*>(u"feedbackSummaryEmployee"_qs), nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(u"feedbackSummaryType"_qs), nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(u"feedbackSummaryAmount"_qs)->text(), u"***"_qs);
    shoot(&page, QStringLiteral("process_list_mobile_summary"));

    page.scaffold()->searchDataHolder()->set(std::make_shared<SummaryFieldSearchVo>(
        QList<FieldOption>{{u"employe_id"_qs, u"员工"_qs}, {u"type"_qs, u"类型"_qs}}));
    awaitTask(page.scaffold()->doSearch());
    ASSERT_TRUE(waitUntil([&] {
        auto* c = page.findChild<FeedbackRecordSummaryCard*>();
        return c && c->findChild<QLabel*>(u"feedbackSummaryType"_qs);
    }));
    page.scaffold()->searchDataHolder()->remove(u"groupFields"_qs);
    awaitTask(page.scaffold()->doSearch());
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<FeedbackRecordCard*>().size() == 2; }));
}

TEST_F(ProcessListPageMobileTest, WithThePriceRightFiguresShowToSixPlaces) {
    startWith({QStringLiteral("biz_process_r"), QStringLiteral("biz_product_price_r")});
    routeRecords();
    auto& page = show(std::make_unique<ProcessListPageMobile>(ProcessListPageMobileArgs{}, clock), QSize(390, 900));
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<FeedbackRecordCard*>().size() == 2; }));
    FeedbackRecordCard* plain = page.findChildren<FeedbackRecordCard*>()[1];
    EXPECT_EQ(plain->findChild<QLabel*>(u"feedbackPrice"_qs)->text(), u"12.34"_qs);
    EXPECT_EQ(plain->findChild<QLabel*>(u"feedbackTotal"_qs)->text(), u"24.68"_qs);
    EXPECT_TRUE(plain->findChild<QLabel*>(u"feedbackTotal"_qs)->styleSheet().contains(u"#06C1D4"_qs));
}

}  // namespace
