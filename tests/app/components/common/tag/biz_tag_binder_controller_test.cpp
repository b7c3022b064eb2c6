#include "components/common/tag/biz_tag_binder_controller.h"

#include "app/components/common/tag/tag_test_support.h"
#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <QSignalSpy>
#include <map>
#include <stdexcept>

namespace {

// A tag server: every card resolves to the tag stored under its number, else to a new
// tag with an id; QR requests get the next QR number.
class BizTagBinderControllerTest : public ::testing::Test {
protected:
    BizTagBinderControllerTest() : controller(fetcher()) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
    }
    ~BizTagBinderControllerTest() override { InfoUtils::setNoticePresenter({}); }

    BizTagBinderController::FetchTag fetcher() {
        return [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
            requests.push_back(tag);
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            if (failWith)
                throw std::runtime_error(failWith);
            if (refuse)
                co_return BizTagDao::TagReply{CommonMessage(false, QStringLiteral("卡片已停用")),
                                              std::nullopt};
            const QString no = tag.tagNo ? *tag.tagNo : QStringLiteral("QR%1").arg(++qrCount);
            const auto stored = server.find(no);
            BizTagVo answer = stored != server.end() ? stored->second : tag;
            if (!answer.id)
                answer.id = QStringLiteral("id-") + no;
            answer.tagNo = no;
            co_return BizTagDao::TagReply{CommonMessage(true, QString()), answer};
        };
    }

    BizTagBinderConfig config(const char* total = nullptr,
                              BizTagBinderIntent intent = BizTagBinderIntent::bind) {
        BizTagBinderConfig c;
        c.context.tagStatusType = QStringLiteral("STOCK");
        c.context.nodeId = QStringLiteral("N1");
        c.context.belongItemId = QStringLiteral("I1");
        c.context.batchId = QStringLiteral("B1");
        c.context.quantityNormalizer = u.normalizer();
        c.context.amountConverter = u.converter();
        c.defaultUnitId = QStringLiteral("pc");
        c.defaultNumber = Decimal(1);
        if (total)
            c.totalNumber = tagDec(total);
        c.intent = intent;
        c.numberConverter = u.numberConverter();
        c.onTagAppended = [this](const BizTagRef& tag, const BizTagList&) { appended << *tag->tagNo; };
        c.onSourceTagAppended = [this](const BizTagRef& tag, const BizTagList&) {
            sourceAppended << *tag->tagNo;
        };
        return c;
    }

    void scan(const char* card) { awaitTask(controller.bindScannedCard(QString::fromUtf8(card))); }

    BizTagVo stored(const char* no, const char* item, const char* node, const char* batch,
                    const char* number) {
        BizTagVo tag;
        tag.id = QStringLiteral("id-") + QString::fromUtf8(no);
        tag.tagNo = QString::fromUtf8(no);
        tag.cardNo = tag.tagNo;
        tag.belongItemId = tagText(item);
        tag.nodeId = tagText(node);
        tag.batchId = tagText(batch);
        tag.tagStatusType = QStringLiteral("STOCK");
        tag.number = tagDec(number);
        tag.unitId = QStringLiteral("pc");
        return tag;
    }

    TagTestUnits u;
    std::map<QString, BizTagVo> server;
    std::vector<BizTagVo> requests;
    std::shared_ptr<QPromise<void>> gate;
    const char* failWith = nullptr;
    bool refuse = false;
    int qrCount = 0;
    QStringList notices;
    QStringList appended;
    QStringList sourceAppended;
    BizTagBinderController controller;
};

const char* const kCardA = "0000000000000A";
const char* const kCardB = "0000000000000B";
const char* const kCardC = "0000000000000C";

TEST_F(BizTagBinderControllerTest, BindSpreadsTheTotalOverScannedCards) {
    controller.configure(config("10"));
    for (const char* card : {kCardA, kCardB, kCardC})
        scan(card);
    EXPECT_EQ(tagNumbers(controller.tags()), QStringList({"4", "3", "3"}));
    EXPECT_EQ(requests[0].tagType, QStringLiteral("NFC"));
    EXPECT_EQ(requests[0].cardNo, QString::fromUtf8(kCardA));
    EXPECT_EQ(appended, QStringList({kCardA, kCardB, kCardC}));
    // Bound tags take the form's binding.
    EXPECT_EQ(controller.tags()[0]->nodeId, QStringLiteral("N1"));
    EXPECT_EQ(controller.tags()[0]->realAmount, tagDec("4"));
    EXPECT_FALSE(controller.hasOverflow());
    EXPECT_EQ(controller.totalTagNumber(), Decimal(10));
}

TEST_F(BizTagBinderControllerTest, ReadAppendKeepsQuantitiesAndRefusesDuplicates) {
    server[kCardA] = stored(kCardA, "I1", "N1", "B1", "2");
    server[kCardB] = stored(kCardB, "I1", "N1", "B1", "5");
    controller.configure(config("10", BizTagBinderIntent::readAppend));
    scan(kCardA);
    scan(kCardB);
    EXPECT_EQ(tagNumbers(controller.tags()), QStringList({"2", "5"}));
    scan(kCardA);
    EXPECT_EQ(controller.tags().size(), 2u);
    EXPECT_EQ(notices.last(), QStringLiteral("warning:该卡片已经在当前表单中"));
    ASSERT_TRUE(controller.primarySourceTag());
    EXPECT_EQ(controller.primarySourceTag()->tagNo, QString::fromUtf8(kCardA));
}

TEST_F(BizTagBinderControllerTest, ReadAppendDifferentProductNeedsReinput) {
    server[kCardA] = stored(kCardA, "I1", "N1", "B1", "2");
    server[kCardB] = stored(kCardB, "I2", "N1", "B1", "5");
    controller.configure(config(nullptr, BizTagBinderIntent::readAppend));
    scan(kCardA);
    scan(kCardB);
    const BizTagRef second = controller.tags().at(1);
    EXPECT_FALSE(second->number);
    EXPECT_TRUE(controller.isWaitingForReinput(second));
    const auto warning = controller.overwriteWarnings().value(BizTagBinderController::tagKey(second));
    EXPECT_TRUE(warning.requiresReinput);
    EXPECT_EQ(warning.clearedNumber, Decimal(5));
    EXPECT_EQ(warning.message(),
              QStringLiteral(
                  "该卡片的产品与当前表单不一致。数量已清空，继续保存会把该卡片上一条业务记录重置为当前表单；"
                  "如确认重绑，请重新输入数量。"));
    EXPECT_EQ(notices.last(),
              QStringLiteral("warning:卡片信息不一致，已清空数量；重新输入数量后可作为当前表单绑定保存"));
    EXPECT_EQ(appended, QStringList({kCardA})) << "no append callback while waiting for re-input";
    EXPECT_EQ(sourceAppended, QStringList({kCardA, kCardB}));
    controller.acknowledgeReinputPrompt(second);
    EXPECT_FALSE(controller.isWaitingForReinput(second));
}

TEST_F(BizTagBinderControllerTest, ForeignTaskClearsTheQuantity) {
    BizTagVo tag = stored(kCardA, "I1", "N1", "B1", "2");
    tag.taskId = QStringLiteral("OTHER");
    server[kCardA] = tag;
    auto c = config();
    c.context.taskId = QStringLiteral("T1");
    controller.configure(c);
    scan(kCardA);
    const BizTagRef bound = controller.tags().at(0);
    EXPECT_FALSE(bound->number);
    EXPECT_EQ(controller.overwriteWarnings().value(QStringLiteral("id-") + kCardA).message(),
              QStringLiteral("该卡片绑定的派工单与当前表单不一致。 数量已清空，请确认后重新输入数量。"));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:该卡片绑定的派工单与当前表单不一致。"));
}

struct OverwriteCase {
    const char* name;
    const char* item;
    const char* batch;
    const char* batchCode;
    QString message;
};

TEST_F(BizTagBinderControllerTest, OverwriteWarnings) {
    const std::vector<OverwriteCase> cases = {
        {"other batch", "I1", "B9", "BC9",
         QStringLiteral("该标签已有绑定信息（批次：BC9），保存后将被当前表单覆盖。")},
        {"other batch without code", "I1", "B9", nullptr,
         QStringLiteral("该标签已有绑定信息（批次不同），保存后将被当前表单覆盖。")},
        {"other product and batch", "I2", "B9", "BC9",
         QStringLiteral("该标签已有绑定信息（产品不同；批次：BC9），保存后将被当前表单覆盖。")},
        {"same binding", "I1", "B1", nullptr, QString()},
    };
    for (const auto& c : cases) {
        BizTagBinderController binder(fetcher());
        BizTagVo tag = stored(kCardA, c.item, "N0", c.batch, "1");
        tag.batchCode = tagText(c.batchCode);
        server[kCardA] = tag;
        binder.configure(config());
        awaitTask(binder.bindScannedCard(QString::fromUtf8(kCardA)));
        const auto warnings = binder.overwriteWarnings();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(warnings.size(), 1) << c.name;
            EXPECT_EQ(warnings.begin()->message(), c.message) << c.name;
        }
    }
}

TEST_F(BizTagBinderControllerTest, InputRules) {
    controller.configure(config());
    awaitTask(controller.bindScannedCard(QStringLiteral("abc")));
    awaitTask(controller.bindScannedCard(QStringLiteral("   ")));
    awaitTask(controller.bindManualCode(QStringLiteral("xyz")));
    EXPECT_EQ(notices,
              QStringList({"warning:卡号必须为14位十六进制字符", "warning:卡号必须为14位十六进制字符"}));
    awaitTask(controller.bindManualCode(QStringLiteral(" qr-77 ")));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].tagType, QStringLiteral("QR"));
    EXPECT_EQ(requests[0].tagNo, QStringLiteral("qr-77"));
    EXPECT_FALSE(requests[0].cardNo);
    awaitTask(controller.createQrTags(0, [] { return true; }));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:请输入要创建的二维码标签数量"));
    // The screen moves on once it holds three tags: two of the five requests are made.
    awaitTask(controller.createQrTags(5, [&] { return controller.tags().size() < 3; }));
    EXPECT_EQ(controller.tags().size(), 3u);
    EXPECT_EQ(qrCount, 2);
}

TEST_F(BizTagBinderControllerTest, FailuresAndOverlaps) {
    controller.configure(config());
    refuse = true;
    scan(kCardA);
    EXPECT_EQ(notices.last(), QStringLiteral("error:卡片已停用"));
    refuse = false;
    failWith = "offline";
    scan(kCardA);
    EXPECT_EQ(notices.last(), QStringLiteral("error:标签创建失败：offline"));
    EXPECT_TRUE(controller.tags().empty());
    EXPECT_FALSE(controller.isBinding());
    failWith = nullptr;

    // A second bind while one awaits the server is dropped; a screen that moved on drops the answer.
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    bool current = true;
    auto first = controller.bindScannedCard(QString::fromUtf8(kCardA), [&] { return current; });
    EXPECT_TRUE(controller.isBinding());
    awaitTask(controller.bindScannedCard(QString::fromUtf8(kCardB)));
    current = false;
    gate->finish();
    awaitTask(std::move(first));
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_TRUE(controller.tags().empty());
}

TEST_F(BizTagBinderControllerTest, Edits) {
    controller.configure(config("10"));
    scan(kCardA);
    scan(kCardB);
    controller.removeTag(-1);
    controller.removeTag(2);
    EXPECT_EQ(controller.tags().size(), 2u);
    // 2 boxes into pieces: the quantity follows the unit, whatever quantity is given.
    controller.tags()[0]->number = Decimal(2);
    controller.tags()[0]->unitId = QStringLiteral("box");
    controller.changeTagNumberAndUnit(0, Decimal(7), QStringLiteral("pc"));
    EXPECT_EQ(controller.tags()[0]->number, Decimal(24));
    EXPECT_TRUE(controller.hasOverflow());
    controller.changeTagNumberAndUnit(1, Decimal(-3), std::nullopt);
    EXPECT_EQ(controller.tags()[1]->number, Decimal(0));
    controller.splitByFirstNumber();
    EXPECT_EQ(tagNumbers(controller.tags()), QStringList({"10", "0"}));
    EXPECT_EQ(notices.last(), QStringLiteral("warning:首张数量超过可分配总数，已自动截断"));
    controller.removeTag(0);
    EXPECT_EQ(controller.tags().size(), 1u);
}

TEST_F(BizTagBinderControllerTest, Printing) {
    controller.configure(config());
    const BizTagList unprintable{std::make_shared<BizTagVo>()};
    awaitTask(controller.printTags(unprintable));
    EXPECT_TRUE(notices.isEmpty());
    scan(kCardA);
    awaitTask(controller.printTags(controller.tags()));
    EXPECT_EQ(notices.last(), QStringLiteral("error:未配置标签打印服务"));
    EXPECT_TRUE(controller.printedTagKeys().isEmpty());
    auto c = config();
    c.printTagsHandler = [](BizTagList) -> QCoro::Task<bool> { co_return true; };
    controller.configure(c);
    awaitTask(controller.printTags(controller.tags()));
    EXPECT_TRUE(controller.printedTagKeys().contains(QStringLiteral("id-") + kCardA));
    EXPECT_FALSE(controller.isPrinting());
}

TEST_F(BizTagBinderControllerTest, DisposedControllerStaysQuiet) {
    controller.configure(config());
    QSignalSpy changes(&controller, &BizTagBinderController::changed);
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    auto pending = controller.bindScannedCard(QString::fromUtf8(kCardA));
    const int before = changes.count();
    controller.dispose();
    gate->finish();
    awaitTask(std::move(pending));
    EXPECT_EQ(changes.count(), before);
    EXPECT_TRUE(controller.tags().empty());
    EXPECT_TRUE(notices.isEmpty());
}

}  // namespace
