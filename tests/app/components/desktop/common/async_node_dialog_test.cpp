#include "components/desktop/common/async_node_dialog.h"

#include "fake_clock.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <memory>

class AsyncNodeDialogTest : public ::testing::Test {
protected:
    AsyncNodeDialogServices services(bool canSync = true) {
        AsyncNodeDialogServices s;
        s.loadList = [this]() -> QCoro::Task<std::optional<QList<NodeChangeNotifyVo>>> {
            ++loads;
            co_await clock.sleep(std::chrono::milliseconds(100));
            QList<NodeChangeNotifyVo> rows;
            for (int i = 0; i < rowCount; ++i) {
                NodeChangeNotifyVo row;
                row.itemId = QStringLiteral("I%1").arg(i);
                rows.append(row);
            }
            co_return rows;
        };
        s.confirmAndSync =
            [this](std::optional<QString> itemId) -> QCoro::Task<std::optional<CommonMessage>> {
            synced.append(itemId.value_or(QStringLiteral("*")));
            if (!confirm)
                co_return std::nullopt;
            co_return CommonMessage(true, QStringLiteral("ok"));
        };
        s.setPendingCount = [this](qint64 n) { counts.append(n); };
        s.itemName = [](const QString& id) -> QString { return QStringLiteral("产品") + id; };
        s.canSync = canSync;
        return s;
    }

    FakeClock clock;
    int loads = 0;
    int rowCount = 2;
    bool confirm = true;
    QStringList synced;
    QList<qint64> counts;
};

TEST_F(AsyncNodeDialogTest, EventsDuringALoadCauseExactlyOneMoreLoad) {
    AsyncNodeDialog dialog(services());
    startDetached(dialog.selectList());
    EXPECT_TRUE(dialog.loading());
    EXPECT_FALSE(dialog.syncAllButton()->isEnabled()) << "not while loading";
    startDetached(dialog.selectList());
    startDetached(dialog.selectList());
    clock.advance(std::chrono::milliseconds(100));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(dialog.loading());
    EXPECT_EQ(counts, (QList<qint64>{2, 2}));
    EXPECT_EQ(dialog.rowSyncButtons().size(), 2);
    EXPECT_TRUE(dialog.syncAllButton()->isEnabled());
}

TEST_F(AsyncNodeDialogTest, ClosingDuringALoadLeavesTheCountAlone) {
    auto dialog = std::make_unique<AsyncNodeDialog>(services());
    startDetached(dialog->selectList());
    dialog.reset();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(counts.isEmpty());
}

TEST_F(AsyncNodeDialogTest, EmptyListDisablesSyncAllAndSyncReloadsOnlyAfterSuccess) {
    rowCount = 0;
    AsyncNodeDialog dialog(services());
    startDetached(dialog.selectList());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(dialog.syncAllButton()->isEnabled());
    rowCount = 1;
    startDetached(dialog.selectList());
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(dialog.rowSyncButtons().size(), 1);
    confirm = false;
    dialog.rowSyncButtons()[0]->click();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(loads, 2) << "a cancelled confirmation does not reload";
    confirm = true;
    dialog.syncAllButton()->click();
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(synced, (QStringList{"I0", "*"}));
    EXPECT_EQ(loads, 3);
}

TEST_F(AsyncNodeDialogTest, WithoutTheNodeWriteRightNothingCanBeSynchronised) {
    AsyncNodeDialog dialog(services(false));
    startDetached(dialog.selectList());
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(dialog.rowSyncButtons().size(), 2);
    EXPECT_FALSE(dialog.rowSyncButtons()[0]->isEnabled());
    EXPECT_FALSE(dialog.syncAllButton()->isEnabled());
    startDetached(dialog.sync(QStringLiteral("I0")));
    EXPECT_TRUE(synced.isEmpty());
}
