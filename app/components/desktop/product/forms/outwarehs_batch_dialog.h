#pragma once

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/product/forms/flow_form_layout.h"
#include "components/desktop/product/forms/picking_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class AsyncCommonDialogButton;
class BizTagBinder;
struct BizTagBinderOptions;
struct BizTagBinderServices;
class InputUnitNumber2;
class NodeFormField;
class QLabel;
class QTableWidget;
class QVBoxLayout;

using OutwarehsBatchDialogInputs = PickingFormInputs;

// The desktop material picking ("CS"/"CW") and return ("RST"/"RWT") of one product node: a
// row per material with its count, weight, batch, memo and tags, posted together. Completes
// its workspace dialog with true after a successful save.
class OutwarehsBatchDialog : public QWidget {
    Q_OBJECT
public:
    OutwarehsBatchDialog(OutwarehsBatchDialogInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~OutwarehsBatchDialog() override;
    QSize sizeHint() const override;

    PickingSession& session() const { return *_s; }
    FlowFormTitleBar* titleBar() const { return _title; }
    NodeFormField* partnerField() const { return _partnerField; }
    QLabel* dateLabel() const { return _dateLabel; }
    InputUnitNumber2* targetInput() const { return _target; }
    QTableWidget* table() const { return _table; }
    BizTagBinder* rowBinder(int row) const;
    AsyncCommonDialogButton* saveButton() const { return _button; }

    // Whether the movements were stored (the dialog is then completed).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();

private:
    struct Shape {
        bool returnMode = false;
        int rows = 0;
        QString weightRows;
        QString partnerId;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void rebuildBody();
    void makeButton(bool returnMode);
    void refresh();
    bool alive() const;
    QWidget* cell(int row, int column);
    InputUnitNumberConfig quantityConfig(int row);
    BizTagBinderOptions binderOptions(int row);

    std::unique_ptr<PickingSession> _s;
    AppClock& _clock;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    FlowFormFrameCoalescer _rebuild{this};
    Shape _shown;

    QVBoxLayout* _outer = nullptr;
    FlowFormTitleBar* _title = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    NodeFormField* _partnerField = nullptr;
    QLabel* _dateLabel = nullptr;
    InputUnitNumber2* _target = nullptr;
    QTableWidget* _table = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
    bool _buttonReturn = false;
};
