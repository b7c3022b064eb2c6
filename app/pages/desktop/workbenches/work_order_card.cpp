#include "pages/desktop/workbenches/work_order_card.h"

#include "components/common/workbenches/dispatch_resource_warning.h"
#include "components/common/workbenches/task_card_rules.h"
#include "components/common/workbenches/task_card_views.h"
#include "components/common/workbenches/task_force_finish_badge.h"
#include "components/common/workbenches/work_order_card_actions.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/node_evo/parts/node_drawing_viewer.h"
#include "components/desktop/product/node_evo/parts/node_evo_draw_button.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "pages/desktop/workbenches/form/edit_task_schedule_form.h"
#include "pages/desktop/workbenches/show_item_dialog.h"
#include "pages/desktop/workbenches/work_order_card_action_runner.h"
#include "components/common/workbenches/dispatch_warning_scope.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "utils/json_reader.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Opens the assignment form and calls `onSaved` when it closed with true.
QCoro::Task<> workOrderCardOpenSchedule(QPointer<QWidget> context, TaskVo task, std::function<void()> onSaved) {
    if (!context)
        co_return;
    auto shared = std::make_shared<TaskVo>(std::move(task));
    WorkspaceContentBuilder builder = [shared](QWidget* parent) -> QWidget* {
        return new EditTaskScheduleForm(*shared, parent);
    };
    QVariant result;
    try {
        auto future = showWorkspaceBusinessDialog(context, std::move(builder));
        result = co_await std::move(future);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;
    }
    if (result == QVariant(true) && onSaved)
        onSaved();
}

const QColor kWorkOrderCardGrey(0x7F, 0x8C, 0x8D);

TaskProgressBar* workOrderCardBar(double percent, const QColor& color, QWidget* parent) {
    auto* bar = new TaskProgressBar(percent, color, parent);
    bar->setObjectName(QStringLiteral("work-order-progress-bar"));
    return bar;
}

QLabel* workOrderCardLabel(const QString& text, const QString& name, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QString workOrderCardColor(const QColor& color) {
    return QStringLiteral("color:%1;").arg(color.name());
}

QWidget* workOrderCardTimeItem(const QString& label, const QString& value, const QColor& valueColor,
                               const QString& tooltip, const QString& name, Qt::Alignment align,
                               QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setToolTip(tooltip);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* l = workOrderCardLabel(label, name + QStringLiteral("-label"),
                                 QStringLiteral("color:#95A5A6;font-size:11px;"), box);
    l->setAlignment(align);
    auto* v = workOrderCardLabel(value, name + QStringLiteral("-value"),
                                 workOrderCardColor(valueColor) + QStringLiteral("font-size:13px;font-weight:bold;"),
                                 box);
    v->setAlignment(align);
    column->addWidget(l);
    column->addWidget(v);
    return box;
}

}  // namespace

WorkOrderCardPorts WorkOrderCardPorts::app() {
    WorkOrderCardPorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.localName = [](const QString& ns, const QString& id) { return localRecordName(ns, id); };
    ports.clock = &AppClock::system();
    ports.openSchedule = [](QWidget* context, const TaskVo& task, std::function<void()> onSaved) {
        startDetached(workOrderCardOpenSchedule(QPointer<QWidget>(context), task, std::move(onSaved)));
    };
    ports.runAction = [](QWidget* card, TaskVo task, QString entry, std::function<QCoro::Task<>()> afterChange) {
        return runWorkOrderCardAction(card, std::move(task), std::move(entry), std::move(afterChange));
    };
    ports.openProduct = [](QWidget* context, const TaskVo& task) {
        if (!task.belongItemId)
            return;
        ShowItemDialogArgs args;
        args.itemId = *task.belongItemId;
        args.initCurNodeId = task.nodeId;
        args.workspaceSource = DesktopWorkspaceControls::maybeOf(context);
        startDetached(ShowItemDialog::show(context, std::move(args)));
    };
    ports.openDrawings = [](QWidget* context, std::shared_ptr<StockVo> stock, std::function<void(int)> onCount) {
        startDetached(showNodeDrawingViewer(context, std::move(onCount), false, std::move(stock)));
    };
    return ports;
}

WorkOrderCard::WorkOrderCard(const TaskVo& task, std::function<void()> onChanged, WorkOrderCardPorts ports,
                             QWidget* parent)
    : QFrame(parent), _task(std::make_unique<TaskVo>(task)), _onChanged(std::move(onChanged)), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("work-order-card"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    if (!_ports.clock)
        _ports.clock = &AppClock::system();
    auto* layout = new QVBoxLayout(this);
    // The left strip and the shadow are painted in the margins.
    layout->setContentsMargins(6, 1, 3, 3);
    layout->setSpacing(0);
    rebuild();
}

WorkOrderCard::~WorkOrderCard() = default;

void WorkOrderCard::setTask(const TaskVo& task) {
    *_task = task;
    ++_serial;
    rebuild();
}

void WorkOrderCard::rebuild() {
    delete _content;
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("work-order-card-content"));
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(_content);
    if (!_task->stockNode) {
        auto* error = workOrderCardLabel(QStringLiteral("错误"), QStringLiteral("work-order-error"),
                                         QStringLiteral("color:#E74C3C;"), _content);
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error, 1);
        return;
    }
    column->addWidget(buildHeader());
    column->addWidget(buildBody(), 1);
    column->addWidget(buildFooter());
}

QWidget* WorkOrderCard::buildHeader() {
    const TaskVo& task = *_task;
    const StockVo& stock = *task.stockNode;
    auto* header = new QWidget(_content);
    header->setObjectName(QStringLiteral("work-order-header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#work-order-header{border-bottom:1px solid #EEF0F3;}"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);

    const NodeInformation& info = NodeFactory::getInformation(stock.type);
    auto* pill = workOrderCardLabel(info.label, QStringLiteral("work-order-node-type"),
                                    QStringLiteral("color:%1;background:%2;border-radius:4px;padding:2px 6px;"
                                                   "font-size:12px;")
                                        .arg(info.mainColor.name(), info.backgroundColor.name()),
                                    header);
    row->addWidget(pill, 0, Qt::AlignTop);

    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    QString name = stock.name.value_or(QString());
    QString tip = name;
    if (stock.partName) {
        name += QStringLiteral(" - ") + *stock.partName;
        tip = name;
    }
    if (stock.type == QStringLiteral("Purchase")) {
        if (stock.seriesId && _ports.localName)
            name += QStringLiteral(" - ") +
                    _ports.localName(QStringLiteral("materialSeries"), *stock.seriesId).value_or(QString());
        if (stock.spec)
            name += QStringLiteral(" - ") + *stock.spec;
    }
    auto* nameLabel = workOrderCardLabel(name, QStringLiteral("work-order-node-name"),
                                         QStringLiteral("font-weight:bold;font-size:14px;color:#172033;"), header);
    nameLabel->setToolTip(tip);
    nameLabel->setMinimumWidth(0);
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(nameLabel);
    ShowBasicOptions unitOptions;
    unitOptions.prefix = QStringLiteral("单位：");
    unitOptions.style = TextStyle{QFont(), QColor(0x95, 0xA5, 0xA6)};
    auto* unit = new ShowUnit(task.unitId, unitOptions, header);
    unit->setObjectName(QStringLiteral("work-order-unit"));
    names->addWidget(unit);
    row->addLayout(names, 1);

    if (task.repairTask.value_or(false)) {
        auto* repair = workOrderCardLabel(QStringLiteral("返修"), QStringLiteral("work-order-repair"),
                                          QStringLiteral("color:white;background:#F39C12;border-radius:3px;"
                                                         "padding:1px 4px;font-size:11px;"),
                                          header);
        repair->setToolTip(QStringLiteral("返修工单"));
        row->addWidget(repair, 0, Qt::AlignTop);
    }
    const QString display = task_card::displayStatusCode(task);
    ShowBasicOptions statusOptions;
    QFont bold;
    bold.setBold(true);
    statusOptions.style = TextStyle{bold, task_card::statusTextColor(display)};
    auto* status = new ShowDic(QStringLiteral("biz_task_sts"), display, false, statusOptions);
    status->setObjectName(QStringLiteral("work-order-status"));
    status->setAttribute(Qt::WA_StyledBackground);
    status->setStyleSheet(QStringLiteral("#work-order-status{background:%1;border-radius:4px;padding:2px 8px;}")
                              .arg(task_card::statusBackground(task.sts).name()));
    row->addWidget(new TaskForceFinishBadge(task, status, 8, 3, header), 0, Qt::AlignTop);
    return header;
}

QWidget* WorkOrderCard::buildBody() {
    const TaskVo& task = *_task;
    const StockVo& stock = *task.stockNode;
    auto* body = new QWidget(_content);
    body->setObjectName(QStringLiteral("work-order-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    // Product and place beside the picture.
    auto* top = new QHBoxLayout();
    auto* lines = new QVBoxLayout();
    lines->setSpacing(4);
    if (task.belongItemId) {
        auto* productRow = new QHBoxLayout();
        productRow->setSpacing(4);
        productRow->addWidget(workOrderCardLabel(QStringLiteral("所属:"), QStringLiteral("work-order-product-label"),
                                                 QStringLiteral("color:#95A5A6;"), body));
        const QString itemName = _ports.localName
                                     ? _ports.localName(QStringLiteral("item"), *task.belongItemId).value_or(QString())
                                     : QString();
        auto* chip = new QPushButton(itemName, body);
        chip->setObjectName(QStringLiteral("work-order-product"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral(
            "#work-order-product{border:1px solid #D6E4FB;border-radius:4px;padding:1px 6px;color:#3780F4;"
            "background:#F3F8FF;}#work-order-product:hover{background:#E3EEFE;}"));
        connect(chip, &QPushButton::clicked, this, [this] {
            if (_ports.openProduct)
                _ports.openProduct(this, *_task);
        });
        productRow->addWidget(chip);
        productRow->addStretch(1);
        auto stockPtr = task.stockNode;
        QPointer<WorkOrderCard> self(this);
        auto* draw = new DrawButton(1.0, stockPtr, [self, stockPtr](std::function<void(int)> onCount) {
            if (self && self->_ports.openDrawings)
                self->_ports.openDrawings(self, stockPtr, std::move(onCount));
        });
        draw->setParent(body);
        draw->setObjectName(QStringLiteral("work-order-drawings"));
        productRow->addWidget(draw);
        lines->addLayout(productRow);
    }
    auto* place = new QHBoxLayout();
    ShowBasicOptions grey;
    grey.style = TextStyle{QFont(), QColor(0x60, 0x66, 0x70)};
    auto* area = new ShowManagedArea(stock.managedAreaId, grey, body);
    area->setObjectName(QStringLiteral("work-order-area"));
    place->addWidget(area);
    place->addStretch(1);
    QString party;
    const auto name = [this](const char* ns, const std::optional<QString>& id) {
        return id && _ports.localName ? _ports.localName(QString::fromLatin1(ns), *id).value_or(QString()) : QString();
    };
    if (stock.type == QStringLiteral("Purchase") || stock.type == QStringLiteral("Outsource")) {
        party = stock.type == QStringLiteral("Purchase") ? name("supplier", task.supplierId)
                                                          : name("partner", task.partnerId);
        if (task.ownerId)
            party += QStringLiteral("--") + name("user", task.ownerId);
    } else if (task.ownerId) {
        party = name("user", task.ownerId);
    }
    place->addWidget(workOrderCardLabel(party, QStringLiteral("work-order-party"), QStringLiteral("color:#606670;"), body));
    lines->addLayout(place);
    top->addLayout(lines, 1);
    ImagePreviewConfig picture;
    picture.picPath = stock.picPath.value_or(QString());
    picture.size = 44;
    picture.name = stock.name;
    auto* preview = new ImagePreview(picture, *_ports.clock, body);
    preview->setObjectName(QStringLiteral("work-order-picture"));
    top->addWidget(preview, 0, Qt::AlignTop);
    column->addLayout(top);

    // Amounts and the resource warning.
    auto* amounts = new QHBoxLayout();
    amounts->setSpacing(12);
    const auto amount = [&](const QString& title, const std::optional<Decimal>& value, const QColor& color,
                            const QString& objectName) {
        auto* box = new QVBoxLayout();
        box->setSpacing(1);
        box->addWidget(workOrderCardLabel(title, objectName + QStringLiteral("-title"),
                                          QStringLiteral("color:#95A5A6;font-size:11px;"), body));
        ShowItemNumberConfig config;
        config.amount = value.value_or(Decimal());
        config.unitId = task.unitId;
        config.showUnit = false;
        QFont f;
        f.setBold(true);
        f.setPixelSize(15);
        config.style = TextStyle{f, color};
        auto* number = new ShowItemNumber(config, body);
        number->setObjectName(objectName);
        box->addWidget(number);
        amounts->addLayout(box);
    };
    amount(QStringLiteral("目标数"), task.realAmount, task_card::targetAmountColor(),
           QStringLiteral("work-order-target"));
    amount(QStringLiteral("完成数"), task.finishAmount, task_card::finishedAmountColor(task),
           QStringLiteral("work-order-finished"));
    amount(QStringLiteral("不良数"), task.badAmount, task_card::badAmountColor(task), QStringLiteral("work-order-bad"));
    amounts->addStretch(1);
    amounts->addWidget(new DispatchResourceWarning(task, false, body), 0, Qt::AlignVCenter);
    column->addLayout(amounts);
    column->addStretch(1);

    // Timing row.
    const TaskCardTexts t = task_card::texts(task, IsoDateTime::fromDateTime(_ports.clock->now()));
    auto* timing = new QHBoxLayout();
    timing->setSpacing(10);
    timing->addWidget(workOrderCardTimeItem(t.leftLabel, t.leftValue, kWorkOrderCardGrey, t.leftTooltip,
                                            QStringLiteral("work-order-left"), Qt::AlignLeft, body));
    auto* progress = new QVBoxLayout();
    progress->setSpacing(3);
    auto* progressHead = new QHBoxLayout();
    progressHead->addWidget(workOrderCardLabel(t.progressLabel, QStringLiteral("work-order-progress-label"),
                                               QStringLiteral("color:#95A5A6;font-size:11px;"), body));
    progressHead->addStretch(1);
    progressHead->addWidget(workOrderCardLabel(t.percentText, QStringLiteral("work-order-percent"),
                                               workOrderCardColor(t.progressColor) +
                                                   QStringLiteral("font-size:12px;font-weight:bold;"),
                                               body));
    progress->addLayout(progressHead);
    progress->addWidget(workOrderCardBar(t.percent, t.progressColor, body));
    timing->addLayout(progress, 1);
    if (!t.finished) {
        timing->addWidget(workOrderCardTimeItem(t.rightLabel, t.rightValue, t.rightColor, t.rightTooltip,
                                                QStringLiteral("work-order-right"), Qt::AlignRight, body));
    } else {
        auto* right = new QWidget(body);
        right->setObjectName(QStringLiteral("work-order-right"));
        auto* rc = new QVBoxLayout(right);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->setSpacing(2);
        QString label = t.rightLabel;
        if (t.finishedLate)
            label += QStringLiteral("<span style='color:#E74C3C;'>(超时)</span>");
        auto* l = workOrderCardLabel(label, QStringLiteral("work-order-right-label"),
                                     QStringLiteral("color:#95A5A6;font-size:11px;"), right);
        l->setTextFormat(Qt::RichText);
        l->setAlignment(Qt::AlignRight);
        auto* v = workOrderCardLabel(t.rightValue, QStringLiteral("work-order-right-value"),
                                     QStringLiteral("color:#7F8C8D;font-size:12px;font-weight:bold;"), right);
        v->setAlignment(Qt::AlignRight);
        rc->addWidget(l);
        rc->addWidget(v);
        timing->addWidget(right);
    }
    column->addLayout(timing);
    return body;
}

QWidget* WorkOrderCard::buildFooter() {
    const TaskVo& task = *_task;
    auto* footer = new QWidget(_content);
    footer->setObjectName(QStringLiteral("work-order-footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(
        QStringLiteral("#work-order-footer{background:#F7F8FA;border-bottom-left-radius:8px;"
                       "border-bottom-right-radius:8px;}"));
    footer->setFixedHeight(36);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);
    QString codeText = QStringLiteral("#") + task.code.value_or(QString()) + QLatin1Char(' ');
    auto* code = workOrderCardLabel(codeText, QStringLiteral("work-order-code"),
                                    QStringLiteral("QLabel{color:#7F8C8D;}QLabel:hover{color:#3780F4;}"), footer);
    code->setAttribute(Qt::WA_Hover);
    code->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const bool canSeePrice = _ports.hasResource && (_ports.hasResource(QStringLiteral("biz_outsource_price_r")) ||
                                                    _ports.hasResource(QStringLiteral("biz_purchase_price_r")));
    const auto userName = [this](const QString& id) -> std::optional<QString> {
        return _ports.localName ? _ports.localName(QStringLiteral("user"), id) : std::nullopt;
    };
    code->setToolTip(task_card::detailsTooltip(task, canSeePrice, userName));
    row->addWidget(code, 1);
    if ((task.memo && !task.memo->isEmpty()) || task.singlePrice) {
        auto* info = workOrderCardLabel(QStringLiteral("ⓘ"), QStringLiteral("work-order-info"),
                                        QStringLiteral("color:#3780F4;"), footer);
        info->setToolTip(code->toolTip());
        row->addWidget(info);
    }
    _actions = new QWidget(footer);
    _actions->setObjectName(QStringLiteral("work-order-actions"));
    auto* actions = new QHBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    const WorkOrderCardActions offered = WorkOrderCardActions::of(task, _ports.hasResource);
    for (const QString& text : offered.buttons) {
        // Only the buttons whose screens exist are placed.
        if (text == QStringLiteral("提交")) {
            auto* submit = new QPushButton(text, _actions);
            submit->setObjectName(QStringLiteral("work-order-submit"));
            submit->setEnabled(false);
            actions->addWidget(submit);
        } else if (text == QStringLiteral("指派") && _ports.openSchedule) {
            auto* assign = new QPushButton(text, _actions);
            assign->setObjectName(QStringLiteral("work-order-assign"));
            connect(assign, &QPushButton::clicked, this, [this] {
                QPointer<WorkOrderCard> self(this);
                _ports.openSchedule(this, *_task, [self] {
                    if (self && self->_onChanged)
                        self->_onChanged();
                });
            });
            actions->addWidget(assign);
        } else if (text == QStringLiteral("撤销关闭") && _ports.runAction) {
            auto* undo = new QPushButton(QStringLiteral("↶ ") + text, _actions);
            undo->setObjectName(QStringLiteral("work-order-cancel-finish"));
            connect(undo, &QPushButton::clicked, this,
                    [this] { startDetached(run(QStringLiteral("撤销关闭"), false)); });
            actions->addWidget(undo);
        }
    }
    if (offered.reportButton && _ports.runAction) {
        QPointer<WorkOrderCard> self(this);
        auto* report = new ActionLoadingButton(
            task,
            [self]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                auto running = self->run(QStringLiteral("报工"), true);
                co_await std::move(running);
            },
            _actions);
        actions->addWidget(report);
    }
    if (!offered.menu.isEmpty()) {
        auto* more = new QToolButton(_actions);
        more->setObjectName(QStringLiteral("work-order-more"));
        more->setText(QStringLiteral("⋮"));
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        connect(more, &QToolButton::clicked, this, [this] { openMenu(); });
        actions->addWidget(more);
    }
    row->addWidget(_actions);
    return footer;
}

QMenu* WorkOrderCard::openMenu() {
    const QStringList entries = WorkOrderCardActions::of(*_task, _ports.hasResource).menu;
    auto* more = findChild<QToolButton*>(QStringLiteral("work-order-more"));
    if (entries.isEmpty() || !more)
        return nullptr;
    if (_menu)
        _menu->close();
    _menu = new QMenu(this);
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    _menu->setObjectName(QStringLiteral("work-order-menu"));
    for (const QString& entry : entries) {
        QAction* action = _menu->addAction(entry);
        connect(action, &QAction::triggered, this, [this, entry] { startDetached(run(entry, false)); });
    }
    const QSize size = _menu->sizeHint();
    _menu->popup(more->mapToGlobal(QPoint(more->width() / 2 - size.width() / 2, more->height())));
    return _menu;
}

QCoro::Task<> WorkOrderCard::run(QString entry, bool sameRecord) {
    if (!_ports.runAction)
        co_return;
    QPointer<WorkOrderCard> self(this);
    const quint64 serial = _serial;
    // The report refreshes only while the card still shows the record it began with in a
    // live workspace; the other actions refresh whenever the card is still there.
    std::function<QCoro::Task<>()> after = [self, serial, sameRecord]() -> QCoro::Task<> {
        if (!self || (sameRecord && self->_serial != serial))
            co_return;
        if (sameRecord) {
            const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(self);
            if (source && !source->alive())
                co_return;
        }
        if (self->_onChanged)
            self->_onChanged();
    };
    // The report runs on its button: a card rebuilt with another record meanwhile has
    // dropped the button, and the load then opens nothing.
    QWidget* context = this;
    if (sameRecord) {
        if (auto* report = findChild<ActionLoadingButton*>())
            context = report;
    }
    auto running = _ports.runAction(context, *_task, std::move(entry), std::move(after));
    co_await std::move(running);
}

WorkOrderCardScreen::WorkOrderCardScreen(const TaskVo& task, bool warningScope, WorkOrderCardPorts ports,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("work-order-card-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<WorkOrderCardScreen> self(this);
    std::function<void()> refresh = [self] {
        if (self)
            Q_EMIT self->refreshRequested();
    };
    BlocProvider* provider = BlocProvider::instance();
    if (warningScope && provider) {
        auto* scope = new DispatchWarningScope(DispatchWarningScopePorts::app(*provider), [self]() -> QCoro::Task<> {
            if (self)
                Q_EMIT self->refreshRequested();
            co_return;
        });
        _card = new WorkOrderCard(task, refresh, std::move(ports), scope);
        scope->setChild(_card);
        scope->setTasks(std::make_shared<const QList<TaskVo>>(QList<TaskVo>{task}), false);
        column->addWidget(scope);
    } else {
        _card = new WorkOrderCard(task, refresh, std::move(ports), this);
        column->addWidget(_card);
    }
}

void WorkOrderCardScreen::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("WorkOrderCard"), [](const RoutePageContext& context, QWidget* parent) {
        TaskVo task;
        const QString text = context.arguments.value(QStringLiteral("task")).toString();
        if (!text.isEmpty())
            task = TaskVo::fromJson(JsonReader::parse(text));
        if (!task.id && context.arguments.contains(QStringLiteral("taskId")))
            task.id = context.arguments.value(QStringLiteral("taskId")).toString();
        const bool scope = context.arguments.value(QStringLiteral("dispatchWarningScope")).toBool();
        return static_cast<QWidget*>(new WorkOrderCardScreen(task, scope, WorkOrderCardPorts::app(), parent));
    });
}

void WorkOrderCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    _hovered = true;
    update();
}

void WorkOrderCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    _hovered = false;
    _pressed = false;
    update();
}

void WorkOrderCard::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    _pressed = true;
    update();
}

void WorkOrderCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    _pressed = false;
    update();
}

void WorkOrderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -3.5, -3.5);
    // Raised while hovered: a larger shadow, left out while pressed.
    const int shadow = _hovered && !_pressed ? 3 : 1;
    p.setPen(Qt::NoPen);
    for (int i = shadow; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(card.translated(0, i), 8, 8);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(_hovered ? QColor(0xC9, 0xD6, 0xEA) : QColor(0xE4, 0xE7, 0xEC), 1));
    p.drawRoundedRect(card, 8, 8);
    if (_task->stockNode) {
        // The strip along the left edge in the node type's colour.
        QPainterPath clip;
        clip.addRoundedRect(card, 8, 8);
        p.setClipPath(clip);
        p.fillRect(QRectF(card.left(), card.top(), 4, card.height()),
                   NodeFactory::getInformation(_task->stockNode->type).mainColor);
    }
}
