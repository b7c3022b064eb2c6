#include "components/common/product/reporting_material_actions.h"

#include "app/components/common/tag/tag_test_support.h"
#include "components/common/tag/biz_tag_status_presentation.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/json_value.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

void saveShot(QWidget& widget, const char* name) {
    widget.show();
    QCoreApplication::processEvents();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(name));
    EXPECT_TRUE(widget.grab().toImage().save(path)) << path.toStdString();
}

// A production report at node R consuming material M, 6 pieces needed and 5 issued.
class ReportingMaterialActionsTest : public ::testing::Test {
public:
    ReportingMaterialActionsTest() { reset(); }

    void reset() {
        node = std::make_shared<StockVo>();
        material = std::make_shared<StockVo>();
        report = std::make_shared<StockAllocationVo>();
        node->id = QStringLiteral("R");
        node->type = QStringLiteral("Production");
        node->itemId = QStringLiteral("I1");
        material->id = QStringLiteral("M");
        material->unitId = QStringLiteral("pc");
        StockDistributedVo issued;
        issued.amount = Decimal(5);
        issued.nextNodeId = QStringLiteral("R");
        material->distributedList = std::vector<StockDistributedVo>{issued};
        line = std::make_shared<StockConvertVo>();
        line->sourceNodeId = QStringLiteral("M");
        line->targetNodeId = QStringLiteral("R");
        line->number = Decimal(-6);
        line->unitId = QStringLiteral("pc");
        report->materialSourceType = QStringLiteral("D");
        report->taskId = QStringLiteral("T1");
        report->convertList = std::vector<StockConvertVo>{*line};
    }

    ReportingMaterialActions::Services services() {
        ReportingMaterialActions::Services s;
        s.openPicking = [this](ReportingMaterialPickingRequest request) -> QCoro::Task<bool> {
            requests.push_back(request);
            if (pickingThrows)
                throw std::runtime_error("picking failed");
            co_return pickingSaved;
        };
        s.loadChildren = [this](QString nodeId) -> QCoro::Task<std::optional<JsonArray>> {
            refreshes << nodeId;
            if (refreshThrows)
                throw std::runtime_error("refresh failed");
            JsonArray list;
            list.append(material->toJson());
            co_return list;
        };
        s.onFailure = [this](std::exception_ptr) { ++failures; };
        return s;
    }

    std::unique_ptr<ReportingMaterialActions> makeBar(bool isReturn = false) {
        ReportingMaterialActions::Config config;
        config.stockVo = node;
        config.allocationVo = report;
        config.children = {material};
        config.revision = &revision;
        config.onChildrenRefreshed = [this](std::vector<std::shared_ptr<StockVo>> children) {
            refreshed = std::move(children);
        };
        submit = new QPushButton(QStringLiteral("提交"));
        config.submitButton = submit;
        config.isReturn = isReturn;
        return std::make_unique<ReportingMaterialActions>(config, services(), u.units);
    }

    TagTestUnits u;
    std::shared_ptr<StockVo> node = std::make_shared<StockVo>();
    std::shared_ptr<StockVo> material = std::make_shared<StockVo>();
    std::shared_ptr<StockConvertVo> line;
    std::shared_ptr<StockAllocationVo> report = std::make_shared<StockAllocationVo>();
    ValueNotifier<int> revision{0};
    QPushButton* submit = nullptr;
    std::vector<ReportingMaterialPickingRequest> requests;
    QStringList refreshes;
    std::vector<std::shared_ptr<StockVo>> refreshed;
    bool pickingSaved = true;
    bool pickingThrows = false;
    bool refreshThrows = false;
    int failures = 0;
};

TEST_F(ReportingMaterialActionsTest, ShortageOffersPickingThenRefreshes) {
    auto bar = makeBar();
    EXPECT_EQ(bar->message(), QStringLiteral("部分物料不足"));
    ASSERT_FALSE(bar->actionButton()->isHidden());
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("去领料"));
    bar->resize(640, 40);
    saveShot(*bar, "reporting_material_actions.png");

    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !refreshed.empty(); }));
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.allocType, QStringLiteral("CS"));
    EXPECT_EQ(request.itemId, QStringLiteral("I1"));
    EXPECT_EQ(request.taskId, QStringLiteral("T1"));
    ASSERT_EQ(request.materials.size(), 1u);
    EXPECT_NE(request.materials[0], material) << "a fresh copy";
    EXPECT_EQ(request.presetLines.at(QStringLiteral("M"))->number, Decimal(1));
    EXPECT_EQ(refreshes, QStringList({"R"}));
    EXPECT_FALSE(bar->busy());
    EXPECT_FALSE(bar->refreshPending());
}

TEST_F(ReportingMaterialActionsTest, FailedRefreshKeepsTheRetryAndReachesTheForm) {
    auto bar = makeBar();
    refreshThrows = true;
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return failures == 1; }));
    EXPECT_TRUE(bar->refreshPending());
    EXPECT_FALSE(bar->busy());
    EXPECT_EQ(bar->message(), QStringLiteral("领料已保存，请刷新已领"));
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("刷新已领"));
    refreshThrows = false;
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar->refreshPending(); }));
    EXPECT_EQ(requests.size(), 1u) << "the retry only reloads";
    EXPECT_EQ(refreshed.size(), 1u);
}

TEST_F(ReportingMaterialActionsTest, FailedOrCancelledPicking) {
    auto bar = makeBar();
    pickingThrows = true;
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return failures == 1; }));
    EXPECT_FALSE(bar->busy());
    pickingThrows = false;
    pickingSaved = false;
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 2; }));
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_FALSE(bar->refreshPending());
}

TEST_F(ReportingMaterialActionsTest, NoShortageMessage) {
    struct Case {
        const char* name;
        std::function<void(ReportingMaterialActionsTest&)> setup;
        bool isReturn;
        QString message;
        bool action;
    };
    const std::vector<Case> cases = {
        {"return form", [](auto&) {}, true, QString(), false},
        {"materials from stock", [](auto& t) { t.report->materialSourceType = QStringLiteral("S"); }, false,
         QString(), false},
        {"outsourcing without partner", [](auto& t) { t.node->type = QStringLiteral("Outsource"); }, false,
         QString(), false},
        {"enough issued", [](auto& t) { t.report->convertList->front().number = Decimal(-5); }, false,
         QString(), false},
        {"broken unit", [](auto& t) { t.report->convertList->front().unitId = QStringLiteral("kg"); }, false,
         QStringLiteral("物料单位数据不完整，无法计算缺料数量"), false},
        {"no item", [](auto& t) { t.node->itemId.reset(); }, false, QStringLiteral("部分物料不足"), false},
    };
    for (const auto& c : cases) {
        reset();
        c.setup(*this);
        auto bar = makeBar(c.isReturn);
        EXPECT_EQ(bar->message(), c.message) << c.name;
        EXPECT_EQ(!bar->actionButton()->isHidden(), c.action) << c.name;
    }
}

TEST_F(ReportingMaterialActionsTest, ChildrenPathEncodesTheId) {
    EXPECT_EQ(ReportingMaterialActions::childrenPath(QStringLiteral("N1")),
              QStringLiteral("biz/benches/r/select_children.ajax?nodeId=N1"));
    EXPECT_EQ(ReportingMaterialActions::childrenPath(QStringLiteral("N1&x=2")),
              QStringLiteral("biz/benches/r/select_children.ajax?nodeId=N1%26x%3D2"));
}

TEST_F(ReportingMaterialActionsTest, AmountCellMarksShortage) {
    IssuedMaterialAmount::Config config;
    config.issuedText = QStringLiteral("5个");
    config.report = report;
    config.line = line;
    config.material = material;
    config.revision = &revision;
    IssuedMaterialAmount cell(config, u.units);
    EXPECT_TRUE(cell.isShort());
    EXPECT_EQ(cell.findChild<QLabel*>()->toolTip(), QStringLiteral("缺少 1 pc"));
    line->number = Decimal(-5);
    revision.setValue(1);
    EXPECT_FALSE(cell.isShort());
    EXPECT_TRUE(cell.findChild<QLabel*>()->toolTip().isEmpty());
    line->unitId = QStringLiteral("kg");  // a unit error counts as no shortage
    revision.setValue(2);
    EXPECT_FALSE(cell.isShort());

    line->unitId = QStringLiteral("pc");
    line->number = Decimal(-6);
    config.mobile = true;
    IssuedMaterialAmount mobile(config, u.units);
    EXPECT_TRUE(mobile.isShort());
    EXPECT_TRUE(mobile.text().contains(QStringLiteral("已领：")));
    EXPECT_TRUE(mobile.text().contains(QStringLiteral("#d13438")));

    QWidget sheet;
    auto* column = new QVBoxLayout(&sheet);
    config.mobile = false;
    column->addWidget(new IssuedMaterialAmount(config, u.units));
    config.mobile = true;
    column->addWidget(new IssuedMaterialAmount(config, u.units));
    sheet.resize(220, 80);
    saveShot(sheet, "issued_material_amount.png");
}

TEST(BizTagStatusBadgeTest, PresentationsAndBadges) {
    struct Case {
        std::optional<QString> status;
        QString text;
        QRgb background;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("STOCK"), QStringLiteral("库存"), 0xFFF0F1F5},
        {QStringLiteral("STOCK_OUT"), QStringLiteral("已领料"), 0xFFE8F5E9},
        {QStringLiteral("OUT_STOCK"), QStringLiteral("已领料"), 0xFFE8F5E9},
        {QStringLiteral("TASK"), QStringLiteral("已派工"), 0xFFEFF6FF},
        {QStringLiteral("SHIPPED"), QStringLiteral("已发货"), 0xFFFFF3E0},
        {QStringLiteral("stock"), QStringLiteral("stock"), 0xFFF3F4F6},
        {QStringLiteral(" TASK "), QStringLiteral("TASK"), 0xFFF3F4F6},
        {QStringLiteral("  "), QStringLiteral("-"), 0xFFF3F4F6},
        {std::nullopt, QStringLiteral("-"), 0xFFF3F4F6},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const auto& c : cases) {
        const auto presentation = BizTagStatusPresentation::resolve(c.status);
        EXPECT_EQ(presentation.text, c.text);
        EXPECT_EQ(presentation.background.rgba(), c.background) << c.text.toStdString();
        layout->addWidget(new BizTagStatusBadge(c.status, 10, QMargins(6, 2, 6, 2), 3));
    }
    EXPECT_EQ(BizTagStatusPresentation::resolve(QStringLiteral("SHIPPED")).foreground.rgba(), 0xFFE65100);
    // A narrow badge cuts its text instead of growing.
    auto* narrow =
        new BizTagStatusBadge(QStringLiteral("VERY_LONG_UNKNOWN_STATUS"), 10, QMargins(6, 2, 6, 2), 3);
    narrow->setFixedWidth(60);
    layout->addWidget(narrow);
    saveShot(row, "biz_tag_status_badges.png");
}

}  // namespace
