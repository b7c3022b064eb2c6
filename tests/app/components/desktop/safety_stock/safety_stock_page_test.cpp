#include "components/desktop/safety_stock/safety_stock_batch_page.h"
#include "components/desktop/safety_stock/safety_stock_page.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "app/components/desktop/customer_receivable/customer_receivable_screenshots.h"
#include "components/common/safety_stock/safety_stock_write_state.h"
#include "components/desktop/safety_stock/safety_stock_quantity_input.h"
#include "demo_data_path.h"
#include "demo_safety_stock_routes.h"
#include "demo_sys_routes.h"
#include "model/biz/item_vo.h"
#include "state/user_detail_bloc.h"

#include <QLabel>
#include <QPushButton>

namespace {

class SafetyStockPageTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("qum_safety_stock_r"), QStringLiteral("qum_safety_stock_w"),
                  QStringLiteral("qum_safety_stock_note_w")};
        PickerWindowTest::SetUp();
        LocalUnitBloc& units = provider->unitBloc();
        units.add(pickerUnit("u-pcs", "个"));
        units.add(pickerUnit("u-box", "箱", "B", QStringLiteral("u-pcs"), QStringLiteral("12")));
        units.add(pickerUnit("u-kg", "千克", "W"));
        auto gearbox = std::make_shared<ItemVo>();
        gearbox->id = QStringLiteral("i-gearbox");
        gearbox->name = QStringLiteral("齿轮箱");
        gearbox->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("item"))->add(gearbox);
        auto flange = std::make_shared<ItemVo>();
        flange->id = QStringLiteral("i-flange");
        flange->name = QStringLiteral("法兰盘");
        flange->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("item"))->add(flange);
        installDemoSafetyStockRoutes(server);
        installDemoSysRoutes(server, demoDataPath(QStringLiteral(TARNO_DEMO_DATA_DIR)));
        window->resize(720, 760);
    }
    SafetyStockPage* openNode(const QString& nodeId) {
        auto* page = new SafetyStockPage(nodeId, [this] { ++saved; }, window.get());
        place(page);
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        processEventsFor(std::chrono::milliseconds(30));
        return page;
    }
    static QStringList texts(QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->isVisibleTo(w))
                out << l->text();
        }
        return out;
    }
    void shoot(QWidget* w, const QString& name) {
        processEventsFor(std::chrono::milliseconds(150));
        other->setFocus();
        processEventsFor(std::chrono::milliseconds(30));
        saveCustomerReceivableScreenshot(w, name);
    }
    int saved = 0;
};

TEST_F(SafetyStockPageTest, ShowsTheNodeFiguresRoundsAndSavesALongTermValue) {
    SafetyStockPage* page = openNode(QStringLiteral("n-bearing"));
    ASSERT_TRUE(page->current());
    const QStringList shown = texts(page);
    EXPECT_TRUE(shown.contains(QStringLiteral("长期安全库存  20 个")));
    EXPECT_TRUE(shown.contains(QStringLiteral("当前临时目标  50 个")));
    EXPECT_TRUE(shown.contains(QStringLiteral("当前生效数量  50 个")));
    EXPECT_EQ(page->draft().number->toString(), "20");
    ASSERT_TRUE(page->button(QStringLiteral("结束当前临时")));
    awaitTask(page->history(true));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("已读取 2 / 2 条")));
    EXPECT_FALSE(page->button(QStringLiteral("更多历史")));
    shoot(page, QStringLiteral("safety_stock_page.png"));

    page->setKind(QStringLiteral("TEMPORARY"));
    EXPECT_EQ(page->draft().number->toString(), "50");
    EXPECT_EQ(page->draft().mode, QStringLiteral("UNTIL_DATE"));
    page->setKind(QStringLiteral("LONG_TERM"));
    awaitTask(page->save());
    EXPECT_TRUE(waitUntil([&] { return saved == 1 && !page->loading(); }));
    const JsonValue sent = server.lastRequest(QStringLiteral("qum/safety_stock/w/save.do"))->json();
    EXPECT_EQ(sent[u"settingKind"].toString(), QStringLiteral("LONG_TERM"));
    EXPECT_EQ(sent[u"expectedRevision"].toNumber().toInt(), 3);
    EXPECT_TRUE(sent[u"requestKey"].toString().startsWith(QStringLiteral("ui_")));
    EXPECT_EQ(page->current()->revision, 4) << "the node is read again after a stored write";
}

TEST_F(SafetyStockPageTest, LostReplyLocksThePageUntilTheSameRequestIsConfirmed) {
    SafetyStockPage* page = openNode(QStringLiteral("n-check"));
    ASSERT_TRUE(page->current());
    const auto& state = page->writeState();
    awaitTask(page->save());
    ASSERT_TRUE(state->pending());
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("写入结果未知，请按原请求确认。不要重新提交。")));
    EXPECT_FALSE(page->button(QStringLiteral("保存"))->isEnabled());
    EXPECT_FALSE(page->button(QStringLiteral("重新读取"))->isEnabled());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("safetyStockForm"))->isEnabled());
    QPushButton* confirm = page->button(QStringLiteral("确认保存结果"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(saved, 0);
    shoot(page, QStringLiteral("safety_stock_page_unknown.png"));

    const QString key = state->pending()->value(u"requestKey").toString();
    confirm->click();
    EXPECT_TRUE(waitUntil([&] { return saved == 1 && !page->loading(); }));
    EXPECT_FALSE(state->pending());
    EXPECT_EQ(state->message(), QStringLiteral("原请求已提交，已重新读取当前值"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("qum/safety_stock/r/load_by_request.ajax"))
                  ->queryValue(QStringLiteral("requestKey")),
              key);
    EXPECT_EQ(server.requestCount(QStringLiteral("qum/safety_stock/w/save.do")), 1);
}

TEST_F(SafetyStockPageTest, WithoutTheWriteRightTheFormIsLocked) {
    routeUser(signedInUser({QStringLiteral("qum_safety_stock_r")}));
    provider->updateUserDetail(UserDetailVo::fromJson(JsonValue(signedInUser({QStringLiteral("qum_safety_stock_r")}))),
                               std::nullopt);
    SafetyStockPage* page = openNode(QStringLiteral("n-bearing"));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("safetyStockForm"))->isEnabled());
    EXPECT_FALSE(page->button(QStringLiteral("保存"))->isEnabled());
    EXPECT_FALSE(page->button(QStringLiteral("结束当前临时"))->isEnabled());
    EXPECT_TRUE(page->button(QStringLiteral("变更记录"))->isEnabled());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("safetyStockMemo")));
}

TEST_F(SafetyStockPageTest, ReplyAfterANewSignInChangesNothing) {
    SafetyStockPage* page = openNode(QStringLiteral("n-bearing"));
    EXPECT_TRUE(page->windowAlive());
    provider->updateUserDetail(provider->userDetailBLoC().value(), std::nullopt);
    EXPECT_FALSE(page->windowAlive());
    awaitTask(page->save());
    EXPECT_EQ(server.requestCount(QStringLiteral("qum/safety_stock/w/save.do")), 0);
}

TEST_F(SafetyStockPageTest, BatchPageReadsEachEndNodeAndSavesAllRowsTogether) {
    auto product = std::make_shared<ItemVo>();
    product->id = QStringLiteral("i-gearbox");
    product->realRootId = QStringLiteral("n-check");
    auto* page = new SafetyStockBatchPage(product, [this] { ++saved; }, window.get());
    window->resize(1000, 600);
    place(page);
    ASSERT_TRUE(waitUntil([page] { return page->rows().at(0).current.has_value(); }));
    page->insertRow(0);
    auto flange = std::make_shared<ItemVo>();
    flange->id = QStringLiteral("i-flange");
    flange->realRootId = QStringLiteral("n-fl-mill");
    awaitTask(page->select(1, flange));
    page->insertRow(1);
    auto noRoot = std::make_shared<ItemVo>();
    noRoot->id = QStringLiteral("p-pump");
    awaitTask(page->select(2, noRoot));
    EXPECT_EQ(page->rows().at(2).message, QStringLiteral("产品没有实际终点，请先显式同步产品"));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("共 3 / 100 行")));
    shoot(page, QStringLiteral("safety_stock_batch_page.png"));

    awaitTask(page->save());
    EXPECT_EQ(page->message(), QStringLiteral("第 3 行：实际终点尚未读取"));
    page->removeRow(2);
    page->row(0).number = Decimal(2);
    page->row(1).number = Decimal(5);
    awaitTask(page->save());
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    const JsonValue sent = server.lastRequest(QStringLiteral("qum/safety_stock/w/save_products.do"))->json();
    EXPECT_EQ(sent[u"rows"].toArray().size(), 2);
    EXPECT_EQ(sent[u"rows"].toArray().at(0)[u"expectedRealRootId"].toString(), QStringLiteral("n-check"));
    EXPECT_FALSE(sent.toObject().contains(u"memo"));
    // Every row is read again after the stored batch.
    EXPECT_TRUE(waitUntil([&] { return page->rows().at(1).current && page->rows().at(1).current->revision == 2; }));

    page->setKind(QStringLiteral("TEMPORARY"));
    window->resize(1300, 600);
    processEventsFor(std::chrono::milliseconds(50));
    shoot(page, QStringLiteral("safety_stock_batch_page_temporary.png"));
    while (page->rows().size() < 100)
        page->insertRow(0);
    page->insertRow(0);
    EXPECT_EQ(page->rows().size(), 100);
    EXPECT_EQ(page->message(), QStringLiteral("每批最多100行，请显式分批"));
}

}  // namespace
