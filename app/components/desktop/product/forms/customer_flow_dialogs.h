#pragma once

#include "model/biz/order_vo.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class CustomerFlowEditor;
class CustomerFlowEditorController;
class QLabel;
class StockVo;

// The direct shipment ("发货") or return ("退货") of one node's stock without a customer
// order: one line, the tenant's remembered customer, the editor's post.
class DirectCustomerFlowDialog : public QWidget {
    Q_OBJECT
public:
    CustomerFlowEditor* editor() const { return _editor; }
    CustomerFlowEditorController& controller() const;

protected:
    DirectCustomerFlowDialog(bool shipment, std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                             std::optional<QString> preferredBatchId, QWidget* parent);
    ~DirectCustomerFlowDialog() override;

private:
    std::shared_ptr<CustomerFlowEditorController> _controller;
    CustomerFlowEditor* _editor = nullptr;
};

class DirectCustomerShipmentDialog : public DirectCustomerFlowDialog {
    Q_OBJECT
public:
    DirectCustomerShipmentDialog(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                                 std::optional<QString> preferredBatchId = std::nullopt,
                                 QWidget* parent = nullptr)
        : DirectCustomerFlowDialog(true, std::move(stock), std::move(itemId), std::move(preferredBatchId),
                                   parent) {}
};

class DirectCustomerReturnDialog : public DirectCustomerFlowDialog {
    Q_OBJECT
public:
    DirectCustomerReturnDialog(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                               QWidget* parent = nullptr)
        : DirectCustomerFlowDialog(false, std::move(stock), std::move(itemId), std::nullopt, parent) {}
};

// The order shipment ("订单发货") or order return ("订单退货"): one line per order.
class CustomerOrderFlowDialog : public QWidget {
    Q_OBJECT
public:
    CustomerFlowEditor* editor() const { return _editor; }
    CustomerFlowEditorController& controller() const;
    // The return's "结存数" text (null in a shipment).
    QLabel* stockText() const { return _stockText; }

protected:
    CustomerOrderFlowDialog(bool shipment, std::optional<QString> preferredBatchId, std::shared_ptr<StockVo> stock,
                            std::vector<OrderVo> orders, QWidget* parent);
    ~CustomerOrderFlowDialog() override;

private:
    void refreshStockText();

    std::shared_ptr<StockVo> _stock;
    std::shared_ptr<CustomerFlowEditorController> _controller;
    CustomerFlowEditor* _editor = nullptr;
    QLabel* _stockText = nullptr;
};

class OutwarehsOrderDialog : public CustomerOrderFlowDialog {
    Q_OBJECT
public:
    OutwarehsOrderDialog(std::optional<QString> preferredBatchId, std::shared_ptr<StockVo> stock,
                         std::vector<OrderVo> orders, QWidget* parent = nullptr)
        : CustomerOrderFlowDialog(true, std::move(preferredBatchId), std::move(stock), std::move(orders), parent) {}
};

class InwarehsOrderDialog : public CustomerOrderFlowDialog {
    Q_OBJECT
public:
    InwarehsOrderDialog(std::shared_ptr<StockVo> stock, std::vector<OrderVo> orders, QWidget* parent = nullptr)
        : CustomerOrderFlowDialog(false, std::nullopt, std::move(stock), std::move(orders), parent) {}
};

// Loads the orders of a stock's items first, then shows the order dialog in its place.
class CustomerLazyOrderDialog : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }
    CustomerOrderFlowDialog* dialog() const { return _dialog; }

Q_SIGNALS:
    void loaded();

protected:
    CustomerLazyOrderDialog(bool shipment, std::shared_ptr<StockVo> stock, QStringList itemIds, QWidget* parent);

private:
    void showOrders(std::vector<OrderVo> orders);

    bool _shipment;
    std::shared_ptr<StockVo> _stock;
    bool _loading = true;
    QWidget* _ring = nullptr;
    CustomerOrderFlowDialog* _dialog = nullptr;
};

class OutwarehsLazyOrderDialog : public CustomerLazyOrderDialog {
    Q_OBJECT
public:
    OutwarehsLazyOrderDialog(std::shared_ptr<StockVo> stock, QStringList itemIds, QWidget* parent = nullptr)
        : CustomerLazyOrderDialog(true, std::move(stock), std::move(itemIds), parent) {}
};

class InwarehsLazyOrderDialog : public CustomerLazyOrderDialog {
    Q_OBJECT
public:
    InwarehsLazyOrderDialog(std::shared_ptr<StockVo> stock, QStringList itemIds, QWidget* parent = nullptr)
        : CustomerLazyOrderDialog(false, std::move(stock), std::move(itemIds), parent) {}
};
