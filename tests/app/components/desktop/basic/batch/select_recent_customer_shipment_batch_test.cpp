#include "components/desktop/basic/batch/select_recent_customer_shipment_batch.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QDir>
#include <QToolButton>

namespace {

std::shared_ptr<StandardBatchVo> recentShipment(const QString& id, const QString& code,
                                                const QString& manualNo = QString()) {
    auto batch = std::make_shared<MatBatchVo>(code);
    batch->id = id;
    if (!manualNo.isEmpty())
        batch->manualNo = manualNo;
    return std::make_shared<StockDistributedVo>(batch->id, batch);
}

}  // namespace

class SelectRecentCustomerShipmentBatchTest : public PickerWindowTest {
protected:
    SelectRecentCustomerShipmentBatchConfig config(std::optional<QString> batchId = std::nullopt) {
        SelectRecentCustomerShipmentBatchConfig c;
        c.batchList = list;
        c.batchId = std::move(batchId);
        c.onChanged = [this](const std::shared_ptr<StandardBatchVo>& entry) {
            reports << (entry ? entry->matBatchVo->code : QStringLiteral("<none>"));
        };
        return c;
    }
    SelectRecentCustomerShipmentBatch* make(SelectRecentCustomerShipmentBatchConfig c) {
        picker = new SelectRecentCustomerShipmentBatch(std::move(c), clock, window.get());
        place(picker);
        return picker;
    }
    SelectBox* box() { return picker->selectBox(); }

    std::vector<std::shared_ptr<StandardBatchVo>> list{
        recentShipment("1", "S-001"), recentShipment("2", "S-002", "hand-77"), recentShipment("3", "T-003")};
    QStringList reports;
    SelectRecentCustomerShipmentBatch* picker = nullptr;
};

TEST_F(SelectRecentCustomerShipmentBatchTest, TakesOverTheHostsBatchSilentlyAndReportsEditsOnce) {
    list.push_back(std::make_shared<StockDistributedVo>(QStringLiteral("4"), nullptr));
    list.push_back(recentShipment("5", "X"));
    list.back()->batchId.reset();
    make(config(QStringLiteral("2")));
    EXPECT_EQ(box()->text(), "S-002");
    EXPECT_TRUE(reports.isEmpty());
    open(box());
    QStringList offered;
    for (const SelectBoxItem& item : box()->config().itemsBuilder())
        offered << item.label + (item.selected ? QStringLiteral("*") : QString());
    EXPECT_EQ(offered, (QStringList{"S-001", "S-002*", "T-003"})) << "entries need an id and a record";
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/pickers_gallery");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/select_recent_customer_shipment_batch.png")));

    box()->lineEdit()->selectAll();
    typeText(box()->lineEdit(), QStringLiteral("HAND"));
    EXPECT_EQ(reports, QStringList{"<none>"}) << "once, at the first key";
    EXPECT_EQ(shownLabels(box()), QStringList{"S-002"}) << "the manual number in any case";
    box()->clickRow(0);
    EXPECT_EQ(reports, (QStringList{"<none>", "S-002"}));

    auto* clear = box()->findChild<QToolButton*>(QStringLiteral("selectBoxClear"));
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_EQ(reports, (QStringList{"<none>", "S-002", "<none>"}));
    EXPECT_FALSE(picker->chosen());
}

TEST_F(SelectRecentCustomerShipmentBatchTest, RebuildsKeepTypingUnlessTheHostsValuesChange) {
    make(config(QStringLiteral("1")));
    open(box());
    box()->lineEdit()->selectAll();
    typeText(box()->lineEdit(), QStringLiteral("T-"));
    picker->setConfig(config());  // the host stored the reported none
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(box()->text(), "T-");

    // A newly loaded list takes over, after the frame.
    list = {recentShipment("1", "S-001"), recentShipment("9", "N-009")};
    picker->setConfig(config(QStringLiteral("9")));
    EXPECT_EQ(box()->text(), "T-");
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(box()->text(), "N-009");
    // A batch the list does not hold leaves the field empty.
    picker->setConfig(config(QStringLiteral("404")));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(box()->text(), QString());
    EXPECT_EQ(reports, QStringList{"<none>"});
}

TEST_F(SelectRecentCustomerShipmentBatchTest, ListsAtMostFiftyRows) {
    list.clear();
    for (int i = 0; i < 80; ++i)
        list.push_back(recentShipment(QString::number(i), QStringLiteral("B-%1").arg(i)));
    make(config());
    open(box());
    EXPECT_EQ(box()->localItems().size(), SelectRecentCustomerShipmentBatch::kMaxRows);
}
