#include "components/mobile/product/forms/inwarehs_stock_update_dialog_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/basic/show_basic.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <atomic>

namespace {

const char* kMobileUpdateNode = R"({"id":"N1","name":"车削","nodeProcessList":[
  {"id":"A","name":"粗车","employeTypeId":"ET1","unitPrice":"1.5"},
  {"id":"A2","name":"数控车","parentId":"A"},
  {"id":"B","name":"检验","requiredFlag":"Y"}]})";

class InwarehsStockUpdateMobileTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_product_price_w")};
        PickerWindowTest::SetUp();
        window->resize(400, 760);
        addUnits();
        routeDictionary(QStringLiteral("biz_stock_type"),
                        {{QStringLiteral("0"), QStringLiteral("合格品"), QString()},
                         {QStringLiteral("1"), QStringLiteral("不良品"), QString()}});
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        server.route(QStringLiteral("biz/process/r/select_by_alloc.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QStringLiteral(
                R"([{"id":"f1","baseProcessId":"A","number":"8","unitId":"ge","memo":"夜班"},
                    {"id":"f9","baseProcessId":"X","processName":"旧倒角","number":"2","unitId":"ge"}])")));
        });
        auto release = saveGate;
        server.route(QStringLiteral("biz/process/w/update_by_allocation.do"),
                     [release](const RecordedRequest&) {
                         while (!release->load())
                             QThread::msleep(5);
                         return FakeReply::success({}, QStringLiteral("保存成功"));
                     });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        saveGate->store(true);
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }
    void routeNode(bool fail) {
        auto failing = std::make_shared<std::atomic<bool>>(fail);
        nodeFails = failing;
        const JsonValue node = JsonReader::parse(QString::fromUtf8(kMobileUpdateNode));
        server.route(QStringLiteral("biz/stock/r/load.ajax"), [node, failing](const RecordedRequest&) {
            if (failing->load())
                return FakeReply::text(500, "down");
            return FakeReply::success(node);
        });
    }
    std::shared_ptr<StockAllocationVo> record(int stockType, const char* number = "10") {
        return std::make_shared<StockAllocationVo>(StockAllocationVo::fromJson(JsonReader::parse(
            QStringLiteral(
                R"({"id":"R1","nodeId":"N1","unitId":"ge","number":%1,"stockType":%2,"allocType":"RS"})")
                .arg(number ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(number))
                            : QStringLiteral("null"))
                .arg(stockType))));
    }
    int saves() const {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == QStringLiteral("biz/process/w/update_by_allocation.do") ? 1 : 0;
        return n;
    }
    QStringList shownToasts() {
        QMutexLocker lock(&toastMutex);
        return toasts;
    }

    std::shared_ptr<std::atomic<bool>> saveGate = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> nodeFails;
    QMutex toastMutex;
    QStringList toasts;
    QString folder;
};

}  // namespace

TEST_F(InwarehsStockUpdateMobileTest, ShowsTheDocumentAndOneCardPerRowAndSavesOnce) {
    routeNode(false);
    auto* page = new InwarehsStockUpdateDialogMobile(record(0));
    place(page);
    ASSERT_TRUE(waitUntil([&] { return page->loadState().canSave(); }));
    ASSERT_EQ(page->rowCards().size(), 4);  // A, A2, B and the stale row
    // Only the stale row carries the badge; every row names its employee type, "-" without one.
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileStale_0")));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileStale_3")));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileEmployeType_3"))->text(),
              "员工类型: -");
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileNoRows")));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileType"))
                    ->styleSheet()
                    .contains("#303133"));
    auto* memo = page->findChild<TextInputMobile*>(QStringLiteral("inwarehsUpdateMobileMemo_2"));
    ASSERT_TRUE(memo);
    memo->lineEdit()->setFocus();
    memo->lineEdit()->insert(QStringLiteral("抽检"));
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(page->grab().save(folder + QStringLiteral("/report_update_mobile.png")));

    // Two quick taps: the second finds the page saving and sends nothing.
    saveGate->store(false);
    QSignalSpy saved(page, &InwarehsStockUpdateDialogMobile::saved);
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->saving(); }));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_EQ(page->saveButton()->text(), "保存中..");
    EXPECT_FALSE(awaitTask(page->save()));
    saveGate->store(true);
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("保存成功")));
    JsonObject body;
    for (const RecordedRequest& r : server.requests()) {
        if (r.path == QStringLiteral("biz/process/w/update_by_allocation.do"))
            body = r.json().toObject();
    }
    const JsonArray rows = body.find(u"feedbackList")->toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].toObject().find(u"memo")->toString(), "抽检");
}

TEST_F(InwarehsStockUpdateMobileTest, ALoadErrorIsShownAndCanBeRetried) {
    routeNode(true);
    auto* page = new InwarehsStockUpdateDialogMobile(record(1, nullptr));
    place(page);
    ASSERT_TRUE(
        waitUntil([&] { return page->loadState().state() == ProductionReportUpdateLoad::State::Failed; }));
    EXPECT_TRUE(page->stateLabel()->isVisible());
    EXPECT_EQ(page->stateLabel()->text(), "加工记录加载失败，请重新加载");
    EXPECT_TRUE(page->retryButton()->isVisible());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_FALSE(awaitTask(page->save()));
    EXPECT_EQ(saves(), 0);
    // Defect stock reads red; no quantity reads "0".
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("inwarehsUpdateMobileType"))
                    ->styleSheet()
                    .contains("#F56C6C"));
    EXPECT_EQ(page->findChild<ShowItemNumber*>(QStringLiteral("inwarehsUpdateMobileNumber"))->shownText(),
              "0");
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(page->grab().save(folder + QStringLiteral("/report_update_mobile_failed.png")));

    nodeFails->store(false);
    page->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->loadState().canSave(); }));
    EXPECT_FALSE(page->retryButton()->isVisible());
    EXPECT_EQ(page->rowCards().size(), 4);
}
