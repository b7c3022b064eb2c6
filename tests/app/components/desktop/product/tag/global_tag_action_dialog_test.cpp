#include "components/desktop/product/tag/global_tag_action_dialog.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"

#include "app/components/desktop/product/tag/tag_screen_test_support.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <stdexcept>

namespace {

// The gearbox path: steel → cutting → turning → assembly → check.
std::vector<StockVo> globalTagPath() {
    std::vector<StockVo> out;
    const std::vector<std::array<const char*, 3>> nodes = {{"n-steel", "45#圆钢", "Purchase"},
                                                           {"n-cut", "下料", "Cutting"},
                                                           {"n-turn", "车削", "Production"},
                                                           {"n-asm", "装配", "Assemble"},
                                                           {"n-check", "检验", "Check"}};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        StockVo stock;
        stock.id = QString::fromUtf8(nodes[i][0]);
        stock.name = QString::fromUtf8(nodes[i][1]);
        stock.type = QString::fromUtf8(nodes[i][2]);
        if (i + 1 < nodes.size())
            stock.nextNodeId = QString::fromUtf8(nodes[i + 1][0]);
        out.push_back(stock);
    }
    return out;
}

BizTagVo globalTagAt(const char* status, const char* node, const char* next = nullptr) {
    BizTagVo tag;
    tag.id = QStringLiteral("tag-1");
    tag.tagNo = QStringLiteral("04A1B2C3D4E5F6");
    tag.belongItemId = QStringLiteral("i-gearbox");
    tag.batchCode = QStringLiteral("CX250503");
    tag.tagStatusType = QString::fromUtf8(status);
    tag.number = Decimal(40);
    if (node)
        tag.nodeId = QString::fromUtf8(node);
    if (next)
        tag.nextNodeId = QString::fromUtf8(next);
    return tag;
}

BizTagStockPath globalTagStockPath(const char* from) {
    std::vector<BizTagStockPath::Entry> entries;
    bool started = false;
    for (const StockVo& stock : globalTagPath()) {
        started = started || stock.id == QString::fromUtf8(from);
        if (started)
            entries.push_back(std::make_shared<StockVo>(stock));
    }
    return BizTagStockPath(std::move(entries));
}

TEST(GlobalTagActionStateTest, RecommendationIsTakenOnceAndNodeChoiceReplans) {
    GlobalTagActionState state(globalTagAt("STOCK", "n-cut"));
    state.setPath(globalTagStockPath("n-cut"));
    const BizTagActionPlan first = state.plan();
    ASSERT_TRUE(state.selectedAction());
    EXPECT_EQ(state.selectedAction()->action, QStringLiteral("DISPATCH"));
    const BizTagActionOption chosen = *state.selectedAction();
    state.selectNode(QStringLiteral("n-asm"));
    const BizTagActionPlan second = state.plan();
    EXPECT_EQ(second.selectedStock->id, QStringLiteral("n-asm"));
    EXPECT_TRUE(GlobalTagActionState::sameAction(chosen, &*state.selectedAction()))
        << "another node keeps the chosen action";
    EXPECT_NE(first.options.size(), 0u);

    BizTagVo moved = globalTagAt("STOCK", "n-turn");
    EXPECT_TRUE(state.adoptReloadedTag(moved)) << "another node loads the path again";
    EXPECT_FALSE(state.path());
    EXPECT_EQ(state.selectedNodeId(), QStringLiteral("n-turn"));
    EXPECT_FALSE(state.adoptReloadedTag(moved));
}

TEST(GlobalTagActionStateTest, ActionIdentitySplitAndPlaceholders) {
    const BizTagStockPath path = globalTagStockPath("n-steel");
    const auto at = [&](const char* id) { return path.stockOf(QString::fromUtf8(id)); };
    BizTagActionOption report{QStringLiteral("REPORT"), {}, {}, at("n-cut"), at("n-turn"), nullptr,
                              QStringLiteral("S")};
    BizTagActionOption purchase{
        QStringLiteral("REPORT"), {}, {}, nullptr, at("n-steel"), nullptr, std::nullopt};
    BizTagActionOption stockOut{
        QStringLiteral("STOCK_OUT"), {}, {}, at("n-cut"), at("n-turn"), nullptr, std::nullopt};
    BizTagActionOption dispatch{
        QStringLiteral("DISPATCH"), {}, {}, nullptr, at("n-turn"), nullptr, std::nullopt};
    const BizTagVo stock = globalTagAt("STOCK", "n-cut");
    const BizTagVo issued = globalTagAt("STOCK_OUT", "n-cut", "n-turn");

    EXPECT_EQ(GlobalTagActionState::formIdentity(report, stock, true),
              QStringLiteral("report-n-turn-S-true"));
    EXPECT_EQ(GlobalTagActionState::formIdentity(purchase, stock, true),
              QStringLiteral("purchaseReport-n-steel-null"));
    EXPECT_EQ(GlobalTagActionState::formIdentity(stockOut, stock, false),
              QStringLiteral("stockOut-n-cut-n-turn-false"));
    EXPECT_EQ(GlobalTagActionState::formIdentity(dispatch, stock, false),
              QStringLiteral("dispatch-n-turn-false"));

    EXPECT_TRUE(GlobalTagActionState::supportsSplit(&stockOut, issued));
    EXPECT_TRUE(GlobalTagActionState::supportsSplit(&dispatch, stock));
    EXPECT_FALSE(GlobalTagActionState::supportsSplit(&dispatch, issued));
    EXPECT_TRUE(GlobalTagActionState::supportsSplit(&report, stock));
    EXPECT_FALSE(GlobalTagActionState::supportsSplit(&purchase, stock));
    EXPECT_FALSE(GlobalTagActionState::supportsSplit(nullptr, stock));

    BizTagActionOption other = report;
    EXPECT_TRUE(GlobalTagActionState::sameAction(report, &other));
    other.materialsSource = QStringLiteral("D");
    EXPECT_FALSE(GlobalTagActionState::sameAction(report, &other));
    EXPECT_FALSE(GlobalTagActionState::sameAction(report, nullptr));

    struct Case {
        BizTagActionOption option;
        std::optional<QString> message;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("STOCK_OUT"), {}, {}, at("n-cut"), nullptr, nullptr, {}},
         QStringLiteral("缺少出料所需的来源节点或目标节点")},
        {{QStringLiteral("DISPATCH"), {}, {}, nullptr, nullptr, nullptr, {}},
         QStringLiteral("缺少派工所需的目标节点")},
        {{QStringLiteral("UPDATE_TASK"), {}, {}, nullptr, at("n-cut"), nullptr, {}},
         QStringLiteral("缺少需要修改的派工单")},
        {{QStringLiteral("REPORT"), {}, {}, nullptr, nullptr, nullptr, {}},
         QStringLiteral("缺少报工所需的目标节点")},
        {{QStringLiteral("SOMETHING"), {}, {}, nullptr, at("n-cut"), nullptr, {}},
         QStringLiteral("当前处理方式暂未接入表单")},
        {report, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalTagActionState::placeholderMessage(c.option, stock), c.message)
            << c.option.action.toStdString();
}

TEST(GlobalTagActionFormRequestTest, EachActionOpensItsFormWithTheTag) {
    const BizTagStockPath path = globalTagStockPath("n-steel");
    const auto at = [&](const char* id) { return path.stockOf(QString::fromUtf8(id)); };
    auto outsource = std::make_shared<StockVo>(*at("n-turn"));
    outsource->type = QStringLiteral("Outsource");
    auto task = std::make_shared<TaskVo>();
    BizTagVo stock = globalTagAt("STOCK", "n-cut");
    stock.batchId = QStringLiteral("b-7");
    stock.taskId = QStringLiteral("t-3");
    BizTagVo bound = stock;
    bound.tagStatusType = QStringLiteral("TASK");
    BizTagVo issued = stock;
    issued.tagStatusType = QStringLiteral("STOCK_OUT");

    struct Case {
        const char* name;
        BizTagActionOption option;
        const BizTagVo* tag;
        bool split;
        QString screen;
        QString node;  // "" for none
        QString nextNode;
        std::optional<QString> focusBatchId;
        bool splitEnabled;
    };
    const QString none;
    const std::vector<Case> cases = {
        {"stock-out", {QStringLiteral("STOCK_OUT"), {}, {}, at("n-cut"), at("n-turn"), nullptr, {}}, &stock, true,
         QStringLiteral("OutwarehsStockDialog"), QStringLiteral("n-cut"), QStringLiteral("n-turn"),
         QStringLiteral("b-7"), true},
        {"dispatch in stock", {QStringLiteral("DISPATCH"), {}, {}, nullptr, at("n-turn"), nullptr, {}}, &stock, true,
         QStringLiteral("AddTaskForm"), QStringLiteral("n-turn"), none, std::nullopt, true},
        {"dispatch of an issued tag never splits",
         {QStringLiteral("DISPATCH"), {}, {}, nullptr, at("n-turn"), nullptr, {}}, &issued, true,
         QStringLiteral("AddTaskForm"), QStringLiteral("n-turn"), none, std::nullopt, false},
        {"task update", {QStringLiteral("UPDATE_TASK"), {}, {}, nullptr, at("n-cut"), nullptr, {}}, &stock, true,
         QStringLiteral("UpdateTaskForm"), none, none, std::nullopt, false},
        {"purchase", {QStringLiteral("REPORT"), {}, {}, nullptr, at("n-steel"), task, {}}, &stock, true,
         QStringLiteral("InwareshPurchaseDialog"), QStringLiteral("n-steel"), none, std::nullopt, false},
        {"outsourcing", {QStringLiteral("REPORT"), {}, {}, at("n-cut"), outsource, task, QStringLiteral("D")},
         &stock, true, QStringLiteral("InwareshOutsourceDialog"), QStringLiteral("n-turn"), none,
         QStringLiteral("b-7"), true},
        {"report of a task tag has no batch",
         {QStringLiteral("REPORT"), {}, {}, at("n-cut"), at("n-turn"), task, QStringLiteral("S")}, &bound, false,
         QStringLiteral("InwareshStockDialog"), QStringLiteral("n-turn"), none, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = GlobalTagActionFormRequest::forOption(c.option, *c.tag, c.split);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->screen, c.screen);
        EXPECT_EQ(request->node && request->node->id ? *request->node->id : QString(), c.node);
        EXPECT_EQ(request->nextNode && request->nextNode->id ? *request->nextNode->id : QString(), c.nextNode);
        EXPECT_EQ(request->focusBatchId, c.focusBatchId);
        EXPECT_EQ(request->splitEnabled, c.splitEnabled);
        EXPECT_EQ(request->belongItemId, QStringLiteral("i-gearbox"));
        ASSERT_EQ(request->presetTags.size(), 1u);
        EXPECT_EQ(request->presetTags.front()->id, QStringLiteral("tag-1"));
        EXPECT_EQ(request->presetTags.front()->tagStatusType, c.tag->tagStatusType);

        const RoutePageContext screen = request->routeContext();
        EXPECT_EQ(screen.screen, c.screen);
        ASSERT_TRUE(screen.extra.canConvert<GlobalTagActionFormRequest>());
        EXPECT_EQ(screen.extra.value<GlobalTagActionFormRequest>().screen, c.screen);
    }

    // The details of single forms.
    const auto dispatch = GlobalTagActionFormRequest::forOption(cases[1].option, stock, false);
    EXPECT_EQ(dispatch->batchId, QStringLiteral("b-7"));
    EXPECT_TRUE(dispatch->issueMaterial);
    EXPECT_FALSE(dispatch->bindTags);
    EXPECT_FALSE(GlobalTagActionFormRequest::forOption(cases[2].option, issued, true)->issueMaterial);
    const auto update = GlobalTagActionFormRequest::forOption(cases[3].option, stock, true);
    EXPECT_EQ(update->taskId, QStringLiteral("t-3"));
    EXPECT_EQ(update->routeContext().arguments.value(QStringLiteral("taskId")).toString(), QStringLiteral("t-3"));
    const auto purchase = GlobalTagActionFormRequest::forOption(cases[4].option, stock, true);
    EXPECT_EQ(purchase->allocType, QStringLiteral("RG"));
    EXPECT_EQ(purchase->task, task);
    const auto outsourcing = GlobalTagActionFormRequest::forOption(cases[5].option, stock, true);
    EXPECT_EQ(outsourcing->stockType, 0);
    EXPECT_EQ(outsourcing->materialSourceType, QStringLiteral("D"));

    // The request holds a copy: the form's edits do not reach the dialog's tag.
    purchase->presetTags.front()->shelfId = QStringLiteral("S9");
    EXPECT_FALSE(stock.shelfId);

    // An option without what its form needs, or without a form, opens none.
    BizTagVo noTask = stock;
    noTask.taskId = QString();
    EXPECT_FALSE(GlobalTagActionFormRequest::forOption(cases[3].option, noTask, false));
    EXPECT_FALSE(GlobalTagActionFormRequest::forOption(
        {QStringLiteral("STOCK_OUT"), {}, {}, nullptr, at("n-turn"), nullptr, {}}, stock, false));
    EXPECT_FALSE(GlobalTagActionFormRequest::forOption(
        {QStringLiteral("SHIPPED"), {}, {}, nullptr, at("n-turn"), nullptr, {}}, stock, false));
}

TEST(GlobalTagActionStateTest, ProcessPrintRunsFromTheNodeAfterTheTagToTheChosenNode) {
    GlobalTagActionState state(globalTagAt("STOCK", "n-cut"));
    state.setPath(globalTagStockPath("n-cut"));
    state.selectNode(QStringLiteral("n-asm"));
    EXPECT_EQ(state.processPrintRange(), std::make_pair(QStringLiteral("n-turn"), QStringLiteral("n-asm")));
    state.selectNode(QStringLiteral("n-cut"));
    EXPECT_FALSE(state.processPrintRange()) << "a node before the tag's next node";
    GlobalTagActionState last(globalTagAt("STOCK", "n-check"));
    last.setPath(globalTagStockPath("n-check"));
    EXPECT_FALSE(last.processPrintRange()) << "nothing follows the last node";
}

TEST(GlobalTagActionStateTest, PathLoadingFailures) {
    const GlobalTagLoadStockPath load = [](QString, QString node) -> QCoro::Task<BizTagDao::StockPathReply> {
        if (node == QStringLiteral("n-bad"))
            co_return BizTagDao::StockPathReply{
                CommonMessage(false, QStringLiteral("加载标签节点路径失败：断开")), {}};
        co_return BizTagDao::StockPathReply{CommonMessage(true, QString()), globalTagPath()};
    };
    const auto failure = [&](BizTagVo tag) -> QString {
        try {
            awaitTask(loadGlobalTagStockPath(std::move(tag), load));
        } catch (const StateError& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(failure(globalTagAt("STOCK", "n-cut")), QString());
    BizTagVo noItem = globalTagAt("STOCK", "n-cut");
    noItem.belongItemId.reset();
    EXPECT_EQ(failure(noItem), QStringLiteral("标签缺少产品信息"));
    EXPECT_EQ(failure(globalTagAt("STOCK", nullptr)), QStringLiteral("标签缺少节点信息"));
    EXPECT_EQ(failure(globalTagAt("STOCK", "")), QStringLiteral("标签缺少节点信息"))
        << "an empty node is no node";
    EXPECT_EQ(failure(globalTagAt("STOCK", "n-bad")), QStringLiteral("加载标签节点路径失败：断开"));
    EXPECT_TRUE(awaitTask(loadGlobalTagStockPath(globalTagAt("SHIPPED", nullptr), load)).stocks().empty());
}

// The dialog over services that record what it asks.
class GlobalTagActionDialogTest : public ::testing::Test {
protected:
    GlobalTagActionDialogTest() {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
        services.loadStockPath = [](QString, QString node) -> QCoro::Task<BizTagDao::StockPathReply> {
            std::vector<StockVo> path;
            bool started = false;
            for (const StockVo& stock : globalTagPath()) {
                started = started || stock.id == node;
                if (started)
                    path.push_back(stock);
            }
            co_return BizTagDao::StockPathReply{CommonMessage(true, QString()), path};
        };
        services.resetTag = [this](QWidget*, QString id) -> QCoro::Task<bool> {
            calls << QStringLiteral("reset ") + id;
            co_return resetSucceeds;
        };
        services.chooseShelf =
            [this](QWidget*, std::vector<BizTagVo> tags,
                   std::optional<QString> area) -> QCoro::Task<std::optional<DesktopChangeShelfResult>> {
            calls << QStringLiteral("choose ") + QString::number(tags.size()) + u' ' +
                         area.value_or(QStringLiteral("-"));
            co_return std::optional<DesktopChangeShelfResult>(shelfChoice);
        };
        services.updateShelf = [this](QStringList shelves, QStringList tags) -> QCoro::Task<CommonMessage> {
            calls << QStringLiteral("update ") + shelves.join(u',') + u' ' + tags.join(u',');
            co_return CommonMessage(true, QString());
        };
        services.replaceTag = [this](QWidget*,
                                     BizTagVo) -> QCoro::Task<std::optional<BizTagReplacementResult>> {
            calls << QStringLiteral("replace");
            co_return std::optional<BizTagReplacementResult>(replaced);
        };
        services.processTemplateCount = [this] { return templates; };
        services.openProcessPreview = [this](const BizTagVo&, const BizTagStockPath&, const QString& from,
                                             const QString& to) {
            calls << QStringLiteral("print ") + from + u'-' + to;
        };
        services.storeDefaultSplit = [this](bool on) {
            calls << QStringLiteral("split ") + (on ? "on" : "off");
        };
    }
    ~GlobalTagActionDialogTest() override { InfoUtils::setNoticePresenter({}); }

    std::unique_ptr<GlobalTagActionDialog> open(BizTagVo tag) {
        auto dialog = std::make_unique<GlobalTagActionDialog>(std::move(tag), services);
        dialog->resize(1100, 560);
        awaitTask(dialog->start());
        settle();
        return dialog;
    }
    // Redraws run after the event that asked for them.
    static void settle() { processEventsFor(std::chrono::milliseconds(0)); }
    static QPushButton* button(QWidget* dialog, const QString& name) {
        return dialog->findChild<QPushButton*>(name);
    }

    GlobalTagActionDialog::Services services;
    QStringList notices;
    QStringList calls;
    bool resetSucceeds = true;
    std::optional<DesktopChangeShelfResult> shelfChoice;
    std::optional<BizTagReplacementResult> replaced;
    int templates = 1;
};

TEST_F(GlobalTagActionDialogTest, StockTagShowsItsPathAndRecommendedAction) {
    auto dialog = open(globalTagAt("STOCK", "n-cut"));
    auto* checkCard = button(dialog.get(), QStringLiteral("globalTagNode-n-check"));
    ASSERT_TRUE(checkCard);
    // The card's header is the type's label, not its wire name.
    EXPECT_EQ(checkCard->text().section(u'\n', 0, 0), QStringLiteral("检验"));
    ASSERT_TRUE(dialog->state().selectedAction());
    EXPECT_EQ(dialog->state().selectedAction()->action, QStringLiteral("DISPATCH"));
    EXPECT_EQ(dialog->formIdentity(), QStringLiteral("tag-action-form-DISPATCH-/dispatch-n-turn-false"));
    auto* placeholder = dialog->findChild<QLabel*>(QStringLiteral("globalTagPlaceholderText"));
    ASSERT_TRUE(placeholder) << "no task form is connected yet";
    saveTagScreenshot(*dialog, "global_tag_action_dialog_stock");

    // Another node re-plans the buttons but keeps the action and its form.
    QTest::mouseClick(button(dialog.get(), QStringLiteral("globalTagNode-n-asm")), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->state().selectedNodeId(), QStringLiteral("n-asm"));
    EXPECT_EQ(dialog->formIdentity(), QStringLiteral("tag-action-form-DISPATCH-/dispatch-n-turn-false"));

    // The split switch replaces the form and is stored.
    auto* split = dialog->findChild<QCheckBox*>(QStringLiteral("globalTagDefaultSplit"));
    ASSERT_TRUE(split);
    split->setChecked(true);
    settle();
    EXPECT_EQ(dialog->formIdentity(), QStringLiteral("tag-action-form-DISPATCH-/dispatch-n-turn-true"));
    EXPECT_EQ(calls.last(), QStringLiteral("split on"));
}

TEST_F(GlobalTagActionDialogTest, IssuedAndShippedTags) {
    auto issued = open(globalTagAt("STOCK_OUT", "n-cut", "n-turn"));
    ASSERT_TRUE(issued->state().selectedAction());
    EXPECT_EQ(issued->state().selectedAction()->action, QStringLiteral("REPORT"));
    saveTagScreenshot(*issued, "global_tag_action_dialog_issued");

    auto shipped = open(globalTagAt("SHIPPED", nullptr));
    auto* sentence = shipped->findChild<QLabel*>(QStringLiteral("globalTagShipped"));
    ASSERT_TRUE(sentence);
    EXPECT_TRUE(sentence->text().endsWith(QStringLiteral("，数量40，当前产品已发货。")))
        << sentence->text().toStdString();
    EXPECT_TRUE(shipped->formIdentity().isEmpty()) << "a shipped tag never embeds a form";
    saveTagScreenshot(*shipped, "global_tag_action_dialog_shipped");

    BizTagVo noProduct = globalTagAt("STOCK", "n-cut");
    noProduct.belongItemId.reset();
    auto failed = open(noProduct);
    auto* error = failed->findChild<QLabel*>(QStringLiteral("globalTagLoadError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Exception: 标签缺少产品信息"));
}

TEST_F(GlobalTagActionDialogTest, ResetReplaceAndPrint) {
    for (const bool succeeds : {false, true}) {
        auto dialog = open(globalTagAt("STOCK", "n-cut"));
        resetSucceeds = succeeds;
        awaitTask(dialog->resetTag());
        EXPECT_EQ(dialog->outcome(), succeeds ? std::optional<bool>(true) : std::nullopt);
    }
    auto dialog = open(globalTagAt("STOCK", "n-cut"));
    awaitTask(dialog->replaceTag());
    EXPECT_FALSE(dialog->outcome()) << "a cancelled replacement leaves the dialog open";
    replaced = BizTagReplacementResult{
        true, true, false, QStringLiteral("新标签替换成功，但原标签重置失败，请稍后重新读取原标签处理。")};
    awaitTask(dialog->replaceTag());
    EXPECT_EQ(dialog->outcome(), true);

    auto printing = open(globalTagAt("STOCK", "n-cut"));
    printing->selectNode(QStringLiteral("n-asm"));
    settle();
    printing->openProcessPrintDialog();
    EXPECT_EQ(calls.last(), QStringLiteral("print n-turn-n-asm"));
    printing->selectNode(QStringLiteral("n-cut"));
    settle();
    printing->openProcessPrintDialog();
    EXPECT_EQ(notices.last(), QStringLiteral("error:缺少打印工序所需的节点信息"));
    templates = 0;
    printing->openProcessPrintDialog();
    EXPECT_EQ(notices.last(), QStringLiteral("error:未配置标签工序打印模板"));

    BizTagVo noId = globalTagAt("STOCK", "n-cut");
    noId.id.reset();
    auto anonymous = open(noId);
    awaitTask(anonymous->resetTag());
    EXPECT_EQ(notices.last(), QStringLiteral("warning:标签缺少 ID，无法重置"));
}

TEST_F(GlobalTagActionDialogTest, ShelfChangeWithAndWithoutReload) {
    BizTagVo tag = globalTagAt("STOCK", "n-cut");
    tag.managedAreaId = QStringLiteral(" ma-ws1 ");
    auto dialog = open(tag);
    const BizTagActionOption chosen = dialog->state().plan().options.back();
    dialog->selectAction(chosen);
    settle();
    awaitTask(dialog->changeShelf());
    EXPECT_EQ(calls.last(), QStringLiteral("choose 1 ma-ws1")) << "cancelled: nothing posted";
    shelfChoice = DesktopChangeShelfResult{QStringLiteral("S2"), false, {}};
    QStringList changes;
    dialog->setOnTagChanged([&](const BizTagVo& before, const BizTagVo& after) {
        changes << before.shelfId.value_or(QStringLiteral("-")) + u'>' +
                       after.shelfId.value_or(QStringLiteral("-"));
    });
    awaitTask(dialog->changeShelf());
    EXPECT_EQ(calls.last(), QStringLiteral("update S2 tag-1"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("->S2")});
    EXPECT_EQ(dialog->state().readTag().shelfId, QStringLiteral("S2"));
    EXPECT_TRUE(GlobalTagActionState::sameAction(chosen, &*dialog->state().selectedAction()))
        << "without reload the chosen action stays";
    EXPECT_EQ(notices.last(), QStringLiteral("success:标签库位已更新"));

    dialog->setReloadTag([]() -> QCoro::Task<BizTagVo> {
        throw std::runtime_error("offline");
        co_return BizTagVo();
    });
    awaitTask(dialog->changeShelf());
    settle();
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("globalTagReloadFailed")));
    dialog->setReloadTag([tag]() -> QCoro::Task<BizTagVo> { co_return tag; });
    awaitTask(dialog->changeShelf());
    settle();
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("globalTagReloadFailed")));
    EXPECT_EQ(dialog->state().selectedAction()->action, QStringLiteral("DISPATCH"))
        << "the recommendation again";
}

TEST_F(GlobalTagActionDialogTest, EmbeddedFormThatCompletesClosesTheDialog) {
    QStringList built;
    services.buildForm = [&](const BizTagActionOption& option, const BizTagVo& tag, bool split,
                             QWidget* parent) -> QWidget* {
        built << option.action + u' ' + tag.id.value_or(QString()) + (split ? " split" : "");
        auto* form = new QPushButton(QStringLiteral("保存"), parent);
        form->setObjectName(QStringLiteral("fakeForm"));
        QObject::connect(form, &QPushButton::clicked, form,
                         [form] { completeWorkspaceControl(form, QVariant(true)); });
        return form;
    };
    auto dialog = open(globalTagAt("STOCK", "n-cut"));
    EXPECT_EQ(built, QStringList{QStringLiteral("DISPATCH tag-1")});
    ASSERT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("fakeForm")));
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("globalTagPlaceholderText")));

    // A redraw keeps the form; a new identity builds a fresh one.
    dialog->selectNode(QStringLiteral("n-asm"));
    settle();
    EXPECT_EQ(built.size(), 1);
    dialog->setDefaultSplitEnabled(true);
    settle();
    EXPECT_EQ(built.last(), QStringLiteral("DISPATCH tag-1 split"));
    EXPECT_FALSE(dialog->outcome()) << "a replaced form does not close the dialog";
    EXPECT_EQ(dialog->result(), 0);

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fakeForm")), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->outcome(), true);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // A form that cannot be built gives the placeholder.
    services.buildForm = [](const BizTagActionOption&, const BizTagVo&, bool, QWidget*) -> QWidget* {
        return nullptr;
    };
    auto bare = open(globalTagAt("STOCK", "n-cut"));
    auto* placeholder = bare->findChild<QLabel*>(QStringLiteral("globalTagPlaceholderText"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->text(), QStringLiteral("当前处理方式暂未接入表单"));
}

// The dialog is as tall as its content, at most the window less 80: a tall embedded form
// must not be squeezed into a strip that scrolls.
TEST_F(GlobalTagActionDialogTest, HeightFollowsTheContentUpToTheWindow) {
    int formHeight = 700;
    services.buildForm = [&](const BizTagActionOption&, const BizTagVo&, bool, QWidget* parent) -> QWidget* {
        // Like a real form: a layout around fields of a known height.
        auto* form = new QFrame(parent);
        form->setObjectName(QStringLiteral("tallForm"));
        auto* fields = new QWidget(form);
        fields->setMinimumHeight(formHeight);
        (new QVBoxLayout(form))->addWidget(fields);
        return form;
    };
    struct Case {
        int form;
        int window;
        bool capped;
    };
    for (const Case c : {Case{700, 1080, false}, Case{700, 600, true}, Case{60, 1080, false}}) {
        formHeight = c.form;
        QWidget window;
        window.resize(1600, c.window);
        auto dialog = std::make_unique<GlobalTagActionDialog>(globalTagAt("STOCK", "n-cut"), services, &window);
        dialog->resize(1100, 400);
        awaitTask(dialog->start());
        settle();
        auto* form = dialog->findChild<QFrame*>(QStringLiteral("tallForm"));
        ASSERT_TRUE(form) << c.form;
        auto* content = dialog->findChild<QWidget*>(QStringLiteral("globalTagContent"));
        ASSERT_TRUE(content);
        if (c.capped) {
            EXPECT_EQ(dialog->height(), c.window - 80) << c.form << " in " << c.window;
        } else {
            EXPECT_LE(dialog->height(), c.window - 80) << c.form << " in " << c.window;
            dialog->show();
            settle();
            // The whole content shows: nothing is left to scroll.
            auto* bar = dialog->findChild<QScrollArea*>()->verticalScrollBar();
            EXPECT_EQ(bar->maximum(), 0) << c.form << " in " << c.window << ": " << dialog->height();
            EXPECT_GE(form->height(), c.form);
        }
        if (c.form == 60) {
            EXPECT_LT(dialog->height(), 700) << "a short content gives a short dialog";
        }
    }
}

}  // namespace
