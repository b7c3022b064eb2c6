#pragma once

#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/stock_out_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class AsyncCommonDialogButton;
class BizTagBinder;
struct BizTagBinderServices;
class InputUnitNumber2;
class NodeFormField;
class QToolButton;
class QVBoxLayout;

using OutwarehsStockDialogInputs = StockOutFormInputs;

// The desktop stock-out of a node's stock to the next node ("CS", or "CW" towards a processor)
// and its return ("RST"/"RWT"), a return in a bad state posted as scrap with the employee
// responsible. Completes its workspace dialog with true after a successful save.
class OutwarehsStockDialog : public QWidget {
    Q_OBJECT
public:
    OutwarehsStockDialog(OutwarehsStockDialogInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~OutwarehsStockDialog() override;

    StockOutSession& session() const { return *_s; }
    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _s->record(); }
    FlowFormTitleBar* titleBar() const { return _title; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    NodeFormField* whoField() const { return _whoField; }
    QWidget* processField() const { return _processField; }
    QWidget* stateField() const { return _stateField; }
    QWidget* batchControl() const { return _batchControl; }
    QWidget* weightFields() const { return _weightFields; }
    BizTagBinder* tagBinder() const { return _binder; }
    AsyncCommonDialogButton* saveButton() const { return _button; }
    // Refreshes the layout ran; batch choices within one frame make one.
    int refreshCount() const { return _refreshes; }
    // A batch chosen in the picker (also the picker's own choice).
    void batchChosen(const std::optional<QString>& batchId);

    // Whether the movement was stored (the dialog is then completed).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();

private:
    struct Shape {
        bool returnMode = false;
        qint64 stockType = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void rebuildBody();
    void makeButton(bool returnMode);
    void refresh();
    bool alive() const;
    BizTagBinderOptions binderOptions();

    std::unique_ptr<StockOutSession> _s;
    AppClock& _clock;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    FlowFormFrameCoalescer _rebuild{this};
    FlowFormFrameCoalescer _batchRefresh{this};
    Shape _shown;
    int _refreshes = 0;

    QVBoxLayout* _outer = nullptr;
    FlowFormTitleBar* _title = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    NodeFormField* _whoField = nullptr;
    QWidget* _processField = nullptr;
    QWidget* _stateField = nullptr;
    QWidget* _batchControl = nullptr;
    QWidget* _weightFields = nullptr;
    QToolButton* _calculate = nullptr;
    BizTagBinder* _binder = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
    bool _buttonReturn = false;
};
