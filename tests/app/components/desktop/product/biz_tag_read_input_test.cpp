#include "components/desktop/product/biz_tag_read_input.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <stdexcept>

namespace {

// A product view that records what the input asks of it; its graph holds nodes N1 and N2.
class BizTagReadInputFakeView : public BizTagReadInputView {
public:
    QCoro::Task<> openItemVo(std::shared_ptr<ItemVo> item, std::optional<QString> nodeId) override {
        calls << QStringLiteral("open ") + item->id.value_or(QString()) + u' ' + item->vname() + u' ' +
                     nodeId.value_or(QStringLiteral("-"));
        co_return;
    }
    void setFocusBatchId(const QString& batchId, const std::optional<QString>& batchCode,
                         const std::optional<QString>& nodeId,
                         const std::optional<QString>& target) override {
        calls << QStringLiteral("batch ") + batchId + u' ' + batchCode.value_or(QStringLiteral("-")) + u' ' +
                     nodeId.value_or(QStringLiteral("-")) + u' ' + target.value_or(QStringLiteral("-"));
    }
    std::optional<StockVo> currentGraphStock(const QString& nodeId) const override {
        if (nodeId != QStringLiteral("N1") && nodeId != QStringLiteral("N2"))
            return std::nullopt;
        StockVo stock;
        stock.id = nodeId;
        return stock;
    }
    void setCurNodeVo(const StockVo& node) override { calls << QStringLiteral("select ") + *node.id; }
    void refresh(const QString& nodeId) override { calls << QStringLiteral("refresh ") + nodeId; }
    void refreshFeedbackList() override { calls << QStringLiteral("feedback"); }

    QStringList calls;
};

const char* const kReadInputCard = "0a0b0c0d0e0f01";

class BizTagReadInputTest : public ::testing::Test {
protected:
    BizTagReadInputTest() {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
        input = std::make_unique<BizTagReadInput>(
            view, [this](BizTagVo tag, QWidget*) -> QCoro::Task<std::optional<bool>> {
                view.calls << QStringLiteral("dialog ") + tag.id.value_or(QString());
                co_return dialogAnswer;
            });
        input->setLoadTag([this](BizTagVo probe) -> QCoro::Task<BizTagReadReply> {
            probes.push_back(probe);
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            if (failure)
                throw std::runtime_error("connection refused");
            // A copy: QCoro moves from what co_return names.
            co_return BizTagReadReply(reply);
        });
        input->setFindItem([](const QString& id) -> std::shared_ptr<ItemVo> {
            if (id != QStringLiteral("I1"))
                return nullptr;
            auto item = std::make_shared<ItemVo>();
            item->id = id;
            item->name = QStringLiteral("齿轮箱");
            return item;
        });
    }
    ~BizTagReadInputTest() override { InfoUtils::setNoticePresenter({}); }

    static BizTagVo tag(const char* status, const char* node, const char* next, const char* item = "I1") {
        BizTagVo t;
        t.id = QStringLiteral("T1");
        t.belongItemId = item ? std::optional<QString>(QString::fromUtf8(item)) : std::nullopt;
        t.tagStatusType = QString::fromUtf8(status);
        if (node)
            t.nodeId = QString::fromUtf8(node);
        if (next)
            t.nextNodeId = QString::fromUtf8(next);
        return t;
    }

    void answer(const BizTagVo& t) { reply = BizTagReadReply{true, QString(), t, false}; }

    void read(const char* text) { awaitTask(input->readCard(QString::fromUtf8(text))); }

    BizTagReadInputFakeView view;
    std::unique_ptr<BizTagReadInput> input;
    std::vector<BizTagVo> probes;
    BizTagReadReply reply;
    std::optional<bool> dialogAnswer;
    std::shared_ptr<QPromise<void>> gate;
    bool failure = false;
    QStringList notices;
};

TEST_F(BizTagReadInputTest, CardNumberIsCheckedAndSentUpperCased) {
    read("0A0B0C0D0E0F0");
    read("   ");
    EXPECT_TRUE(probes.empty());
    EXPECT_EQ(notices, QStringList{QStringLiteral("warning:卡号必须为14位十六进制字符")});

    answer(tag("STOCK", "N1", "N2"));
    read(" 0a0b0c0d0e0f01 ");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].tagType, QStringLiteral("NFC"));
    EXPECT_EQ(probes[0].tagNo, QStringLiteral("0A0B0C0D0E0F01"));
    EXPECT_EQ(probes[0].cardNo, QStringLiteral("0A0B0C0D0E0F01"));
    EXPECT_FALSE(probes[0].defaultBatch);
}

TEST_F(BizTagReadInputTest, TagOpensItsProductAtItsNode) {
    struct Case {
        const char* name;
        BizTagVo tag;
        QStringList calls;
        QString notice;
    };
    BizTagVo withBatch = tag("STOCK", "N1", "N2");
    withBatch.batchId = QStringLiteral("B1");
    withBatch.batchCode = QStringLiteral("PC-01");
    BizTagVo issuedBatch = tag("STOCK_OUT", "N1", "N2");
    issuedBatch.batchId = QStringLiteral("B1");
    const std::vector<Case> cases = {
        {"stock tag at its own node",
         tag("STOCK", "N1", "N2"),
         {"open I1 齿轮箱 N1", "select N1", "dialog T1"},
         {}},
        {"issued tag at its next node",
         tag("OUT_STOCK", "N1", "N2"),
         {"open I1 齿轮箱 N2", "select N2", "dialog T1"},
         {}},
        {"issued tag without next node",
         tag("STOCK_OUT", "N1", nullptr),
         {"open I1 齿轮箱 N1", "select N1", "dialog T1"},
         {}},
        {"stock tag without node",
         tag("STOCK", nullptr, "N2"),
         {"open I1 齿轮箱 N2", "select N2", "dialog T1"},
         {}},
        {"batch focused",
         withBatch,
         {"open I1 齿轮箱 N1", "batch B1 PC-01 N1 N2", "select N1", "dialog T1"},
         {}},
        {"issued batch",
         issuedBatch,
         {"open I1 齿轮箱 N2", "batch B1 - N1 N2", "select N2", "dialog T1"},
         {}},
        {"product not in the dictionary",
         tag("STOCK", "N1", nullptr, "I9"),
         {"open I9 读取中... N1", "select N1", "dialog T1"},
         {}},
        {"no node",
         tag("STOCK", nullptr, nullptr),
         {"open I1 齿轮箱 -"},
         QStringLiteral("warning:卡片缺少节点信息，已打开产品节点图")},
        {"node not in the graph",
         tag("STOCK", "N7", nullptr),
         {"open I1 齿轮箱 N7"},
         QStringLiteral("warning:已打开产品节点图，但未找到卡片对应节点")},
        {"no product",
         tag("STOCK", "N1", nullptr, nullptr),
         {},
         QStringLiteral("warning:该卡片还没有绑定产品，无法打开节点图")},
    };
    for (const auto& c : cases) {
        view.calls.clear();
        notices.clear();
        answer(c.tag);
        read(kReadInputCard);
        EXPECT_EQ(view.calls, c.calls) << c.name;
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.name;
        EXPECT_FALSE(input->isReading()) << c.name;
    }
}

TEST_F(BizTagReadInputTest, OnlyAChangeReportedByTheDialogReloads) {
    answer(tag("STOCK", "N1", nullptr));
    ASSERT_TRUE(reply.tag);
    ASSERT_EQ(reply.tag->belongItemId, QStringLiteral("I1"));
    for (const std::optional<bool> closed : {std::optional<bool>(false), std::optional<bool>()}) {
        view.calls.clear();
        dialogAnswer = closed;
        read(kReadInputCard);
        EXPECT_EQ(view.calls, QStringList({"open I1 齿轮箱 N1", "select N1", "dialog T1"}))
            << notices.join(u' ').toStdString();
    }
    view.calls.clear();
    dialogAnswer = true;
    read(kReadInputCard);
    EXPECT_EQ(view.calls,
              QStringList({"open I1 齿轮箱 N1", "select N1", "dialog T1", "refresh N1", "feedback"}));
}

TEST_F(BizTagReadInputTest, FailuresAreReportedAndReadingEnds) {
    struct Case {
        const char* name;
        BizTagReadReply reply;
        bool fail;
        QString notice;
        bool fieldCleared;
    };
    const std::vector<Case> cases = {
        {"refused", BizTagReadReply{false, QStringLiteral("卡片已停用"), std::nullopt, false}, false,
         QStringLiteral("error:卡片已停用"), false},
        {"unbound card", BizTagReadReply{true, QString(), std::nullopt, false}, false,
         QStringLiteral("warning:该卡片未绑定任何业务信息"), true},
        {"no tag record", BizTagReadReply{true, QString(), std::nullopt, true}, false,
         QStringLiteral("error:读取卡片返回数据异常"), false},
        {"transport failure", {}, true, QStringLiteral("error:读取卡片失败：connection refused"), false},
    };
    input->expand();
    for (const auto& c : cases) {
        notices.clear();
        view.calls.clear();
        reply = c.reply;
        failure = c.fail;
        input->field()->setText(QString::fromUtf8(kReadInputCard));
        read(kReadInputCard);
        EXPECT_EQ(notices, QStringList{c.notice}) << c.name;
        EXPECT_TRUE(view.calls.isEmpty()) << c.name;
        EXPECT_EQ(input->field()->text().isEmpty(), c.fieldCleared) << c.name;
        EXPECT_FALSE(input->isReading()) << c.name;
        EXPECT_TRUE(input->isExpanded()) << c.name;
    }
}

TEST_F(BizTagReadInputTest, SecondSubmitWhileReadingIsIgnored) {
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    answer(tag("STOCK", "N1", nullptr));
    input->expand();
    input->field()->setText(QString::fromUtf8(kReadInputCard));
    QTest::keyClick(input->field(), Qt::Key_Return);
    ASSERT_TRUE(input->isReading());
    EXPECT_FALSE(input->findChild<QToolButton*>(QStringLiteral("bizTagReadCollapseButton"))->isEnabled());
    saveTagScreenshot(*input, "biz_tag_read_input_reading");
    read(kReadInputCard);
    EXPECT_EQ(probes.size(), 1u);
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return !input->isReading(); }));
    EXPECT_EQ(probes.size(), 1u);
    EXPECT_FALSE(input->isExpanded()) << "a found tag collapses the input";
    EXPECT_TRUE(input->field()->text().isEmpty());
    EXPECT_EQ(view.calls.last(), QStringLiteral("dialog T1"));
}

TEST_F(BizTagReadInputTest, ExpandAndCollapse) {
    auto* expandButton = input->findChild<QPushButton*>(QStringLiteral("bizTagReadExpandButton"));
    ASSERT_TRUE(expandButton);
    EXPECT_EQ(expandButton->text(), QStringLiteral("手动读卡"));
    saveTagScreenshot(*input, "biz_tag_read_input_collapsed");
    QTest::mouseClick(expandButton, Qt::LeftButton);
    EXPECT_TRUE(input->isExpanded());
    EXPECT_EQ(input->field()->placeholderText(), QStringLiteral("输入14位标签卡号"));
    input->field()->setText(QStringLiteral("0A0B"));
    saveTagScreenshot(*input, "biz_tag_read_input_expanded");
    QTest::mouseClick(input->findChild<QToolButton*>(QStringLiteral("bizTagReadCollapseButton")),
                      Qt::LeftButton);
    EXPECT_FALSE(input->isExpanded());
    EXPECT_TRUE(input->field()->text().isEmpty());
}

}  // namespace
