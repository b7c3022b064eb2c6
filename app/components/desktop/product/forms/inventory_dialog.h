#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class BizTagBinder;
struct BizTagBinderOptions;
struct BizTagBinderServices;
class InputUnitNumber2;
class LocalUnitBloc;
class MatBatchVo;
class NodeOperationReceipt;
class QLabel;
class QVBoxLayout;
class StockAllocationVo;
class StockBatchVo;
class StockVo;
class VMSwitch;

// What an inventory correction is opened with.
struct InventoryDialogInputs {
    std::optional<QString> preferredBatchId;
    std::optional<QString> itemId;
    QString allocType = QStringLiteral("RP");  // "RP" surplus, "CP" loss
    bool countMode = false;
    std::shared_ptr<StockVo> stock;
    std::function<void(const NodeOperationReceipt&)> onCompleted;
    // In base units; expressed in the node's unit.
    std::optional<Decimal> preset;
    std::optional<QStringList> routeNodeIds;
    std::shared_ptr<MatBatchVo> fixedBatch;
};

// The inventory surplus, loss or count of one node, posted as one movement.
class InventoryDialog : public QWidget {
    Q_OBJECT
public:
    explicit InventoryDialog(InventoryDialogInputs inputs, QWidget* parent = nullptr);
    ~InventoryDialog() override;

    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    bool countMode() const { return _countMode; }
    void setCountMode(bool on);
    void stockTypeChanged(qint64 stockType);
    QLabel* titleLabel() const { return _title; }
    QLabel* originLabel() const { return _origin; }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    QWidget* batchField() const { return _batch; }
    BizTagBinder* tagBinder() const { return _binder; }
    VMSwitch* modeSwitch() const { return _switch; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    const std::optional<std::vector<StockBatchVo>>& batchList() const { return _batchList; }
    BizTagList& tags() { return _tags; }
    QCoro::Task<bool> save();

private:
    bool showTagBinder() const;
    void buildBody();
    void rebuildBatchField();
    void refreshOrigin();
    void applyTagContext();
    BizTagBinderOptions binderOptions();
    void refreshBinder();
    QCoro::Task<> loadStockBatchs();

    InventoryDialogInputs _in;
    const LocalUnitBloc& _units;
    std::shared_ptr<StockAllocationVo> _record;
    bool _countMode;
    Decimal _unitQuantity;
    std::optional<std::vector<StockBatchVo>> _batchList;
    BizTagList _tags;
    std::unique_ptr<BizTagBinderServices> _binderServices;

    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    QVBoxLayout* _bodyLayout = nullptr;
    QWidget* _body = nullptr;
    QLabel* _origin = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    QWidget* _batchHost = nullptr;
    QWidget* _batch = nullptr;
    BizTagBinder* _binder = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
