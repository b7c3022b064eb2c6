#include "master_data_dialog_fixture.h"

#include "components/desktop/basic/local/mat_batch_dialog.h"
#include "components/desktop/common/dialog_chrome.h"
#include "model/biz/mat_batch_vo.h"

#include <QLabel>
#include <QPushButton>

namespace {

class MatBatchDialogTest : public MasterDataDialogTest {
protected:
    void SetUp() override {
        MasterDataDialogTest::SetUp();
        provider->local(QStringLiteral("customer"))
            ->add(BasicLocalVo::fromJsonByNamespace(
                QStringLiteral("customer"),
                JsonValue(JsonObject{{"id", "c1"}, {"name", "甲客户"}, {"sts", "Y"}})));
        for (const char* action : {"biz/batch/w/insert.do", "biz/batch/w/update.do"}) {
            server.route(QString::fromUtf8(action), [](const RecordedRequest& request) {
                JsonObject stored = request.json().toObject();
                if (!stored.value(u"id").isString())
                    stored.insert(QStringLiteral("id"), JsonValue("b-new"));
                return FakeReply::success(JsonValue(stored), QStringLiteral("保存成功"));
            });
        }
    }
    std::shared_ptr<MatBatchVo> completedBatch() const {
        return spy && !spy->isEmpty() ? spy->last().at(0).value<std::shared_ptr<MatBatchVo>>() : nullptr;
    }
    static bool titled(MasterDataDialog& d, const QString& text) {
        for (QLabel* label : d.titleBar()->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }
};

TEST_F(MatBatchDialogTest, AQuickAddedBatchKeepsThePickersNodeAndItemAndNeedsACode) {
    MatBatchVo typed(QStringLiteral("B-240501"));
    typed.eventNodeId = QStringLiteral("n1");
    typed.eventItemId = QStringLiteral("i1");
    auto& d = open(std::make_unique<AddMatBatchDialog>(typed), QSize(500, 360));
    EXPECT_TRUE(titled(d, QStringLiteral("添加批次")));
    EXPECT_EQ(shownText(&d, QStringLiteral("batchCode")), QStringLiteral("B-240501"));

    // An empty code is refused; the three others may stay empty.
    typeInto(d, QStringLiteral("batchCode"), QString());
    save(d);
    EXPECT_EQ(errors(&d), QStringList{QStringLiteral("此字段为必填项")});
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/w/insert.do")), 0);
    EXPECT_TRUE(spy->isEmpty());

    typeInto(d, QStringLiteral("batchCode"), QStringLiteral("B-240502"));
    shoot(&d, QStringLiteral("mat_batch_dialog_add"));
    save(d);
    ASSERT_EQ(server.requestCount(QStringLiteral("biz/batch/w/insert.do")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/w/update.do")), 0);
    const JsonValue body = server.lastRequest(QStringLiteral("biz/batch/w/insert.do"))->json();
    EXPECT_EQ(body[u"code"], JsonValue("B-240502"));
    EXPECT_EQ(body[u"eventNodeId"], JsonValue("n1"));
    EXPECT_EQ(body[u"eventItemId"], JsonValue("i1"));
    EXPECT_EQ(body[u"withOrder"], JsonValue(false));
    // The opener's batch is a separate copy.
    EXPECT_EQ(typed.code, QStringLiteral("B-240501"));
    const auto stored = completedBatch();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->id, QStringLiteral("b-new"));
    EXPECT_EQ(stored->code, QStringLiteral("B-240502"));
}

TEST_F(MatBatchDialogTest, AnEditReloadsTheBatchAndSendsItsOtherFieldsBackUnchanged) {
    server.route(QStringLiteral("biz/batch/r/load.ajax"), [](const RecordedRequest& r) {
        EXPECT_EQ(r.queryValue(QStringLiteral("id")), QStringLiteral("b1"));
        return FakeReply::json(JsonValue(JsonObject{{"id", "b1"},
                                                    {"code", "B-7"},
                                                    {"manualNo", "SC-3"},
                                                    {"targetCustomerId", "c1"},
                                                    {"totalAmount", "12.5"},
                                                    {"batchPath", "/b0/b1"},
                                                    {"eventNodeId", "n2"}}));
    });
    MatBatchVo given(QStringLiteral("旧"));
    given.id = QStringLiteral("b1");
    auto& d = open(std::make_unique<AddMatBatchDialog>(given), QSize(500, 360));
    ASSERT_TRUE(waitUntil([&] { return !d.loading(); }));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/load.ajax")), 1);
    EXPECT_TRUE(titled(d, QStringLiteral("编辑批次")));
    EXPECT_EQ(shownText(&d, QStringLiteral("batchCode")), QStringLiteral("B-7"));
    EXPECT_EQ(shownText(&d, QStringLiteral("batchManualNo")), QStringLiteral("SC-3"));
    typeInto(d, QStringLiteral("batchMemo"), QStringLiteral("来料复检"));
    shoot(&d, QStringLiteral("mat_batch_dialog_edit"));
    save(d);
    ASSERT_EQ(server.requestCount(QStringLiteral("biz/batch/w/update.do")), 1);
    const JsonValue body = server.lastRequest(QStringLiteral("biz/batch/w/update.do"))->json();
    EXPECT_EQ(body[u"memo"], JsonValue("来料复检"));
    EXPECT_EQ(body[u"targetCustomerId"], JsonValue("c1"));
    EXPECT_EQ(body[u"batchPath"], JsonValue("/b0/b1"));
    EXPECT_EQ(body[u"eventNodeId"], JsonValue("n2"));
    EXPECT_EQ(MatBatchVo::fromJson(body).totalAmount, Decimal::parse(u"12.5"));
    ASSERT_NE(completedBatch(), nullptr);
    EXPECT_EQ(completedBatch()->memo, QStringLiteral("来料复检"));
}

}  // namespace
