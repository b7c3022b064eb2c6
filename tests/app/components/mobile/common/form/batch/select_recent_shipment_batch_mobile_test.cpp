#include "components/mobile/common/form/batch/select_recent_shipment_batch_mobile.h"

#include "../mobile_form_test_support.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "test_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

RecentShipmentBatch recentShipment(const QString& id, const QString& code, const char* manualNo = nullptr,
                                   bool withRecord = true) {
    auto entry = std::make_shared<StockDistributedVo>();
    entry->batchId = id;
    if (withRecord) {
        auto batch = std::make_shared<MatBatchVo>(code);
        batch->id = id;
        if (manualNo)
            batch->manualNo = QString::fromUtf8(manualNo);
        entry->matBatchVo = batch;
    }
    return entry;
}

QStringList recentShipmentIds(const RecentShipmentBatches& batches) {
    QStringList out;
    for (const RecentShipmentBatch& b : batches)
        out.append(b->batchId.value_or(QStringLiteral("-")));
    return out;
}

}  // namespace

class SelectRecentShipmentBatchMobileTest : public MobileFormTest {
protected:
    SelectRecentCustomerShipmentBatchMobileConfig config(std::optional<QString> batchId) {
        SelectRecentCustomerShipmentBatchMobileConfig c;
        c.batches = {recentShipment(QStringLiteral("B1"), QStringLiteral("ZP250501"), "hm-7"),
                     recentShipment(QStringLiteral("B2"), QStringLiteral("CX250502"), "HM-88"),
                     recentShipment(QStringLiteral("B3"), QStringLiteral("ZP250503"))};
        c.batchId = std::move(batchId);
        c.onChanged = [this](const RecentShipmentBatch& b) {
            reports.append(b ? b->batchId.value_or(QStringLiteral("-")) : QStringLiteral("none"));
        };
        return c;
    }
    SelectRecentCustomerShipmentBatchMobile* make(SelectRecentCustomerShipmentBatchMobileConfig c) {
        auto* layout = new QVBoxLayout(window.get());
        auto* field = new SelectRecentCustomerShipmentBatchMobile(std::move(c), window.get());
        layout->addWidget(field);
        layout->addStretch(1);
        showWindow();
        return field;
    }
    static QString shownText(QWidget* field) {
        QStringList texts;
        for (QLabel* label : field->findChildren<QLabel*>())
            if (label->isVisible() && label->text() != u"▾")
                texts.append(label->text());
        return texts.join(u'|');
    }
    QStringList reports;
};

TEST(RecentShipmentCandidates, TheFirstFiftyWithIdAndRecord) {
    RecentShipmentBatches batches;
    for (int i = 0; i < 60; ++i) {
        auto b = recentShipment(QStringLiteral("B%1").arg(i), QStringLiteral("C%1").arg(i), nullptr, i != 3);
        if (i == 7)
            b->batchId.reset();
        batches.push_back(b);
    }
    const RecentShipmentBatches out = recentShipmentCandidates(batches);
    ASSERT_EQ(out.size(), 48u);
    EXPECT_EQ(out.front()->batchId, QStringLiteral("B0"));
    EXPECT_EQ(out.back()->batchId, QStringLiteral("B49"));
}

TEST_F(SelectRecentShipmentBatchMobileTest, TheSheetSearchesCodeAndManualNumberAndAPickIsReported) {
    SelectRecentCustomerShipmentBatchMobile* field = make(config(std::nullopt));
    EXPECT_EQ(shownText(field), QStringLiteral("可选历史发货批次"));
    EXPECT_FALSE(field->clearButton()->isVisible());
    RecentShipmentBatchSheet* sheet = field->openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->searchField()->objectName(), QStringLiteral("recent-shipment-batch-search-mobile"));
    const struct {
        const char* keyword;
        QStringList ids;
    } cases[] = {{"hm", {"B1", "B2"}}, {"zp", {"B1", "B3"}}, {"   ", {"B1", "B2", "B3"}}, {"xx", {}}};
    for (const auto& c : cases) {
        sheet->searchField()->setText(QString::fromUtf8(c.keyword));
        EXPECT_EQ(recentShipmentIds(sheet->matches()), c.ids) << c.keyword;
        EXPECT_EQ(sheet->emptyState()->isVisible(), c.ids.isEmpty()) << c.keyword;
    }
    screenshot(QStringLiteral("recent_shipment_sheet_empty"));
    sheet->searchField()->setText(QStringLiteral("hm"));
    EXPECT_EQ(sheet->list()->item(1)->data(Qt::UserRole).toString(),
              QStringLiteral("recent-shipment-batch-option-B2"));
    screenshot(QStringLiteral("recent_shipment_sheet"));
    Q_EMIT sheet->list()->itemClicked(sheet->list()->item(1));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(field->sheet());
    EXPECT_EQ(reports, QStringList{QStringLiteral("B2")});
    EXPECT_EQ(shownText(field), QStringLiteral("CX250502|手工批号 HM-88"));
    EXPECT_TRUE(field->clearButton()->isVisible());
    screenshot(QStringLiteral("recent_shipment_chosen"));
}

TEST_F(SelectRecentShipmentBatchMobileTest,
       AStoredBatchThatLeftTheListIsClearedOnceAndAClearedFieldStaysEmpty) {
    SelectRecentCustomerShipmentBatchMobile* field = make(config(QStringLiteral("B1")));
    ASSERT_TRUE(field->selected());
    EXPECT_TRUE(reports.isEmpty()) << "nothing is reported at start";

    // A new id among the candidates is taken silently.
    field->setConfig(config(QStringLiteral("B3")));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(field->selected()->batchId, QStringLiteral("B3"));
    EXPECT_TRUE(reports.isEmpty());

    // Cleared by the user: the line's old id does not come back.
    field->clear();
    EXPECT_EQ(reports, QStringList{QStringLiteral("none")});
    field->setConfig(config(QStringLiteral("B3")));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(field->selected());
    EXPECT_EQ(reports.size(), 1);

    // An id not among the candidates: cleared once, a frame later; a newer rebuild cancels it.
    field->setConfig(config(QStringLiteral("GONE")));
    field->setConfig(config(QStringLiteral("GONE2")));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList({QStringLiteral("none"), QStringLiteral("none")}));
    field->setConfig(config(QStringLiteral("GONE2")));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(shownText(field), QStringLiteral("可选历史发货批次"));
}

TEST_F(SelectRecentShipmentBatchMobileTest, WithoutCandidatesTheFieldExplainsAndDoesNotOpen) {
    auto c = config(std::nullopt);
    c.batches = {recentShipment(QStringLiteral("B1"), QStringLiteral("X"), nullptr, false)};
    SelectRecentCustomerShipmentBatchMobile* field = make(c);
    EXPECT_EQ(shownText(field), QStringLiteral("暂无历史发货批次|可不选择批次退货"));
    EXPECT_FALSE(field->openSheet());
    screenshot(QStringLiteral("recent_shipment_none"));
}

TEST_F(SelectRecentShipmentBatchMobileTest, TheInventoryPickerIsTheRoutePickerWithItsOwnTexts) {
    SelectInventoryBatchMobileConfig c;
    c.nodeId = QStringLiteral("N1");
    PhysicalBatchRouteSelectorController::Services services;
    services.search = [](QStringList, QString) -> QCoro::Task<PhysicalBatchRouteSelectorController::Batches> {
        co_return PhysicalBatchRouteSelectorController::Batches{};
    };
    services.loadRouteNodeIds = [](QString nodeId) -> QCoro::Task<QStringList> {
        co_return QStringList{nodeId};
    };
    services.loadById = [](QString) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
        co_return std::shared_ptr<MatBatchVo>();
    };
    c.services = services;
    const SelectPhysicalBatchRouteMobileConfig route = SelectInventoryBatchMobile::routeConfig(c);
    EXPECT_EQ(route.title, QStringLiteral("选择盘盈批次"));
    auto* layout = new QVBoxLayout(window.get());
    auto* field = new SelectInventoryBatchMobile(c, window.get());
    layout->addWidget(field);
    layout->addStretch(1);
    showWindow();
    ASSERT_TRUE(waitUntil([&] { return !field->loading(); }));
    EXPECT_EQ(field->text()->text(), QStringLiteral("请选择盘盈批次"));
}
