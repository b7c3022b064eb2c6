#include "components/common/tag/biz_tag_replacement_controller.h"

#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <stdexcept>
#include <vector>

namespace {

const QString kCard = QStringLiteral("04A1B2C3D4E5F6");

BizTagVo replacementTag(const char* id, const char* cardNo) {
    BizTagVo tag;
    if (id)
        tag.id = QString::fromUtf8(id);
    if (cardNo)
        tag.cardNo = QString::fromUtf8(cardNo);
    return tag;
}

// A tag service whose answers each test sets; it records what it was asked.
class BizTagReplacementControllerTest : public ::testing::Test {
protected:
    BizTagReplacementControllerTest() : controller(oldTag(), operations()) {}

    static BizTagVo oldTag() {
        BizTagVo tag = replacementTag("OLD", "AAAAAAAAAAAAAA");
        tag.taskId = QStringLiteral("T1");
        tag.nodeId = QStringLiteral("N1");
        tag.batchId = QStringLiteral("B1");
        tag.number = Decimal(5);
        tag.unitId = QStringLiteral("pc");
        tag.tagStatusType = QStringLiteral("STOCK");
        tag.defaultBatch = true;
        return tag;
    }

    BizTagReplacementController::Operations operations() {
        BizTagReplacementController::Operations ops;
        ops.fetchTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            fetched.push_back(tag);
            if (fetchThrows)
                throw std::runtime_error("offline");
            co_return fetchReply;
        };
        ops.saveTag = [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            saved.push_back(tag);
            co_return BizTagDao::TagReply{CommonMessage(saveSucceeds, QString()), tag};
        };
        ops.resetTag = [this](QString id) -> QCoro::Task<CommonMessage> {
            resets << id;
            if (resetThrows)
                throw std::runtime_error("connection reset");
            co_return CommonMessage(resetSucceeds, QString());
        };
        return ops;
    }

    void answerWith(std::optional<BizTagVo> tag, bool success = true) {
        fetchReply = BizTagDao::TagReply{CommonMessage(success, QString()), std::move(tag)};
    }

    void readTargetOk() {
        answerWith(replacementTag("NEW", "04A1B2C3D4E5F6"));
        ASSERT_TRUE(awaitTask(controller.readTarget(kCard)).ok);
    }

    BizTagDao::TagReply fetchReply;
    bool fetchThrows = false;
    bool saveSucceeds = true;
    bool resetSucceeds = true;
    bool resetThrows = false;
    std::vector<BizTagVo> fetched;
    std::vector<BizTagVo> saved;
    QStringList resets;
    BizTagReplacementController controller;
};

struct ReadCase {
    const char* name;
    QString cardNo;
    std::optional<BizTagVo> reply;
    bool success;
    std::optional<QString> message;
};

TEST_F(BizTagReplacementControllerTest, RefusedReadsLeaveNoTarget) {
    BizTagVo disabled = replacementTag("NEW", "04A1B2C3D4E5F6");
    disabled.sts = QStringLiteral("n");
    const std::vector<ReadCase> cases = {
        {"not a card", QStringLiteral("12"), std::nullopt, true,
         QStringLiteral("卡号必须为14位十六进制字符")},
        {"failed reply", kCard, replacementTag("NEW", nullptr), false, std::nullopt},
        {"no tag", kCard, std::nullopt, true, QStringLiteral("读取目标标签返回数据异常")},
        {"no id", kCard, replacementTag(" ", "04A1B2C3D4E5F6"), true,
         QStringLiteral("目标标签缺少ID，无法替换")},
        {"disabled", kCard, disabled, true, QStringLiteral("该标签已禁用或生命周期结束")},
        {"same id", kCard, replacementTag("OLD", "BBBBBBBBBBBBBB"), true,
         QStringLiteral("原标签和替换标签不能是同一张卡")},
        {"same card other case", kCard, replacementTag("X", "aaaaaaaaaaaaaa"), true,
         QStringLiteral("原标签和替换标签不能是同一张卡")},
    };
    for (const auto& c : cases) {
        answerWith(c.reply, c.success);
        const BizTagTargetReadResult result = awaitTask(controller.readTarget(c.cardNo));
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_FALSE(controller.targetTag()) << c.name;
        EXPECT_FALSE(controller.reading()) << c.name;
    }
}

TEST_F(BizTagReplacementControllerTest, ReadsTheCardUpperCasedAndNotifies) {
    QSignalSpy changes(&controller, &BizTagReplacementController::changed);
    answerWith(replacementTag("NEW", "04A1B2C3D4E5F6"));
    const auto result = awaitTask(controller.readTarget(QStringLiteral(" 04a1b2c3d4e5f6 ")));
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.message);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].cardNo, kCard);
    EXPECT_EQ(fetched[0].tagNo, kCard);
    EXPECT_EQ(fetched[0].tagType, QStringLiteral("NFC"));
    EXPECT_EQ(controller.targetTag()->id, QStringLiteral("NEW"));
    EXPECT_EQ(changes.count(), 2);  // reading on, then the target with reading off
}

TEST_F(BizTagReplacementControllerTest, LateAnswersAreDropped) {
    answerWith(replacementTag("NEW", "04A1B2C3D4E5F6"));
    const auto result = awaitTask(controller.readTarget(kCard, [] { return false; }));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message);
    EXPECT_FALSE(controller.targetTag());
}

TEST_F(BizTagReplacementControllerTest, LookupFailureReachesTheCaller) {
    fetchThrows = true;
    EXPECT_THROW(awaitTask(controller.readTarget(kCard)), std::runtime_error);
    EXPECT_FALSE(controller.reading());
}

TEST_F(BizTagReplacementControllerTest, SaveWithoutTargetCallsNothing) {
    const auto result = awaitTask(controller.save(true));
    EXPECT_FALSE(result.replaced);
    EXPECT_TRUE(result.resetRequested);
    EXPECT_EQ(result.message, QStringLiteral("请先读取替换标签"));
    EXPECT_TRUE(saved.empty());
}

TEST_F(BizTagReplacementControllerTest, SavedRecordCarriesTheOldBinding) {
    readTargetOk();
    const auto result = awaitTask(controller.save(false));
    EXPECT_TRUE(result.replaced);
    EXPECT_FALSE(result.resetRequested);
    ASSERT_EQ(saved.size(), 1u);
    const BizTagVo& record = saved[0];
    EXPECT_EQ(record.id, QStringLiteral("NEW"));
    EXPECT_EQ(record.cardNo, kCard);
    EXPECT_EQ(record.taskId, QStringLiteral("T1"));
    EXPECT_EQ(record.batchId, QStringLiteral("B1"));
    EXPECT_EQ(record.number, Decimal(5));
    EXPECT_EQ(record.tagStatusType, QStringLiteral("STOCK"));
    EXPECT_FALSE(record.defaultBatch);
    EXPECT_TRUE(resets.isEmpty());
}

struct ResetCase {
    const char* name;
    bool resetSucceeds;
    bool resetThrows;
    bool oldTagReset;
    std::optional<QString> message;
};

TEST_F(BizTagReplacementControllerTest, ResetOutcomes) {
    const QString failed = QStringLiteral("新标签替换成功，但原标签重置失败，请稍后重新读取原标签处理。");
    const std::vector<ResetCase> cases = {
        {"reset", true, false, true, std::nullopt},
        {"refused", false, false, false, failed},
        // The replacement is saved: a broken connection during the reset must not read as a failed save.
        {"transport failure", true, true, false, failed},
    };
    readTargetOk();
    for (const auto& c : cases) {
        resetSucceeds = c.resetSucceeds;
        resetThrows = c.resetThrows;
        resets.clear();
        const auto result = awaitTask(controller.save(true));
        EXPECT_TRUE(result.replaced) << c.name;
        EXPECT_TRUE(result.resetRequested) << c.name;
        EXPECT_EQ(result.oldTagReset, c.oldTagReset) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(resets, QStringList({"OLD"})) << c.name;
        EXPECT_FALSE(controller.saving()) << c.name;
    }
}

TEST_F(BizTagReplacementControllerTest, RejectedSaveAndOldTagWithoutId) {
    readTargetOk();
    saveSucceeds = false;
    auto result = awaitTask(controller.save(true));
    EXPECT_FALSE(result.replaced);
    EXPECT_TRUE(resets.isEmpty());

    BizTagReplacementController noId(replacementTag(nullptr, "AAAAAAAAAAAAAA"), operations());
    answerWith(replacementTag("NEW", "04A1B2C3D4E5F6"));
    ASSERT_TRUE(awaitTask(noId.readTarget(kCard)).ok);
    saveSucceeds = true;
    result = awaitTask(noId.save(true));
    EXPECT_TRUE(result.replaced);
    EXPECT_FALSE(result.oldTagReset);
    EXPECT_EQ(result.message, QStringLiteral("新标签替换成功，但原标签缺少ID，无法重置"));
    EXPECT_TRUE(resets.isEmpty());
}

TEST(BizTagReplacementRulesTest, SameTag) {
    struct Case {
        BizTagVo a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {replacementTag("1", "AA"), replacementTag("2", "aa"), true},
        {replacementTag("1", "AA"), replacementTag(" 1 ", "BB"), true},
        {replacementTag("1", "AA"), replacementTag("2", "BB"), false},
        {replacementTag(nullptr, nullptr), replacementTag(nullptr, nullptr), false},
        {replacementTag(nullptr, " ab "), replacementTag("9", "AB"), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(BizTagReplacementController::isSameTag(cases[i].a, cases[i].b), cases[i].same) << i;
}

TEST_F(BizTagReplacementControllerTest, NoNotificationAfterDispose) {
    QSignalSpy changes(&controller, &BizTagReplacementController::changed);
    controller.dispose();
    answerWith(replacementTag("NEW", "04A1B2C3D4E5F6"));
    const auto result = awaitTask(controller.readTarget(kCard));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace
