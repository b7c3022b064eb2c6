#pragma once

#include "model/biz/process/process_feedback_vo.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class AsyncCommonDialogButton;
class BasicLocalVo;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SelectLocal;
class VMSwitch;

namespace feedback_update {

// The employees a record may be given: of its team (when it has one) and holding its
// employee type (when it has one).
bool employeOffered(const BasicLocalVo& employe, const ProcessFeedbackVo& record);

}  // namespace feedback_update

// "修改加工记录": employee, duration, memo and a price of this record alone. The record is
// loaded afresh first; saving is offered only once it has loaded, so that a failed load
// never posts a record holding nothing but its id.
class Feedbackupdatedialog : public QWidget {
    Q_OBJECT
public:
    explicit Feedbackupdatedialog(ProcessFeedbackVo record, QWidget* parent = nullptr);

    const ProcessFeedbackVo& feedback() const { return _record; }
    bool loaded() const { return _loaded; }
    SelectLocal* employePicker() const { return _employe; }
    QLabel* employeError() const { return _employeError; }
    VMSwitch* overrideSwitch() const { return _override; }
    QLineEdit* priceEdit() const { return _price; }
    QLabel* note() const { return _note; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    void setEmploye(const std::shared_ptr<BasicLocalVo>& employe);
    void setOverride(bool on);
    bool validate();
    QCoro::Task<> save();

private:
    QCoro::Task<> load();
    void rebuild();

    ProcessFeedbackVo _given;
    ProcessFeedbackVo _record;
    bool _loaded = false;
    QVBoxLayout* _rows = nullptr;
    QWidget* _form = nullptr;
    SelectLocal* _employe = nullptr;
    QLabel* _employeError = nullptr;
    VMSwitch* _override = nullptr;
    QLineEdit* _price = nullptr;
    QLabel* _note = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
