#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

// The question before saving a batch that is not the oldest: "取消保存" gives false,
// "继续保存" true.
class BatchFifoConfirmContent : public QWidget {
    Q_OBJECT
public:
    explicit BatchFifoConfirmContent(QWidget* parent = nullptr);
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* continueButton() const { return _continue; }
    QLabel* textLabel() const { return _text; }

Q_SIGNALS:
    void chosen(bool saveAnyway);

private:
    QPushButton* _cancel;
    QPushButton* _continue;
    QLabel* _text;
};

// Asks before a desktop form saves a later batch than the first in line; true only when the
// user chooses to save anyway.
QCoro::Task<bool> confirmDesktopNonFifoBatchSave(QWidget* context);
