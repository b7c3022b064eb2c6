// The real task and flow forms embedded in the tag action dialog, built by screen name as
// the app builds them.
#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/desktop/product/forms/global_tag_action_form_screens.h"
#include "components/desktop/product/tag/global_tag_action_dialog.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "pages/desktop/workbenches/form/add_task_form.h"
#include "pages/desktop/workbenches/form/update_task_form.h"
#include "utils/app_preferences.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QSignalSpy>

namespace {

// Steel is bought, cut, turned, plated by a partner and checked.
const char* const kTagFormsPathJson[] = {
    R"({"id":"n-steel","name":"圆钢","unitId":"ge","type":"Purchase","itemIds":["I1"]})",
    R"({"id":"n-cut","name":"下料","unitId":"ge","type":"Production","itemIds":["I1"],"managedAreaId":"w1"})",
    R"({"id":"n-turn","name":"车削","unitId":"ge","type":"Production","itemIds":["I1"],"managedAreaId":"w1",
        "nodeProcessList":[{"id":"p1","groupNo":1,"name":"粗车"}]})",
    R"({"id":"n-plate","name":"电镀","unitId":"ge","type":"Outsource","itemIds":["I1"]})",
    R"({"id":"n-check","name":"检验","unitId":"ge","type":"Check","itemIds":["I1"]})",
};

const char* kTagFormsChildrenJson = R"([
  {"id":"n-cut","name":"下料","unitId":"ge","number":"1","baseNum":"1","stockAmount":"40",
   "allStockBatchList":[{"nodeId":"n-cut","batchId":"B","stockType":0,"amount":"40"}]}])";

const char* kTagFormsTaskJson = R"({"id":"t1","code":"PG-1","nodeType":"Production","nodeId":"n-turn",
  "belongItemId":"I1","sts":"Y","number":"12","unitId":"ge","plannedStartTime":"2026-12-18T08:00:00",
  "planTime":"2026-12-19T17:00:00","stockNode":{"id":"n-turn","type":"Production","unitId":"ge"}})";

class TagDialogFormsTest : public FlowFormTest {
protected:
    TagDialogFormsTest() {
        rights << QStringLiteral("biz_task_w") << QStringLiteral("biz_purchase_price_w")
               << QStringLiteral("biz_outsource_price_w");
    }
    void SetUp() override {
        FlowFormTest::SetUp();
        window->resize(1600, 1000);
        if (AppSp::hasPresf()) {
            AppSp::presf().setBool(QStringLiteral("initTaskOutEnabledKey"), true);
            AppSp::presf().setBool(QStringLiteral("initTaskTagBindEnabledKey"), false);
        }
        auto area = std::make_shared<ManagedAreaVo>();
        area->id = QStringLiteral("w1");
        area->name = QStringLiteral("一车间");
        provider->local(QStringLiteral("managedArea"))->add(area);
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kTagFormsChildrenJson)));
        });
        server.route(QStringLiteral("biz/benches/r/load_task.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kTagFormsTaskJson)));
        });
        server.route(QStringLiteral("biz/benches/r/load_schedules.ajax"),
                     [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray{})); });
        // The screens the dialog's forms are, as the app registers them.
        RoutePageRegistry& screens = router().screens();
        AddTaskForm::registerRoute(screens);
        UpdateTaskForm::registerRoute(screens);
        registerFlowFormScreens(screens);
        registerGlobalTagActionFormScreens(screens);
        window->show();
    }
    void TearDown() override {
        delete dialog.data();
        FlowFormTest::TearDown();
    }

    static BizTagVo tagAt(const char* status, const char* node, const char* next = nullptr) {
        BizTagVo tag;
        tag.id = QStringLiteral("tag-1");
        tag.cardNo = QStringLiteral("0400AB5E0D0104");
        tag.belongItemId = QStringLiteral("I1");
        tag.batchId = QStringLiteral("B");
        tag.tagStatusType = QString::fromUtf8(status);
        tag.number = Decimal(12);
        tag.unitId = QStringLiteral("ge");
        tag.nodeId = QString::fromUtf8(node);
        if (next)
            tag.nextNodeId = QString::fromUtf8(next);
        return tag;
    }

    // The app's services, with the path the tag's node leads along.
    GlobalTagActionDialog* open(BizTagVo tag) {
        GlobalTagActionDialog::Services services = GlobalTagActionDialog::Services::fromApp(window.get());
        services.loadStockPath = [](QString, QString from) -> QCoro::Task<BizTagDao::StockPathReply> {
            std::vector<StockVo> path;
            bool started = false;
            for (const char* json : kTagFormsPathJson) {
                StockVo node = *stock(json);
                started = started || node.id == from;
                if (started)
                    path.push_back(node);
            }
            co_return BizTagDao::StockPathReply{CommonMessage(true, QString()), path};
        };
        dialog = new GlobalTagActionDialog(std::move(tag), std::move(services), window.get());
        dialog->setModal(true);
        dialog->resize(1100, 640);
        dialog->open();
        awaitTask(dialog->start());
        processEventsFor(std::chrono::milliseconds(50));
        return dialog;
    }
    // A field is shown when it and all around it are visible and some of it is on screen.
    static bool fieldShown(QWidget* root, const QString& name) {
        auto* field = root->findChild<QWidget*>(name);
        return field && field->isVisible() && field->width() > 0 && field->height() > 0 &&
               !field->visibleRegion().isEmpty();
    }
    static QString describe(QWidget* root, const QString& name) {
        auto* field = root->findChild<QWidget*>(name);
        if (!field)
            return QStringLiteral("missing");
        QString hidden;
        for (QWidget* w = field; w && w != root; w = w->parentWidget()) {
            if (!w->isVisible())
                hidden = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                    : w->objectName();
        }
        return QStringLiteral("visible %1 size %2x%3 outermost hidden %4")
            .arg(field->isVisible())
            .arg(field->width())
            .arg(field->height())
            .arg(hidden.isEmpty() ? QStringLiteral("-") : hidden);
    }

    QPointer<GlobalTagActionDialog> dialog;
};

}  // namespace

// A stock card opens the dispatch of the next node: the embedded form shows its fields, not
// an empty body under its title, also after the form has redrawn itself.
TEST_F(TagDialogFormsTest, TheRecommendedDispatchShowsItsFields) {
    GlobalTagActionDialog* shown = open(tagAt("STOCK", "n-cut"));
    ASSERT_TRUE(shown->state().selectedAction());
    EXPECT_EQ(shown->state().selectedAction()->action, QStringLiteral("DISPATCH"));
    auto* form = shown->findChild<AddTaskForm*>();
    ASSERT_TRUE(form);
    // The node's materials arrive: the form redraws its body, and then it settles. A form that
    // kept redrawing (each new weight input reporting its defaulted unit) replaced its body on
    // every turn, and the dialog painted it while the new body was not shown yet: blank.
    ASSERT_TRUE(waitUntil([&] { return form->model().rows().size() == 1; }));
    processEventsFor(std::chrono::milliseconds(200));
    QSignalSpy redraws(&form->model(), &AddTaskFormModel::changed);
    QPointer<QWidget> number = shown->findChild<QWidget*>(QStringLiteral("add-task-number"));
    ASSERT_TRUE(number);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(redraws.count(), 0);
    EXPECT_TRUE(number) << "the body was built anew without any edit";
    for (const char* name : {"add-task-number", "add-task-code", "add-task-memo", "add-task-materials"}) {
        const QString field = QString::fromLatin1(name);
        EXPECT_TRUE(waitUntil([&] { return fieldShown(shown, field); })) << name << ": "
                                                                         << describe(shown, field).toStdString();
    }
    // A redraw of the dialog keeps the form and its fields.
    shown->selectNode(QStringLiteral("n-cut"));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(shown->findChild<AddTaskForm*>(), form);
    EXPECT_TRUE(waitUntil([&] { return fieldShown(shown, QStringLiteral("add-task-number")); }))
        << describe(shown, QStringLiteral("add-task-number")).toStdString();
    shoot(shown, QStringLiteral("tag_dialog_dispatch_form"));
}

// Every other form the dialog embeds shows its fields too.
TEST_F(TagDialogFormsTest, EachEmbeddedFormShowsItsFields) {
    struct Case {
        const char* name;
        BizTagVo tag;
        QString action;
        const char* node;  // the node to choose first; null: the tag's own
        bool purchase;     // a purchase receipt on the first node, chosen directly
        QString field;
        QString shot;
    };
    const std::vector<Case> cases = {
        {"stock-out", tagAt("STOCK", "n-cut"), QStringLiteral("STOCK_OUT"), nullptr, false,
         QStringLiteral("outwarehsStockNumber"), QStringLiteral("tag_dialog_stock_out_form")},
        {"production report", tagAt("STOCK", "n-cut"), QStringLiteral("REPORT"), nullptr, false,
         QStringLiteral("inwareshStockNumber"), QStringLiteral("tag_dialog_report_form")},
        {"outsourcing receipt", tagAt("STOCK", "n-cut"), QStringLiteral("REPORT"), "n-plate", false,
         QStringLiteral("inwareshOutsourceNumber"), QStringLiteral("tag_dialog_outsource_form")},
        {"purchase receipt", tagAt("STOCK", "n-steel"), QStringLiteral("REPORT"), nullptr, true,
         QStringLiteral("inwareshPurchaseNumber"), QStringLiteral("tag_dialog_purchase_form")},
        {"task update", [] {
             BizTagVo tag = tagAt("STOCK_OUT", "n-cut", "n-turn");
             tag.taskId = QStringLiteral("t1");
             return tag;
         }(),
         QStringLiteral("UPDATE_TASK"), nullptr, false, QStringLiteral("update-task-number"),
         QStringLiteral("tag_dialog_update_task_form")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalTagActionDialog* shown = open(c.tag);
        if (c.node) {
            shown->selectNode(QString::fromLatin1(c.node));
            processEventsFor(std::chrono::milliseconds(0));
        }
        const BizTagActionPlan plan = shown->state().plan();
        if (c.purchase) {
            shown->selectAction({c.action, QStringLiteral("圆钢入库"), QStringLiteral("入库"), nullptr,
                                 shown->state().path()->stockOf(QStringLiteral("n-steel")), nullptr, std::nullopt});
        } else {
            const BizTagActionOption* option = plan.optionFor(c.action);
            ASSERT_TRUE(option);
            shown->selectAction(*option);
        }
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_FALSE(shown->findChild<QWidget*>(QStringLiteral("globalTagFormPlaceholder")));
        EXPECT_TRUE(waitUntil([&] { return fieldShown(shown, c.field); }))
            << describe(shown, c.field).toStdString();
        // A form that widens once its record is read (the task update) is laid out again:
        // it is as wide as the place the dialog gives it, not cut at its loading width.
        auto* host = shown->findChild<QWidget*>(QStringLiteral("globalTagFormHost"));
        ASSERT_TRUE(host);
        QWidget* form = host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child->isVisible() && child->width() >= std::min(host->width(), child->maximumWidth()))
                    return true;
            }
            return false;
        })) << "host " << host->width() << ", form " << (form ? form->width() : -1);
        shoot(shown, c.shot);
        delete dialog.data();
    }
}
