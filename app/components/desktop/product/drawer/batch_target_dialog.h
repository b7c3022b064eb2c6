#pragma once

#include "model/biz/mat_batch_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>

class AppClock;
class QLabel;
class VMDatePicker;
class TextInput;

// "设置批次目标": the batch's target finish time and memo. Saves a copy that carries only
// id, target time, target node and memo, and completes with it.
class BatchTargetDialog : public QFrame {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<CommonMessage>(QString path, JsonValue body)>;

    BatchTargetDialog(const MatBatchVo& batch, Save saver, AppClock& clock, QWidget* parent = nullptr);

    // The copy that "保存" posts.
    static MatBatchVo targetCopy(const MatBatchVo& batch);

    const MatBatchVo& copy() const { return _copy; }
    VMDatePicker* datePicker() const { return _date; }
    TextInput* memoInput() const { return _memo; }
    QLabel* dateError() const { return _dateError; }
    QCoro::Task<> save();
    // Set once the save went through (the dialog has completed).
    bool saved() const { return _saved; }

private:
    MatBatchVo _copy;
    Save _save;
    VMDatePicker* _date = nullptr;
    TextInput* _memo = nullptr;
    QLabel* _dateError = nullptr;
    bool _saved = false;
};
