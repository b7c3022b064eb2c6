#pragma once

#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/purchase_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class AsyncCommonDialogButton;
class BizTagBinder;
class BizTagBinderController;
struct BizTagBinderServices;
class FlowFormTitleBar;
class InputUnitNumber2;
class NodeFormField;
class QLabel;
class QToolButton;
class QVBoxLayout;

using InwareshPurchaseDialogInputs = PurchaseFormInputs;

// The desktop purchase receipt ("RG") and return ("CGT") of a purchase node: supplier,
// quantity, batch, weight, price, shelf and the tags of the goods, posted as one movement.
// Completes its workspace dialog with true after a successful save.
class InwareshPurchaseDialog : public QWidget {
    Q_OBJECT
public:
    InwareshPurchaseDialog(InwareshPurchaseDialogInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~InwareshPurchaseDialog() override;

    PurchaseSession& session() const { return *_s; }
    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _s->record(); }
    FlowFormTitleBar* titleBar() const { return _title; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    NodeFormField* supplierField() const { return _supplierField; }
    QWidget* weightRow() const { return _weightRow; }
    QLabel* weightHint() const { return _weightHint; }
    QToolButton* calculateButton() const { return _calculate; }
    QWidget* taskRow() const { return _taskRow; }
    QWidget* batchControl() const { return _batchControl; }
    QWidget* priceControl() const { return _price; }
    BizTagBinder* tagBinder() const { return _binder; }
    AsyncCommonDialogButton* saveButton() const { return _button; }

    // Whether the movement was stored (the dialog is then completed).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();

private:
    struct Shape {
        bool returnMode = false;
        bool withTask = false;
        bool weightUnit = false;
        QString supplierId;
        qint64 stockType = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void rebuildBody();
    void makeButton(bool returnMode);
    void refresh();
    bool alive() const;
    BizTagBinderOptions binderOptions();

    std::unique_ptr<PurchaseSession> _s;
    AppClock& _clock;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    FlowFormFrameCoalescer _rebuild{this};
    Shape _shown;

    QVBoxLayout* _outer = nullptr;
    FlowFormTitleBar* _title = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    NodeFormField* _supplierField = nullptr;
    QWidget* _weightRow = nullptr;
    InputUnitNumber2* _weightInput = nullptr;
    QLabel* _weightHint = nullptr;
    QToolButton* _calculate = nullptr;
    QWidget* _taskRow = nullptr;
    QWidget* _batchControl = nullptr;
    QWidget* _price = nullptr;
    BizTagBinder* _binder = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
};
