#include "pages/desktop/order/add_order_page.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/prop/customize_prop.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/order/order_dialogs.h"
#include "dao/common_dao.h"
#include "model/basic/local/customer_vo.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

BlocProvider* addOrderProvider() {
    return BlocProvider::instance();
}

QString addOrderSeriesName(const std::shared_ptr<ItemVo>& item) {
    BlocProvider* provider = addOrderProvider();
    LocalBLoC* series = provider ? provider->local(QStringLiteral("series")) : nullptr;
    return series && item && item->typeId ? series->getVoName(item->typeId) : QString();
}

QWidget* addOrderHeaderCell(const QString& label, bool required, QWidget* input, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel((required ? QStringLiteral("<span style='color:#F56C6C'>*</span>") : QString()) + label,
                                 cell));
    input->setParent(cell);
    column->addWidget(input);
    return cell;
}

}  // namespace

// ---- pure pieces ------------------------------------------------------------------------------

void add_order::applyCustomer(QList<std::shared_ptr<OrderVo>>& lines, const std::shared_ptr<BasicLocalVo>& customer) {
    const auto* c = dynamic_cast<const CustomerVo*>(customer.get());
    for (const std::shared_ptr<OrderVo>& line : lines) {
        line->customerItemCode.reset();
        if (c && c->deliveryMode && !c->deliveryMode->isEmpty())
            line->deliveryMode = c->deliveryMode;
    }
}

bool add_order::applyProduct(OrderVo& line, const std::shared_ptr<ItemVo>& previous,
                             const std::shared_ptr<ItemVo>& product) {
    line.itemId = product ? product->id : std::nullopt;
    line.customerItemCode.reset();
    const std::optional<QString> before = previous ? previous->id : std::nullopt;
    if (before == line.itemId)
        return false;
    line.unitId = product ? product->unitId : std::nullopt;
    return true;
}

JsonObject add_order::saveBody(const std::optional<QString>& code, const std::optional<QString>& publishDate,
                               const std::optional<QString>& customerId, const QList<std::shared_ptr<OrderVo>>& lines) {
    JsonArray orders;
    for (const std::shared_ptr<OrderVo>& line : lines)
        orders.append(line->toJson());
    const auto text = [](const std::optional<QString>& v) { return v ? JsonValue(*v) : JsonValue(); };
    return JsonObject{{QStringLiteral("code"), text(code)},
                      {QStringLiteral("publishDate"), text(publishDate)},
                      {QStringLiteral("customerId"), text(customerId)},
                      {QStringLiteral("orderList"), JsonValue(std::move(orders))}};
}

// ---- AddOrderPage -----------------------------------------------------------------------------

AddOrderPage::AddOrderPage(Options options, QWidget* parent)
    : QWidget(parent)
    , _options(std::move(options))
    , _lines(std::make_shared<QList<std::shared_ptr<OrderVo>>>(QList<std::shared_ptr<OrderVo>>{std::make_shared<OrderVo>()}))
    , _publishDate(order_dialogs::today()) {
    setObjectName(QStringLiteral("addOrderPage"));
    if (BlocProvider* provider = addOrderProvider()) {
        _hasPriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_w"));
        _mayChangeDelivery = provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_delivery_w"));
        for (const PropDefineVo& p : provider->userDetailBLoC().getProps(QStringLiteral("order_content"))) {
            if (p.form)
                _props.push_back(p);
        }
    }
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#addOrderPage { background: #FFF3F4F6; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("addOrderPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#addOrderPanel { background: white; border-radius: 4px; }"));
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("订单信息"), panel);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    column->addWidget(title);

    // Header: number, customer, order date, tax.
    auto* header = new QWidget(panel);
    auto* headerRow = new QGridLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setHorizontalSpacing(16);
    TextInputConfig code;
    code.placeholder = QStringLiteral("默认自动生成");
    code.onChanged = [this](const QString& text) { _code = text; };
    auto* codeInput = new TextInput(code, header);
    codeInput->setObjectName(QStringLiteral("addOrderCode"));
    headerRow->addWidget(addOrderHeaderCell(QStringLiteral("订单号"), false, codeInput, header), 0, 0);
    auto* customerBox = new QWidget(header);
    auto* customerColumn = new QVBoxLayout(customerBox);
    customerColumn->setContentsMargins(0, 0, 0, 0);
    customerColumn->setSpacing(2);
    SelectLocalConfig customer;
    BlocProvider* provider = addOrderProvider();
    customer.localBLoC = provider ? provider->local(QStringLiteral("customer")) : nullptr;
    customer.isRequired = true;
    customer.onChanged = [this](const BasicLocalVoPtr& picked) { setCustomer(picked); };
    auto* customerPicker = new SelectLocal(customer, customerBox);
    customerPicker->setObjectName(QStringLiteral("addOrderCustomer"));
    customerColumn->addWidget(customerPicker);
    _customerError = new QLabel(customerBox);
    _customerError->setObjectName(QStringLiteral("addOrderCustomerError"));
    _customerError->setStyleSheet(QStringLiteral("color: #FFF56C6C; font-size: 12px;"));
    _customerError->hide();
    customerColumn->addWidget(_customerError);
    headerRow->addWidget(addOrderHeaderCell(QStringLiteral("客户"), true, customerBox, header), 0, 1);
    VMDatePicker2Config date;
    date.value = _publishDate.value_or(QString());
    date.onChanged = [this](const std::optional<QString>& value) { _publishDate = value; };
    headerRow->addWidget(addOrderHeaderCell(QStringLiteral("订货日期"), false,
                                            new VMDatePicker(toDatePickerConfig(date), AppClock::system(), header),
                                            header),
                         0, 2);
    DictionaryComboBoxConfig tax;
    tax.type = QStringLiteral("biz_order_tax_included");
    tax.clearable = true;
    tax.onChanged = [this](const std::optional<DictionaryVo>& picked) {
        setTax(picked ? std::optional<QString>(picked->value) : std::nullopt);
    };
    headerRow->addWidget(
        addOrderHeaderCell(QStringLiteral("是否含税"), false, new DictionaryComboBox(tax, header), header), 0, 3);
    column->addWidget(header);

    // Lines.
    FormTable<OrderVo>::Config table;
    table.columns = {{ColumnWidth::fixed(50), QStringLiteral("index"), QStringLiteral("序号")},
                     {ColumnWidth::flexible(3), QStringLiteral("itemId"), QStringLiteral("*产品")},
                     {ColumnWidth::flexible(2), QStringLiteral("typeId"), QStringLiteral("系列")},
                     {ColumnWidth::fixed(230), QStringLiteral("number"), QStringLiteral("*数量")},
                     {ColumnWidth::fixed(180), QStringLiteral("finishDate"), QStringLiteral("*发货日期")},
                     {ColumnWidth::fixed(240), QStringLiteral("singlePrice"), QStringLiteral("单价")},
                     {ColumnWidth::fixed(150), QStringLiteral("taxIncluded"), QStringLiteral("是否含税")},
                     {ColumnWidth::fixed(110), QStringLiteral("deliveryMode"), QStringLiteral("交付要求")}};
    for (const PropFormTableColumn& c : CustomizePropUtils::getFormTableColumns(_props))
        table.columns.append({ColumnWidth::fixed(c.width), QString(), c.title});
    table.columns.append({ColumnWidth::fixed(160), QStringLiteral("customerItemCode"), QStringLiteral("客户编码")});
    table.columns.append({ColumnWidth::fixed(160), QStringLiteral("processMemo"), QStringLiteral("工艺说明")});
    table.columns.append({ColumnWidth::fixed(160), QStringLiteral("memo"), QStringLiteral("备注")});
    table.btnCtrl = BtnCtrl::both();
    table.rows = _lines;
    table.options.reservedHeight = 450;
    table.options.fitWidth = false;
    table.rowBuilder = [this](QWidget* parent, const std::shared_ptr<OrderVo>& line, int index) {
        return buildLine(parent, line, index);
    };
    table.onAdd = [this](const std::shared_ptr<OrderVo>&, int index) { addLineBelow(index); };
    table.onRemove = [this](const std::shared_ptr<OrderVo>& line, int) {
        if (_lines->size() < 2) {
            formTableWarnLastRow();
            return;
        }
        _products.remove(line.get());
        _lines->removeOne(line);
        // The positions below it change.
        refreshLine(nullptr);
    };
    _table = new FormTable<OrderVo>(table, panel);
    _table->setObjectName(QStringLiteral("addOrderLines"));
    column->addWidget(_table);
    column->addStretch(1);

    // Buttons.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
    cancel->setObjectName(QStringLiteral("addOrderCancel"));
    cancel->setFixedWidth(100);
    connect(cancel, &QPushButton::clicked, this, [this] { requestFinish(QVariant()); });
    buttons->addWidget(cancel);
    auto* saveOnly = new AsyncButton(
        QStringLiteral("仅保存"), [this] { return save(QStringLiteral("biz/order/w/add_list.do")); }, panel);
    saveOnly->setObjectName(QStringLiteral("addOrderSave"));
    saveOnly->setFixedWidth(100);
    buttons->addWidget(saveOnly);
    auto* submit = new AsyncFilledButton(
        QStringLiteral("保存并提交"), [this] { return save(QStringLiteral("biz/order/c/add_list_confirm.do")); }, panel);
    submit->setObjectName(QStringLiteral("addOrderSubmit"));
    submit->setFixedWidth(120);
    buttons->addWidget(submit);
    buttons->addStretch(1);
    column->addLayout(buttons);
    _saveButtons = {saveOnly, submit};
}

AddOrderPage::~AddOrderPage() = default;

QList<QWidget*> AddOrderPage::buildLine(QWidget* parent, const std::shared_ptr<OrderVo>& line, int) {
    std::weak_ptr<OrderVo> weak = line;
    const std::shared_ptr<ItemVo> product = _products.value(line.get());
    const int position = static_cast<int>(_lines->indexOf(line));
    QList<QWidget*> cells;
    // The position counts from 0.
    cells << FormTextTd::text(QString::number(position), parent);

    SelectLocalConfig item;
    BlocProvider* provider = addOrderProvider();
    item.localBLoC = provider ? provider->local(QStringLiteral("item")) : nullptr;
    item.value = line->itemId;
    item.isRequired = true;
    item.onChanged = [this, weak](const BasicLocalVoPtr& picked) {
        if (auto l = weak.lock())
            setLineProduct(l, std::dynamic_pointer_cast<ItemVo>(picked));
    };
    auto* picker = new SelectLocal(item, parent);
    picker->setObjectName(QStringLiteral("addOrderLineItem"));
    cells << new FormInputTd(picker, true, parent);
    cells << FormTextTd::text(addOrderSeriesName(product), parent);

    InputUnitNumberConfig number;
    number.amount = line->number;
    number.unitId = line->unitId;
    number.chainUnitId = product ? product->unitId : std::nullopt;
    number.isRequired = true;
    number.onChanged = [weak](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
        if (auto l = weak.lock()) {
            l->number = amount;
            l->unitId = unit;
        }
    };
    cells << new FormInputTd(new InputUnitNumber2(number, parent), true, parent);

    VMDatePicker2Config finish;
    finish.value = line->finishDate.value_or(QString());
    finish.isRequired = true;
    finish.onChanged = [weak](const std::optional<QString>& value) {
        if (auto l = weak.lock())
            l->finishDate = value;
    };
    cells << new FormInputTd(new VMDatePicker(toDatePickerConfig(finish), AppClock::system(), parent), true, parent);

    if (_hasPriceW) {
        InputUnitPriceConfig price;
        price.price = line->singlePrice;
        price.unitId = line->pricingUnitId;
        price.chainUnitId = product ? product->unitId : std::nullopt;
        price.amountUnitId = line->unitId;
        if (_customerId) {
            price.bizType = QStringLiteral("customer");
            price.traderId = _customerId;
        }
        price.targetId = product && product->id ? *product->id : QString();
        price.onChanged = [weak](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                 const std::optional<QString>& trader, const std::optional<QString>& code) {
            if (auto l = weak.lock())
                order_dialogs::applyPrice(*l, value, unit, trader, code, false, {});
        };
        cells << new FormInputTd(new InputUnitPrice(price, parent), false, parent);
    } else {
        cells << FormTextTd::text(QStringLiteral("无权限"), parent);
    }

    DictionaryComboBoxConfig tax;
    tax.type = QStringLiteral("biz_order_tax_included");
    tax.value = line->taxIncluded;
    tax.clearable = true;
    tax.onChanged = [weak](const std::optional<DictionaryVo>& picked) {
        if (auto l = weak.lock())
            l->taxIncluded = picked ? std::optional<QString>(picked->value) : std::nullopt;
    };
    cells << new FormInputTd(new DictionaryComboBox(tax, parent), false, parent);

    DictionaryComboBoxConfig mode;
    mode.type = QStringLiteral("qum_order_delivery_mode");
    mode.value = line->deliveryMode;
    mode.enabled = _mayChangeDelivery;
    mode.onChanged = [weak](const std::optional<DictionaryVo>& picked) {
        if (auto l = weak.lock())
            l->deliveryMode = picked ? std::optional<QString>(picked->value) : std::nullopt;
    };
    cells << new FormInputTd(new DictionaryComboBox(mode, parent), false, parent);

    for (QWidget* prop : CustomizePropUtils::getFormTableContent(_props, line, nullptr, CustomizePropContext::app(), parent))
        cells << new FormInputTd(prop, false, parent);

    const auto text = [&](std::optional<QString> OrderVo::*field, const char* name) {
        TextInputConfig config;
        config.value = ((*line).*field).value_or(QString());
        config.onChanged = [weak, field](const QString& value) {
            if (auto l = weak.lock())
                (*l).*field = value;
        };
        auto* input = new TextInput(config, parent);
        input->setObjectName(QString::fromLatin1(name));
        return new FormInputTd(input, false, parent);
    };
    cells << text(&OrderVo::customerItemCode, "addOrderLineCode") << text(&OrderVo::processMemo, "addOrderLineProcess")
          << text(&OrderVo::memo, "addOrderLineMemo");
    return cells;
}

void AddOrderPage::refreshLine(OrderVo* line) {
    // A line shows what its record holds now: it is rebuilt under a fresh record.
    for (qsizetype i = 0; i < _lines->size(); ++i) {
        if (line && (*_lines)[i].get() != line)
            continue;
        auto copy = std::make_shared<OrderVo>(*(*_lines)[i]);
        if (const auto product = _products.take((*_lines)[i].get()))
            _products.insert(copy.get(), product);
        (*_lines)[i] = copy;
    }
    _table->refresh();
}

void AddOrderPage::setCustomer(const std::shared_ptr<BasicLocalVo>& customer) {
    _customerId = customer ? customer->id : std::nullopt;
    add_order::applyCustomer(*_lines, customer);
    _customerError->hide();
    refreshLine(nullptr);
}

void AddOrderPage::setTax(const std::optional<QString>& tax) {
    _tax = tax;
    for (const std::shared_ptr<OrderVo>& line : *_lines)
        line->taxIncluded = tax;
    refreshLine(nullptr);
}

void AddOrderPage::setLineProduct(const std::shared_ptr<OrderVo>& line, const std::shared_ptr<ItemVo>& product) {
    const std::shared_ptr<ItemVo> previous = _products.value(line.get());
    if (!add_order::applyProduct(*line, previous, product))
        return;
    _products.insert(line.get(), product ? product : std::make_shared<ItemVo>());
    if (product)
        CustomizePropUtils::notifyPropsValue(_props, *line, product->toJson().toObject());
    refreshLine(line.get());
}

void AddOrderPage::addLineBelow(int index) {
    auto line = std::make_shared<OrderVo>();
    // A new line takes the customer's delivery mode, never the header tax.
    BlocProvider* provider = addOrderProvider();
    LocalBLoC* customers = provider ? provider->local(QStringLiteral("customer")) : nullptr;
    if (const auto* c = customers && _customerId ? dynamic_cast<const CustomerVo*>(customers->get(_customerId).get()) : nullptr;
        c && c->deliveryMode && !c->deliveryMode->isEmpty())
        line->deliveryMode = c->deliveryMode;
    _lines->insert(index + 1, line);
    // The positions below it change.
    refreshLine(nullptr);
}

bool AddOrderPage::validate() {
    bool ok = true;
    const bool customer = _customerId && !_customerId->isEmpty();
    _customerError->setText(customer ? QString() : QStringLiteral("此字段为必填项"));
    _customerError->setVisible(!customer);
    ok = customer;
    for (const std::shared_ptr<OrderVo>& line : *_lines) {
        if (!line->itemId || !line->number || !line->finishDate || line->finishDate->isEmpty())
            ok = false;
    }
    return ok;
}

QCoro::Task<> AddOrderPage::save(QString path) {
    QPointer<AddOrderPage> self(this);
    if (_finishing || _saving || !validate())
        co_return;
    // Both buttons wait while one save runs: the orders are posted once.
    _saving = true;
    for (AsyncBaseButton* b : _saveButtons)
        b->setEnabled(false);
    const JsonObject body = add_order::saveBody(_code, _publishDate, _customerId, *_lines);
    CommonMessage reply;
    try {
        auto request = CommonDao::doSave(path, JsonValue(body));
        reply = co_await std::move(request);
    } catch (...) {
        if (self) {
            _saving = false;
            for (AsyncBaseButton* b : _saveButtons)
                b->setEnabled(true);
        }
        throw;
    }
    if (!self)
        co_return;
    _saving = false;
    for (AsyncBaseButton* b : _saveButtons)
        b->setEnabled(true);
    if (_finishing || !reply.success)
        co_return;
    InfoUtils::success(reply.message);
    requestFinish(QVariant(true));
}

void AddOrderPage::requestFinish(const QVariant& result) {
    if (_finishing)
        return;
    _finishing = true;
    _result = result;
    finishOwnPage();
}

void AddOrderPage::finishOwnPage() {
    if (!_finishing || _closeScheduled)
        return;
    _closeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _closeScheduled = false;
        const bool may = _options.mayClose ? _options.mayClose(*this) : isVisible();
        if (!may)
            return;  // retried when the page is shown again
        if (_options.close)
            _options.close(*this, _result);
    });
}

void AddOrderPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    finishOwnPage();
}

void AddOrderPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AddOrderPage"), [](const RoutePageContext&, QWidget* parent) -> QWidget* {
        Options options;
        options.mayClose = [](const AddOrderPage& page) {
            Navigator* navigator = Navigator::of(&page);
            NavigatorRoute* top = navigator ? navigator->topRoute() : nullptr;
            return page.isVisible() && top && top->widget() && top->widget()->isAncestorOf(&page);
        };
        options.close = [](AddOrderPage& page, const QVariant& result) {
            if (Navigator* navigator = Navigator::of(&page))
                navigator->pop(result);
        };
        auto* page = new AddOrderPage(std::move(options), parent);
        // A close that waited for the branch tries again when the location changes.
        QObject::connect(&router(), &AppRouter::locationChanged, page, &AddOrderPage::finishOwnPage);
        return static_cast<QWidget*>(page);
    });
}
