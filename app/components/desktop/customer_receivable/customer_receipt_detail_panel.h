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

struct CustomerReceiptDetailPanelConfig {
    CustomerReceiptVo receipt;
    bool loading = false;
    std::function<QCoro::Task<bool>(CustomerReceiptVo draft)> onSave;
    std::function<QCoro::Task<bool>(QString id)> onCancel;
    std::function<void()> onMutated;
    DictionaryBLoC* dictionaries = nullptr;
};

// One stored receipt of the account dialog: its fields, invoice, amounts and the bills it
// settled, with editing and cancelling. A cancelled receipt ("R") is read-only.
class CustomerReceiptDetailPanel : public QWidget {
    Q_OBJECT
public:
    CustomerReceiptDetailPanel(CustomerReceiptDetailPanelConfig config, AppClock& clock,
                               QWidget* parent = nullptr);
    ~CustomerReceiptDetailPanel() override;

    void setConfig(CustomerReceiptDetailPanelConfig config);

    bool editing() const { return _editing; }
    bool busy() const { return _busy; }
    bool confirmingCancel() const { return _confirmingCancel; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }
    const CustomerReceiptVo& draft() const { return _draft; }

    void startEdit();
    void cancelEdit();
    void requestCancel();
    void backFromCancel();
    QCoro::Task<> save();
    QCoro::Task<> cancelDocument();

    void setReceiptDate(const std::optional<QString>& date) { _draft.receiptDate = date; }
    void setInvoiced(bool invoiced) {
        _draft.invoiced = invoiced ? QStringLiteral("Y") : QStringLiteral("N");
    }
    void setInvoiceDate(const std::optional<QString>& date) { _draft.invoiceDate = date; }
    void setCodeText(const QString& text) { _codeText = text; }
    void setMemoText(const QString& text) { _memoText = text; }
    void setInvoiceNoText(const QString& text) { _invoiceNoText = text; }
    void setInvoiceAmountText(const QString& text) { _invoiceAmountText = text; }
    void setInvoiceMemoText(const QString& text) { _invoiceMemoText = text; }

private:
    void resetDraft();
    void setBusy(bool busy);
    void rebuild();
    QString dictionaryText(const QString& type, const std::optional<QString>& value) const;

    CustomerReceiptDetailPanelConfig _config;
    AppClock& _clock;
    CustomerReceiptVo _draft;
    QString _codeText;
    QString _memoText;
    QString _invoiceNoText;
    QString _invoiceAmountText;
    QString _invoiceMemoText;
    bool _editing = false;
    bool _busy = false;
    bool _confirmingCancel = false;
    std::optional<QString> _validationMessage;
    QVBoxLayout* _layout;
    QPointer<QWidget> _body;
};
