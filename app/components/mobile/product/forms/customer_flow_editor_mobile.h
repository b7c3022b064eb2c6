#pragma once

#include "components/common/customer_flow/customer_flow_editor_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class InputUnitNumber2;
class NodeFormField;
class QPushButton;
class QVBoxLayout;
class SelectCustomer;
class StockAllocationVo;
class StockVo;

struct CustomerFlowEditorMobileConfig {
    std::shared_ptr<CustomerFlowEditorController> controller;
    std::shared_ptr<const StockVo> stock;
    std::optional<QString> itemId;
    bool canReadPrice = false;
    bool canWritePrice = false;
    std::optional<QString> preferredBatchId;
    std::function<QWidget*(QWidget* parent, const StockAllocationVo& line, int index,
                           const CustomerFlowEditorController::BatchChoices& choices)>
        batchSelectorBuilder;
};

// The mobile body of the direct customer shipment and return: a context card with the
// customer, one card per line and the confirm button. Pops its page with true once stored.
class CustomerFlowEditorMobile : public QWidget {
    Q_OBJECT
public:
    explicit CustomerFlowEditorMobile(CustomerFlowEditorMobileConfig config, QWidget* parent = nullptr);

    CustomerFlowEditorController& controller() const { return *_config.controller; }
    InputUnitNumber2* quantityInput(int index) const;
    QPushButton* confirmButton() const { return _confirm; }
    NodeFormField* customerField() const { return _customer; }
    bool validate();
    QCoro::Task<bool> submit();

private:
    void buildLines();
    void refresh();
    void refreshLine(int index);

    struct LineCells {
        QPointer<InputUnitNumber2> quantity;
        QPointer<QWidget> weight;
        QPointer<QWidget> batchHost;
        QPointer<QWidget> batchControl;
        bool batchShown = false;
        CustomerFlowEditorController::BatchChoices shownChoices;
        QPointer<QWidget> priceHost;
        QPointer<QWidget> price;
        QString priceKey;
    };
    CustomerFlowEditorMobileConfig _config;
    std::vector<LineCells> _cells;
    QVBoxLayout* _body = nullptr;
    NodeFormField* _customer = nullptr;
    QPointer<SelectCustomer> _customerPicker;
    QPushButton* _confirm = nullptr;
};

// The mobile pages "发货" and "退货" of a node's stock without a customer order.
class DirectCustomerFlowPageMobile : public QWidget {
    Q_OBJECT
public:
    CustomerFlowEditorMobile* editor() const { return _editor; }

protected:
    DirectCustomerFlowPageMobile(bool shipment, std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                                 std::optional<QString> preferredBatchId, QWidget* parent);
    ~DirectCustomerFlowPageMobile() override;

private:
    std::shared_ptr<CustomerFlowEditorController> _controller;
    CustomerFlowEditorMobile* _editor = nullptr;
};

class DirectCustomerShipmentPageMobile : public DirectCustomerFlowPageMobile {
    Q_OBJECT
public:
    DirectCustomerShipmentPageMobile(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                                     std::optional<QString> preferredBatchId = std::nullopt,
                                     QWidget* parent = nullptr)
        : DirectCustomerFlowPageMobile(true, std::move(stock), std::move(itemId), std::move(preferredBatchId),
                                       parent) {}
};

class DirectCustomerReturnPageMobile : public DirectCustomerFlowPageMobile {
    Q_OBJECT
public:
    DirectCustomerReturnPageMobile(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                                   QWidget* parent = nullptr)
        : DirectCustomerFlowPageMobile(false, std::move(stock), std::move(itemId), std::nullopt, parent) {}
};
