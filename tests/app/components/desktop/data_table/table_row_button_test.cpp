#include "components/desktop/data_table/table_row_button.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTest>

namespace {
RowButtonItem tableRowItem(const char* label, int* runs, bool disabled = false, bool inMore = false) {
    RowButtonItem item;
    item.label = QString::fromUtf8(label);
    item.onPressed = [runs]() -> QCoro::Task<> {
        ++*runs;
        co_return;
    };
    item.disabled = disabled;
    item.inMore = inMore;
    return item;
}
}  // namespace

TEST(TableRowButtonTest, SplitsButtonsAndTheMoreMenu) {
    int runs = 0;
    struct Case {
        int maxVisible;
        QList<RowButtonItem> items;
        QStringList buttons;
        QStringList menu;
    };
    const std::vector<Case> cases{
        {2,
         {tableRowItem("编辑", &runs), tableRowItem("禁用", &runs, true), tableRowItem("启用", &runs),
          tableRowItem("变更记录", &runs, false, true)},
         {"编辑", "启用"},
         {"禁用", "变更记录"}},
        {1,
         {tableRowItem("a", &runs), tableRowItem("b", &runs), tableRowItem("c", &runs)},
         {"a"},
         {"b", "c"}},
        {2, {tableRowItem("a", &runs, true), tableRowItem("b", &runs, true)}, {}, {"a", "b"}},
        {3, {tableRowItem("a", &runs), tableRowItem("b", &runs)}, {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        TableRowButton row(c.maxVisible, c.items);
        QStringList buttons;
        for (TableHyperlinkButton* b : row.buttons())
            buttons << b->text().trimmed();
        EXPECT_EQ(buttons, c.buttons);
        if (c.menu.isEmpty()) {
            EXPECT_FALSE(row.moreButton());
            continue;
        }
        ASSERT_TRUE(row.moreButton());
        row.show();
        row.moreButton()->open();
        row.moreButton()->open();  // twice while open: one menu
        QStringList menu;
        for (QAction* a : row.moreButton()->menu()->actions())
            menu << a->text();
        EXPECT_EQ(menu, c.menu);
    }
}

TEST(TableRowButtonTest, AChosenActionRunsAfterTheMenuClosesAndNotForAButtonThatWent) {
    int runs = 0;
    auto row = std::make_unique<TableRowButton>(
        1, QList<RowButtonItem>{tableRowItem("a", &runs), tableRowItem("b", &runs)});
    row->show();
    row->moreButton()->open();
    row->moreButton()->choose(0);
    EXPECT_EQ(runs, 0);  // one empty turn of the event loop first
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));

    row->moreButton()->open();
    row->moreButton()->choose(0);
    row.reset();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(runs, 1);
}
