#pragma once

#include "components/desktop/product/forms/stock_out_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class BizTagBinderMobile;
class FlowFormFrameCoalescer;
class InputUnitNumber2;
struct InputUnitNumberConfig;
class InwarehsWeightFields;
class NodeFormField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class VMSwitch;

// The stock-out to the next process ("出料") and its return as a full mobile page over the
// desktop form's record and steps; pops itself with true after a successful save.
class OutwarehsStockDialogMobile : public QWidget {
    Q_OBJECT
public:
    OutwarehsStockDialogMobile(StockOutFormInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~OutwarehsStockDialogMobile() override;

    StockOutSession& session() const { return *_s; }
    QLabel* titleLabel() const { return _title; }
    // None when the page was opened with tags.
    VMSwitch* returnSwitch() const { return _switch; }
    QLabel* sectionTitle() const { return _sectionTitle; }
    NodeFormField* whoField() const { return _whoField; }
    QWidget* stateField() const { return _stateField; }
    QWidget* processField() const { return _processField; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    InwarehsWeightFields* weightFields() const { return _weightFields; }
    QWidget* batchControl() const { return _batchControl; }
    // Out mode only.
    BizTagBinderMobile* binder() const { return _binder; }
    QPushButton* submitButton() const { return _submit; }
    // How often the page redrew after batch choices.
    int batchRefreshes() const { return _batchRefreshes; }

    // The batch pickers' report: stored at once, drawn once after the frame.
    void batchChosen(const std::optional<QString>& batchId);

    // Whether the movement was stored (the page then pops with true).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();

private:
    struct Shape {
        bool returnMode = false;
        bool charged = false;
        bool process = false;
        bool weightUnit = false;
        // A pick redraws its picker.
        QString who;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void refresh();
    void rebuild();
    void setSubmitting(bool on);
    InputUnitNumberConfig numberConfig();
    bool shown() const { return !_closed; }

    std::unique_ptr<StockOutSession> _s;
    AppClock& _clock;
    std::unique_ptr<FlowFormFrameCoalescer> _rebuild;
    std::unique_ptr<FlowFormFrameCoalescer> _batchRefresh;
    Shape _shown;
    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    QLabel* _sectionTitle = nullptr;
    NodeFormField* _whoField = nullptr;
    QWidget* _stateField = nullptr;
    QWidget* _processField = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    InwarehsWeightFields* _weightFields = nullptr;
    QWidget* _batchControl = nullptr;
    BizTagBinderMobile* _binder = nullptr;
    QPushButton* _submit = nullptr;
    bool _submitting = false;
    bool _closed = false;
    int _batchRefreshes = 0;
};
