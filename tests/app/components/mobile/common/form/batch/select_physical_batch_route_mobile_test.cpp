#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

std::shared_ptr<MatBatchVo> routeBatch(const QString& id, const QString& code,
                                       const char* manualNo = nullptr) {
    auto batch = std::make_shared<MatBatchVo>(code);
    batch->id = id;
    if (manualNo)
        batch->manualNo = QString::fromUtf8(manualNo);
    return batch;
}

}  // namespace

class SelectPhysicalBatchRouteMobileTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(390, 720);
        layout = new QVBoxLayout(window.get());
        layout->addStretch(1);
    }
    // Node "N1" answers after 10 ms, node "N2" after 100 ms; "X" fails.
    SelectPhysicalBatchRouteMobileConfig config() {
        SelectPhysicalBatchRouteMobileConfig c;
        c.nodeId = QStringLiteral("N1");
        c.itemId = QStringLiteral("I1");
        c.routeNodeIds = QStringList{QStringLiteral("N0")};
        c.onChanged = [this](const std::shared_ptr<MatBatchVo>& batch) { changes.push_back(batch); };
        c.initialAmountText = [](const MatBatchVo&) { return std::optional<QString>(); };
        PhysicalBatchRouteSelectorController::Services services;
        services.search = [this](QStringList ids, QString keyword) -> QCoro::Task<Batches> {
            searches.append(ids.join(u',') + u'|' + keyword);
            const bool slow = ids.contains(QStringLiteral("N2")) || keyword == u"slow";
            co_await clock.sleep(std::chrono::milliseconds(slow ? 100 : 10));
            if (failSearch)
                throw StateError(QStringLiteral("超时"));
            Batches out;
            const QString prefix = ids.first();
            for (int i = 1; i <= 3; ++i)
                out.push_back(routeBatch(prefix + QString::number(i),
                                         prefix + QStringLiteral("-B") + QString::number(i) + keyword,
                                         i == 2 ? "HM-77" : nullptr));
            co_return out;
        };
        services.loadRouteNodeIds = [](QString nodeId) -> QCoro::Task<QStringList> {
            co_return QStringList{nodeId};
        };
        services.loadById = [](QString id) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
            co_return id == u"OLD" ? routeBatch(id, QStringLiteral("旧批次")) : nullptr;
        };
        c.services = services;
        c.openBatchPage =
            [this](QWidget*, std::shared_ptr<MatBatchVo> batch) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
            opened.push_back(batch);
            co_await clock.sleep(std::chrono::milliseconds(5));
            if (!batch->id)
                batch->id = QStringLiteral("NEW");
            co_return batch;
        };
        return c;
    }
    SelectPhysicalBatchRouteMobile* make(SelectPhysicalBatchRouteMobileConfig c) {
        auto* field = new SelectPhysicalBatchRouteMobile(std::move(c), clock);
        layout->insertWidget(0, field);
        window->show();
        processEventsFor(std::chrono::milliseconds(0));
        return field;
    }
    void screenshot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(window->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    using Batches = PhysicalBatchRouteSelectorController::Batches;
    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    bool failSearch = false;
    QStringList searches;
    std::vector<std::shared_ptr<MatBatchVo>> changes;
    std::vector<std::shared_ptr<MatBatchVo>> opened;
};

TEST_F(SelectPhysicalBatchRouteMobileTest, RestoresTheStoredBatchWithoutTellingTheForm) {
    SelectPhysicalBatchRouteMobileConfig c = config();
    c.batchId = QStringLiteral("OLD");
    int inits = 0;
    c.onInit = [&inits] { ++inits; };
    SelectPhysicalBatchRouteMobile* field = make(c);
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(field->loading());
    EXPECT_EQ(field->openSheet(), nullptr) << "no sheet while loading";
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(field->loading());
    ASSERT_EQ(field->candidates().size(), 4u);
    EXPECT_EQ(field->candidates()[0]->id, QStringLiteral("OLD")) << "the restored batch leads";
    EXPECT_EQ(field->value(), QStringLiteral("OLD"));
    EXPECT_EQ(field->text()->text(), QStringLiteral("旧批次"));
    EXPECT_EQ(field->trailing()->toolTip(), QStringLiteral("清空"));
    EXPECT_TRUE(changes.empty());
    screenshot(QStringLiteral("route_picker_restored"));

    QTest::mouseClick(field->trailing(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], nullptr);
    EXPECT_EQ(field->text()->text(), QStringLiteral("请选择批次"));
}

TEST_F(SelectPhysicalBatchRouteMobileTest, SheetFiltersAtOnceAndSearchesAfterThePauseKeepingTheLatest) {
    SelectPhysicalBatchRouteMobile* field = make(config());
    clock.advance(std::chrono::milliseconds(10));
    const int before = static_cast<int>(searches.size());
    PhysicalBatchRouteSearchSheet* sheet = field->openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(searches.size(), before) << "opening sends no request";
    EXPECT_EQ(sheet->list()->count(), 3);
    screenshot(QStringLiteral("route_picker_sheet"));

    sheet->keywordField()->setFocus();
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("hm"));
    ASSERT_EQ(sheet->shown().size(), 1u) << "the manual number matches without a request";
    EXPECT_EQ(searches.size(), before);
    EXPECT_TRUE(sheet->createRow()->isVisible());
    EXPECT_EQ(sheet->createRow()->text(), QStringLiteral("创建 \"hm\""));
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(searches.size(), before);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(searches.last(), QStringLiteral("N1,N0|hm"));

    // A slow search overtaken by a further edit changes nothing when it lands.
    sheet->keywordField()->clear();
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("slow"));
    clock.advance(std::chrono::milliseconds(250));
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("er"));
    clock.advance(std::chrono::milliseconds(250));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(searches.last(), QStringLiteral("N1,N0|slower"));
    for (const auto& batch : sheet->shown())
        EXPECT_TRUE(batch->code.endsWith(u"slower")) << batch->code.toStdString();

    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                      sheet->list()->visualItemRect(sheet->list()->item(0)).center());
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->code, QStringLiteral("N1-B1slower"));
    EXPECT_EQ(field->sheet(), nullptr);
    EXPECT_EQ(field->candidates()[0], changes[0]);
}

TEST_F(SelectPhysicalBatchRouteMobileTest, CreateAndEditRowsOpenTheBatchPage) {
    SelectPhysicalBatchRouteMobile* field = make(config());
    clock.advance(std::chrono::milliseconds(10));
    PhysicalBatchRouteSearchSheet* sheet = field->openSheet();
    sheet->keywordField()->setFocus();
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("  P9 "));
    QTest::mouseClick(sheet->createRow(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->code, QStringLiteral("P9")) << "the trimmed keyword";
    EXPECT_EQ(opened[0]->eventNodeId, QStringLiteral("N1"));
    EXPECT_EQ(opened[0]->eventItemId, QStringLiteral("I1"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(field->value(), QStringLiteral("NEW"));

    sheet = field->openSheet();
    sheet->keywordField()->setFocus();
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("P9"));
    EXPECT_TRUE(sheet->editRow()->isVisible()) << "the selected batch's own number";
    EXPECT_FALSE(sheet->createRow()->isVisible());
    QTest::mouseClick(sheet->editRow(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(5));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1]->id, QStringLiteral("NEW"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], opened[1]);

    SelectPhysicalBatchRouteMobileConfig noItem = config();
    noItem.itemId.reset();
    SelectPhysicalBatchRouteMobile* other = make(noItem);
    clock.advance(std::chrono::milliseconds(10));
    sheet = other->openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->keywordField(), QStringLiteral("Q"));
    EXPECT_FALSE(sheet->createRow()->isVisible()) << "no item, no creation";
    QTest::keyClick(sheet->keywordField(), Qt::Key_Escape);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(other->sheet(), nullptr);
    EXPECT_EQ(changes.size(), 2u) << "the edited batch was picked; dismissing the sheet calls nothing";
}

TEST_F(SelectPhysicalBatchRouteMobileTest, FailedLoadRetriesAndANewNodeDropsTheOldRoute) {
    failSearch = true;
    SelectPhysicalBatchRouteMobile* field = make(config());
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(field->loadError().has_value());
    EXPECT_EQ(field->text()->text(), QStringLiteral("批次加载失败"));
    EXPECT_EQ(field->trailing()->toolTip(), QStringLiteral("重试"));
    EXPECT_EQ(field->openSheet(), nullptr) << "taps do nothing while the error stands";
    failSearch = false;
    QTest::mouseClick(field->trailing(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(field->loadError().has_value());
    EXPECT_EQ(field->candidates().size(), 3u);

    // The form moves to another node while its slow route is still loading, then back.
    SelectPhysicalBatchRouteMobileConfig n2 = config();
    n2.nodeId = QStringLiteral("N2");
    n2.routeNodeIds = QStringList{QStringLiteral("N2")};
    field->setConfig(n2);
    EXPECT_TRUE(field->loading());
    SelectPhysicalBatchRouteMobileConfig n3 = config();
    n3.nodeId = QStringLiteral("N3");
    n3.routeNodeIds = QStringList{QStringLiteral("N3")};
    field->setConfig(n3);
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(field->candidates().size(), 3u);
    EXPECT_EQ(field->candidates()[0]->id, QStringLiteral("N31"));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(field->candidates()[0]->id, QStringLiteral("N31")) << "N2's late candidates are dropped";
}
