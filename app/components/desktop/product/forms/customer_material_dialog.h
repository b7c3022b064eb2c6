#pragma once

#include "components/desktop/product/forms/stock_correction_logic.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class InputUnitNumber2;
class LocalUnitBloc;
class MatBatchVo;
class NodeFormField;
class NodeOperationReceipt;
class QVBoxLayout;
class StockVo;
class TextInput;

// "客供料入库": material a customer supplies, as a new batch or as more of an earlier
// customer-material batch ("补料模式"), optionally with a customer order made with it.
class CustomerMaterialDialog : public QWidget {
    Q_OBJECT
public:
    CustomerMaterialDialog(std::optional<QString> itemId, std::shared_ptr<StockVo> stock,
                           std::optional<QStringList> routeNodeIds,
                           std::function<void(const NodeOperationReceipt&)> onCompleted, QWidget* parent = nullptr);

    const stock_correction::CustomerMaterialDraft& draft() const { return _draft; }
    bool refillMode() const { return _refill; }
    bool orderSectionShown() const;
    QWidget* orderSection() const { return _orderSection; }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    AsyncCommonDialogButton* footer() const { return _footer; }

    void setRefillMode(bool on);
    void batchPicked(const std::shared_ptr<MatBatchVo>& batch);
    void customerChosen(const std::optional<QString>& customerId);
    void setWithOrder(bool on);
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void calculateNumberByWeight();
    QCoro::Task<bool> save();

private:
    void refreshSelectedBatchEligibility(const std::shared_ptr<MatBatchVo>& batch, bool defaultOnBatchSelection);
    void scheduleRebuild();
    void rebuild();

    std::optional<QString> _itemId;
    std::shared_ptr<StockVo> _stock;
    std::optional<QStringList> _routeNodeIds;
    std::function<void(const NodeOperationReceipt&)> _onCompleted;
    const LocalUnitBloc& _units;
    stock_correction::CustomerMaterialDraft _draft;
    bool _hasOrderPriceW = false;
    bool _refill = false;
    bool _newBatchEligible = false;
    std::shared_ptr<MatBatchVo> _selectedBatch;
    bool _selectedBatchEligible = false;
    bool _rebuildScheduled = false;

    QVBoxLayout* _bodyLayout = nullptr;
    QWidget* _body = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    NodeFormField* _batchField = nullptr;
    NodeFormField* _customerField = nullptr;
    QWidget* _orderSection = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
