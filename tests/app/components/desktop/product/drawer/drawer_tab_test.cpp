#include "components/desktop/product/drawer/drawer_tab.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "model/biz/item_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const char* kTabGraph = R"({"id":"P1","name":"泵","materials":[[{"id":"A","type":"Purchase"}]]})";

// The side panel's tabs over a view with P1 open; the preference store is a map.
class DrawerTabTest : public panel_test::ProviderTest {
protected:
    DrawerTabTest() : view(QString::fromUtf8(kTabGraph), {QStringLiteral("biz_order_r")}) {}

    DrawerTabPorts ports() {
        DrawerTabPorts p;
        p.readPreference = [this](const QString& key) -> std::optional<qint64> {
            return stored.contains(key) ? std::optional<qint64>(stored.value(key)) : std::nullopt;
        };
        p.writePreference = [this](const QString& key, qint64 value) { stored.insert(key, value); };
        p.orders.hasResource = [this](const QString& r) { return view.rights.contains(r); };
        p.orders.listOrders = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            paths << path;
            co_return JsonArray();
        };
        return p;
    }

    void openProduct(const QString& id) {
        auto item = view.item();
        item->id = id;
        view.state->setItemVo(item);
        processEventsFor(std::chrono::milliseconds(5));
    }

    panel_test::ViewFixture view;
    QHash<QString, qint64> stored;
    QStringList paths;
};

TEST_F(DrawerTabTest, TheChosenTabIsKeptAndOnlyItsDrawerExists) {
    openProduct(QStringLiteral("P1"));
    {
        DrawerTab tabs(*view.state, ports());
        // Nothing stored: the orders.
        EXPECT_EQ(tabs.selectedIndex(), 0);
        ASSERT_TRUE(tabs.orderDrawer());
        EXPECT_FALSE(tabs.batchDrawer());
        EXPECT_EQ(paths, QStringList{QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P1")});

        tabs.resize(340, 420);
        tabs.show();
        processEventsFor(std::chrono::milliseconds(5));
        panel_test::saveShot(tabs, QStringLiteral("drawer_tab_orders.png"));
        QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton);
        EXPECT_EQ(stored.value(order_drawer::kInitDrawerIndexKey), 1);
        EXPECT_TRUE(tabs.batchDrawer());
        EXPECT_FALSE(tabs.orderDrawer());
        EXPECT_TRUE(tabs.findChildren<OrderRightDrawer*>().isEmpty());

        // Back to the orders: a fresh drawer that loads again.
        QTest::mouseClick(tabs.tabButton(0), Qt::LeftButton);
        ASSERT_TRUE(tabs.orderDrawer());
        EXPECT_EQ(paths.size(), 2);
        QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton);
    }
    // Another product opens on the stored tab.
    openProduct(QStringLiteral("P2"));
    DrawerTab again(*view.state, ports());
    EXPECT_EQ(again.selectedIndex(), 1);
    EXPECT_TRUE(again.batchDrawer());
    EXPECT_EQ(paths.size(), 2);
}

TEST_F(DrawerTabTest, TheOrderDrawerFollowsTheViewAndCollapseHidesThePanel) {
    openProduct(QStringLiteral("P1"));
    DrawerTab tabs(*view.state, ports());
    ASSERT_EQ(paths.size(), 1);
    openProduct(QStringLiteral("P2"));
    ASSERT_TRUE(waitUntil([&] { return paths.size() == 2; }));
    EXPECT_EQ(paths.last(), QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P2"));

    EXPECT_TRUE(view.state->sidebarVisible());
    EXPECT_EQ(tabs.collapseButton()->toolTip(), QStringLiteral("收起侧栏"));
    QTest::mouseClick(tabs.collapseButton(), Qt::LeftButton);
    EXPECT_FALSE(view.state->sidebarVisible());
    // Hidden, the drawer lives on and still follows another product.
    openProduct(QStringLiteral("P3"));
    ASSERT_TRUE(waitUntil([&] { return paths.size() == 3; }));
    EXPECT_EQ(paths.last(), QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P3"));
}

}  // namespace
