#include "components/desktop/product/editor_interaction/assemble_number_form.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "dao/common_dao.h"
#include "model/biz/node_vo.h"

#include "app/components/desktop/basic/picker_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <memory>

namespace {

// The composition-count dialog over the picker fixture's units: a node counted in 个 going
// into a successor counted in 箱, and one weighed in kg.
class AssembleNumberFormTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        addUnits();
        // The handler runs on the server's thread and may outlive the test: it shares the flag.
        server.route(QStringLiteral("basic/item_node/w/connect_change.do"),
                     [accept = accept](const RecordedRequest&) {
                         return accept->load() ? FakeReply::success(JsonValue(), QStringLiteral("保存成功"))
                                               : FakeReply::failure(QStringLiteral("节点已被删除"));
                     });
        successor = std::make_shared<NodeVo>(QStringLiteral("Assemble"));
        successor->id = QStringLiteral("N2");
        successor->unitId = QStringLiteral("xiang");
    }

    std::shared_ptr<NodeVo> node(const char* unitId) {
        auto n = std::make_shared<NodeVo>(QStringLiteral("Production"));
        n->id = QStringLiteral("N1");
        n->nextNodeId = successor->id;
        n->nextNode = successor;
        n->unitId = QString::fromLatin1(unitId);
        return n;
    }

    AssembleNumberForm* open(std::shared_ptr<NodeVo> n, std::optional<Decimal> count) {
        AssembleNumberFormPorts ports = AssembleNumberFormPorts::app();
        ports.close = [this](QWidget*, QVariant result) { closed << result; };
        auto* form =
            new AssembleNumberForm(std::move(n), std::move(count), Decimal(120), ports, window.get());
        place(form);
        return form;
    }

    std::shared_ptr<NodeVo> successor;
    std::shared_ptr<std::atomic<bool>> accept = std::make_shared<std::atomic<bool>>(true);
    QList<QVariant> closed;
};

TEST_F(AssembleNumberFormTest, NamesTheSuccessorsUnitAndHintsForWeighedNodes) {
    auto* pieces = open(node("ge"), Decimal(12));
    EXPECT_EQ(pieces->fieldLabel()->text(), QStringLiteral("每 箱(12盒) 组成数： "));
    EXPECT_EQ(pieces->hint(), nullptr);
    EXPECT_EQ(pieces->input()->currentUnit(), QStringLiteral("ge"));  // no connect unit: the node's own
    EXPECT_EQ(pieces->input()->currentAmount(), Decimal(12));
    QStringList offered;
    for (const auto& option : pieces->input()->options())
        offered << option.id;
    EXPECT_EQ(offered, QStringList{QStringLiteral("ge")});  // 个 is the end of its chain

    auto weighed = node("kg");
    weighed->connectUnitId = QStringLiteral("kg");
    auto* form = open(weighed, Decimal::parse(u"2.5"));
    ASSERT_TRUE(form->hint());
    EXPECT_EQ(form->hint()->text(), QStringLiteral("ⓘ 组成数请包含损耗，按实际投料重量填写。"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/assemble_number_form.png")));
}

TEST_F(AssembleNumberFormTest, SavesTheCountOrKeepsTheDialogOpen) {
    auto n = node("xiang");
    n->connectUnitId = QStringLiteral("he");
    auto* form = open(n, std::nullopt);
    // Required: nothing is sent without a number.
    EXPECT_FALSE(awaitTask(form->submit()));
    EXPECT_EQ(form->errorLabel()->text(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item_node/w/connect_change.do")), 0);

    struct Case {
        const char* typed;
        bool accepted;
        const char* number;
    };
    const Case cases[] = {{"0", true, "0"}, {"1.25", false, "1.25"}, {"3", true, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        closed.clear();
        accept->store(c.accepted);
        QLineEdit* edit = form->input()->numberBox()->lineEdit();
        edit->selectAll();
        typeText(edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(form->number(), Decimal::parse(QString::fromLatin1(c.typed)));
        EXPECT_EQ(awaitTask(form->submit()), c.accepted);
        EXPECT_TRUE(form->errorLabel()->text().isEmpty());
        const auto sent = server.lastRequest(QStringLiteral("basic/item_node/w/connect_change.do"));
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->queryValue(QStringLiteral("curNodeId")), QStringLiteral("N1"));
        EXPECT_EQ(sent->queryValue(QStringLiteral("nextNodeId")), QStringLiteral("N2"));
        EXPECT_EQ(sent->queryValue(QStringLiteral("number")), QString::fromLatin1(c.number));
        EXPECT_EQ(sent->queryValue(QStringLiteral("baseNum")), QStringLiteral("120"));
        EXPECT_EQ(sent->queryValue(QStringLiteral("connectUnitId")), QStringLiteral("he"));
        EXPECT_EQ(closed, c.accepted ? QList<QVariant>{QVariant(true)} : QList<QVariant>{});
    }
}

}  // namespace
