#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "components/desktop/product/forms/inventory_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderMobile;
class FormTextReadonly;
class InputUnitNumber2;
class LocalUnitBloc;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StockAllocationVo;
class StockBatchVo;
class VMSwitch;

// The full-page inventory surplus, loss or count of one node on mobile: the same record,
// request and receipt as the desktop dialog. Opened without a preset quantity or a fixed batch
// (those inputs are not read). Pops its page with true once stored.
class InventoryDialogMobile : public QWidget {
    Q_OBJECT
public:
    explicit InventoryDialogMobile(InventoryDialogInputs inputs, QWidget* parent = nullptr);
    ~InventoryDialogMobile() override;

    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    bool inventoryMode() const { return _inventoryMode; }
    void setInventoryMode(bool on);
    void stockTypeChanged(qint64 stockType);
    QLabel* titleLabel() const { return _title; }
    VMSwitch* modeSwitch() const { return _switch; }
    // "原结存" as shown (count mode only).
    FormTextReadonly* originText() const { return _origin; }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    QWidget* batchField() const { return _batch; }
    BizTagBinderMobile* tagBinder() const { return _binder; }
    QPushButton* submitButton() const { return _submit; }
    const std::optional<std::vector<StockBatchVo>>& batchList() const { return _batchList; }
    BizTagList& tags() { return _tags; }
    // The balance on record as "原结存" shows it.
    QString originAmountText() const;
    QCoro::Task<bool> submit();

Q_SIGNALS:
    void batchesLoaded();

private:
    bool showTagBinder() const;
    void rebuild();
    void rebuildBatchField();
    void refreshBinder();
    QCoro::Task<> loadStockBatchs();

    InventoryDialogInputs _in;
    const LocalUnitBloc& _units;
    std::shared_ptr<StockAllocationVo> _record;
    bool _inventoryMode;
    bool _submitting = false;
    std::optional<std::vector<StockBatchVo>> _batchList;
    BizTagList _tags;

    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    FormTextReadonly* _origin = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    QWidget* _batchHost = nullptr;
    QWidget* _batch = nullptr;
    BizTagBinderMobile* _binder = nullptr;
    QPushButton* _submit = nullptr;
};
