#include "components/mobile/common/form/batch/batch_linker_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

std::shared_ptr<StandardBatchVo> linkerSource(const char* id, const char* code, qint64 expandNum = 0,
                                              const char* unit = "kg") {
    auto entry = std::make_shared<StockBatchVo>(QStringLiteral("N 1"), QString::fromUtf8(code ? code : ""));
    entry->batchId = QString::fromUtf8(id);
    if (code) {
        entry->matBatchVo = std::make_shared<MatBatchVo>(QString::fromUtf8(code));
        entry->matBatchVo->id = entry->batchId;
        entry->matBatchVo->expandNum = expandNum;
        entry->matBatchVo->unitId = QString::fromUtf8(unit);
    }
    return entry;
}

JsonValue linkerDerived(const char* id, const char* expandCode) {
    JsonObject batch;
    batch.insert(QStringLiteral("id"), JsonValue(QString::fromUtf8(id)));
    if (expandCode)
        batch.insert(QStringLiteral("expandCode"), JsonValue(QString::fromUtf8(expandCode)));
    else
        batch.insert(QStringLiteral("belongExpandNum"), JsonValue(qint64(4)));
    return JsonValue(batch);
}

}  // namespace

class BatchLinkerMobileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices.append(text);
            return true;
        });
    }
    void TearDown() override {
        linker.reset();
        InfoUtils::setNoticePresenter({});
    }
    BatchLinkerMobileConfig config(std::vector<std::shared_ptr<StandardBatchVo>> sources) {
        BatchLinkerMobileConfig c;
        c.nodeId = QStringLiteral("N 1");
        c.nodeUnitId = QStringLiteral("pcs");
        c.sourceBatches = std::move(sources);
        c.onChanged = [this](const BatchLinkerMobileResult& result) { results.push_back(result); };
        c.loadList = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            paths.append(path);
            // The second source batch answers slowly.
            co_await clock.sleep(std::chrono::milliseconds(path.endsWith(u"B2") ? 100 : 10));
            if (path.endsWith(u"B2"))
                co_return JsonArray{linkerDerived("late", "B2-1")};
            co_return JsonArray{linkerDerived("D1", "A-1"), linkerDerived("D2", nullptr)};
        };
        c.compareUnitType = [](const std::optional<QString>& a, const std::optional<QString>& b) {
            return a == b;
        };
        return c;
    }
    BatchLinkerMobile* make(BatchLinkerMobileConfig c) {
        linker = std::make_unique<BatchLinkerMobile>(std::move(c));
        linker->resize(390, 360);
        linker->show();
        processEventsFor(std::chrono::milliseconds(0));
        return linker.get();
    }
    void screenshot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(linker->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    FakeClock clock;
    std::unique_ptr<BatchLinkerMobile> linker;
    std::vector<BatchLinkerMobileResult> results;
    QStringList paths;
    QStringList notices;
};

TEST_F(BatchLinkerMobileTest, PassesTheFirstSourceAfterTheFirstFrame) {
    BatchLinkerMobile* l =
        make(config({linkerSource("B1", "A001"), linkerSource("B2", nullptr), linkerSource("B3", "A003")}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].batch, l->source()->matBatchVo);
    EXPECT_FALSE(results[0].expandByBatchId.has_value());
    EXPECT_EQ(l->sourceBox()->count(), 3);
    EXPECT_EQ(l->sourceBox()->itemText(1), QStringLiteral("#加载中..."));
    EXPECT_EQ(l->sourceBox()->currentText(), QStringLiteral("#A001"));
    EXPECT_FALSE(l->memoRow()->isVisible());
    screenshot(QStringLiteral("batch_linker_mobile_pass"));

    l->pickSource(1);
    EXPECT_EQ(results.back().batch, nullptr) << "a batch still loading passes no batch";
    const std::size_t before = results.size();
    l->pickSource(1);
    EXPECT_EQ(results.size(), before) << "the same batch again changes nothing";
}

TEST_F(BatchLinkerMobileTest, DerivedModeListsReusesAndTypesSuffixes) {
    BatchLinkerMobile* l = make(config({linkerSource("B1", "A001", 2), linkerSource("B2", "A002")}));
    QTest::mouseClick(l->derivedButton(), Qt::LeftButton);
    EXPECT_EQ(results.back().expandByBatchId, QStringLiteral("B1"));
    EXPECT_EQ(results.back().batch, nullptr);
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(paths.last(), QStringLiteral("biz/batch/r/select_by_node.ajax?nodeId=N+1&expandByBatchId=B1"));
    ASSERT_EQ(l->derivedBox()->count(), 3);
    EXPECT_EQ(l->derivedBox()->itemText(0), QStringLiteral("自动分配 (3*)"));
    EXPECT_EQ(l->derivedBox()->itemText(1), QStringLiteral("A-1"));
    EXPECT_EQ(l->derivedBox()->itemText(2), QStringLiteral("4"));
    EXPECT_TRUE(l->memoRow()->isVisible());
    screenshot(QStringLiteral("batch_linker_mobile_derived"));

    l->editMemo(QStringLiteral("返工"));
    EXPECT_EQ(results.back().expandBatchMemo, QStringLiteral("返工"));
    l->pickDerived(1);
    EXPECT_EQ(results.back().batch->id, QStringLiteral("D1"));
    EXPECT_FALSE(results.back().expandByBatchId.has_value());
    EXPECT_FALSE(l->memoRow()->isVisible()) << "a reused batch has no memo to give";

    QTest::mouseClick(l->suffixToggle(), Qt::LeftButton);
    EXPECT_EQ(l->suffixToggle()->text(), QStringLiteral("⟳ 自动"));
    EXPECT_EQ(results.back().batch, nullptr) << "custom mode drops the reused batch";
    l->suffixInput()->lineEdit()->setFocus();
    QTest::keyClicks(l->suffixInput()->lineEdit(), QStringLiteral("X9"));
    EXPECT_EQ(results.back().expandBatchCode, QStringLiteral("X9"));
    EXPECT_EQ(results.back().expandByBatchId, QStringLiteral("B1"));
    QTest::mouseClick(l->suffixToggle(), Qt::LeftButton);
    EXPECT_FALSE(results.back().expandBatchCode.has_value()) << "back to automatic clears the suffix";
}

TEST_F(BatchLinkerMobileTest, ALateListForAnEarlierSourceIsDropped) {
    BatchLinkerMobile* l = make(config({linkerSource("B1", "A001"), linkerSource("B2", "A002")}));
    l->switchMode(BatchLinkerMobile::Mode::derived);
    l->pickSource(1);  // B2 answers slowly
    l->pickSource(0);  // back to B1 before it does
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(l->derivedBatches().size(), 2u);
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(l->derivedBatches().size(), 2u) << "B2's list arrived late and is dropped";
    EXPECT_EQ(l->derivedBatches()[0]->id, QStringLiteral("D1"));

    // A form rebuild that no longer holds B1 follows to the first of the new list.
    BatchLinkerMobileConfig next = config({linkerSource("B2", "A002")});
    l->setConfig(next);
    EXPECT_EQ(l->source()->batchId, QStringLiteral("B2"));
    EXPECT_EQ(results.back().expandByBatchId, QStringLiteral("B2"));
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(l->derivedBatches().size(), 1u);
    EXPECT_EQ(l->derivedBatches()[0]->id, QStringLiteral("late"));
}

TEST_F(BatchLinkerMobileTest, PassingAnotherUnitWarnsButPasses) {
    BatchLinkerMobile* l = make(config({linkerSource("B1", "A001", 0, "kg")}));
    l->switchMode(BatchLinkerMobile::Mode::derived);
    l->switchMode(BatchLinkerMobile::Mode::pass);
    EXPECT_EQ(notices, QStringList{QStringLiteral("当前批次单位与节点单位不一致，建议使用衍生")});
    EXPECT_EQ(results.back().batch->id, QStringLiteral("B1"));
    EXPECT_TRUE(l->derivedBatches().empty());

    BatchLinkerMobile* empty = make(config({}));
    EXPECT_EQ(empty->validateSource(), QStringLiteral("此字段为必填项"));
    EXPECT_FALSE(empty->validate());
    EXPECT_EQ(empty->nextDerivedNumber(), QStringLiteral("1*"));
}
