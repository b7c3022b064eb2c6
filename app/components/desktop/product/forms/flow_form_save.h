#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

class BizTagBinderController;
class CommonMessage;
class LocalUnitBloc;
class QWidget;
class StockAllocationVo;
class StockVo;

// One flow form's post and what follows it. The form is checked after every wait; any step
// left empty is skipped.
struct FlowFormSaveStep {
    QString path;
    JsonValue body;
    // After the reply: the form still stands for what it posted (same node and record, live dialog).
    std::function<bool()> current;
    // A refused reply (the shared client has shown why): the form redraws.
    std::function<void()> refused;
    // After the success toast and awaited: the batch-link follow-up.
    std::function<QCoro::Task<>(const CommonMessage& reply)> followUp;
    // After the success toast: the page is still shown.
    std::function<bool()> shown;
    std::function<void()> handReceipt;
    // Closes the form with true.
    std::function<void()> finish;
};

// Posts the step's body and, on success, toasts, follows up, hands the receipt and finishes;
// whether the movement was stored and the form finished.
QCoro::Task<bool> runFlowFormSave(QWidget* form, FlowFormSaveStep step);

// Completes the workspace dialog holding `form` with true.
void flowFormCompleteDialog(QWidget* form);

// Runs a desktop dialog's step: a success hands its session's receipt and completes the dialog.
template <class Form>
QCoro::Task<bool> runFlowFormDialogSave(Form* form, FlowFormSaveStep step) {
    QPointer<Form> self(form);
    step.handReceipt = [self] {
        if (self)
            self->session().handReceipt();
    };
    step.finish = [self] { flowFormCompleteDialog(self.data()); };
    return runFlowFormSave(form, std::move(step));
}

// The split record of a panel splitting its source tag goes into the record, else it is
// cleared (always when `skip`); false after the warning when it cannot be built.
bool flowFormPrepareTagSplit(StockAllocationVo& record, BizTagBinderController& controller, bool skip = false);

// The tag panel's options every stock receipt shares: the record's context on its tags, the
// node's part, even quantity sync, printing, QR codes and the panel's own scans. Conversions,
// unit checks, intent and splitting are the form's own.
BizTagBinderOptions flowFormReceiptBinderOptions(const StockAllocationVo& record, const StockVo& node,
                                                 BizTagList value, bool preset,
                                                 std::function<void(const BizTagList&)> onChanged,
                                                 std::function<void(const BizTagList&)> onAppended);
// The same for a session's record and tags: its panel's changes and reads go to the session.
template <class Session>
BizTagBinderOptions flowFormReceiptBinderOptionsOf(Session* session, const StockVo& node, bool preset) {
    QPointer<Session> self(session);
    return flowFormReceiptBinderOptions(
        *session->record(), node, session->recordTags(), preset,
        [self](const BizTagList& tags) {
            if (self)
                self->tagsChanged(tags);
        },
        [self](const BizTagList& all) {
            if (self)
                self->tagAppended(all);
        });
}

// The tag panel's unit conversions and unit-type check over the unit dictionary; `splitRules`
// takes the tag split's (base units checked, amounts back to 12 places, same base unit).
void flowFormSetTagUnits(BizTagBinderOptions& options, const LocalUnitBloc& units, bool splitRules);
