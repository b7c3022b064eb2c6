#pragma once

#include "components/desktop/product/forms/flow_form_save.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class VMSwitch;

// The frame every mobile flow form page shares: a white bar with the back button, the title
// and, where the page offers it, the switch "退回"; below it a grey scrolling body. Object names
// start with `prefix` ("…Bar", "…Back", "…Return", "…Content").
struct FlowFormMobileFrame {
    QLabel* title = nullptr;
    // None without a switch.
    VMSwitch* returnSwitch = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* body = nullptr;
};
FlowFormMobileFrame buildFlowFormMobileFrame(QWidget* page, const QString& prefix, const QString& title,
                                             bool withSwitch, bool returnMode, std::function<void(bool)> onSwitch);
// The same for a page with a `session()`: the switch turns the session's return mode (with
// `extra` as its further arguments).
template <class Page, class... Extra>
FlowFormMobileFrame buildFlowFormMobileFrameOf(Page* page, const QString& prefix, const QString& title, bool withSwitch,
                                               bool returnMode, Extra... extra) {
    QPointer<Page> self(page);
    return buildFlowFormMobileFrame(page, prefix, title, withSwitch, returnMode, [self, extra...](bool on) {
        if (self)
            self->session().setReturnMode(on, extra...);
    });
}

// The page's wide blue submit button; a click runs `save`, with the button off meanwhile when
// `offWhileSaving`.
QPushButton* flowFormMobileSubmitButton(QWidget* parent, const QString& name, const QString& text,
                                        bool offWhileSaving, std::function<QCoro::Task<bool>()> save);

// Pops the page with true once it saved.
void flowFormMobilePopSaved(QWidget* page);

// Runs a page's step: a success hands its session's receipt and pops the page with true.
template <class Page>
QCoro::Task<bool> runFlowFormPageSave(Page* page, FlowFormSaveStep step) {
    QPointer<Page> self(page);
    step.handReceipt = [self] {
        if (self)
            self->session().handReceipt();
    };
    step.finish = [self] {
        if (self)
            flowFormMobilePopSaved(self.data());
    };
    return runFlowFormSave(page, std::move(step));
}
