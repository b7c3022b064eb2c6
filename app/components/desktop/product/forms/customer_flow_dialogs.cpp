#include "components/desktop/product/forms/customer_flow_dialogs.h"

#include "components/common/customer_flow/customer_flow_editor_controller.h"
#include "components/common/customer_flow/customer_flow_loaders.h"
#include "components/common/customer_flow/customer_order_lines.h"
#include "components/desktop/basic/batch/select_recent_customer_shipment_batch.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/customer_flow_editor.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "dao/app_dio.h"
#include "dao/customer_flow_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

bool customerFlowDialogsRight(const QString& right) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(right);
}

QString customerFlowDialogsName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id ? local->getVoName(*id) : QString();
}

QWidget* customerFlowDialogsRow(const QString& label, const QString& value, const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label + QStringLiteral("："), box);
    caption->setFixedWidth(80);
    row->addWidget(caption);
    auto* text = new QLabel(box);
    text->setObjectName(name);
    text->setText(text->fontMetrics().elidedText(value, Qt::ElideRight, 420));
    text->setToolTip(value);
    text->setStyleSheet(QStringLiteral("font-weight:bold"));
    row->addWidget(text, 1);
    return box;
}

// A required customer picker with its message line, over the controller's customer.
// The customer picker over the controller's customer; a pick sets the document's customer.
SelectMasterDataConfig customerFlowCustomerConfig(const std::shared_ptr<CustomerFlowEditorController>& controller) {
    SelectMasterDataConfig config;
    config.value = controller->customerId();
    std::weak_ptr<CustomerFlowEditorController> weak = controller;
    config.onChanged = [weak](const BasicLocalVoPtr& record) {
        if (auto c = weak.lock())
            startDetached(c->setCustomer(record ? record->id : std::nullopt));
    };
    return config;
}

QWidget* customerFlowCustomerField(const std::shared_ptr<CustomerFlowEditorController>& controller,
                                   const QString& key, NodeFormField** fieldOut, SelectCustomer** pickerOut,
                                   QWidget* parent) {
    auto* picker = new SelectCustomer(customerFlowCustomerConfig(controller));
    std::weak_ptr<CustomerFlowEditorController> weak = controller;
    picker->setObjectName(key);
    *pickerOut = picker;
    auto* field = new NodeFormField(picker, [weak] {
        auto c = weak.lock();
        return c && c->customerId() && !c->customerId()->isEmpty();
    });
    *fieldOut = field;
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(box);
    caption->setTextFormat(Qt::RichText);
    caption->setText(QStringLiteral("<span style=\"color:#F56C6C\">*</span>客户："));
    caption->setFixedWidth(80);
    row->addWidget(caption, 0, Qt::AlignTop);
    field->setParent(box);
    row->addWidget(field, 1);
    return box;
}

}  // namespace

// ---- direct flows ---------------------------------------------------------------------------

DirectCustomerFlowDialog::DirectCustomerFlowDialog(bool shipment, std::shared_ptr<StockVo> stock,
                                                   std::optional<QString> itemId,
                                                   std::optional<QString> preferredBatchId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(shipment ? QStringLiteral("directCustomerShipmentDialog")
                           : QStringLiteral("directCustomerReturnDialog"));
    const bool priceRead = customerFlowDialogsRight(QStringLiteral("biz_order_price_r"));
    const bool priceWrite = customerFlowDialogsRight(QStringLiteral("biz_order_price_w"));
    _controller = customer_flow_loaders::directController(this, shipment, stock, itemId);

    CustomerFlowEditorConfig config;
    config.controller = _controller;
    config.stock = stock;
    config.canReadPrice = priceRead;
    config.canWritePrice = priceWrite;
    config.preferredBatchId = preferredBatchId;
    config.quantityRequired = true;
    config.emptyText = shipment ? QStringLiteral("发货明细不可用") : QStringLiteral("退货明细不可用");
    auto customerField = std::make_shared<QPointer<NodeFormField>>();
    auto customerPicker = std::make_shared<QPointer<SelectCustomer>>();
    std::shared_ptr<CustomerFlowEditorController> controller = _controller;
    const QString key = shipment ? QStringLiteral("direct-shipment-customer") : QStringLiteral("direct-return-customer");
    config.customerSelectorBuilder = [controller, key, customerField, customerPicker](QWidget* parent) {
        NodeFormField* field = nullptr;
        SelectCustomer* picker = nullptr;
        QWidget* box = customerFlowCustomerField(controller, key, &field, &picker, parent);
        *customerField = field;
        *customerPicker = picker;
        return box;
    };
    config.validateHost = [customerField] { return !*customerField || (*customerField)->validate(); };
    // The picker shows the document's customer, and its message goes once one is chosen.
    std::weak_ptr<CustomerFlowEditorController> weakController = _controller;
    config.onChanged = [weakController, customerField, customerPicker] {
        auto c = weakController.lock();
        if (!c)
            return;
        const BasicLocalVoPtr shown = *customerPicker ? (*customerPicker)->picker()->selected() : nullptr;
        if (*customerPicker && c->customerId() && !(shown && shown->id == c->customerId()))
            (*customerPicker)->setConfig(customerFlowCustomerConfig(c));
        if (*customerField && c->customerId() && !(*customerField)->errorText().isEmpty())
            (*customerField)->validate();
    };
    config.header = [itemId](QWidget* parent) -> QWidget* {
        auto* half = new QWidget(parent);
        auto* row = new QHBoxLayout(half);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(customerFlowDialogsRow(QStringLiteral("产品名称"),
                                              customerFlowDialogsName(QStringLiteral("item"), itemId),
                                              QStringLiteral("customerFlowItemName"), half),
                       1);
        row->addStretch(1);
        return half;
    };
    if (!shipment) {
        config.batchSelectorBuilder = [controller](QWidget* parent, const StockAllocationVo& line, int index,
                                                   const CustomerFlowEditorController::BatchChoices& choices) {
            SelectRecentCustomerShipmentBatchConfig batch;
            batch.batchList = choices;
            batch.batchId = line.batchId;
            std::weak_ptr<CustomerFlowEditorController> weak = controller;
            batch.onChanged = [weak, index](const std::shared_ptr<StandardBatchVo>& choice) {
                if (auto c = weak.lock())
                    c->selectBatch(index, choice);
            };
            auto* picker = new SelectRecentCustomerShipmentBatch(std::move(batch), parent);
            picker->setObjectName(QStringLiteral("customer-flow-recent-batch-") + QString::number(index));
            return static_cast<QWidget*>(picker);
        };
    }
    _editor = new CustomerFlowEditor(std::move(config));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        customerFlowDialogFrame(shipment ? QStringLiteral("发货") : QStringLiteral("退货"), 1500, _editor, this));
}

DirectCustomerFlowDialog::~DirectCustomerFlowDialog() {
    delete _editor;
    _editor = nullptr;
    _controller->dispose();
}

CustomerFlowEditorController& DirectCustomerFlowDialog::controller() const {
    return *_controller;
}

// ---- order flows ----------------------------------------------------------------------------

CustomerOrderFlowDialog::CustomerOrderFlowDialog(bool shipment, std::optional<QString> preferredBatchId,
                                                 std::shared_ptr<StockVo> stock, std::vector<OrderVo> orders,
                                                 QWidget* parent)
    : QWidget(parent), _stock(std::move(stock)) {
    setObjectName(shipment ? QStringLiteral("outwarehsOrderDialog") : QStringLiteral("inwarehsOrderDialog"));
    if (!_stock)
        _stock = std::make_shared<StockVo>();
    const bool priceRead = customerFlowDialogsRight(QStringLiteral("biz_order_price_r"));
    const bool priceWrite = customerFlowDialogsRight(QStringLiteral("biz_order_price_w"));
    const CustomerOrderCommon common = customerOrderCommon(orders);

    std::vector<CustomerFlowEditorController::Line> lines;
    for (const OrderVo& order : orders) {
        lines.push_back(std::make_shared<StockAllocationVo>(
            shipment ? buildOrderShipmentAllocation(order, *_stock)
                     : buildOrderReturnAllocation(common.itemId, order, *_stock)));
    }
    CustomerFlowEditorController::BatchLoader loader =
        shipment ? customer_flow_loaders::orderShipment() : customer_flow_loaders::orderReturn();
    _controller = std::make_shared<CustomerFlowEditorController>(
        std::move(lines), std::move(loader), common.customerId,
        shipment ? CustomerFlowDirection::shipment : CustomerFlowDirection::customerReturn, common.itemId, _stock);

    CustomerFlowEditorConfig config;
    config.controller = _controller;
    config.stock = _stock;
    config.canReadPrice = priceRead;
    config.canWritePrice = priceWrite;
    config.preferredBatchId = preferredBatchId;
    config.quantityRequired = !shipment;
    config.emptyText = shipment ? QStringLiteral("暂无可发货订单~") : QStringLiteral("暂未发货，无法退货~");
    config.leadingColumns = {{QStringLiteral("订单号"), shipment ? 1.1 : 1.3},
                             {QStringLiteral("需求数"), 1.0},
                             {QStringLiteral("已发数"), 1.0}};
    auto byOrder = std::make_shared<std::vector<OrderVo>>(orders);
    config.leadingCellsBuilder = [byOrder, shipment](QWidget* parent, const StockAllocationVo&, int index) {
        QList<QWidget*> cells;
        if (index < 0 || index >= int(byOrder->size()))
            return cells;
        const OrderVo& order = byOrder->at(std::size_t(index));
        const LocalUnitBloc& units = BlocProvider::of().unitBloc();
        auto amount = [&](const std::optional<Decimal>& value) {
            return shipment ? units.amountToStringByUnitNullable(value, order.unitId)
                            : NumUtils::DecimalToString(value);
        };
        cells << FormTextTd::text(order.code && !order.code->isEmpty() ? *order.code : QStringLiteral("未知"), parent)
              << FormTextTd::text(amount(order.realAmount), parent)
              << FormTextTd::text(amount(order.actualAmount), parent);
        return cells;
    };
    if (!shipment) {
        QPointer<CustomerOrderFlowDialog> self(this);
        config.customerSelectorBuilder = [self](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            auto* caption = new QLabel(QStringLiteral("结存数："), box);
            caption->setFixedWidth(80);
            row->addWidget(caption);
            auto* text = new QLabel(box);
            text->setObjectName(QStringLiteral("orderReturnStockText"));
            text->setStyleSheet(QStringLiteral("font-weight:bold"));
            row->addWidget(text, 1);
            if (self)
                self->_stockText = text;
            return box;
        };
        config.onChanged = [self] {
            if (self)
                self->refreshStockText();
        };
    }
    if (common.sameItem || common.sameCustomer) {
        config.header = [common](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            if (common.sameItem)
                row->addWidget(customerFlowDialogsRow(QStringLiteral("产品名称"),
                                                      customerFlowDialogsName(QStringLiteral("item"), common.itemId),
                                                      QStringLiteral("customerFlowItemName"), box),
                               1);
            if (common.sameCustomer)
                row->addWidget(customerFlowDialogsRow(QStringLiteral("客户"),
                                                      customerFlowDialogsName(QStringLiteral("customer"),
                                                                              common.customerId),
                                                      QStringLiteral("customerFlowCustomerName"), box),
                               1);
            return box;
        };
    }
    _editor = new CustomerFlowEditor(std::move(config));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(customerFlowDialogFrame(shipment ? QStringLiteral("订单发货") : QStringLiteral("订单退货"),
                                              1700, _editor, this));
    refreshStockText();
}

CustomerOrderFlowDialog::~CustomerOrderFlowDialog() {
    delete _editor;
    _editor = nullptr;
    _controller->dispose();
}

CustomerFlowEditorController& CustomerOrderFlowDialog::controller() const {
    return *_controller;
}

void CustomerOrderFlowDialog::refreshStockText() {
    if (!_stockText)
        return;
    _stockText->setText(
        orderReturnStockText(_stock->stockAmount, _controller->allocationList(), BlocProvider::of().unitBloc()));
}

// ---- loading wrappers -----------------------------------------------------------------------

CustomerLazyOrderDialog::CustomerLazyOrderDialog(bool shipment, std::shared_ptr<StockVo> stock, QStringList itemIds,
                                                 QWidget* parent)
    : QWidget(parent), _shipment(shipment), _stock(std::move(stock)) {
    setObjectName(shipment ? QStringLiteral("outwarehsLazyOrderDialog") : QStringLiteral("inwarehsLazyOrderDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ring = new QProgressBar(this);
    ring->setObjectName(QStringLiteral("customerLazyOrderLoading"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(120, 8);
    _ring = ring;
    layout->addWidget(ring, 0, Qt::AlignCenter);
    if (!_stock)
        _stock = std::make_shared<StockVo>();
    QPointer<CustomerLazyOrderDialog> self(this);
    std::shared_ptr<CustomerFlowDao> dao = customer_flow_loaders::dao();
    auto load = [](QPointer<CustomerLazyOrderDialog> self, std::shared_ptr<CustomerFlowDao> dao, bool shipment,
                   std::shared_ptr<StockVo> stock, QStringList ids) -> QCoro::Task<> {
        std::vector<OrderVo> orders;
        try {
            if (shipment) {
                auto context = dao->loadOrderShipmentContext(ids, stock);
                CustomerOrderShipmentContext loaded = co_await std::move(context);
                stock->allStockBatchList = loaded.stockBatches;
                orders = std::move(loaded.orders);
            } else {
                auto list = dao->loadOrdersByItems(ids);
                std::vector<OrderVo> all = co_await std::move(list);
                for (OrderVo& order : all) {
                    if (order.actualAmount.value_or(Decimal()) > Decimal())
                        orders.push_back(std::move(order));
                }
            }
        } catch (...) {
            // The client has shown it; the dialog opens empty.
            orders.clear();
        }
        if (!self)
            co_return;
        WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(self.data());
        if (handle && !handle->isAlive())
            co_return;
        self->showOrders(std::move(orders));
    };
    startDetached(load(self, dao, shipment, _stock, std::move(itemIds)));
}

void CustomerLazyOrderDialog::showOrders(std::vector<OrderVo> orders) {
    _loading = false;
    delete _ring;
    _ring = nullptr;
    if (_shipment)
        _dialog = new OutwarehsOrderDialog(std::nullopt, _stock, std::move(orders), this);
    else
        _dialog = new InwarehsOrderDialog(_stock, std::move(orders), this);
    layout()->addWidget(_dialog);
    Q_EMIT loaded();
}
