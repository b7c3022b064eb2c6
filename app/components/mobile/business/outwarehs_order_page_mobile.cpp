#include "components/mobile/business/outwarehs_order_page_mobile.h"

#include "components/common/customer_flow/customer_order_lines.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/order/order_dialogs.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/common/inputunit/input_unit_price_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/info_utils.h"
#include "utils/json_value.h"
#include "utils/num_utils.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* outwarehsOrderMobileValue(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size:15px;color:#303133"));
    return label;
}

QString outwarehsOrderMobileName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local ? local->getVoName(id) : QString();
}

std::shared_ptr<ItemVo> outwarehsOrderMobileItem(const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    return items && id ? std::dynamic_pointer_cast<ItemVo>(items->get(*id)) : nullptr;
}

std::optional<QString> outwarehsOrderMobileText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

std::vector<std::shared_ptr<StockAllocationVo>> outwarehs_order_mobile::startLines(const std::vector<OrderVo>& orders,
                                                                                  const StockVo& stock,
                                                                                  const LocalUnitBloc& units) {
    std::vector<std::shared_ptr<StockAllocationVo>> lines;
    for (const OrderVo& order : orders) {
        auto line = std::make_shared<StockAllocationVo>(buildOrderShipmentAllocation(order, stock));
        const Decimal open = order.realAmount.value_or(Decimal()) - order.actualAmount.value_or(Decimal());
        const std::optional<QString> unit = order.unitId ? order.unitId : stock.unitId;
        if (open > Decimal() && unit && !unit->isEmpty()) {
            // Outgoing: the number is held negative, in the chosen unit.
            line->number = Decimal() - units.byAmount(open, unit);
            line->unitId = unit;
        } else {
            line->number.reset();
            line->unitId.reset();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

QString outwarehs_order_mobile::lineTitle(const OrderVo& order, int index) {
    const QString code = order.code.value_or(QString());
    return QStringLiteral("订单 ") + (code.isEmpty() ? QString::number(index + 1) : code);
}

JsonObject outwarehs_order_mobile::saveBody(const std::vector<OrderVo>& orders,
                                            const std::optional<QString>& filledDate, const QString& today,
                                            const std::vector<std::shared_ptr<StockAllocationVo>>& lines) {
    const CustomerOrderCommon common = customerOrderCommon(orders);
    const auto text = [](bool shared, const std::optional<QString>& v) {
        return shared && v ? JsonValue(*v) : JsonValue();
    };
    JsonArray list;
    for (const auto& line : lines)
        list.append(line->toJson());
    return JsonObject{{QStringLiteral("customerId"), text(common.sameCustomer, common.customerId)},
                      {QStringLiteral("itemId"), text(common.sameItem, common.itemId)},
                      {QStringLiteral("filledDate"), JsonValue(filledDate ? *filledDate : today)},
                      {QStringLiteral("allocationList"), JsonValue(std::move(list))}};
}

OutwarehsOrderPageMobile::OutwarehsOrderPageMobile(std::optional<QString> defaultBatchId,
                                                   std::shared_ptr<StockVo> stock, std::vector<OrderVo> orders,
                                                   QWidget* parent)
    : QWidget(parent)
    , _defaultBatchId(std::move(defaultBatchId))
    , _stock(stock ? std::move(stock) : std::make_shared<StockVo>())
    , _orders(std::move(orders))
    , _filledDate(order_dialogs::today()) {
    setObjectName(QStringLiteral("outwarehsOrderPageMobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#outwarehsOrderPageMobile, QWidget#outwarehsOrderMobileContent"
                                 "{background:#F1F5F9;}"));
    BlocProvider* provider = BlocProvider::instance();
    _hasOrderPriceR = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_r"));
    _hasOrderPriceW = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_w"));
    const CustomerOrderCommon common = customerOrderCommon(_orders);
    _sameItem = common.sameItem;
    _sameCustomer = common.sameCustomer;
    const LocalUnitBloc& units = BlocProvider::of().unitBloc();
    _lines = outwarehs_order_mobile::startLines(_orders, *_stock, units);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setFlat(true);
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    auto* title = new QLabel(QStringLiteral("订单发货"), bar);
    title->setObjectName(QStringLiteral("outwarehsOrderMobileTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    barLayout->addSpacing(36);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("outwarehsOrderMobileContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    // "发货信息": the date for all lines, the stock and what the orders share.
    QList<QWidget*> info;
    VmDatePickerMobile::Config date;
    date.value = _filledDate;
    QPointer<OutwarehsOrderPageMobile> self(this);
    date.onChanged = [self](const std::optional<QString>& value) {
        if (self)
            self->_filledDate = value;
    };
    auto* datePicker = new VmDatePickerMobile(std::move(date), AppClock::system());
    datePicker->setObjectName(QStringLiteral("outwarehsOrderMobileDate"));
    info << new FormLabelMobile(QStringLiteral("发货时间"), datePicker);
    info << new FormLabelMobile(QStringLiteral("库存数"),
                                outwarehsOrderMobileValue(units.amountToStringByUnitNullable(
                                                              _stock->stockAmount, _stock->unitId, 1),
                                                          QStringLiteral("outwarehsOrderMobileStock"), nullptr));
    if (_sameItem)
        info << new FormLabelMobile(QStringLiteral("产品"),
                                    outwarehsOrderMobileValue(outwarehsOrderMobileName(QStringLiteral("item"),
                                                                                       common.itemId),
                                                              QStringLiteral("outwarehsOrderMobileItem"), nullptr));
    if (_sameCustomer)
        info << new FormLabelMobile(QStringLiteral("客户"),
                                    outwarehsOrderMobileValue(outwarehsOrderMobileName(QStringLiteral("customer"),
                                                                                       common.customerId),
                                                              QStringLiteral("outwarehsOrderMobileCustomer"), nullptr));
    column->addWidget(new InwarehsMobileCard(QStringLiteral("发货信息"), QIcon::fromTheme(QStringLiteral("go-next")),
                                             info));
    for (int i = 0; i < int(_lines.size()); ++i)
        column->addWidget(buildLine(i));

    _confirm = new AsyncFilledButton(
        QStringLiteral("确认发货"),
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->save();
        },
        content);
    _confirm->setObjectName(QStringLiteral("outwarehsOrderMobileConfirm"));
    _confirm->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
    _confirm->setMinimumHeight(44);
    column->addWidget(_confirm);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

OutwarehsOrderPageMobile::~OutwarehsOrderPageMobile() = default;

QWidget* OutwarehsOrderPageMobile::buildLine(int index) {
    const OrderVo& order = _orders[std::size_t(index)];
    const std::shared_ptr<StockAllocationVo> line = _lines[std::size_t(index)];
    std::weak_ptr<StockAllocationVo> weak = line;
    const QString suffix = QStringLiteral("-") + QString::number(index);
    const LocalUnitBloc& units = BlocProvider::of().unitBloc();
    const std::shared_ptr<ItemVo> product = outwarehsOrderMobileItem(order.itemId);
    QList<QWidget*> children;
    if (!_sameItem)
        children << new FormLabelMobile(QStringLiteral("产品"),
                                        outwarehsOrderMobileValue(outwarehsOrderMobileName(QStringLiteral("item"),
                                                                                           order.itemId),
                                                                  QStringLiteral("outwarehsOrderMobileLineItem") + suffix,
                                                                  nullptr));
    if (!_sameCustomer)
        children << new FormLabelMobile(
            QStringLiteral("客户"),
            outwarehsOrderMobileValue(outwarehsOrderMobileName(QStringLiteral("customer"), order.customerId),
                                      QStringLiteral("outwarehsOrderMobileLineCustomer") + suffix, nullptr));
    children << new FormLabelMobile(
        QStringLiteral("需求数 / 已发数"),
        outwarehsOrderMobileValue(units.amountToStringByUnitNullable(order.realAmount, order.unitId, 1) +
                                      QStringLiteral(" / ") +
                                      units.amountToStringByUnitNullable(order.actualAmount, order.unitId, 1),
                                  QStringLiteral("outwarehsOrderMobileAmounts") + suffix, nullptr));

    InputUnitNumberConfig weight;
    weight.amount = line->secNumber;
    weight.unitId = line->secUnitId;
    if (!weight.unitId)
        if (const auto unit = units.defaultWeightVo(); unit && unit->id)
            weight.unitId = unit->id;
    weight.unitType = QStringLiteral("W");
    weight.onChanged = [weak](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        if (auto r = weak.lock()) {
            r->secNumber = q;
            r->secUnitId = u;
        }
    };
    auto* weightInput = new InputUnitNumber2(std::move(weight));
    weightInput->setObjectName(QStringLiteral("outwarehsOrderMobileWeight") + suffix);
    QPointer<QWidget> weightRow = new FormLabelMobile(QStringLiteral("重量"), weightInput);
    // No weight for a quantity already given in a weight unit.
    weightRow->setVisible(units.getUnitType(line->unitId) != QStringLiteral("W"));

    // Shown positive, held negative.
    InputUnitNumberConfig number;
    number.amount = line->number ? std::optional<Decimal>(Decimal() - *line->number) : std::nullopt;
    number.unitId = line->unitId;
    number.chainUnitId = _stock->unitId;
    if (product)
        number.compareUnitId = product->unitId ? product->unitId : std::optional<QString>(QString());
    number.onChanged = [weak, weightRow](const std::optional<Decimal>& q, const std::optional<QString>& u) {
        auto r = weak.lock();
        if (!r)
            return;
        r->number = q ? std::optional<Decimal>(Decimal() - *q) : std::nullopt;
        r->unitId = u;
        if (weightRow)
            weightRow->setVisible(BlocProvider::of().unitBloc().getUnitType(u) != QStringLiteral("W"));
    };
    auto* quantity = new InputUnitNumber2(std::move(number));
    quantity->setObjectName(QStringLiteral("outwarehsOrderMobileNumber") + suffix);
    _validated << quantity;
    children << new FormLabelMobile(QStringLiteral("发货数"), quantity) << weightRow;

    SelectReadyBatchMobileConfig batch;
    batch.preferredBatchId = _defaultBatchId;
    batch.batchId = line->batchId;
    batch.batchs = flowFormStockEntries(_stock->allStockBatchList);
    batch.unitId = _stock->unitId;
    batch.onChanged = [weak](const std::optional<QString>& batchId) {
        if (auto r = weak.lock())
            r->batchId = batchId;
    };
    batch.onBatchChanged = [weak](const MobileStockEntry& entry) {
        auto r = weak.lock();
        if (!r)
            return;
        const auto* stockBatch = dynamic_cast<const StockBatchVo*>(entry.get());
        r->batchCode = stockBatch && !stockBatch->batchCode.isEmpty() ? std::optional<QString>(stockBatch->batchCode)
                                                                      : std::nullopt;
    };
    auto* batchPicker = new SelectReadyBatchMobile(std::move(batch));
    batchPicker->setObjectName(QStringLiteral("outwarehsOrderMobileBatch") + suffix);
    children << new FormLabelMobile(QStringLiteral("批次"), batchPicker);

    if (_hasOrderPriceW) {
        InputUnitPriceMobileConfig price;
        price.price = line->singlePrice;
        price.priceUnitId = line->pricingUnitId;
        price.itemUnitId = product && product->unitId ? product->unitId : _stock->unitId;
        price.quantityUnitId = line->unitId;
        price.bizType = QStringLiteral("customer");
        price.traderId = line->customerId;
        if (product && product->id)
            price.targetId = product->id;
        price.onChanged = [weak](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                 const std::optional<QString>& trader, const std::optional<QString>& code) {
            auto r = weak.lock();
            if (!r)
                return;
            r->singlePrice = value;
            r->pricingUnitId = unit;
            if (trader || code)
                r->customerItemCode = resolveShipmentCustomerItemCode(r->customerItemCode, code);
        };
        auto* input = new InputUnitPriceMobile(std::move(price));
        input->setObjectName(QStringLiteral("outwarehsOrderMobilePrice") + suffix);
        children << new FormLabelMobile(QStringLiteral("单价"), input);
    } else {
        const QString text = _hasOrderPriceR ? NumUtils::DecimalToString(line->singlePrice, 4) : QStringLiteral("无权限");
        children << new FormLabelMobile(QStringLiteral("单价"),
                                        outwarehsOrderMobileValue(text, QStringLiteral("outwarehsOrderMobilePrice") + suffix,
                                                                  nullptr));
    }
    const QStringList titles{QStringLiteral("客户编码"), QStringLiteral("工艺说明"), QStringLiteral("备注")};
    const QStringList keys{QStringLiteral("outwarehsOrderMobileCode"), QStringLiteral("outwarehsOrderMobileProcess"),
                           QStringLiteral("outwarehsOrderMobileMemo")};
    std::optional<QString> StockAllocationVo::*fields[] = {&StockAllocationVo::customerItemCode,
                                                          &StockAllocationVo::processMemo, &StockAllocationVo::memo};
    for (int i = 0; i < 3; ++i) {
        TextInputMobileConfig text;
        text.text = line.get()->*fields[i];
        auto field = fields[i];
        text.onChanged = [weak, field](const QString& value) {
            if (auto r = weak.lock())
                (r.get()->*field) = outwarehsOrderMobileText(value);
        };
        auto* input = new TextInputMobile(std::move(text));
        input->setObjectName(keys[i] + suffix);
        children << new FormLabelMobile(titles[i], input);
    }
    auto* card = new InwarehsMobileCard(outwarehs_order_mobile::lineTitle(order, index),
                                        QIcon::fromTheme(QStringLiteral("document-properties")), children);
    card->setObjectName(QStringLiteral("outwarehsOrderMobileLine") + suffix);
    return card;
}

QCoro::Task<> OutwarehsOrderPageMobile::save() {
    if (_saving)
        co_return;
    bool valid = true;
    for (QWidget* w : std::as_const(_validated)) {
        auto* input = qobject_cast<InputUnitNumber2*>(w);
        if (input && input->formBox() && !input->formBox()->validate())
            valid = false;
    }
    if (!valid)
        co_return;
    _saving = true;
    QPointer<OutwarehsOrderPageMobile> self(this);
    const JsonObject body =
        outwarehs_order_mobile::saveBody(_orders, _filledDate, order_dialogs::today(), _lines);
    std::optional<CommonMessage> reply;
    try {
        auto sent = CommonDao::doSave(QStringLiteral("biz/allocation/sw/send_orders.do"), JsonValue(body));
        reply = co_await std::move(sent);
    } catch (...) {
        if (self)
            self->_saving = false;
        throw;
    }
    if (!self)
        co_return;
    if (reply->success) {
        InfoUtils::success(reply->message);
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop(QVariant(true));
    }
    _saving = false;
}
