#include "components/mobile/allocation/allocation_mobile_card.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/desktop/allocation/allocation_actions.h"
#include "components/desktop/allocation/allocation_cells.h"
#include "components/desktop/allocation/update_allocation_dialog.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/mobile/common/mobile_card_action_bar.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "components/mobile/history/change_log_page_mobile.h"
#include "components/mobile/product/forms/inwarehs_stock_update_dialog_mobile.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/dao_utils.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_writer.h"
#include "utils/num_utils.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

QLabel* allocationMobileLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

QLabel* allocationMobileGrey(const QString& text, QWidget* parent) {
    return allocationMobileLabel(text, QStringLiteral("color: #909399; font-size: 12px;"), parent);
}

TextStyle allocationMobileStyle(const QColor& color, bool struck, bool bold = false) {
    TextStyle style;
    style.font.setPixelSize(13);
    style.font.setStrikeOut(struck);
    style.font.setBold(bold);
    style.color = color;
    return style;
}

BlocProvider* allocationMobileProvider() {
    return BlocProvider::instance();
}

bool allocationMobileRight(const QString& right) {
    BlocProvider* provider = allocationMobileProvider();
    return provider && provider->userDetailBLoC().hasResource(right);
}

}  // namespace

std::pair<QString, QString> allocation_mobile::priceTexts(const std::optional<Decimal>& price, const QString& unitName,
                                                          const std::optional<Decimal>& total, bool permitted,
                                                          const QString& currency, const QString& noRightText) {
    if (!permitted)
        return {noRightText, QString()};
    if (!price)
        return {};
    QString first = NumUtils::DecimalToString(price, 4) + QLatin1Char(' ') + currency;
    if (!unitName.isEmpty())
        first += QLatin1Char('/') + unitName;
    const std::optional<Decimal> amount =
        total ? std::optional<Decimal>(total->isNegative() ? -*total : *total) : std::nullopt;
    const QString second =
        QLatin1Char('(') + NumUtils::DecimalToString(amount, 4, QStringLiteral("0")) + QLatin1Char(' ') + currency + QLatin1Char(')');
    return {first, second};
}

bool allocation_mobile::feedbackEditableAll(const StockAllocationVo& record) {
    return allocation_rules::allListFeedback(record);
}

bool allocation_mobile::feedbackEditableProduct(const StockAllocationVo& record) {
    return allocation_rules::productListFeedback(record);
}

// ---- ShowPriceInfoMobile ------------------------------------------------------------------

ShowPriceInfoMobile::ShowPriceInfoMobile(const std::optional<Decimal>& price, const std::optional<QString>& pricingUnitId,
                                         const std::optional<Decimal>& totalPrice, bool permitted, bool struck,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("showPriceInfoMobile"));
    QString unitName;
    if (LocalUnitBloc* units = LocalUnitBloc::appUnitBloc()) {
        if (const auto unit = units->unit(pricingUnitId))
            unitName = unit->name.value_or(QString());
    }
    const auto [first, second] = allocation_mobile::priceTexts(price, unitName, totalPrice, permitted);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QString decoration = struck ? QStringLiteral("text-decoration: line-through;") : QString();
    const QString colour = !permitted ? QStringLiteral("#C0C4CC") : struck ? QStringLiteral("#969CA6") : QStringLiteral("#606266");
    _first = allocationMobileLabel(first, QStringLiteral("color: %1; %2").arg(colour, decoration), this);
    _first->setWordWrap(false);
    row->addWidget(_first, 1);
    _second = allocationMobileLabel(second, QStringLiteral("color: %1; font-weight: 600; %2").arg(colour, decoration), this);
    _second->setWordWrap(false);
    row->addWidget(_second);
}

QString ShowPriceInfoMobile::shownText() const {
    return QString(_first->text() + _second->text()).trimmed();
}

// ---- AllocationTaskStatusChipMobile -------------------------------------------------------

AllocationTaskStatusChipMobile::AllocationTaskStatusChipMobile(const std::optional<QString>& taskId,
                                                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("allocationTaskChip"));
    const bool present = allocation_rules::taskPresent(taskId);
    _text = present ? QStringLiteral("已关联") : QStringLiteral("-");
    if (present)
        _onTap = std::move(onTap);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(allocationMobileLabel(present ? QStringLiteral("↗ 已关联") : _text,
                                         present ? QStringLiteral("color: #409EFF;") : QStringLiteral("color: #909399;"),
                                         this));
    row->addStretch();
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
}

void AllocationTaskStatusChipMobile::tap() {
    if (_onTap)
        _onTap();
}

void AllocationTaskStatusChipMobile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

// ---- NodetargetCard -----------------------------------------------------------------------

NodetargetCard::NodetargetCard(const StockAllocationVo& allocation, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nodetargetCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#nodetargetCard { background: #ECF5FF; border-radius: 4px; }"));
    const QList<allocation_rules::NodeLine> lines = allocation_rules::nodeLines(allocation);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    auto* mark = new QLabel(lines.size() > 1 ? QStringLiteral("⤵") : QString(), this);
    mark->setFixedWidth(12);
    row->addWidget(mark);
    auto* names = new QVBoxLayout;
    auto* areas = new QVBoxLayout;
    LocalBLoC* areaBloc = allocationMobileProvider() ? allocationMobileProvider()->local(QStringLiteral("managedArea")) : nullptr;
    for (const allocation_rules::NodeLine& line : lines) {
        auto* lineBox = new QWidget(this);
        auto* lineRow = new QHBoxLayout(lineBox);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(4);
        if (QWidget* badge = makeGetNodeInfo(line.node ? line.node->type : std::nullopt, lineBox))
            lineRow->addWidget(badge);
        lineRow->addWidget(makeGetNodeStockId(line.node.get(), lineBox), 1);
        names->addWidget(lineBox);
        _lines << allocation_rules::nodeNameLine(line.node.get());
        auto* area = allocationMobileGrey(
            line.node && areaBloc ? areaBloc->getVoName(line.node->managedAreaId) : QString(), this);
        area->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        areas->addWidget(area);
    }
    row->addLayout(names, 2);
    row->addLayout(areas, 1);
}

// ---- AllocationTaskSheet ------------------------------------------------------------------

AllocationTaskSheet::AllocationTaskSheet(QStringList taskIds, QWidget* parent)
    : QFrame(parent), _taskIds(std::move(taskIds)) {
    setObjectName(QStringLiteral("allocationTaskSheet"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 12);
    auto* handle = new QFrame(this);
    handle->setFixedSize(36, 4);
    handle->setStyleSheet(QStringLiteral("background: #DCDFE6; border-radius: 2px;"));
    box->addWidget(handle, 0, Qt::AlignHCenter);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(16, 16));
    header->addWidget(icon);
    header->addWidget(new QLabel(QStringLiteral("派工单"), this));
    header->addStretch();
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("allocationTaskSheetClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] {
        if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
            route->pop();
    });
    header->addWidget(close);
    box->addLayout(header);
    _body = new QVBoxLayout;
    box->addLayout(_body, 1);
    startDetached(refreshTasks());
}

QString AllocationTaskSheet::stateText() const {
    return _message ? _message->text() : QString();
}

void AllocationTaskSheet::showMessage(const QString& text) {
    // The old view may hold the sender of the signal that got here: it goes later.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _cards = 0;
    _content = new QWidget(this);
    auto* box = new QVBoxLayout(_content);
    _message = new QLabel(text, _content);
    _message->setObjectName(QStringLiteral("allocationTaskSheetMessage"));
    _message->setWordWrap(true);
    box->addWidget(_message, 0, Qt::AlignCenter);
    _body->addWidget(_content, 1);
}

void AllocationTaskSheet::onCardRefresh() {
    startDetached(refreshTasks());
}

QCoro::Task<> AllocationTaskSheet::refreshTasks() {
    QPointer<AllocationTaskSheet> self(this);
    const quint64 serial = ++_serial;
    showMessage(QString());
    auto* ring = new QProgressBar(_content);
    ring->setRange(0, 0);
    _content->layout()->addWidget(ring);
    BlocProvider* provider = allocationMobileProvider();
    const int userRevision = provider ? provider->userDetailBLoC().revision() : 0;
    const int tenantRevision = provider ? provider->localTenantBLoC().revision() : 0;
    std::optional<JsonArray> tasks;
    try {
        auto load = loadAllocationTasks(_taskIds);
        tasks = co_await std::move(load);
    } catch (...) {
        const QString reason = describeError(std::current_exception());
        if (self && self->_serial == serial)
            self->showMessage(QStringLiteral("加载派工单失败：") + reason);
        co_return;
    }
    if (!self || self->_serial != serial)
        co_return;
    BlocProvider* now = allocationMobileProvider();
    if (!now || now->userDetailBLoC().revision() != userRevision || now->localTenantBLoC().revision() != tenantRevision)
        tasks.reset();
    QList<JsonObject> read;
    if (tasks) {
        for (const JsonValue& task : *tasks) {
            if (task.isObject())
                read << task.toObject();
        }
    }
    if (read.isEmpty()) {
        showMessage(QStringLiteral("未找到派工单"));
        co_return;
    }
    showMessage(QString());
    _message->hide();
    auto* scroll = new QScrollArea(_content);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* column = new QVBoxLayout(list);
    const QStringList rights{"biz_task_f", "biz_task_fw", "biz_task_schedule_w", "biz_purchase_price_r",
                             "biz_outsource_price_r"};
    QVariantList granted;
    for (const QString& right : rights)
        granted << allocationMobileRight(right);
    for (const JsonObject& task : read) {
        RoutePageContext screen;
        screen.screen = QStringLiteral("TaskCard");
        screen.arguments.insert(QStringLiteral("task"), JsonWriter::write(JsonValue(task)));
        screen.arguments.insert(QStringLiteral("rights"), granted);
        screen.arguments.insert(QStringLiteral("dispatchWarningScope"), true);
        QWidget* card = router().screens().build(screen, list);
        if (card->metaObject()->indexOfSignal("refreshRequested()") >= 0)
            connect(card, SIGNAL(refreshRequested()), this, SLOT(onCardRefresh()));
        column->addWidget(card);
        ++_cards;
    }
    column->addStretch();
    scroll->setWidget(list);
    _content->layout()->addWidget(scroll);
}

QCoro::Task<> showAllocationTaskSheetMobile(QWidget* context, QStringList taskIds) {
    const QStringList ids = allocation_rules::uniqueTaskIds(taskIds);
    if (ids.isEmpty() || !context)
        co_return;
    MyModalBottomSheetOptions options;
    options.perheight = 0.82;
    ModalBottomSheetRoute::Builder builder = [ids](ModalBottomSheetRoute& r) -> QWidget* {
        return new AllocationTaskSheet(ids, &r);
    };
    auto shown = myModalBottomSheet<bool>(std::move(builder), context, options);
    co_await std::move(shown);
}

QFuture<QVariant> pushUpdateAllocationPageMobile(QWidget* context, const StockAllocationVo& allocation,
                                                 std::optional<QString> fallbackUnitId) {
    Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
    if (!navigator)
        return QtFuture::makeReadyFuture(QVariant());
    return navigator->push(new PageRoute(QStringLiteral("UpdateAllocationPageMobile"),
                                         [allocation, fallbackUnitId](QWidget* parent) -> QWidget* {
                                             return new UpdateAllocationDialog(allocation, fallbackUnitId, parent);
                                         }));
}

// ---- AllocationMobileCard -----------------------------------------------------------------

AllocationMobileCard::AllocationMobileCard(StockAllocationVo allocationVo, bool feedbackEditable, QString listType,
                                           std::function<QCoro::Task<>()> onRefresh, QWidget* parent)
    : QFrame(parent)
    , _vo(std::move(allocationVo))
    , _feedbackEditable(feedbackEditable)
    , _listType(std::move(listType))
    , _onRefresh(std::move(onRefresh)) {
    setObjectName(QStringLiteral("allocationMobileCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#allocationMobileCard { background: white; border-radius: 8px; }"));
    const bool struck = allocation_rules::cancelled(_vo);
    const QColor grey(0x96, 0x9C, 0xA6);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 10, 12, 8);
    box->setSpacing(6);

    // 1. Header.
    auto* header = new QHBoxLayout;
    auto* receipt = new QLabel(this);
    receipt->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16));
    header->addWidget(receipt);
    auto* serial = new QLabel(_vo.serialNumber.value_or(QStringLiteral("无流水号")), this);
    serial->setObjectName(QStringLiteral("allocationMobileSerial"));
    serial->setStyleSheet(QStringLiteral("font-weight: bold;"));
    header->addWidget(serial);
    header->addWidget(allocationMobileGrey(QStringLiteral("（") + _vo.filledDate.value_or(QString()) + QStringLiteral("）"), this));
    header->addStretch();
    header->addWidget(new ShowStsDic(QStringLiteral("biz_alloc_sts"), _vo.sts, std::nullopt, this));
    box->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #EBEEF5;"));
    box->addWidget(divider);

    // 2. Product, or the supplier on purchase lists.
    if (_listType == u"purchase") {
        box->addWidget(new ShowSupplier(_vo.supplierId, {}, this));
    } else {
        ShowItemOptions options;
        options.maxLines = 2;
        box->addWidget(new ShowItem(_vo.belongItemId, options, this));
    }

    // 3. Node box.
    BlocProvider* provider = allocationMobileProvider();
    bool anywhere = true;
    if (provider) {
        const JsonValue v = provider->userDetailBLoC().getTenantConfigByKey(QStringLiteral("biz_send_anywhere_allow"),
                                                                           JsonValue(true));
        anywhere = !v.isBool() || v.toBool();
    }
    if (_vo.nodeStock && !(_listType == u"order" && !anywhere))
        box->addWidget(new NodetargetCard(_vo, this));

    // 4. Type and batch.
    auto* type = new QWidget(this);
    auto* typeRow = new QHBoxLayout(type);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(2);
    typeRow->addWidget(new ShowDic(QStringLiteral("biz_alloc_type"), _vo.allocType, false, {}, type));
    ShowBasicOptions stockOptions;
    stockOptions.prefix = QStringLiteral("(");
    stockOptions.suffix = QStringLiteral(")");
    stockOptions.style = allocationMobileStyle(_vo.stockType > 0 ? QColor(Qt::red) : QColor(0x60, 0x62, 0x66), false);
    typeRow->addWidget(new ShowDic(QStringLiteral("biz_stock_type"), QString::number(_vo.stockType), false, stockOptions, type));
    typeRow->addStretch();
    const QString batch = _vo.batchCode && !_vo.batchCode->isEmpty() ? *_vo.batchCode : QStringLiteral("-");
    addRow(box, QStringLiteral("类型："), type, QStringLiteral("批次号："),
           allocationMobileLabel(batch, struck ? QStringLiteral("color: #969CA6;") : QStringLiteral("color: #409EFF;"), this));

    // 5. Quantities.
    ShowItemNumberConfig main;
    main.number = _vo.number;
    main.amount = _vo.realAmount;
    main.unitId = _vo.unitId;
    main.style = allocationMobileStyle(struck ? grey
                                       : allocation_rules::inbound(_vo) ? QColor(0x40, 0x9E, 0xFF)
                                                                        : QColor(0x67, 0xC2, 0x3A),
                                       struck, true);
    auto* quantity = new ShowItemNumber(main, this);
    quantity->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(main.style->color.name()));
    quantity->setObjectName(QStringLiteral("allocationMobileQuantity"));
    ShowItemNumberConfig sec;
    sec.number = _vo.secNumber;
    sec.amount = _vo.secRealAmount;
    sec.unitId = _vo.secUnitId;
    sec.style = allocationMobileStyle(struck ? grey : QColor(Qt::black), struck);
    auto* secondary = new ShowItemNumber(sec, this);
    secondary->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(sec.style->color.name()));
    addRow(box, QStringLiteral("数量(<span style='color:#67C23A'>出</span>/<span style='color:#409EFF'>入</span>)："),
           quantity, QStringLiteral("辅助数量："), secondary);

    // 6. Rows of the list type.
    const auto price = [&] {
        const std::optional<QString> right = allocation_rules::mobilePriceRight(_listType, _vo);
        if (!right)
            return static_cast<QWidget*>(new QWidget(this));
        return static_cast<QWidget*>(new ShowPriceInfoMobile(_vo.singlePrice, _vo.pricingUnitId, _vo.totalPrice,
                                                            allocationMobileRight(*right), struck, this));
    };
    const auto shelf = [&] { return new ShowShelf(_vo.shelfId, {}, this); };
    const auto creator = [&] {
        return new ShowUser(_vo.createUserId, _vo.createByAi, {}, this);
    };
    const auto created = [&] {
        return allocationMobileGrey(_vo.createDate ? DateFormatUtils::formatToDateTime(_vo.createDate->toDateTime()) : QString(),
                                    this);
    };
    const auto creatorAndDate = [&] {
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(creator());
        c->addWidget(created());
        return w;
    };
    QPointer<AllocationMobileCard> self(this);
    const auto task = [&] {
        std::function<void()> tap;
        if (allocation_rules::taskPresent(_vo.taskId)) {
            const QString id = *_vo.taskId;
            tap = [self, id] {
                if (self)
                    startDetached(showAllocationTaskSheetMobile(self, {id}));
            };
        }
        return new AllocationTaskStatusChipMobile(_vo.taskId, tap, this);
    };
    if (_listType == u"all") {
        addRow(box, QStringLiteral("对象/来源："), transferObject(false), QStringLiteral("存放库位"), shelf());
        addRow(box, QStringLiteral("金额："), price(), QStringLiteral("加工记录："), feedbackCell());
        addRow(box, QStringLiteral("派工单："), task(), QStringLiteral("创建人/日期："), creatorAndDate());
    } else if (_listType == u"purchase") {
        addRow(box, QStringLiteral("金额："), price(), QStringLiteral("库位："), shelf());
        addRow(box, QStringLiteral("派工单："), task(), QStringLiteral("创建人/日期："), creatorAndDate());
    } else if (_listType == u"outsource") {
        addRow(box, QStringLiteral("加工商："), transferObject(false), QStringLiteral("金额："), price());
        addRow(box, QStringLiteral("派工单："), task(), QStringLiteral("库位："), shelf());
        addRow(box, QStringLiteral("创建人："), creator(), QStringLiteral("创建日期："), created());
    } else if (_listType == u"order") {
        addRow(box, QStringLiteral("客户："), transferObject(false), QStringLiteral("订单号"),
               allocationMobileLabel(_vo.orderVo && _vo.orderVo->code ? *_vo.orderVo->code : QString(), QString(), this));
        addRow(box, QStringLiteral("金额："), price(), QStringLiteral("工艺说明"),
               allocationMobileLabel(_vo.processMemo && !_vo.processMemo->isEmpty() ? *_vo.processMemo : QStringLiteral("-"),
                                     QString(), this));
        addRow(box, QStringLiteral("创建人："), creator(), QStringLiteral("创建日期："), created());
    } else {
        addRow(box, QStringLiteral("对象/来源："), transferObject(true), QStringLiteral("存放库位"), shelf());
        addRow(box, QStringLiteral("创建人："), creator(), QStringLiteral("创建日期："), created());
    }

    // 7. Memo.
    if (_vo.memo && !_vo.memo->isEmpty()) {
        auto* memo = allocationMobileLabel(QStringLiteral("备注: ") + *_vo.memo,
                                           QStringLiteral("background: #F5F7FA; color: #606266; padding: 6px; border-radius: 4px;"),
                                           this);
        memo->setObjectName(QStringLiteral("allocationMobileMemo"));
        box->addWidget(memo);
    }

    // 8. Actions.
    QList<MobileCardAction> actions;
    MobileCardAction log;
    log.label = QStringLiteral("变更记录");
    log.icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    log.overflowOnly = true;
    log.onPressed = [self] {
        if (!self)
            return;
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        const QString id = self->_vo.id.value_or(QString());
        ChangeLogController::Loader loader = [dao, id] { return dao->allocation(id); };
        BlocProvider* p = allocationMobileProvider();
        if (!p)
            return;
        ChangeLogServices services = ChangeLogServices::app(*p, dao);
        if (Navigator* navigator = Navigator::rootOf(self))
            navigator->push(new PageRoute(QStringLiteral("ChangeLogPageMobile"), [loader, services](QWidget* parent) {
                return new ChangeLogPageMobile(loader, services, parent);
            }));
    };
    actions << log;
    MobileCardAction cancel;
    cancel.label = QStringLiteral("撤销");
    cancel.icon = style()->standardIcon(QStyle::SP_ArrowBack);
    cancel.destructive = true;
    cancel.pinned = true;
    if (!struck)
        cancel.onPressed = [self] {
            if (self)
                startDetached(self->cancelAllocation());
        };
    actions << cancel;
    MobileCardAction edit;
    edit.label = QStringLiteral("详情编辑");
    edit.icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    edit.pinned = true;
    if (allocation_rules::inForce(_vo))
        edit.onPressed = [self] {
            if (self)
                startDetached(self->editAllocation());
        };
    actions << edit;
    MobileCardActionBarConfig bar;
    bar.cardActions = actions;
    bar.showDivider = true;
    _actions = new MobileCardActionBar(bar, this);
    box->addWidget(_actions);
}

void AllocationMobileCard::addRow(QVBoxLayout* box, const QString& leftLabel, QWidget* left, const QString& rightLabel,
                                  QWidget* right) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (const auto& [label, value] : {std::pair{leftLabel, left}, std::pair{rightLabel, right}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* caption = allocationMobileGrey(label, this);
        caption->setTextFormat(Qt::RichText);
        column->addWidget(caption);
        column->addWidget(value);
        row->addLayout(column, 1);
        _labels << QTextDocumentFragment::fromHtml(label).toPlainText();
    }
    box->addLayout(row);
}

QWidget* AllocationMobileCard::transferObject(bool withResponsibility) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const allocation_rules::Counterpart who = allocation_rules::counterpartWithoutSupplier(_vo);
    if (who.present()) {
        ShowBasicOptions options;
        options.maxLines = 2;
        row->addWidget(new ShowLocalByNamespace(who.ns, who.id, options, box));
    }
    if (_vo.materialSourceType) {
        ShowBasicOptions options;
        options.prefix = QStringLiteral("(");
        options.suffix = QStringLiteral(")");
        row->addWidget(new ShowDic(QStringLiteral("biz_materials_source_type"), _vo.materialSourceType, false, options, box));
    }
    if (withResponsibility && allocation_rules::inventoryResponsibility(_vo)) {
        auto* link = new QPushButton(QStringLiteral("责任人员 ↗"), box);
        link->setObjectName(QStringLiteral("allocationMobileResponsibility"));
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral("color: #409EFF; border: none;"));
        QPointer<AllocationMobileCard> self(this);
        connect(link, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            auto record = std::make_shared<StockAllocationVo>(self->_vo);
            if (Navigator* navigator = Navigator::rootOf(self)) {
                QFuture<QVariant> done = navigator->push(new PageRoute(
                    QStringLiteral("InwarehsStockUpdateDialogMobile"),
                    [record](QWidget* parent) { return new InwarehsStockUpdateDialogMobile(record, parent); }));
                auto refresh = self->_onRefresh;
                done.then(self, [refresh](const QVariant& result) {
                    if (result == QVariant(true) && refresh)
                        startDetached(refresh());
                });
            }
        });
        row->addWidget(link);
    }
    row->addStretch();
    return box;
}

QWidget* AllocationMobileCard::feedbackCell() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("allocationMobileFeedback"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    if (!_feedbackEditable) {
        row->addWidget(allocationMobileLabel(QStringLiteral("无需填写"),
                                             QStringLiteral("background: #F4F4F5; color: #909399; padding: 1px 4px;"), box));
        row->addWidget(allocationMobileGrey(QStringLiteral("-"), box));
        row->addStretch();
        return box;
    }
    auto* state = new ShowDic(QStringLiteral("biz_has_feedback"), _vo.hasFeedback, true, {}, box);
    state->setStyleSheet(QStringLiteral("background: #ECF5FF; padding: 1px 4px;"));
    row->addWidget(state);
    row->addStretch();
    auto* link = new QPushButton(allocation_rules::feedbackLabel(_vo) + QStringLiteral(" ↗"), box);
    link->setObjectName(QStringLiteral("allocationMobileFeedbackLink"));
    link->setFlat(true);
    link->setStyleSheet(QStringLiteral("color: #409EFF; border: none;"));
    QPointer<AllocationMobileCard> self(this);
    connect(link, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto record = std::make_shared<StockAllocationVo>(self->_vo);
        Navigator* navigator = Navigator::rootOf(self);
        if (!navigator)
            return;
        QFuture<QVariant> done = navigator->push(new PageRoute(
            QStringLiteral("InwarehsStockUpdateDialogMobile"),
            [record](QWidget* parent) { return new InwarehsStockUpdateDialogMobile(record, parent); }));
        auto refresh = self->_onRefresh;
        done.then(self, [refresh](const QVariant& result) {
            if (result == QVariant(true) && refresh)
                startDetached(refresh());
        });
    });
    row->addWidget(link);
    return box;
}

QCoro::Task<> AllocationMobileCard::cancelAllocation() {
    QPointer<AllocationMobileCard> self(this);
    auto request = DaoUtils::postByUrl(QStringLiteral("biz/allocation/d/cancel_list.do"),
                                       QStringLiteral("是否确认撤销该操作？"),
                                       JsonObject{{QStringLiteral("listid"), _vo.id.value_or(QString())}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (!self || !reply || !reply->success || !self->_onRefresh)
        co_return;
    auto refresh = self->_onRefresh;
    co_await refresh();
}

QCoro::Task<> AllocationMobileCard::editAllocation() {
    QPointer<AllocationMobileCard> self(this);
    const std::optional<QString> unitId = _vo.nodeStock ? _vo.nodeStock->unitId : std::nullopt;
    QFuture<QVariant> page = pushUpdateAllocationPageMobile(this, _vo, unitId);
    const QVariant result = co_await page;
    if (!self || result != QVariant(true) || !self->_onRefresh)
        co_return;
    auto refresh = self->_onRefresh;
    co_await refresh();
}
