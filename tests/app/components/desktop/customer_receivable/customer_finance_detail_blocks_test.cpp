#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"

#include "customer_finance_table_texts.h"
#include "customer_receivable_screenshots.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

QStringList headerButtons(QWidget* header, bool enabledOnly = false) {
    QStringList texts;
    for (QPushButton* button : header->findChildren<QPushButton*>()) {
        if (!enabledOnly || button->isEnabled())
            texts << button->text();
    }
    return texts;
}

}  // namespace

TEST(CustomerFinanceDetailBlocksTest, TheHeaderOffersTheActionsOfItsState) {
    struct Case {
        const char* name;
        bool editing;
        bool busy;
        bool canEdit;
        bool canCancel;
        bool print;
        QStringList buttons;
        QStringList enabled;
    };
    const QStringList viewing{QStringLiteral("撤销"), QStringLiteral("编辑"), QStringLiteral(" 打印")};
    const QStringList editing{QStringLiteral("取消编辑"), QStringLiteral("保存")};
    const Case cases[] = {
        {"editing ignores the other flags", true, false, true, true, true, editing, editing},
        {"viewing with everything", false, false, true, true, true, viewing, viewing},
        {"title alone", false, false, false, false, false, {}, {}},
        {"busy viewing: shown, all disabled", false, true, true, true, true, viewing, {}},
        {"busy editing: shown, all disabled", true, true, false, false, false, editing, {}},
        {"print only", false, false, false, false, true, {QStringLiteral(" 打印")}, {QStringLiteral(" 打印")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        DetailPanelHeaderConfig config;
        config.title = QStringLiteral("YS1");
        config.editing = c.editing;
        config.busy = c.busy;
        config.canEdit = c.canEdit;
        config.canCancel = c.canCancel;
        config.onEdit = [] {};
        config.onCancelEdit = [] {};
        config.onSave = [] {};
        config.onRequestCancel = [] {};
        if (c.print)
            config.onPrint = [] {};
        QWidget* header = buildDetailPanelHeader(config, &parent);
        EXPECT_EQ(headerButtons(header), c.buttons);
        EXPECT_EQ(headerButtons(header, true), c.enabled);
        EXPECT_EQ(header->findChildren<QProgressBar*>().size(), c.busy ? 1 : 0) << "the ring shows while busy";
        EXPECT_EQ(header->height(), 44);
    }
}

TEST(CustomerFinanceDetailBlocksTest, StripValuesAndTablesLineUp) {
    QWidget parent;
    int backs = 0;
    QWidget* strip = buildInlineCancelConfirmationStrip(QStringLiteral("确认撤销？"), true, [&] { ++backs; }, [] {}, &parent);
    EXPECT_EQ(strip->objectName(), QStringLiteral("inline-cancel-confirmation"));
    for (QPushButton* button : strip->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(buildReadonlyDetailValue(QString(), &parent)->text(), QStringLiteral("-"));
    EXPECT_EQ(buildDetailStatusValue(new QLabel(QStringLiteral("正常")), &parent)->height(), 32);

    // Header and rows built from one column list put every cell at the same place, whatever
    // the text; numeric columns align right.
    const QList<CustomerFinanceTableColumn> columns{{QStringLiteral("日期")},
                                                    {QStringLiteral("产品名称"), false, 2},
                                                    {QStringLiteral("金额"), true},
                                                    {QStringLiteral("固定"), false, 1, 130}};
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    QWidget* table = buildCustomerFinanceTable(
        columns,
        {{QStringLiteral("2024-03-01"), QStringLiteral("一个很长很长很长很长很长很长很长很长的产品名称"),
          QStringLiteral("¥ 12.5"), QStringLiteral("x")},
         {QStringLiteral("-"), QStringLiteral("短"), QStringLiteral("¥ 1"), QStringLiteral("y")}},
        QStringLiteral("暂无"), QStringLiteral("lineUpTable"), window.get());
    layout->addWidget(table);
    window->resize(900, 200);
    window->show();
    QCoreApplication::processEvents();
    const auto cellsOf = [](const QWidget* row) {
        return row->findChildren<QLabel*>(QStringLiteral("customerFinanceCell"), Qt::FindDirectChildrenOnly);
    };
    const QWidget* header = table->findChild<QWidget*>(QStringLiteral("customerFinanceTableHeader"));
    const auto rows = table->findChildren<QWidget*>(QStringLiteral("customerFinanceTableRow"));
    ASSERT_EQ(rows.size(), 2);
    for (const QWidget* row : rows) {
        const auto headerCells = cellsOf(header);
        const auto rowCells = cellsOf(row);
        ASSERT_EQ(rowCells.size(), headerCells.size());
        for (int i = 0; i < rowCells.size(); ++i) {
            EXPECT_EQ(rowCells[i]->geometry().left(), headerCells[i]->geometry().left()) << i;
            EXPECT_EQ(rowCells[i]->width(), headerCells[i]->width()) << i;
        }
        EXPECT_EQ(rowCells[3]->width(), 130);
        for (int i = 1; i < rowCells.size(); ++i)
            EXPECT_GE(rowCells[i]->geometry().left(), rowCells[i - 1]->geometry().right()) << "cells side by side";
        EXPECT_LE(rowCells.last()->geometry().right(), row->width()) << "the fixed column fits";
        EXPECT_NEAR(rowCells[1]->width(), 2 * rowCells[0]->width(), 2) << "flex 2 is twice flex 1";
        EXPECT_TRUE(rowCells[2]->alignment() & Qt::AlignRight);
        EXPECT_TRUE(headerCells[2]->alignment() & Qt::AlignRight);
        EXPECT_TRUE(rowCells[0]->alignment() & Qt::AlignLeft);
    }
    EXPECT_EQ(customerFinanceTableTexts(table)[1], (QStringList{QStringLiteral("-"), QStringLiteral("短"),
                                                                QStringLiteral("¥ 1"), QStringLiteral("y")}));
    saveCustomerReceivableScreenshot(window.get(), QStringLiteral("customer_finance_table.png"));
    QWidget* empty = buildCustomerFinanceTable(columns, {}, QStringLiteral("暂无应收单分配"), QStringLiteral("t"), &parent);
    EXPECT_EQ(qobject_cast<QLabel*>(empty)->text(), QStringLiteral("暂无应收单分配"));
}
