#include "components/desktop/common/async_node_dialog_route.h"
#include "components/desktop/common/async_node_button.h"
#include "components/desktop/common/async_node_dialog.h"
#include "components/desktop/common/change_log_view.h"
#include "model/biz/node_vo.h"
#include "state/local_bloc.h"
#include "utils/detached_task.h"

#include "app/pages/desktop/home_page_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The sync entry of the navigation pane opens the routed dialog, which reads the pending
// products from the server and sets the app-wide count.
TEST_F(HomePageTest, SyncEntryOpensTheRoutedNodeSyncDialog) {
    registerAsyncNodeDialogRoute(router->screens());
    provider->local(QStringLiteral("item"))
        ->add(CoreStateTestRecord::make(QStringLiteral("I1"), QStringLiteral("齿轮箱")));
    JsonArray rows;
    for (const char* id : {"I1", "I2"}) {
        JsonObject row;
        row.insert(QStringLiteral("itemId"), JsonValue(QString::fromLatin1(id)));
        row.insert(QStringLiteral("nodeId"), JsonValue(QStringLiteral("N1")));
        rows.append(JsonValue(std::move(row)));
    }
    server.routeSuccess(QStringLiteral("basic/item_node/r/change_notify_list.ajax"), JsonValue(rows));
    publishRights({QStringLiteral("basic_node_r")});

    QTest::mouseClick(home->syncEntry(), Qt::LeftButton);
    AsyncNodeDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window->findChild<AsyncNodeDialog*>();
        return dialog && dialog->rows().size() == 2 && !dialog->loading();
    })) << "the placeholder page would show instead of the dialog";
    EXPECT_EQ(provider->nodeChangeCountBLoC().value(), 2);
    EXPECT_TRUE(home->syncEntry()->badge()->isVisibleTo(window.get()));
    QStringList names;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        names << label->text();
    EXPECT_TRUE(names.contains(QStringLiteral("齿轮箱")));
    EXPECT_FALSE(dialog->syncAllButton()->isEnabled()) << "without the node write right nothing syncs";
    for (QPushButton* sync : dialog->rowSyncButtons())
        EXPECT_FALSE(sync->isEnabled());
}

// The history of one node of a product, loaded from the server into the dialog.
TEST_F(HomePageTest, NodeHistoryOpensTheChangeLogOfTheNode) {
    JsonObject row;
    row.insert(QStringLiteral("id"), JsonValue(QStringLiteral("L1")));
    row.insert(QStringLiteral("fieldName"), JsonValue(QStringLiteral("工序名称")));
    row.insert(QStringLiteral("oldVal"), JsonValue(QStringLiteral("粗车")));
    row.insert(QStringLiteral("newVal"), JsonValue(QStringLiteral("精车")));
    row.insert(QStringLiteral("userId"), JsonValue(QStringLiteral("U404")));
    JsonObject reply;
    reply.insert(QStringLiteral("success"), JsonValue(true));
    reply.insert(QStringLiteral("rows"), JsonValue(JsonArray{JsonValue(row)}));
    server.routeJson(QStringLiteral("biz/change_log/r/list.ajax"), JsonValue(reply));
    auto node = std::make_shared<NodeVo>();
    node->id = QStringLiteral("N7");
    startDetached(showNodeHistory(home, QStringLiteral("I1"), node));
    ChangeLogDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window->findChild<ChangeLogDialog*>();
        return dialog && dialog->shownState() == u"rows";
    }));
    const auto request = server.lastRequest(QStringLiteral("biz/change_log/r/list.ajax"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue(QStringLiteral("businessKey")), QStringLiteral("node"));
    EXPECT_EQ(request->queryValue(QStringLiteral("id")), QStringLiteral("N7"));
    EXPECT_EQ(request->queryValue(QStringLiteral("itemId")), QStringLiteral("I1"));
    ASSERT_EQ(dialog->table()->rowCount(), 2);
    QStringList texts;
    for (QWidget* cell : dialog->table()->rowCells(1)) {
        for (QLabel* label : cell->findChildren<QLabel*>())
            texts << label->text();
        if (auto* label = qobject_cast<QLabel*>(cell))
            texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{"未知时间", "未知账户", "工序名称", "粗车", "精车"}));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QPointer<ChangeLogDialog> closing(dialog);
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
}
