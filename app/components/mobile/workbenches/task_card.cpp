#include "components/mobile/workbenches/task_card.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/machine_status/machine_task_action_rules.h"
#include "components/common/workbenches/dispatch_resource_warning.h"
#include "components/common/workbenches/dispatch_warning_scope.h"
#include "components/common/workbenches/mobile_task_card_rules.h"
#include "components/common/workbenches/task_card_rules.h"
#include "components/common/workbenches/task_card_views.h"
#include "components/common/workbenches/task_force_finish_badge.h"
#include "components/common/workbenches/work_order_card_actions.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/forms/production_report_update_rows.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/workbenches/task_schedule_change_log_dialog.h"
#include "components/mobile/history/change_log_page_mobile.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

std::optional<QString> taskCardName(const char* ns, const std::optional<QString>& id) {
    if (!id || id->isEmpty())
        return std::nullopt;
    return localRecordName(QString::fromLatin1(ns), *id);
}

QLabel* taskCardLabel(const QString& text, const QString& name, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// The phone's screen of a form, or the desktop form pushed as a page where no phone twin exists.
QString taskCardScreen(const QString& mobile, const QString& desktop) {
    return router().screens().hasScreen(mobile) ? mobile : desktop;
}

QFuture<QVariant> taskCardPush(QWidget* context, const QString& screen, const QVariant& extra,
                               const QVariantMap& arguments = {}) {
    Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
    if (!navigator || !router().screens().hasScreen(screen))
        return QtFuture::makeReadyFuture(QVariant());
    RoutePageContext page;
    page.screen = screen;
    page.extra = extra;
    page.arguments = arguments;
    return navigator->push(
        new PageRoute(screen, [page](QWidget* parent) { return router().screens().build(page, parent); }));
}

// The form screen of "指派" or "修改工单".
QString taskCardTaskForm(bool schedule) {
    return schedule ? taskCardScreen(QStringLiteral("EditTaskScheduleFormMobile"), QStringLiteral("EditTaskScheduleForm"))
                    : taskCardScreen(QStringLiteral("UpdateTaskFormMobile"), QStringLiteral("UpdateTaskForm"));
}

QString taskCardPickType(const TaskVo& task) {
    return MachineTaskActionRules::nodeType(task) == u"Outsource" ? QStringLiteral("CW") : QStringLiteral("CS");
}

// The force-close question with its optional reason, kept in the posted parameters.
QWidget* taskCardFinishContent(QWidget* parent, std::shared_ptr<JsonObject> parame, const QString& message) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mobileTaskForceFinishContent"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(message, box));
    column->addWidget(new QLabel(QStringLiteral("关闭理由（选填）"), box));
    auto* reason = new QPlainTextEdit(box);
    reason->setObjectName(QStringLiteral("forceFinishReason"));
    reason->setPlaceholderText(QStringLiteral("请输入强制关闭理由"));
    reason->setStyleSheet(QStringLiteral("border:1px solid #C0C4CC;border-radius:4px;"));
    const int line = reason->fontMetrics().lineSpacing();
    reason->setMinimumHeight(line * 2 + 14);
    reason->setMaximumHeight(line * 3 + 14);
    QObject::connect(reason, &QPlainTextEdit::textChanged, box, [reason, parame] {
        const QString text = reason->toPlainText().trimmed();
        if (text.isEmpty())
            parame->remove(u"forceFinishReason");
        else
            parame->insert(QStringLiteral("forceFinishReason"), JsonValue(text));
    });
    column->addWidget(reason);
    return box;
}

}  // namespace

MobileTaskActionButtons::MobileTaskActionButtons(const TaskVo& task, std::function<void()> onRefresh,
                                                 TaskCardRights rights, QWidget* parent)
    : QWidget(parent), _task(std::make_unique<TaskVo>(task)), _onRefresh(std::move(onRefresh)), _rights(rights) {
    setObjectName(QStringLiteral("mobile-task-actions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const WorkOrderCardActions offered = WorkOrderCardActions::of(*_task, [rights](const QString& right) {
        return (right == u"biz_task_f" && rights.forceFinish) || (right == u"biz_task_fw" && rights.updateTask) ||
               (right == u"biz_task_schedule_w" && rights.schedule);
    });
    for (const QString& text : offered.buttons) {
        if (text == u"提交") {
            auto* submit = new QPushButton(QStringLiteral("⇪ 提交"), this);
            submit->setObjectName(QStringLiteral("mobile-task-submit"));
            submit->setEnabled(false);
            row->addWidget(submit);
        } else if (text == u"指派") {
            auto* assign = new QPushButton(QStringLiteral("⇄ 指派"), this);
            assign->setObjectName(QStringLiteral("mobile-task-assign"));
            assign->setStyleSheet(QStringLiteral("border:1px solid #3780F4;color:#3780F4;border-radius:4px;padding:3px 8px;"));
            connect(assign, &QPushButton::clicked, this, [this] { startDetached(run(QStringLiteral("指派"))); });
            row->addWidget(assign);
        } else if (text == u"撤销关闭") {
            auto* undo = new QPushButton(QStringLiteral("↶ 撤销关闭"), this);
            undo->setObjectName(QStringLiteral("mobile-task-cancel-finish"));
            connect(undo, &QPushButton::clicked, this, [this] { startDetached(run(QStringLiteral("撤销关闭"))); });
            row->addWidget(undo);
        }
    }
    if (offered.reportButton) {
        const QString type = MachineTaskActionRules::nodeType(*_task);
        const bool receive = type == u"Purchase" || type == u"Outsource";
        _report = new QPushButton(receive ? QStringLiteral("⤓ 入库") : QStringLiteral("✎ 报工"), this);
        _report->setObjectName(QStringLiteral("mobile-task-report"));
        _report->setStyleSheet(QStringLiteral("QPushButton{background:#3780F4;color:white;border-radius:4px;padding:3px 10px;}"
                                              "QPushButton:disabled{background:#9DBEF5;}"));
        connect(_report, &QPushButton::clicked, this, [this] { startDetached(report()); });
        row->addWidget(_report);
    }
    if (!menuEntries().isEmpty()) {
        auto* more = new QToolButton(this);
        more->setObjectName(QStringLiteral("mobile-task-more"));
        more->setText(QStringLiteral("⋮"));
        more->setAutoRaise(true);
        connect(more, &QToolButton::clicked, this, [this] { openMenu(); });
        row->addWidget(more);
    }
}

MobileTaskActionButtons::~MobileTaskActionButtons() = default;

QStringList MobileTaskActionButtons::menuEntries() const {
    const QString sts = _task->sts.value_or(QString());
    if (sts == u"U")
        return {};
    const TaskCardRights rights = _rights;
    const WorkOrderCardActions offered = WorkOrderCardActions::of(*_task, [rights](const QString& right) {
        return (right == u"biz_task_f" && rights.forceFinish) || (right == u"biz_task_fw" && rights.updateTask) ||
               (right == u"biz_task_schedule_w" && rights.schedule);
    });
    // Unlike the desktop, a status it does not know still offers the related records.
    if (sts != u"Y" && sts != u"F" && sts != u"E")
        return WorkOrderCardActions::commonEntries(*_task);
    return offered.menu;
}

QMenu* MobileTaskActionButtons::openMenu() {
    const QStringList entries = menuEntries();
    if (entries.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("mobile-task-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 18px;}"));
    for (const QString& entry : entries) {
        QAction* action = menu->addAction(entry);
        connect(action, &QAction::triggered, this, [this, entry] { choose(entry); });
    }
    auto* more = findChild<QToolButton*>(QStringLiteral("mobile-task-more"));
    menu->popup(more ? more->mapToGlobal(QPoint(0, more->height())) : mapToGlobal(QPoint()));
    return menu;
}

void MobileTaskActionButtons::choose(const QString& entry) {
    // Force close starts at once; the rest after the menu has gone, while the card is shown.
    if (entry == u"强制关闭") {
        startDetached(run(entry));
        return;
    }
    QPointer<MobileTaskActionButtons> self(this);
    QTimer::singleShot(0, this, [self, entry] {
        if (self && isWidgetMounted(self.data()))
            startDetached(self->run(entry));
    });
}

QCoro::Task<> MobileTaskActionButtons::pushForm(QString screen, QVariant extra) {
    QPointer<MobileTaskActionButtons> self(this);
    const std::function<void()> refresh = _onRefresh;
    QFuture<QVariant> closed = taskCardPush(this, screen, extra);
    const QVariant result = co_await std::move(closed);
    if (result == QVariant(true) && refresh)
        refresh();
}

QCoro::Task<> MobileTaskActionButtons::run(QString entry) {
    const TaskVo task = *_task;
    const QString taskId = task.id.value_or(QString());
    QVariantMap byTask;
    byTask.insert(QStringLiteral("task"), JsonWriter::write(task.toJson()));
    byTask.insert(QStringLiteral("taskId"), taskId);
    if (entry == u"指派" || entry == u"修改工单") {
        const bool schedule = entry == u"指派";
        auto pushing = pushForm(taskCardTaskForm(schedule), byTask);
        co_await std::move(pushing);
    } else if (entry == u"领料") {
        if (!task.stockNode || task.belongItemId.value_or(QString()).isEmpty()) {
            InfoUtils::error(QStringLiteral("节点数据异常，无法领料"));
            co_return;
        }
        MachineTaskFormRequest form;
        form.task = task;
        form.stock = task.stockNode;
        form.allocType = taskCardPickType(task);
        form.itemId = *task.belongItemId;
        form.partnerId = task.partnerId;
        auto pushing = pushForm(taskCardScreen(QStringLiteral("OutwarehsBatchDialogMobile"), QStringLiteral("OutwarehsBatchDialog")),
                                QVariant::fromValue(form));
        co_await std::move(pushing);
    } else if (entry == u"强制关闭") {
        auto finishing = finishTask();
        co_await std::move(finishing);
    } else if (entry == u"撤销关闭") {
        auto cancelling = cancelFinishTask();
        co_await std::move(cancelling);
    } else if (entry == u"变更记录") {
        Navigator* navigator = Navigator::rootOf(this);
        if (!navigator)
            co_return;
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        const std::optional<QString> id = task.id;
        ChangeLogController::Loader loader = [dao, id] { return dao->load(QStringLiteral("task"), id); };
        ChangeLogServices services = ChangeLogServices::app(BlocProvider::of(this), dao);
        navigator->push(new PageRoute(QStringLiteral("ChangeLogPageMobile"), [loader, services](QWidget* parent) -> QWidget* {
            return new ChangeLogPageMobile(loader, services, parent);
        }));
    } else if (entry == u"指派日志") {
        Navigator* navigator = Navigator::rootOf(this);
        if (!navigator)
            co_return;
        auto shared = std::make_shared<TaskVo>(task);
        navigator->push(new PageRoute(QStringLiteral("TaskScheduleChangeLogPage"), [shared](QWidget* parent) -> QWidget* {
            return new TaskScheduleChangeLogDialog(*shared, {}, {}, parent);
        }));
    } else if (entry == u"准备与保留") {
        QVariantMap extra = byTask;
        extra.insert(QStringLiteral("mobile"), true);
        extra.insert(QStringLiteral("writable"), _rights.schedule);
        taskCardPush(this, QStringLiteral("TaskSetupExecutionForm"), extra);
    } else {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("taskId"), taskId);
        QString screen;
        if (entry == u"生产流转记录" || entry == u"返修流转记录") {
            screen = QStringLiteral("AllocProductcardPage");
            const QStringList types = entry == u"生产流转记录" ? MachineTaskActionRules::productionAllocTypes()
                                                                : MachineTaskActionRules::repairAllocTypes();
            arguments.insert(QStringLiteral("types"), types);
        } else if (entry == u"员工加工记录") {
            screen = taskCardScreen(QStringLiteral("ProcessListPageMobile"), QStringLiteral("ProcessListPage"));
        } else if (entry == u"采购记录") {
            screen = QStringLiteral("AllocPurchaseCardPage");
        } else if (entry == u"委外记录") {
            screen = QStringLiteral("AllocOutsourceCardPage");
        }
        if (!screen.isEmpty())
            taskCardPush(this, screen, QVariant::fromValue(MachineTaskRecordListRequest{taskId, arguments.value(QStringLiteral("types")).toStringList()}),
                         arguments);
    }
}

QCoro::Task<> MobileTaskActionButtons::report() {
    if (_loading)
        co_return;
    const TaskVo task = *_task;
    const QString nodeId = task.stockNode ? task.stockNode->id.value_or(QString()) : QString();
    if (nodeId.isEmpty()) {
        InfoUtils::error(QStringLiteral("节点数据异常，无法获取ID"));
        co_return;
    }
    QPointer<MobileTaskActionButtons> self(this);
    _loading = true;
    _report->setEnabled(false);
    const std::function<void()> refresh = _onRefresh;
    std::optional<QFuture<QVariant>> closed;
    try {
        auto loading = CommonDao::load(MachineTaskActionRules::stockLoadPath(nodeId));
        const std::optional<JsonObject> body = co_await std::move(loading);
        if (!self)
            co_return;
        const std::optional<JsonObject> map = ProductionReportUpdateRows::nodeMapOf(body);
        if (!map) {
            InfoUtils::error(QStringLiteral("获取完整节点详情失败"));
        } else {
            auto node = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(*map)));
            MachineTaskFormRequest form;
            form.task = task;
            form.stock = node;
            QString screen;
            if (MachineTaskActionRules::isRepair(task)) {
                screen = taskCardScreen(QStringLiteral("RepairUpdateDialogMobile"), QStringLiteral("RepairUpdateDialog"));
                form.itemId = task.belongItemId.value_or(QString());
            } else if (task.nodeType == u"Purchase" || node->type == u"Purchase") {
                screen = taskCardScreen(QStringLiteral("InwareshPurchaseDialogMobile"), QStringLiteral("InwareshPurchaseDialog"));
                form.allocType = QStringLiteral("RG");
            } else if (MachineTaskActionRules::nodeType(task) == u"Outsource") {
                screen = taskCardScreen(QStringLiteral("InwareshOutsourceDialogMobile"), QStringLiteral("InwareshOutsourceDialog"));
            } else {
                screen = taskCardScreen(QStringLiteral("InwarehsStockDialogMobile"), QStringLiteral("InwareshStockDialog"));
            }
            closed = taskCardPush(this, screen, QVariant::fromValue(form));
        }
    } catch (...) {
        const QString reason = describeError(std::current_exception());
        if (self)
            InfoUtils::error(QStringLiteral("加载节点详情发生异常: ") + reason);
    }
    if (self) {
        self->_loading = false;
        self->_report->setEnabled(true);
    }
    // Loading ends once the page is pushed; the page's true result refreshes.
    if (closed) {
        const QVariant result = co_await std::move(*closed);
        if (result == QVariant(true) && refresh)
            refresh();
    }
}

QCoro::Task<> MobileTaskActionButtons::finishTask() {
    const QString taskId = _task->id.value_or(QString());
    if (taskId.isEmpty())
        co_return;
    const std::function<void()> refresh = _onRefresh;
    ConfirmPostRequest::ContentBuilder content = [](QWidget* dialog, std::shared_ptr<JsonObject> parame,
                                                    const QString& message, std::function<void()>) {
        return taskCardFinishContent(dialog, std::move(parame), message);
    };
    auto asking = DaoUtils::postByUrl(MachineTaskActionRules::finishTaskPath(taskId), QStringLiteral("确认强制关闭该工单？"),
                                      JsonObject(), QStringLiteral("提示"), std::move(content));
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    if (reply && reply->success && refresh)
        refresh();
}

QCoro::Task<> MobileTaskActionButtons::cancelFinishTask() {
    const QString taskId = _task->id.value_or(QString());
    if (taskId.isEmpty())
        co_return;
    const std::function<void()> refresh = _onRefresh;
    auto asking = DaoUtils::postByUrl(MachineTaskActionRules::cancelFinishTaskPath(taskId), QStringLiteral("确认撤销强制关闭？"));
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    if (reply && reply->success && refresh)
        refresh();
}

TaskCard::TaskCard(const TaskVo& task, TaskCardRights rights, AppClock& clock, bool warningScope, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("task-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    if (!task.stockNode) {
        hide();
        return;
    }
    const StockVo& stock = *task.stockNode;
    QPointer<TaskCard> self(this);
    QWidget* host = this;
    DispatchWarningScope* scope = nullptr;
    BlocProvider* provider = BlocProvider::instance();
    if (warningScope && provider) {
        scope = new DispatchWarningScope(DispatchWarningScopePorts::app(*provider), [self]() -> QCoro::Task<> {
            if (self)
                Q_EMIT self->refreshRequested();
            co_return;
        }, this);
        host = scope;
    }
    auto* frame = new QFrame(host);
    frame->setObjectName(QStringLiteral("task-card-frame"));
    frame->setStyleSheet(QStringLiteral("#task-card-frame{background:white;border-radius:10px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 30));
    frame->setGraphicsEffect(shadow);
    if (scope) {
        scope->setChild(frame);
        scope->setTasks(std::make_shared<const QList<TaskVo>>(QList<TaskVo>{task}), false);
        outer->addWidget(scope);
    } else {
        outer->addWidget(frame);
    }
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(6);
    const IsoDateTime now = IsoDateTime::fromDateTime(clock.now());

    // Header: type, name, badges.
    auto* header = new QHBoxLayout;
    const NodeInformation& info = NodeFactory::getInformation(stock.type);
    header->addWidget(taskCardLabel(info.label, QStringLiteral("task-card-node-type"),
                                    QStringLiteral("color:%1;background:%2;border-radius:4px;padding:2px 6px;font-size:12px;")
                                        .arg(info.mainColor.name(), info.backgroundColor.name()),
                                    frame),
                      0, Qt::AlignTop);
    QString name = QStringLiteral("<b>") + stock.name.value_or(QString()).toHtmlEscaped() + QStringLiteral("</b>");
    QString tip = stock.name.value_or(QString());
    if (stock.partName && !stock.partName->isEmpty()) {
        name += QStringLiteral("<span style='color:#95A5A6;'> - ") + stock.partName->toHtmlEscaped() + QStringLiteral("</span>");
        tip += QStringLiteral(" - ") + *stock.partName;
    }
    if (stock.type == u"Purchase") {
        if (const auto series = taskCardName("materialSeries", stock.seriesId))
            name += QStringLiteral(" - ") + series->toHtmlEscaped();
        if (stock.spec)
            name += QStringLiteral(" - ") + stock.spec->toHtmlEscaped();
    }
    auto* nameLabel = taskCardLabel(name, QStringLiteral("task-card-node-name"), QStringLiteral("font-size:14px;color:#172033;"), frame);
    nameLabel->setToolTip(tip);
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(nameLabel, 1);
    if (mobile_task_card::plannedToday(task, now)) {
        auto* today = taskCardLabel(QStringLiteral("今日"), QStringLiteral("task-card-today"),
                                    QStringLiteral("color:white;background:#3780F4;border-radius:3px;padding:1px 4px;font-size:11px;"), frame);
        today->setToolTip(mobile_task_card::todayTooltip(task));
        header->addWidget(today, 0, Qt::AlignTop);
    }
    if (task.repairTask.value_or(false))
        header->addWidget(taskCardLabel(QStringLiteral("返修"), QStringLiteral("task-card-repair"),
                                        QStringLiteral("color:white;background:#F39C12;border-radius:3px;padding:1px 4px;font-size:11px;"), frame),
                          0, Qt::AlignTop);
    const QString display = task_card::displayStatusCode(task);
    ShowBasicOptions statusOptions;
    QFont bold;
    bold.setBold(true);
    statusOptions.style = TextStyle{bold, task_card::statusTextColor(display)};
    auto* status = new ShowDic(QStringLiteral("biz_task_sts"), display, false, statusOptions);
    status->setObjectName(QStringLiteral("task-card-status"));
    status->setAttribute(Qt::WA_StyledBackground);
    status->setStyleSheet(QStringLiteral("#task-card-status{background:%1;border-radius:4px;padding:2px 8px;}")
                              .arg(task_card::statusBackground(task.sts).name()));
    header->addWidget(new TaskForceFinishBadge(task, status, 8, 3, frame), 0, Qt::AlignTop);
    column->addLayout(header);

    // Product with its unit chip.
    auto* product = new QHBoxLayout;
    auto* productName = taskCardLabel(QStringLiteral("产品: ") + taskCardName("item", task.belongItemId).value_or(QString()),
                                      QStringLiteral("task-card-product"), QStringLiteral("color:#606670;"), frame);
    productName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    product->addWidget(productName, 1);
    product->addWidget(taskCardLabel(taskCardName("unit", task.unitId).value_or(QString()), QStringLiteral("task-card-unit"),
                                     QStringLiteral("color:#7F8C8D;background:#F0F2F5;border-radius:3px;padding:1px 5px;font-size:11px;"),
                                     frame));
    column->addLayout(product);

    // Place: managed area, then the partner or supplier and the owner.
    QString party;
    if (stock.type == u"Purchase" || stock.type == u"Outsource") {
        party = (stock.type == u"Purchase" ? taskCardName("supplier", task.supplierId) : taskCardName("partner", task.partnerId))
                    .value_or(QString());
        if (task.ownerId)
            party += QStringLiteral("--") + taskCardName("user", task.ownerId).value_or(QString());
    } else if (task.ownerId) {
        party = QStringLiteral("⚇ ") + taskCardName("user", task.ownerId).value_or(QString());
    }
    column->addWidget(taskCardLabel(taskCardName("managedArea", stock.managedAreaId).value_or(QString()) +
                                        (party.isEmpty() ? QString() : QString(QStringLiteral("  ") + party)),
                                    QStringLiteral("task-card-place"), QStringLiteral("color:#606670;"), frame));
    for (const QString& line : mobile_task_card::externalLines(task))
        column->addWidget(taskCardLabel(line, QStringLiteral("task-card-external"), QStringLiteral("color:#7F8C8D;font-size:12px;"), frame));

    // Amounts and the resource warning.
    auto* amounts = new QHBoxLayout;
    const auto amount = [&](const QString& title, const std::optional<Decimal>& value, const QColor& color, const QString& key) {
        auto* label = taskCardLabel(title + QStringLiteral(" ") + value.value_or(Decimal()).toString(), key,
                                    QStringLiteral("color:%1;font-weight:bold;").arg(color.name()), frame);
        amounts->addWidget(label);
    };
    amount(QStringLiteral("目标数"), task.realAmount, task_card::targetAmountColor(), QStringLiteral("task-card-target"));
    amount(QStringLiteral("完成数"), task.finishAmount, task_card::finishedAmountColor(task), QStringLiteral("task-card-finished"));
    amount(QStringLiteral("不良数"), task.badAmount, task_card::badAmountColor(task), QStringLiteral("task-card-bad"));
    amounts->addStretch(1);
    amounts->addWidget(new DispatchResourceWarning(task, true, frame));
    column->addLayout(amounts);

    // Progress and time.
    const RemainingStatus remaining = task_card::timing(task, now).status;
    const QColor barColor = task_card::progressColor(task, remaining);
    auto* timing = new QHBoxLayout;
    timing->addWidget(taskCardLabel(QStringLiteral("进度: ") + mobile_task_card::percentText(task),
                                    QStringLiteral("task-card-percent"), QStringLiteral("color:#606670;"), frame));
    timing->addStretch(1);
    const mobile_task_card::TimeItem item = mobile_task_card::timeItem(task, now);
    QString timeText;
    if (item.finished) {
        timeText = item.label + (item.late ? QStringLiteral("<b style='color:#E74C3C;'> (超时)</b>") : QString()) +
                   QStringLiteral(": ") + item.value;
    } else {
        timeText = QStringLiteral("<b>") + item.label + item.value + QStringLiteral("</b>");
    }
    auto* time = taskCardLabel(timeText, QStringLiteral("task-card-time"), QStringLiteral("color:%1;").arg(item.color.name()), frame);
    time->setTextFormat(Qt::RichText);
    time->setToolTip(item.tooltip);
    timing->addWidget(time);
    column->addLayout(timing);
    auto* bar = new TaskProgressBar(task_card::progressPercent(task), barColor, frame);
    bar->setObjectName(QStringLiteral("task-card-progress-bar"));
    column->addWidget(bar);

    // Footer: the number with its details, then the actions.
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EEF0F3;"));
    column->addWidget(divider);
    auto* footer = new QHBoxLayout;
    auto* code = taskCardLabel(QStringLiteral("#") + task.code.value_or(QString()) + QLatin1Char(' '), QStringLiteral("task-card-code"),
                               QStringLiteral("color:#7F8C8D;"), frame);
    code->setMaximumWidth(120);
    code->setToolTip(task_card::detailsTooltip(task, rights.purchasePrice || rights.outsourcePrice,
                                               [](const QString& id) { return taskCardName("user", id); }));
    footer->addWidget(code);
    if ((task.memo && !task.memo->isEmpty()) || task.singlePrice) {
        auto* infoIcon = taskCardLabel(QStringLiteral("ⓘ"), QStringLiteral("task-card-info"), QStringLiteral("color:#3780F4;"), frame);
        infoIcon->setToolTip(code->toolTip());
        footer->addWidget(infoIcon);
    }
    footer->addStretch(1);
    _actions = new MobileTaskActionButtons(task, [self] {
        if (self)
            Q_EMIT self->refreshRequested();
    }, rights, frame);
    footer->addWidget(_actions);
    column->addLayout(footer);
}

TaskCard::~TaskCard() = default;

void TaskCard::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("TaskCard"), [](const RoutePageContext& context, QWidget* parent) {
        TaskVo task;
        const QString text = context.arguments.value(QStringLiteral("task")).toString();
        if (!text.isEmpty())
            task = TaskVo::fromJson(JsonReader::parse(text));
        const QVariantList flags = context.arguments.value(QStringLiteral("rights")).toList();
        const auto flag = [&flags](int i) { return i < flags.size() && flags.at(i).toBool(); };
        TaskCardRights rights{flag(0), flag(1), flag(2), flag(3), flag(4)};
        const bool scope = context.arguments.value(QStringLiteral("dispatchWarningScope")).toBool();
        return static_cast<QWidget*>(new TaskCard(task, rights, AppClock::system(), scope, parent));
    });
}
