#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class BaseProcessVo;
struct BizTagBinderOptions;
struct BizTagBinderServices;
class QLabel;
class QVBoxLayout;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;
class VMComboBox;
class StockBatchVo;
class StockDistributedVo;
class VMSwitch;

// A labelled field of a flow form: the caption (with a red mark when required) above the input.
QWidget* flowFormField(const QString& caption, QWidget* input, bool required, QWidget* parent);

// Takes the focus from a control inside `content` before the content is rebuilt: a focused
// input must not see its focus leave while it is being destroyed.
void flowFormReleaseFocus(QWidget* content);

// Empties a flow form's body before it is drawn again: the focus leaves it, `first` (a tag
// panel that must go before the controller it works on) is deleted, then every row.
void flowFormClearBody(QWidget* content, QVBoxLayout* body, QWidget* first = nullptr);

// Whether the workspace dialog holding `form` is still open (true outside a dialog).
bool flowFormDialogAlive(const QWidget* form);

// The footer's submit button, at the bottom of `outer` when given; it runs `save` and stays
// busy meanwhile.
AsyncCommonDialogButton* flowFormSubmitButton(QWidget* form, QVBoxLayout* outer, const QString& text,
                                              const QString& name, std::function<QCoro::Task<bool>()> save);

// The tag panel prints its labels with the record's batch; nothing once `form` is gone.
void flowFormPrintLabelsWithRecord(BizTagBinderOptions& options, QWidget* form,
                                   const std::shared_ptr<StockAllocationVo>& record,
                                   const BizTagBinderServices* services);

// A node's batch lines as the batch pickers take them.
std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(
    const std::optional<std::vector<StockBatchVo>>& list);
std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(const std::vector<StockDistributedVo>& list);

// The title bar of a flow form: the movement's title and, where the form offers one, the
// switch "回退模式".
class FlowFormTitleBar : public QWidget {
    Q_OBJECT
public:
    FlowFormTitleBar(const QString& title, bool withSwitch, bool returnMode, std::function<void(bool)> onSwitch,
                     QWidget* parent = nullptr);
    void setTitle(const QString& title, bool returnMode);
    QLabel* titleLabel() const { return _title; }
    // None when the form offers no switch.
    VMSwitch* returnSwitch() const { return _switch; }

private:
    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    std::function<void(bool)> _onSwitch;
};

// The frame every desktop flow form shares: the title bar above a scrolling body; the form adds
// its footer below.
struct FlowFormFrame {
    QVBoxLayout* outer = nullptr;
    FlowFormTitleBar* title = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* body = nullptr;
};
// The title is the movement type's.
FlowFormFrame buildFlowFormFrame(QWidget* form, const QString& scrollName, const QString& allocType, bool withSwitch,
                                 bool returnMode, std::function<void(bool)> onSwitch);
// The same for a form with a `session()`: the switch turns the session's return mode.
template <class Form>
FlowFormFrame buildFlowFormFrameOf(Form* form, const QString& scrollName, bool withSwitch, bool returnMode) {
    QPointer<Form> self(form);
    return buildFlowFormFrame(form, scrollName, form->session().allocType(), withSwitch, returnMode, [self](bool on) {
        if (self)
            self->session().setReturnMode(on);
    });
}

// Whether the tag panel must take new options: another target, total, batch or tag count.
bool flowFormBinderOptionsChanged(const BizTagBinderOptions& next, const BizTagBinderOptions& shown);

// The node's processes to choose from, each by its name or else the node's.
VMComboBox* flowFormProcessCombo(const StockVo& node, const std::shared_ptr<BaseProcessVo>& selected,
                                 const QString& placeholder,
                                 std::function<void(const std::shared_ptr<BaseProcessVo>&)> onChosen);

// Runs `job` once after the current frame, however often it is asked for before then.
class FlowFormFrameCoalescer {
public:
    explicit FlowFormFrameCoalescer(QWidget* owner) : _owner(owner) {}
    void schedule(std::function<void()> job);
    bool pending() const { return _pending; }

private:
    QWidget* _owner;
    bool _pending = false;
};
