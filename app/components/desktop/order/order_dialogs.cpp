#include "components/desktop/order/order_dialogs.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/prop/customize_prop.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/drawer/order_right_drawer.h"
#include "dao/common_dao.h"
#include "model/basic/local/customer_vo.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

namespace {

BlocProvider* orderDialogsProvider() {
    return BlocProvider::instance();
}

std::shared_ptr<ItemVo> orderDialogsItem(const std::optional<QString>& itemId) {
    BlocProvider* provider = orderDialogsProvider();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    return items && itemId ? std::dynamic_pointer_cast<ItemVo>(items->get(itemId)) : nullptr;
}

}  // namespace

// ---- pure pieces ------------------------------------------------------------------------------

void order_dialogs::applyCustomer(OrderVo& order, const std::shared_ptr<BasicLocalVo>& customer) {
    order.customerId = customer ? customer->id : std::nullopt;
    order.customerItemCode.reset();
    const auto* c = dynamic_cast<const CustomerVo*>(customer.get());
    if (c && c->deliveryMode && !c->deliveryMode->isEmpty()) {
        order.deliveryMode = c->deliveryMode;
        order.deliveryModeChanged = true;
    }
}

void order_dialogs::applyPrice(OrderVo& order, const std::optional<Decimal>& price,
                               const std::optional<QString>& pricingUnitId, const std::optional<QString>& traderId,
                               const std::optional<QString>& customerItemCode, bool switchCustomer,
                               const std::function<std::optional<QString>(const QString&)>& deliveryModeOf) {
    order.singlePrice = price;
    order.pricingUnitId = pricingUnitId;
    if (traderId || customerItemCode)
        order.customerItemCode = customerItemCode;
    if (switchCustomer && traderId && traderId != order.customerId) {
        order.customerId = traderId;
        const std::optional<QString> mode = deliveryModeOf ? deliveryModeOf(*traderId) : std::nullopt;
        if (mode && !mode->isEmpty()) {
            order.deliveryMode = mode;
            order.deliveryModeChanged = true;
        }
    }
}

std::optional<size_t> order_dialogs::singleWeightProp(const std::vector<PropDefineVo>& formProps) {
    for (size_t i = 0; i < formProps.size(); ++i) {
        const PropDefineVo& p = formProps[i];
        if (p.valueProp == u"singleWeight" || p.prop == u"singleWeight" || p.vname == u"只重")
            return i;
    }
    return std::nullopt;
}

OrderVo order_dialogs::copyThroughJson(const OrderVo& order) {
    return OrderVo::fromJson(order.toJson());
}

QString order_dialogs::today() {
    return AppClock::system().now().toOffsetFromUtc(8 * 3600).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// ---- OrderDialogBase --------------------------------------------------------------------------

OrderDialogBase::OrderDialogBase(QString title, bool requireCustomer, QWidget* parent)
    : QWidget(parent), _order(std::make_shared<OrderVo>()), _requireCustomer(requireCustomer) {
    setMaximumWidth(820);
    if (BlocProvider* provider = orderDialogsProvider()) {
        _hasPriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_w"));
        for (const PropDefineVo& p : provider->userDetailBLoC().getProps(QStringLiteral("order_content"))) {
            if (p.form)
                _props.push_back(p);
        }
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    CommonDialogTitle::Config titleConfig;
    titleConfig.title = std::move(title);
    column->addWidget(new CommonDialogTitle(titleConfig, this));
    auto* body = new QWidget(this);
    _grid = new QGridLayout(body);
    _grid->setContentsMargins(20, 12, 20, 0);
    _grid->setHorizontalSpacing(16);
    _grid->setVerticalSpacing(4);
    _grid->setAlignment(Qt::AlignTop);
    column->addWidget(body, 1);
}

QLabel* OrderDialogBase::errorOf(const QString& field) const {
    return _errors.value(field);
}

void OrderDialogBase::addCell(const QString& label, QWidget* input, bool required, int span, const QString& field) {
    if (_column + span > 2) {
        ++_row;
        _column = 0;
    }
    auto* cell = new QWidget(_grid->parentWidget());
    auto* line = new QVBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    auto* title = new QLabel((required ? QStringLiteral("<span style='color:#F56C6C'>*</span>") : QString()) + label, cell);
    line->addWidget(title);
    input->setParent(cell);
    line->addWidget(input);
    if (!field.isEmpty()) {
        auto* error = new QLabel(cell);
        error->setObjectName(QStringLiteral("orderDialogError-") + field);
        error->setStyleSheet(QStringLiteral("color: #FFF56C6C; font-size: 12px;"));
        error->hide();
        line->addWidget(error);
        _errors.insert(field, error);
    }
    _grid->addWidget(cell, _row, _column, 1, span);
    _column += span;
    if (_column >= 2) {
        ++_row;
        _column = 0;
    }
}

bool OrderDialogBase::validate() {
    bool ok = true;
    const auto check = [&](const QString& field, bool filled) {
        if (QLabel* error = _errors.value(field)) {
            error->setText(filled ? QString() : QStringLiteral("此字段为必填项"));
            error->setVisible(!filled);
        }
        ok = ok && filled;
    };
    if (_requireCustomer)
        check(QStringLiteral("customerId"), _order->customerId && !_order->customerId->isEmpty());
    check(QStringLiteral("number"), _order->number.has_value());
    check(QStringLiteral("finishDate"), _order->finishDate && !_order->finishDate->isEmpty());
    return ok;
}

QWidget* OrderDialogBase::numberInput(const std::optional<QString>& chainUnitId) {
    InputUnitNumberConfig number;
    number.amount = _order->number;
    number.unitId = _order->unitId ? _order->unitId : chainUnitId;
    number.chainUnitId = chainUnitId;
    number.isRequired = true;
    std::weak_ptr<OrderVo> order = _order;
    number.onChanged = [order](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
        if (auto o = order.lock()) {
            o->number = amount;
            o->unitId = unit;
        }
    };
    auto* input = new InputUnitNumber2(number, this);
    input->setObjectName(QStringLiteral("orderDialogNumber"));
    return input;
}

QWidget* OrderDialogBase::priceInput(const std::optional<QString>& baseUnitId, const std::optional<QString>& targetId,
                                     bool switchCustomer) {
    if (!_hasPriceW) {
        auto* none = new QLabel(QStringLiteral("无权限"), this);
        none->setObjectName(QStringLiteral("orderDialogPriceNoRight"));
        return none;
    }
    InputUnitPriceConfig price;
    price.price = _order->singlePrice;
    price.unitId = _order->pricingUnitId;
    price.chainUnitId = baseUnitId;
    price.amountUnitId = _order->unitId;
    price.bizType = QStringLiteral("customer");
    price.traderId = _order->customerId;
    price.targetId = targetId;
    std::weak_ptr<OrderVo> order = _order;
    price.onChanged = [order, switchCustomer](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                              const std::optional<QString>& trader, const std::optional<QString>& code) {
        auto o = order.lock();
        if (!o)
            return;
        order_dialogs::applyPrice(*o, value, unit, trader, code, switchCustomer, [](const QString& customerId) {
            BlocProvider* provider = orderDialogsProvider();
            LocalBLoC* customers = provider ? provider->local(QStringLiteral("customer")) : nullptr;
            const auto* c = customers ? dynamic_cast<const CustomerVo*>(customers->get(customerId).get()) : nullptr;
            return c ? c->deliveryMode : std::nullopt;
        });
    };
    auto* input = new InputUnitPrice(price, this);
    input->setObjectName(QStringLiteral("orderDialogPrice"));
    return input;
}

QWidget* OrderDialogBase::dateInput(std::optional<QString> OrderVo::*field, bool required) {
    VMDatePicker2Config date;
    date.value = ((*_order).*field).value_or(QString());
    date.isRequired = required;
    std::weak_ptr<OrderVo> order = _order;
    date.onChanged = [order, field](const std::optional<QString>& value) {
        if (auto o = order.lock())
            (*o).*field = value;
    };
    return new VMDatePicker(toDatePickerConfig(std::move(date)), AppClock::system(), this);
}

QWidget* OrderDialogBase::textInput(std::optional<QString> OrderVo::*field, const QString& placeholder) {
    TextInputConfig text;
    text.value = ((*_order).*field).value_or(QString());
    text.placeholder = placeholder;
    std::weak_ptr<OrderVo> order = _order;
    text.onChanged = [order, field](const QString& value) {
        if (auto o = order.lock())
            (*o).*field = value;
    };
    return new TextInput(text, this);
}

QWidget* OrderDialogBase::taxInput() {
    DictionaryComboBoxConfig tax;
    tax.type = QStringLiteral("biz_order_tax_included");
    tax.value = _order->taxIncluded;
    tax.clearable = true;
    std::weak_ptr<OrderVo> order = _order;
    tax.onChanged = [order](const std::optional<DictionaryVo>& picked) {
        if (auto o = order.lock())
            o->taxIncluded = picked ? std::optional<QString>(picked->value) : std::nullopt;
    };
    return new DictionaryComboBox(tax, this);
}

void OrderDialogBase::addPropertyRows() {
    std::vector<PropDefineVo> rest = _props;
    const std::optional<size_t> weight = order_dialogs::singleWeightProp(rest);
    DictionaryComboBoxConfig mode;
    mode.type = QStringLiteral("qum_order_delivery_mode");
    mode.value = _order->deliveryMode;
    BlocProvider* provider = orderDialogsProvider();
    mode.enabled = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_delivery_w"));
    std::weak_ptr<OrderVo> order = _order;
    mode.onChanged = [order](const std::optional<DictionaryVo>& picked) {
        if (auto o = order.lock()) {
            o->deliveryMode = picked ? std::optional<QString>(picked->value) : std::nullopt;
            o->deliveryModeChanged = true;
        }
    };
    auto* delivery = new DictionaryComboBox(mode, this);
    delivery->setObjectName(QStringLiteral("orderDialogDeliveryMode"));
    const CustomizePropContext context = CustomizePropContext::app();
    if (_column != 0) {
        ++_row;
        _column = 0;
    }
    if (weight) {
        const PropDefineVo prop = rest[*weight];
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*weight));
        const BasicPropBuilder* builder = CustomizePropFactory::builderOf(prop);
        QWidget* input = builder ? builder->toFormWidget(prop, _order, context, this) : new QWidget(this);
        addCell(prop.vname, input, prop.required);
        addCell(QStringLiteral("交付要求"), delivery);
    } else {
        addCell(QStringLiteral("交付要求"), delivery);
        ++_row;
        _column = 0;
    }
    for (QWidget* row : CustomizePropUtils::getFormLabelRows(rest, _order, context, this))
        addCell(QString(), row, false, 2);
}

void OrderDialogBase::finishForm(const QString& submitText) {
    AsyncCommonDialogButton::Config footer;
    footer.submitText = submitText;
    footer.onSubmit = [this] { return save(); };
    _footer = new AsyncCommonDialogButton(footer, this);
    layout()->addWidget(_footer);
}

bool OrderDialogBase::alive() const {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this);
    return !handle || handle->isAlive();
}

// ---- AddOrderDialog ---------------------------------------------------------------------------

AddOrderDialog::AddOrderDialog(std::shared_ptr<ItemVo> item, QWidget* parent)
    : OrderDialogBase(QStringLiteral("添加订单"), true, parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("addOrderDialog"));
    _order->itemId = _item ? _item->id : std::nullopt;
    _order->publishDate = order_dialogs::today();
    if (_item)
        CustomizePropUtils::notifyPropsValue(_props, *_order, _item->toJson().toObject());
    const std::optional<QString> unitId = _item ? _item->unitId : std::nullopt;
    addCell(QStringLiteral("订单号"), textInput(&OrderVo::code, QStringLiteral("默认自动生成")));
    auto* name = new QLabel(_item && _item->name ? *_item->name : QString(), this);
    name->setObjectName(QStringLiteral("orderDialogItemName"));
    addCell(QStringLiteral("产品名称"), name);
    SelectLocalConfig customer;
    BlocProvider* provider = orderDialogsProvider();
    customer.localBLoC = provider ? provider->local(QStringLiteral("customer")) : nullptr;
    customer.isRequired = true;
    customer.onChanged = [this](const BasicLocalVoPtr& picked) { setCustomer(picked); };
    auto* picker = new SelectLocal(customer, this);
    picker->setObjectName(QStringLiteral("orderDialogCustomer"));
    addCell(QStringLiteral("客户"), picker, true, 1, QStringLiteral("customerId"));
    addCell(QStringLiteral("订货日期"), dateInput(&OrderVo::publishDate, false));
    addCell(QStringLiteral("数量"), numberInput(unitId), true, 1, QStringLiteral("number"));
    addCell(QStringLiteral("发货日期"), dateInput(&OrderVo::finishDate, true), true, 1, QStringLiteral("finishDate"));
    addCell(QStringLiteral("单价"), priceInput(unitId, _item ? _item->id : std::nullopt, true));
    addCell(QStringLiteral("是否含税"), taxInput());
    addCell(QStringLiteral("客户编码"), textInput(&OrderVo::customerItemCode), false, 2);
    addPropertyRows();
    addCell(QStringLiteral("工艺说明"), textInput(&OrderVo::processMemo), false, 2);
    addCell(QStringLiteral("备注"), textInput(&OrderVo::memo), false, 2);
    finishForm(QStringLiteral("保存并提交"));
}

void AddOrderDialog::setCustomer(const std::shared_ptr<BasicLocalVo>& customer) {
    order_dialogs::applyCustomer(*_order, customer);
    if (QWidget* mode = findChild<QWidget*>(QStringLiteral("orderDialogDeliveryMode"))) {
        if (auto* box = qobject_cast<DictionaryComboBox*>(mode)) {
            DictionaryComboBoxConfig config;
            config.type = QStringLiteral("qum_order_delivery_mode");
            config.value = _order->deliveryMode;
            config.enabled = box->isEnabled();
            std::weak_ptr<OrderVo> order = _order;
            config.onChanged = [order](const std::optional<DictionaryVo>& picked) {
                if (auto o = order.lock()) {
                    o->deliveryMode = picked ? std::optional<QString>(picked->value) : std::nullopt;
                    o->deliveryModeChanged = true;
                }
            };
            box->setConfig(config);
        }
    }
    validate();
}

QCoro::Task<> AddOrderDialog::save() {
    QPointer<AddOrderDialog> self(this);
    if (!validate())
        co_return;
    const std::optional<QString> itemId = _item ? _item->id : std::nullopt;
    auto request = CommonDao::doSave(QStringLiteral("biz/order/c/add_confirm.do"), _order->toJson());
    const CommonMessage reply = co_await std::move(request);
    if (!self || !self->alive() || (self->_item ? self->_item->id : std::nullopt) != itemId || !reply.success)
        co_return;
    completeWorkspaceControl(this, QVariant(true));
}

// ---- UpdateOrderDialog ------------------------------------------------------------------------

UpdateOrderDialog::UpdateOrderDialog(OrderVo order, QWidget* parent)
    : OrderDialogBase(QStringLiteral("编辑订单: ") + order.code.value_or(QString()), false, parent),
      _given(std::move(order)) {
    setObjectName(QStringLiteral("updateOrderDialog"));
    *_order = order_dialogs::copyThroughJson(_given);
    if (_given.id) {
        _loading = true;
        auto* wait = new QLabel(QStringLiteral("加载中…"), this);
        wait->setObjectName(QStringLiteral("updateOrderLoading"));
        layout()->addWidget(wait);
        startDetached(load());
    } else {
        build();
    }
}

QCoro::Task<> UpdateOrderDialog::load() {
    QPointer<UpdateOrderDialog> self(this);
    auto request = CommonDao::load(QStringLiteral("biz/order/r/load.ajax?id=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(_given.id.value_or(QString()))));
    std::optional<JsonObject> body;
    try {
        body = co_await std::move(request);
    } catch (...) {
        body.reset();
    }
    if (!self || !self->alive())
        co_return;
    if (body)
        *_order = OrderVo::fromJson(JsonValue(*body));
    _loading = false;
    delete findChild<QLabel*>(QStringLiteral("updateOrderLoading"));
    build();
}

void UpdateOrderDialog::build() {
    const std::shared_ptr<ItemVo> item = orderDialogsItem(_order->itemId);
    auto* product = new ShowItem(_order->itemId, ShowItemOptions{}, this);
    addCell(QStringLiteral("产品名称"), product);
    addCell(QStringLiteral("客户"), new ShowCustomer(_order->customerId, {}, this));
    addCell(QStringLiteral("订货日期"), dateInput(&OrderVo::publishDate, false));
    const std::optional<QString> unitId = item ? item->unitId : std::nullopt;
    addCell(QStringLiteral("数量"), numberInput(unitId), true, 1, QStringLiteral("number"));
    addCell(QStringLiteral("发货日期"), dateInput(&OrderVo::finishDate, true), true, 1, QStringLiteral("finishDate"));
    addCell(QStringLiteral("单价"), priceInput(item ? item->unitId : _order->unitId, item ? item->id : std::nullopt, false));
    addCell(QStringLiteral("是否含税"), taxInput());
    addCell(QStringLiteral("备注"), textInput(&OrderVo::memo));
    addPropertyRows();
    finishForm(QStringLiteral("保存"));
}

QCoro::Task<> UpdateOrderDialog::save() {
    QPointer<UpdateOrderDialog> self(this);
    if (_loading || !validate())
        co_return;
    auto request = CommonDao::doSave(QStringLiteral("biz/order/hw/update_strict.do"), _order->toJson());
    const CommonMessage reply = co_await std::move(request);
    if (!self || !self->alive() || !reply.success)
        co_return;
    InfoUtils::success(reply.message);
    completeWorkspaceControl(this, QVariant(true));
}

void UpdateOrderDialog::registerRoutes(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AddOrderDialog"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        const auto request = context.extra.value<OrderDialogRequest>();
        return new AddOrderDialog(request.item, parent);
    });
    screens.registerScreen(QStringLiteral("UpdateOrderDialog"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        const auto request = context.extra.value<OrderDialogRequest>();
        return new UpdateOrderDialog(request.orders.empty() ? OrderVo() : request.orders.front(), parent);
    });
}
