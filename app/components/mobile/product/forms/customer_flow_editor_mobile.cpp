#include "components/mobile/product/forms/customer_flow_editor_mobile.h"

#include "components/common/customer_flow/customer_flow_loaders.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/common/form/batch/select_recent_shipment_batch_mobile.h"
#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "components/mobile/common/inputunit/input_unit_price_mobile.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "model/biz/item_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

std::optional<QString> customerFlowMobileText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QLabel* customerFlowMobileValue(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("font-size:15px;color:#303133"));
    return label;
}

std::shared_ptr<ItemVo> customerFlowMobileItem(const std::optional<QString>& itemId) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    return items && itemId ? std::dynamic_pointer_cast<ItemVo>(items->get(*itemId)) : nullptr;
}

std::optional<QString> customerFlowMobileItemUnit(const std::optional<QString>& itemId) {
    auto item = customerFlowMobileItem(itemId);
    return item ? item->unitId : std::nullopt;
}

}  // namespace

CustomerFlowEditorMobile::CustomerFlowEditorMobile(CustomerFlowEditorMobileConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("customerFlowEditorMobile"));
    CustomerFlowEditorController& controller = *_config.controller;
    const bool shipment = controller.direction() == CustomerFlowDirection::shipment;
    const QString action = shipment ? QStringLiteral("发货") : QStringLiteral("退货");
    const QIcon icon = QIcon::fromTheme(shipment ? QStringLiteral("go-next") : QStringLiteral("go-previous"));
    _cells.resize(controller.allocationList().size());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("customerFlowMobileContent"));
    content->setStyleSheet(QStringLiteral("QWidget#customerFlowMobileContent{background:#F3F4F6;}"));
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(12, 12, 12, 12);
    _body->setSpacing(0);

    // 1. The context card.
    QList<QWidget*> context;
    auto* notice = new QLabel(QStringLiteral("本次操作不关联客户订单"));
    notice->setObjectName(QStringLiteral("customerFlowMobileNotice"));
    notice->setStyleSheet(QStringLiteral("background:#FDF6EC;color:#E6A23C;padding:8px;border-radius:4px"));
    context << notice;
    VmDatePickerMobile::Config date;
    date.value = controller.filledDate();
    std::weak_ptr<CustomerFlowEditorController> weak = _config.controller;
    date.onChanged = [weak](const std::optional<QString>& value) {
        if (auto c = weak.lock())
            c->setFilledDate(value.value_or(QString()));
    };
    auto* datePicker = new VmDatePickerMobile(std::move(date), AppClock::system());
    datePicker->setObjectName(QStringLiteral("customer-flow-date-mobile"));
    context << new FormLabelMobile(action + QStringLiteral("时间"), datePicker);
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
    context << new FormLabelMobile(QStringLiteral("产品"),
                                   customerFlowMobileValue(items && _config.itemId ? items->getVoName(*_config.itemId)
                                                                                  : QString(),
                                                           QStringLiteral("customerFlowMobileItem")));
    const StockVo* stock = _config.stock.get();
    const QString nodeName = stock && stock->name && !stock->name->isEmpty() ? *stock->name
                                                                              : (stock ? stock->id.value_or(QString()) : QString());
    context << new FormLabelMobile(QStringLiteral("库存节点"),
                                   customerFlowMobileValue(nodeName, QStringLiteral("customerFlowMobileNode")));
    const QString stockText =
        stock && provider ? provider->unitBloc().amountToStringByUnit(stock->stockAmount, stock->unitId) : QString();
    context << new FormLabelMobile(QStringLiteral("库存数"),
                                   customerFlowMobileValue(stockText, QStringLiteral("customerFlowMobileStock")));
    SelectMasterDataConfig customer;
    customer.value = controller.customerId();
    customer.onChanged = [weak](const BasicLocalVoPtr& record) {
        if (auto c = weak.lock())
            startDetached(c->setCustomer(record ? record->id : std::nullopt));
    };
    auto* picker = new SelectCustomer(std::move(customer));
    picker->setObjectName(QStringLiteral("customer-flow-customer-mobile"));
    _customerPicker = picker;
    _customer = new NodeFormField(picker, [weak] {
        auto c = weak.lock();
        return c && c->customerId() && !c->customerId()->isEmpty();
    });
    context << new FormLabelMobile(QStringLiteral("客户"), _customer, false, true);
    _body->addWidget(new InwarehsMobileCard(action + QStringLiteral("信息"), icon, context));

    // 2. One card per line, or the card that says there is none.
    buildLines();

    // 3. The confirm button.
    _confirm = new QPushButton(QStringLiteral("确认") + action, content);
    _confirm->setObjectName(QStringLiteral("customerFlowMobileConfirm"));
    _confirm->setMinimumHeight(44);
    _confirm->setStyleSheet(QStringLiteral(
        "QPushButton{background:#409EFF;color:white;border:none;border-radius:6px;font-size:16px}"
        "QPushButton:disabled{background:#A0CFFF}"));
    QPointer<CustomerFlowEditorMobile> self(this);
    connect(_confirm, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached([](QPointer<CustomerFlowEditorMobile> page) -> QCoro::Task<> {
                if (!page)
                    co_return;
                auto sent = page->submit();
                co_await std::move(sent);
            }(self));
    });
    _body->addWidget(_confirm);
    _body->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(_config.controller.get(), &CustomerFlowEditorController::changed, this, [this] { refresh(); });
    startDetached(_config.controller->initializeBatches());
    refresh();
}

InputUnitNumber2* CustomerFlowEditorMobile::quantityInput(int index) const {
    return index >= 0 && index < int(_cells.size()) ? _cells[index].quantity.data() : nullptr;
}

void CustomerFlowEditorMobile::buildLines() {
    CustomerFlowEditorController& controller = *_config.controller;
    const bool shipment = controller.direction() == CustomerFlowDirection::shipment;
    const QString action = shipment ? QStringLiteral("发货") : QStringLiteral("退货");
    const QIcon icon = QIcon::fromTheme(QStringLiteral("package-x-generic"));
    const auto& lines = controller.allocationList();
    if (lines.empty()) {
        auto* none = new QLabel(action + QStringLiteral("明细不可用"));
        none->setObjectName(QStringLiteral("customerFlowMobileNoLines"));
        _body->addWidget(new InwarehsMobileCard(action + QStringLiteral("明细"), icon, {none}));
        return;
    }
    const std::optional<QString> nodeUnit = _config.stock ? _config.stock->unitId : std::nullopt;
    for (int index = 0; index < int(lines.size()); ++index) {
        const std::shared_ptr<StockAllocationVo> line = lines[std::size_t(index)];
        const QString suffix = QStringLiteral("-mobile-") + QString::number(index);
        LineCells& cells = _cells[std::size_t(index)];
        QList<QWidget*> children;
        InputUnitNumberConfig number;
        number.amount = customerFlowStoredQuantity(controller.direction(), line->number);
        number.unitId = line->unitId;
        const std::optional<QString> itemUnit = customerFlowMobileItemUnit(line->itemId);
        if (shipment) {
            number.chainUnitId = nodeUnit;
            // A product counted in another kind of unit cannot be shipped from this node.
            if (customerFlowMobileItem(line->itemId))
                number.compareUnitId = itemUnit ? itemUnit : std::optional<QString>(QString());
        } else {
            number.chainUnitId = itemUnit ? itemUnit : nodeUnit;
        }
        number.isRequired = true;
        number.notZero = true;
        number.notNegative = true;
        QPointer<CustomerFlowEditorMobile> self(this);
        number.onChanged = [self, index](const std::optional<Decimal>& q, const std::optional<QString>& u) {
            if (!self)
                return;
            self->_config.controller->setPrimaryQuantity(index, q, u);
            // The field checks itself while the user edits it.
            InputUnitNumber2* input = self->_cells[std::size_t(index)].quantity;
            if (DecimalFormBox* box = input ? input->formBox() : nullptr;
                box && (!box->errorText().isEmpty() || box->box()->lineEdit()->hasFocus()))
                box->validate();
        };
        cells.quantity = new InputUnitNumber2(std::move(number));
        cells.quantity->setObjectName(QStringLiteral("customer-flow-quantity") + suffix);
        children << new FormLabelMobile(action + QStringLiteral("数"), cells.quantity, false, true);
        InputUnitNumberConfig weight;
        weight.amount = line->secNumber;
        weight.unitId = line->secUnitId;
        weight.unitType = QStringLiteral("W");
        std::weak_ptr<StockAllocationVo> weakLine = line;
        weight.onChanged = [weakLine](const std::optional<Decimal>& q, const std::optional<QString>& u) {
            if (auto r = weakLine.lock()) {
                r->secNumber = q;
                r->secUnitId = u;
            }
        };
        auto* weightInput = new InputUnitNumber2(std::move(weight));
        weightInput->setObjectName(QStringLiteral("customer-flow-secondary-quantity") + suffix);
        cells.weight = new FormLabelMobile(QStringLiteral("重量"), weightInput);
        children << cells.weight;
        cells.batchHost = new QWidget();
        new QVBoxLayout(cells.batchHost);
        cells.batchHost->layout()->setContentsMargins(0, 0, 0, 0);
        cells.batchHost->setObjectName(QStringLiteral("customer-flow-batch") + suffix);
        children << new FormLabelMobile(QStringLiteral("批次"), cells.batchHost);
        if (_config.canWritePrice) {
            cells.priceHost = new QWidget();
            new QVBoxLayout(cells.priceHost);
            cells.priceHost->layout()->setContentsMargins(0, 0, 0, 0);
            children << new FormLabelMobile(QStringLiteral("单价"), cells.priceHost);
        } else {
            const QString text = _config.canReadPrice ? NumUtils::DecimalToString(line->singlePrice)
                                                      : QStringLiteral("无权限");
            children << new FormLabelMobile(QStringLiteral("单价"),
                                            customerFlowMobileValue(text, QStringLiteral("customer-flow-price") + suffix));
        }
        const QStringList titles{QStringLiteral("客户编码"), QStringLiteral("工艺说明"), QStringLiteral("备注")};
        const QStringList keys{QStringLiteral("customer-flow-customer-item-code"),
                               QStringLiteral("customer-flow-process-memo"), QStringLiteral("customer-flow-memo")};
        std::optional<QString> StockAllocationVo::*fields[] = {&StockAllocationVo::customerItemCode,
                                                              &StockAllocationVo::processMemo,
                                                              &StockAllocationVo::memo};
        for (int i = 0; i < 3; ++i) {
            TextInputMobileConfig text;
            text.text = line.get()->*fields[i];
            auto field = fields[i];
            text.onChanged = [weakLine, field](const QString& value) {
                if (auto r = weakLine.lock())
                    (r.get()->*field) = customerFlowMobileText(value);
            };
            auto* input = new TextInputMobile(std::move(text));
            input->setObjectName(keys[i] + suffix);
            children << new FormLabelMobile(titles[i], input);
        }
        _body->addWidget(new InwarehsMobileCard(action + QStringLiteral("明细"), icon, children));
    }
}

void CustomerFlowEditorMobile::refresh() {
    CustomerFlowEditorController& controller = *_config.controller;
    // The picker shows the document's customer, and its message goes once one is chosen.
    const BasicLocalVoPtr shown = _customerPicker ? _customerPicker->picker()->selected() : nullptr;
    if (_customerPicker && controller.customerId() && !(shown && shown->id == controller.customerId())) {
        SelectMasterDataConfig follow;
        follow.value = controller.customerId();
        std::weak_ptr<CustomerFlowEditorController> weak = _config.controller;
        follow.onChanged = [weak](const BasicLocalVoPtr& record) {
            if (auto c = weak.lock())
                startDetached(c->setCustomer(record ? record->id : std::nullopt));
        };
        _customerPicker->setConfig(std::move(follow));
    }
    if (_customer && controller.customerId() && !_customer->errorText().isEmpty())
        _customer->validate();
    const LocalUnitBloc& units = BlocProvider::of().unitBloc();
    for (int i = 0; i < int(_cells.size()); ++i) {
        if (_cells[std::size_t(i)].weight)
            _cells[std::size_t(i)].weight->setVisible(
                units.getUnitType(controller.allocationList()[std::size_t(i)]->unitId) != QStringLiteral("W"));
        refreshLine(i);
    }
    if (_confirm) {
        _confirm->setEnabled(!controller.allocationList().empty() && !controller.submitting());
        const QString action = controller.direction() == CustomerFlowDirection::shipment ? QStringLiteral("发货")
                                                                                        : QStringLiteral("退货");
        _confirm->setText(controller.submitting() ? QStringLiteral("提交中…") : QStringLiteral("确认") + action);
    }
}

void CustomerFlowEditorMobile::refreshLine(int index) {
    LineCells& cells = _cells[std::size_t(index)];
    const std::shared_ptr<StockAllocationVo> line = _config.controller->allocationList()[std::size_t(index)];
    const QString suffix = QStringLiteral("-mobile-") + QString::number(index);
    // The price field is made anew for another customer or item, so its history reloads.
    if (cells.priceHost) {
        const QString key = QStringLiteral("customer-flow-price-history-mobile-") + QString::number(index) + u'-' +
                            line->customerId.value_or(QStringLiteral("none")) + u'-' +
                            line->itemId.value_or(QStringLiteral("none"));
        if (key != cells.priceKey) {
            cells.priceKey = key;
            delete cells.price;
            InputUnitPriceMobileConfig price;
            price.price = line->singlePrice;
            price.priceUnitId = line->pricingUnitId;
            const std::optional<QString> itemUnit = customerFlowMobileItemUnit(line->itemId);
            price.itemUnitId = itemUnit ? itemUnit : (_config.stock ? _config.stock->unitId : std::nullopt);
            price.quantityUnitId = line->unitId;
            if (line->customerId && !line->customerId->isEmpty()) {
                price.bizType = QStringLiteral("customer");
                price.traderId = line->customerId;
                price.targetId = line->itemId;
            }
            std::weak_ptr<StockAllocationVo> weakLine = line;
            price.onChanged = [weakLine](const std::optional<Decimal>& value, const std::optional<QString>& unit,
                                         const std::optional<QString>&, const std::optional<QString>& code) {
                auto r = weakLine.lock();
                if (!r)
                    return;
                r->singlePrice = value;
                r->pricingUnitId = unit;
                if (code && (!r->customerItemCode || r->customerItemCode->trimmed().isEmpty()))
                    r->customerItemCode = code;
            };
            auto* input = new InputUnitPriceMobile(std::move(price), cells.priceHost);
            input->setObjectName(key);
            cells.price = input;
            cells.priceHost->layout()->addWidget(input);
        }
    }
    const CustomerFlowEditorController::BatchChoices* choices = _config.controller->batchListAt(index);
    const bool loaded = choices != nullptr;
    if (cells.batchControl && loaded == cells.batchShown && (!loaded || *choices == cells.shownChoices))
        return;
    delete cells.batchControl;
    cells.batchShown = loaded;
    cells.shownChoices = loaded ? *choices : CustomerFlowEditorController::BatchChoices();
    if (!loaded) {
        auto* ring = new QProgressBar(cells.batchHost);
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedSize(60, 8);
        cells.batchControl = ring;
        cells.batchHost->layout()->addWidget(ring);
        return;
    }
    QWidget* control = _config.batchSelectorBuilder
                           ? _config.batchSelectorBuilder(cells.batchHost, *line, index, *choices)
                           : nullptr;
    if (!control) {
        SelectReadyBatchMobileConfig batch;
        batch.preferredBatchId = _config.preferredBatchId;
        batch.batchId = line->batchId;
        batch.batchs = *choices;
        batch.unitId = _config.stock ? _config.stock->unitId : std::nullopt;
        batch.received = _config.controller->direction() == CustomerFlowDirection::customerReturn;
        batch.stockType = 0;
        std::weak_ptr<CustomerFlowEditorController> weak = _config.controller;
        batch.onChanged = [weak, index](const std::optional<QString>& batchId) {
            if (auto c = weak.lock())
                c->selectBatchId(index, batchId);
        };
        batch.onBatchChanged = [weak, index](const MobileStockEntry& entry) {
            if (auto c = weak.lock())
                c->selectBatch(index, entry);
        };
        auto* picker = new SelectReadyBatchMobile(std::move(batch), cells.batchHost);
        picker->setObjectName(QStringLiteral("customer-flow-ready-batch") + suffix);
        control = picker;
    }
    cells.batchControl = control;
    cells.batchHost->layout()->addWidget(control);
}

bool CustomerFlowEditorMobile::validate() {
    bool ok = !_customer || _customer->validate();
    for (LineCells& cells : _cells) {
        if (cells.quantity && cells.quantity->formBox() && !cells.quantity->formBox()->validate())
            ok = false;
    }
    return ok;
}

QCoro::Task<bool> CustomerFlowEditorMobile::submit() {
    QPointer<CustomerFlowEditorMobile> self(this);
    const bool valid = validate();
    std::shared_ptr<CustomerFlowEditorController> controller = _config.controller;
    auto sent = controller->submit(valid);
    const std::optional<CommonMessage> reply = co_await std::move(sent);
    if (!self || !reply || !reply->success || !isVisible())
        co_return false;
    InfoUtils::success(reply->message);
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop(QVariant(true));
    co_return true;
}

// ---- the pages ------------------------------------------------------------------------------

DirectCustomerFlowPageMobile::DirectCustomerFlowPageMobile(bool shipment, std::shared_ptr<StockVo> stock,
                                                           std::optional<QString> itemId,
                                                           std::optional<QString> preferredBatchId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(shipment ? QStringLiteral("directCustomerShipmentPageMobile")
                           : QStringLiteral("directCustomerReturnPageMobile"));
    setAttribute(Qt::WA_StyledBackground);
    if (!stock)
        stock = std::make_shared<StockVo>();
    _controller = customer_flow_loaders::directController(this, shipment, stock, itemId);
    BlocProvider* provider = BlocProvider::instance();
    CustomerFlowEditorMobileConfig config;
    config.controller = _controller;
    config.stock = stock;
    config.itemId = itemId;
    config.canReadPrice = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_r"));
    config.canWritePrice = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_order_price_w"));
    config.preferredBatchId = preferredBatchId;
    if (!shipment) {
        std::weak_ptr<CustomerFlowEditorController> weak = _controller;
        config.batchSelectorBuilder = [weak](QWidget* parent, const StockAllocationVo& line, int index,
                                             const CustomerFlowEditorController::BatchChoices& choices) -> QWidget* {
            SelectRecentCustomerShipmentBatchMobileConfig batch;
            batch.batches = choices;
            batch.batchId = line.batchId;
            batch.onChanged = [weak, index](const RecentShipmentBatch& choice) {
                if (auto c = weak.lock())
                    c->selectBatch(index, choice);
            };
            auto* picker = new SelectRecentCustomerShipmentBatchMobile(std::move(batch), parent);
            picker->setObjectName(QStringLiteral("customer-flow-batch-mobile-") + QString::number(index));
            return picker;
        };
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("customerFlowMobileBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setFlat(true);
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    auto* title = new QLabel(shipment ? QStringLiteral("发货") : QStringLiteral("退货"), bar);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    barLayout->addSpacing(36);
    layout->addWidget(bar);
    _editor = new CustomerFlowEditorMobile(std::move(config), this);
    layout->addWidget(_editor, 1);
}

DirectCustomerFlowPageMobile::~DirectCustomerFlowPageMobile() {
    delete _editor;
    _editor = nullptr;
    _controller->dispose();
}
