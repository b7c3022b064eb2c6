#pragma once

#include "components/desktop/customer_receivable/customer_finance_detail_frame.h"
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
class CustomerReceiptDetailPanel : public CustomerFinanceDetailFrame {
    Q_OBJECT
public:
    CustomerReceiptDetailPanel(CustomerReceiptDetailPanelConfig config, AppClock& clock,
                               QWidget* parent = nullptr);
    ~CustomerReceiptDetailPanel() override;

    void setConfig(CustomerReceiptDetailPanelConfig config);

    const CustomerReceiptVo& draft() const { return _draft; }

    QCoro::Task<> save() override;

    void setReceiptDate(const std::optional<QString>& date) { _draft.receiptDate = date; }
    void setReceiptWay(const std::optional<QString>& way) { _draft.receiptWay = way; }
    void setInvoiced(bool invoiced) {
        _draft.invoiced = invoiced ? QStringLiteral("Y") : QStringLiteral("N");
    }
    void setInvoiceDate(const std::optional<QString>& date) { _draft.invoiceDate = date; }
    void setCodeText(const QString& text) { _codeText = text; }
    void setMemoText(const QString& text) { _memoText = text; }
    void setInvoiceNoText(const QString& text) { _invoiceNoText = text; }
    void setInvoiceAmountText(const QString& text) { _invoiceAmountText = text; }
    void setInvoiceMemoText(const QString& text) { _invoiceMemoText = text; }

protected:
    std::optional<QString> documentId() const override { return _config.receipt.id; }
    bool documentLoading() const override { return _config.loading; }
    bool mayEdit() const override { return _config.receipt.sts != QStringLiteral("R"); }
    bool mayCancel() const override { return _config.receipt.sts != QStringLiteral("R"); }
    QString title() const override;
    QString cancelQuestion() const override;
    std::function<QCoro::Task<bool>(QString id)> cancelWrite() const override { return _config.onCancel; }
    std::function<void()> mutated() const override { return _config.onMutated; }
    void resetDraft() override;
    void buildSections(QWidget* body, QVBoxLayout* layout) override;

private:
    CustomerReceiptDetailPanelConfig _config;
    CustomerReceiptVo _draft;
    QString _codeText;
    QString _memoText;
    QString _invoiceNoText;
    QString _invoiceAmountText;
    QString _invoiceMemoText;
};
