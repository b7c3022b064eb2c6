#include "components/mobile/product/drawer/batch_detail_drawer_mobile.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "model/basic/local/unit_vo.h"
#include "state/local_unit_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

std::shared_ptr<UnitVo> mobileUnit() {
    auto u = std::make_shared<UnitVo>();
    u->id = QStringLiteral("ge");
    u->name = QStringLiteral("件");
    u->sts = QStringLiteral("Y");
    u->unitType = QStringLiteral("B");
    return u;
}

using BatchDetailMobile = panel_test::ProviderTest;

// The mobile page with the layout of the mobile build; no product view is involved.
TEST_F(BatchDetailMobile, TilesOnlyHighlightAndDerivedBatchesCannotOpen) {
    LocalUnitBloc units;
    units.add(mobileUnit());
    QStringList opened;
    BatchDetailPorts ports;
    ports.load = [](QString) -> QCoro::Task<std::optional<JsonObject>> {
        co_return JsonReader::parse(
            R"({"id":"B1","code":"LOT-A","targetCustomerId":"c1","originAmount":"20","totalAmount":"8","unitId":"ge",)"
            R"("childrenBatchs":[{"id":"C1","code":"LOT-A-1","originAmount":"5","unitId":"ge","eventItemId":"P1"}],)"
            R"("assembledBatchs":[{"assembledBatchId":"D1","componentBatchId":"B1","batchCode":"D-1","eventNodeId":"N",)"
            R"("eventItemId":"P4","componentAmount":"-2","componentUnitId":"ge"}]})")
            .toObject();
    };
    ports.units = [&] { return &units; };
    ports.openProduct = [&](QWidget*, QString itemId, std::optional<QString>, MatBatchVo batch,
                            WorkspaceControlSourcePtr) {
        opened << itemId + u'/' + batch.id.value_or(QString());
    };
    MatBatchVo start{QString()};
    start.id = QStringLiteral("B1");
    BatchDetialDrawerMobile page(start, QStringLiteral("P1"), ports);
    page.resize(390, 760);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.matBatchVo().code == u"LOT-A"; }));
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(page.shownTexts().contains(QStringLiteral("#LOT-A-1  数量: 5件")));
    EXPECT_TRUE(page.shownTexts().contains(QStringLiteral("#D-1  数量: 2件")));
    // Only the destination has an open button.
    const auto openers = page.findChildren<QToolButton*>(QStringLiteral("open-related"));
    ASSERT_EQ(openers.size(), 1);
    QTest::mouseClick(openers[0], Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("P4/D1")});
    for (QWidget* tile : page.findChildren<QWidget*>(QStringLiteral("related-tile"))) {
        if (tile->property("selectId").toString() == u"C1")
            QTest::mouseClick(tile, Qt::LeftButton);
    }
    EXPECT_EQ(page.selectBatchId(), QStringLiteral("C1"));
    processEventsFor(std::chrono::milliseconds(5));
    panel_test::saveShot(page, QStringLiteral("batch_detail_mobile.png"));
    QSignalSpy back(&page, &BatchDetialDrawerMobile::closeRequested);
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.size(), 1);

    // Without an id: no menu, and loading all does nothing.
    BatchDetialDrawerMobile empty(MatBatchVo(QString()), std::nullopt, ports);
    EXPECT_FALSE(empty.moreButton());
    awaitTask(empty.loadAllAllocations());
    EXPECT_FALSE(empty.showAllAllocations());
}

}  // namespace
