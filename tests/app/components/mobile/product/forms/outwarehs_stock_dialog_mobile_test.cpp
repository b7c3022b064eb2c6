#include "components/mobile/product/forms/outwarehs_stock_dialog_mobile.h"

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/list/searches/vo_wrap.h"
#include "components/mobile/product/forms/flow_form_mobile_screens.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/local_bloc.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// 冲压 (counted in 个, 2 of them make 1 of the next node) with one process step of type ET2.
const char* kStockOutMobileNode = R"({"id":"n-press","name":"冲压","unitId":"ge","number":"2","baseNum":"1",
  "sourceNodeId":"s-press","teamId":"TM","employeTypeId":"ET","singleWeight":"3","singleWeightUnitId":"kg",
  "nodeProcessList":[{"id":"bp-1","name":"冲孔","templateId":"tp-1","teamId":"TM2","employeTypeId":"ET2",
                      "unacceptedUnitPrice":"0.3"}],
  "allStockBatchList":[{"nodeId":"n-press","batchId":"A","stockType":0,"amount":"60"},
                       {"nodeId":"n-press","batchId":"B","stockType":0,"amount":"40"}]})";

std::shared_ptr<NodeVo> stockOutMobileNext(const char* type = "Production") {
    auto next = std::make_shared<NodeVo>(QString::fromUtf8(type));
    next->id = QStringLiteral("n-weld");
    next->name = QStringLiteral("焊接");
    return next;
}

BizTagRef stockOutMobileTag(const char* id, const char* number) {
    auto tag = std::make_shared<BizTagVo>();
    tag->id = QString::fromUtf8(id);
    tag->tagNo = QString::fromUtf8(id);
    tag->number = Decimal::parse(QString::fromUtf8(number));
    tag->unitId = QStringLiteral("ge");
    return tag;
}

class OutwarehsStockDialogMobileTest : public FlowFormTest {
protected:
    void SetUp() override {
        FlowFormTest::SetUp();
        window->resize(420, 1100);
        // E1 works the process's type, E2 does not.
        if (LocalBLoC* employes = provider->local(QStringLiteral("employe"))) {
            for (const auto& [id, type] : {std::pair{"E1", "ET2"}, std::pair{"E2", "ET9"}}) {
                auto e = std::make_shared<EmployeVo>();
                e->id = QString::fromUtf8(id);
                e->name = QString::fromUtf8(id);
                e->sts = QStringLiteral("Y");
                e->employeTypes = std::vector<QString>{QString::fromUtf8(type)};
                employes->add(e);
            }
        }
        routeSave(QStringLiteral("biz/allocation/w/insert.do"), QStringLiteral("出料成功"));
        routeSave(QStringLiteral("biz/allocation/bw/scrap.do"), QStringLiteral("退回成功"));
        server.route(QStringLiteral("biz/batch/r/select_used_distributed_list.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    }
    OutwarehsStockDialogMobile* open(StockOutFormInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kStockOutMobileNode);
        if (!inputs.nextNode)
            inputs.nextNode = stockOutMobileNext();
        auto* page = new OutwarehsStockDialogMobile(std::move(inputs), clock);
        place(page);
        return page;
    }
    // Picks an employee in the page's picker as from its sheet.
    void pickEmploye(OutwarehsStockDialogMobile* page, const char* id) {
        auto* picker = page->findChild<BaseLocalSelect*>(QStringLiteral("outwarehsStockMobileEmploye"));
        ASSERT_TRUE(picker);
        const BasicLocalVoPtr employe = provider->local(QStringLiteral("employe"))->get(QString::fromUtf8(id));
        ASSERT_TRUE(employe);
        picker->onBottomSheetResult(std::any(VoWrap<BasicLocalVoPtr>{employe}));
        processEventsFor(std::chrono::milliseconds(50));
    }
    JsonObject lastBodyTo(const QString& path) const {
        const auto saves = requestsTo(path);
        return saves.isEmpty() ? JsonObject() : saves.last().json().toObject();
    }
};

}  // namespace

TEST_F(OutwarehsStockDialogMobileTest, AStockOutPostsTheNegativeCountAndHandsTheReceipt) {
    QList<NodeOperationReceipt> receipts;
    StockOutFormInputs inputs;
    inputs.belongItemId = QStringLiteral("I1");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* page = open(std::move(inputs));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("生产出料"));
    EXPECT_EQ(page->sectionTitle()->text(), QStringLiteral("出料信息"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认出料"));
    ASSERT_TRUE(page->returnSwitch());
    ASSERT_TRUE(page->binder());
    EXPECT_FALSE(page->stateField());
    EXPECT_FALSE(page->processField());
    type(page->numberInput()->numberBox(), QStringLiteral("5"));
    EXPECT_EQ(page->session().record()->number, Decimal(-5));
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("stock_out_mobile"));
    EXPECT_TRUE(awaitTask(page->save()));
    const JsonObject body = lastBodyTo(QStringLiteral("biz/allocation/w/insert.do"));
    EXPECT_EQ(text(body, u"allocType"), "CS");
    EXPECT_EQ(text(body, u"number"), "-5");
    EXPECT_EQ(text(body, u"relatedNodeId"), "n-weld");
    EXPECT_EQ(text(body, u"belongItemId"), "I1");
    EXPECT_EQ(text(body, u"feedbackList"), "null");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("出料成功")));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::stockOut);
    EXPECT_EQ(receipts[0].amount(), Decimal(5));
    EXPECT_EQ(receipts[0].targetAmount(), Decimal::parse(QStringLiteral("2.5")));

    // Nothing typed: the quantity is required and nothing is posted.
    auto* empty = open({});
    EXPECT_FALSE(awaitTask(empty->save()));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/allocation/w/insert.do")).size(), 1);
}

TEST_F(OutwarehsStockDialogMobileTest, ReturnsPostByStateAndChargeOnlyAnEmployeeOfTheProcessType) {
    struct Case {
        const char* name;
        qint64 state;
        const char* employe;
        const char* path;
        const char* feedbackEmploye;  // null: no feedback list
    };
    const Case cases[] = {
        {"good return", 0, nullptr, "biz/allocation/w/insert.do", nullptr},
        {"bad return charged", 1, "E1", "biz/allocation/bw/scrap.do", "E1"},
        {"bad return, employee of another type", 1, "E2", "biz/allocation/bw/scrap.do", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = open({});
        StockOutSession& session = page->session();
        page->returnSwitch()->toggle()->click();
        ASSERT_TRUE(waitUntil([&] { return page->stateField() != nullptr; }));
        EXPECT_EQ(session.allocType(), QStringLiteral("RST"));
        EXPECT_EQ(page->sectionTitle()->text(), QStringLiteral("退料信息"));
        EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认退回"));
        EXPECT_FALSE(page->binder());
        session.quantityChanged(Decimal(5), QStringLiteral("ge"));
        if (c.state != 0) {
            session.returnStateChosen(c.state);
            ASSERT_TRUE(waitUntil([&] { return page->processField() != nullptr; }));
            // An employee is required for a bad return.
            EXPECT_FALSE(awaitTask(page->save()));
            EXPECT_EQ(page->whoField()->errorText(), QStringLiteral("此字段为必填项"));
        }
        if (c.employe) {
            pickEmploye(page, c.employe);
            EXPECT_EQ(session.record()->employeId, QString::fromUtf8(c.employe));
            EXPECT_TRUE(page->whoField()->errorText().isEmpty());
        }
        if (c.state == 1 && QByteArray(c.employe) == "E1")
            shoot(window.get(), QStringLiteral("stock_out_mobile_return"));
        const int before = requestsTo(QString::fromUtf8(c.path)).size();
        EXPECT_TRUE(awaitTask(page->save()));
        ASSERT_EQ(requestsTo(QString::fromUtf8(c.path)).size(), before + 1);
        const JsonObject body = lastBodyTo(QString::fromUtf8(c.path));
        EXPECT_EQ(text(body, u"number"), "5");
        EXPECT_EQ(text(body, u"allocType"), "RST");
        const JsonValue* feedback = body.find(u"feedbackList");
        if (!c.feedbackEmploye) {
            EXPECT_TRUE(!feedback || feedback->isNull());
        } else {
            ASSERT_TRUE(feedback && feedback->isArray());
            ASSERT_EQ(feedback->toArray().size(), 1);
            const JsonObject row = feedback->toArray()[0].toObject();
            EXPECT_EQ(text(row, u"employeId"), QString::fromUtf8(c.feedbackEmploye));
            EXPECT_EQ(text(row, u"number"), "5");
            EXPECT_EQ(text(row, u"baseProcessId"), "bp-1");
            EXPECT_EQ(text(row, u"employeTypeId"), "ET2");
            // The movement itself keeps the chosen employee.
            EXPECT_EQ(text(body, u"employeId"), QString::fromUtf8(c.employe));
        }
        delete page;
    }
}

TEST_F(OutwarehsStockDialogMobileTest, LeavingReturnModeResetsTheStateSoTheStockOutIsNotScrap) {
    auto* page = open({});
    StockOutSession& session = page->session();
    page->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return page->stateField() != nullptr; }));
    session.returnStateChosen(1);
    page->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return page->stateField() == nullptr && page->binder() != nullptr; }));
    EXPECT_EQ(session.record()->stockType, 0);
    EXPECT_FALSE(session.selectedProcess());
    session.quantityChanged(Decimal(2), QStringLiteral("ge"));
    EXPECT_TRUE(awaitTask(page->save()));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/bw/scrap.do")).isEmpty());
    EXPECT_EQ(text(lastBodyTo(QStringLiteral("biz/allocation/w/insert.do")), u"number"), "-2");
}

TEST_F(OutwarehsStockDialogMobileTest, ReadTagsSetTheCountHideTheSwitchAndTheCalculatorCountsFromWeight) {
    StockOutFormInputs inputs;
    inputs.presetTags = {stockOutMobileTag("T1", "3"), stockOutMobileTag("T2", "4")};
    auto* page = open(std::move(inputs));
    EXPECT_FALSE(page->returnSwitch());
    EXPECT_EQ(page->session().shownNumber(), Decimal(7));
    EXPECT_EQ(page->numberInput()->currentAmount(), Decimal(7));
    // 10 kg at 3 kg a piece: 3 pieces, held negated.
    page->session().record()->secNumber = Decimal(10);
    page->session().record()->secUnitId = QStringLiteral("kg");
    ASSERT_TRUE(page->weightFields());
    page->session().calculateNumberByWeight();
    EXPECT_EQ(page->session().record()->number, Decimal(-3));
    ASSERT_TRUE(waitUntil([&] { return page->numberInput()->currentAmount() == Decimal(3); }));
}

TEST_F(OutwarehsStockDialogMobileTest, BatchChoicesInOneFrameRedrawOnceAndTheScreenOpensByName) {
    auto* page = open({});
    processEventsFor(std::chrono::milliseconds(50));
    const int before = page->batchRefreshes();
    // Three choices before the frame ends: stored at once, drawn once.
    page->batchChosen(QStringLiteral("A"));
    page->batchChosen(QStringLiteral("B"));
    page->batchChosen(QStringLiteral("A"));
    EXPECT_EQ(page->session().record()->batchId, QStringLiteral("A"));
    EXPECT_EQ(page->batchRefreshes(), before);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page->batchRefreshes(), before + 1);
    delete page;

    RoutePageRegistry screens;
    registerFlowFormMobileScreens(screens);
    ASSERT_TRUE(screens.hasScreen(QStringLiteral("OutwarehsStockDialogMobile")));
    StockOutFormInputs inputs;
    inputs.node = stock(kStockOutMobileNode);
    inputs.nextNode = stockOutMobileNext("Outsource");
    RoutePageContext context;
    context.screen = QStringLiteral("OutwarehsStockDialogMobile");
    context.extra = QVariant::fromValue(inputs);
    QWidget* built = screens.build(context, window.get());
    auto* opened = qobject_cast<OutwarehsStockDialogMobile*>(built);
    ASSERT_TRUE(opened);
    // Towards an outsourcing node: "CW" with a processor.
    EXPECT_EQ(opened->session().allocType(), QStringLiteral("CW"));
    EXPECT_EQ(opened->titleLabel()->text(), QStringLiteral("委外发料"));
    delete built;
}
