#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AppClock;
class DictionaryBLoC;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

struct CustomerAdvanceDetailPanelConfig {
    CustomerAdvanceVo advance;
    std::vector<CustomerReceiptVo> usages;
    bool loading = false;
    std::function<QCoro::Task<bool>(CustomerAdvanceVo draft)> onSave;
    std::function<QCoro::Task<bool>(QString id)> onCancel;
    std::function<void()> onMutated;
    // Dictionary texts; none shows the raw values.
    DictionaryBLoC* dictionaries = nullptr;
};

// One advance of the account dialog: its fields, amounts and the receipts that used it,
// with editing and cancelling ("撤销") under the advance's edit policy.
class CustomerAdvanceDetailPanel : public QWidget {
    Q_OBJECT
public:
    CustomerAdvanceDetailPanel(CustomerAdvanceDetailPanelConfig config, AppClock& clock,
                               QWidget* parent = nullptr);
    ~CustomerAdvanceDetailPanel() override;

    // The tab hands a new or reloaded advance: another id ends editing and confirming,
    // a reload of the same advance keeps the user's edits while editing or busy.
    void setConfig(CustomerAdvanceDetailPanelConfig config);

    bool editing() const { return _editing; }
    bool busy() const { return _busy; }
    bool confirmingCancel() const { return _confirmingCancel; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }
    const CustomerAdvanceVo& draft() const { return _draft; }

    void startEdit();
    void cancelEdit();
    void requestCancel();
    void backFromCancel();
    QCoro::Task<> save();
    QCoro::Task<> cancelDocument();

    void setCodeText(const QString& text);
    void setAmountText(const QString& text);
    void setMemoText(const QString& text);
    void setAdvanceDate(const std::optional<QString>& date);
    void setReceiptWay(const std::optional<QString>& way);

private:
    void resetDraft();
    void setBusy(bool busy);
    void rebuild();
    QString dictionaryText(const QString& type, const std::optional<QString>& value) const;

    CustomerAdvanceDetailPanelConfig _config;
    AppClock& _clock;
    CustomerAdvanceVo _draft;
    QString _codeText;
    QString _amountText;
    QString _memoText;
    bool _editing = false;
    bool _busy = false;
    bool _confirmingCancel = false;
    std::optional<QString> _validationMessage;
    QVBoxLayout* _layout;
    QPointer<QWidget> _body;
};
