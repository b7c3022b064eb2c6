#pragma once

#include "components/desktop/product/forms/purchase_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class BizTagBinderMobile;
class FlowFormFrameCoalescer;
class InputUnitNumber2;
class InwarehsWeightFields;
class NodeFormField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class VMSwitch;

// The purchase receipt and return as a full mobile page over the desktop form's record and
// steps; pops itself with true after a successful save.
class InwareshPurchaseDialogMobile : public QWidget {
    Q_OBJECT
public:
    InwareshPurchaseDialogMobile(PurchaseFormInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~InwareshPurchaseDialogMobile() override;

    PurchaseSession& session() const { return *_s; }
    QLabel* titleLabel() const { return _title; }
    // None when the page was given a task or scanned tags.
    VMSwitch* returnSwitch() const { return _switch; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    NodeFormField* supplierField() const { return _supplierField; }
    QWidget* taskRow() const { return _taskRow; }
    QWidget* sourceRow() const { return _sourceRow; }
    QWidget* batchControl() const { return _batchControl; }
    InwarehsWeightFields* weightFields() const { return _weightFields; }
    BizTagBinderMobile* tagBinder() const { return _binder; }
    QPushButton* submitButton() const { return _submit; }

    // Whether the movement was stored (the page then pops with true).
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
    void refresh();
    void rebuild();
    void rebuildWeights();
    bool shown() const { return !_closed; }

    std::unique_ptr<PurchaseSession> _s;
    AppClock& _clock;
    std::unique_ptr<FlowFormFrameCoalescer> _rebuild;
    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    NodeFormField* _supplierField = nullptr;
    QWidget* _taskRow = nullptr;
    QWidget* _sourceRow = nullptr;
    QWidget* _batchControl = nullptr;
    InwarehsWeightFields* _weightFields = nullptr;
    QWidget* _weightHolder = nullptr;
    bool _weightsCalculable = false;
    Shape _shown;
    BizTagBinderMobile* _binder = nullptr;
    QPushButton* _submit = nullptr;
    bool _closed = false;
};
