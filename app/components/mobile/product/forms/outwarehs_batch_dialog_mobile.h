#pragma once

#include "components/desktop/product/forms/picking_session.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class AppClock;
class BizTagBinderMobile;
class FlowFormFrameCoalescer;
class InputUnitNumber2;
class NodeFormField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class VMSwitch;

// Material picking and return as a full mobile page over the desktop form's rows and steps:
// one card per material; pops itself with true after a successful save.
class OutwarehsBatchDialogMobile : public QWidget {
    Q_OBJECT
public:
    OutwarehsBatchDialogMobile(PickingFormInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~OutwarehsBatchDialogMobile() override;

    PickingSession& session() const { return *_s; }
    QLabel* titleLabel() const { return _title; }
    VMSwitch* returnSwitch() const { return _switch; }
    QLabel* sectionTitle() const { return _sectionTitle; }
    NodeFormField* partnerField() const { return _partnerField; }
    InputUnitNumber2* targetInput() const { return _target; }
    // The quantity inputs of the material cards, in row order.
    QList<InputUnitNumber2*> quantityInputs() const { return _quantities; }
    QList<BizTagBinderMobile*> binders() const { return _binders; }
    QPushButton* submitButton() const { return _submit; }

    // Whether the movements were stored (the page then pops with true).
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
    void refresh();
    void rebuild();
    QWidget* materialCard(int row);
    bool shown() const { return !_closed; }

    std::unique_ptr<PickingSession> _s;
    AppClock& _clock;
    std::unique_ptr<FlowFormFrameCoalescer> _rebuild;
    Shape _shown;
    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _body = nullptr;
    QLabel* _sectionTitle = nullptr;
    NodeFormField* _partnerField = nullptr;
    InputUnitNumber2* _target = nullptr;
    QList<InputUnitNumber2*> _quantities;
    QList<BizTagBinderMobile*> _binders;
    QPushButton* _submit = nullptr;
    bool _submitting = false;
    bool _closed = false;
};
