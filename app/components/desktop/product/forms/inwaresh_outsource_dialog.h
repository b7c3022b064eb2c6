#pragma once

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/outsource_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class AsyncCommonDialogButton;
class BizTagBinder;
struct BizTagBinderServices;
class QLabel;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class ReportingMaterialActions;

using InwareshOutsourceDialogInputs = OutsourceFormInputs;

// The desktop outsourcing receipt ("RW") and return ("CWT") of an outsourced node: processor,
// quantity, weight, batch, price, task, shelf, the materials the processor consumed and the
// tags of the goods, posted as one movement. Completes its workspace dialog with true after a
// successful save.
class InwareshOutsourceDialog : public QWidget {
    Q_OBJECT
public:
    InwareshOutsourceDialog(InwareshOutsourceDialogInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~InwareshOutsourceDialog() override;
    QSize sizeHint() const override;

    OutsourceSession& session() const { return *_s; }
    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _s->record(); }
    FlowFormTitleBar* titleBar() const { return _title; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    QWidget* weightField() const { return _weightField; }
    QToolButton* calculateButton() const { return _calculate; }
    QWidget* partnerControl() const { return _partner; }
    QWidget* taskRow() const { return _taskRow; }
    QWidget* batchControl() const { return _batchControl; }
    QWidget* priceControl() const { return _price; }
    QTableWidget* materialTable() const { return _materialTable; }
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
        qint64 stockType = 0;
        QString partnerId;
        bool linker = false;
        int rows = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void rebuildBody();
    void rebuildFoot();
    void refresh();
    bool alive() const;
    BizTagBinderOptions binderOptions();
    InputUnitNumberConfig numberConfig();
    InputUnitNumberConfig consumeConfig(int row);
    QWidget* materialCell(int row, int column);
    QWidget* batchField();

    std::unique_ptr<OutsourceSession> _s;
    AppClock& _clock;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    FlowFormFrameCoalescer _rebuild{this};
    Shape _shown;

    QVBoxLayout* _outer = nullptr;
    FlowFormTitleBar* _title = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    QWidget* _weightField = nullptr;
    QToolButton* _calculate = nullptr;
    QWidget* _partner = nullptr;
    QWidget* _taskRow = nullptr;
    QWidget* _batchControl = nullptr;
    QWidget* _price = nullptr;
    QTableWidget* _materialTable = nullptr;
    BizTagBinder* _binder = nullptr;
    ReportingMaterialActions* _actions = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
    bool _footReturn = false;
};
