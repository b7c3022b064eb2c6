#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class AppClock;
class DictionaryBLoC;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "新建预收款单": records a new advance of one customer. It checks nothing itself: the
// server refuses a missing date or amount and the dialog then stays open.
class CustomerAdvanceDialog : public QWidget {
    Q_OBJECT
public:
    using SaveAction = std::function<QCoro::Task<bool>(CustomerAdvanceVo advance)>;

    CustomerAdvanceDialog(QString customerId, SaveAction onSave, AppClock& clock,
                          DictionaryBLoC* dictionaries = nullptr, QWidget* parent = nullptr);

    const CustomerAdvanceVo& advance() const { return _advance; }
    QLineEdit* codeBox() const { return _code; }
    QLineEdit* amountBox() const { return _amount; }
    QPlainTextEdit* memoBox() const { return _memo; }
    QPushButton* saveButton() const { return _save; }
    bool saving() const { return _saving; }

    // Writes the inputs into the advance, then saves; closes with true when saved.
    QCoro::Task<> save();

private:
    void applyFormValues();

    SaveAction _onSave;
    AppClock& _clock;
    CustomerAdvanceVo _advance;
    QLineEdit* _code;
    QLineEdit* _amount;
    QPlainTextEdit* _memo;
    QPushButton* _save;
    bool _saving = false;
};
