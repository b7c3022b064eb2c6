#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class DictionaryBLoC;
class QVBoxLayout;

struct CustomerReceivableDetailPanelConfig {
    CustomerReceivableBillVo bill;
    bool loading = false;
    std::function<QCoro::Task<bool>(CustomerReceivableBillVo draft)> onSave;
    // Refreshes the bill's lines from its stock movements.
    std::function<QCoro::Task<bool>(QString id)> onSync;
    std::function<QCoro::Task<bool>(QString id)> onCancel;
    std::function<void()> onMutated;
    // No print action without it.
    std::function<void(const CustomerReceivableBillVo& bill)> onPrint;
    DictionaryBLoC* dictionaries = nullptr;
};

// One stored receivable bill of the account dialog: header, amounts and lines, with editing,
// line synchronisation and cancelling ("撤销") under the bill's edit policy.
class CustomerReceivableDetailPanel : public QWidget {
    Q_OBJECT
public:
    CustomerReceivableDetailPanel(CustomerReceivableDetailPanelConfig config, AppClock& clock,
                                  QWidget* parent = nullptr);
    ~CustomerReceivableDetailPanel() override;

    // Another bill resets the panel; a reload of the same bill only while not editing.
    void setConfig(CustomerReceivableDetailPanelConfig config);

    bool editing() const { return _editing; }
    bool busy() const { return _busy; }
    bool confirmingCancel() const { return _confirmingCancel; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }
    const CustomerReceivableBillVo& draft() const { return _draft; }

    void startEdit();
    void cancelEdit();
    void requestCancel();
    void backFromCancel();
    QCoro::Task<> save();
    QCoro::Task<> cancelDocument();
    QCoro::Task<> syncAllocationSnapshot();

    void setCodeText(const QString& text) { _codeText = text; }
    void setAmountText(const QString& text) { _amountText = text; }
    void setMemoText(const QString& text) { _memoText = text; }
    void setReceivableDate(const std::optional<QString>& date) { _draft.receivableDate = date; }

private:
    void resetDraft();
    void setBusy(bool busy);
    void rebuild();
    QCoro::Task<> runWrite(std::function<QCoro::Task<bool>(QString id)> write, bool closesConfirmation);
    QString dictionaryText(const QString& type, const std::optional<QString>& value) const;

    CustomerReceivableDetailPanelConfig _config;
    AppClock& _clock;
    CustomerReceivableBillVo _draft;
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
