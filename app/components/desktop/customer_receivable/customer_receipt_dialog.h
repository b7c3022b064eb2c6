#pragma once

#include "components/common/customer_receivable/receipt_draft_controller.h"
#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The create-receipt dialog: the customer's open bills with check boxes, the three totals
// that the draft spreads over them, the receipt's own fields and the invoice switch.
class CustomerReceiptDialog : public QWidget {
    Q_OBJECT
public:
    using SaveAction = std::function<QCoro::Task<bool>(CustomerReceiptCreateRequest request)>;

    CustomerReceiptDialog(QString customerId, std::vector<CustomerReceivableBillVo> bills,
                          std::optional<Decimal> availableAdvance, SaveAction onSave, AppClock& clock,
                          QWidget* parent = nullptr);
    ~CustomerReceiptDialog() override;

    ReceiptDraftController& draft() const { return *_draft; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }
    bool amountsVisible() const { return _amountsVisible; }
    bool saving() const { return _saving; }
    bool canConfirm() const;
    QPushButton* confirmButton() const { return _confirm; }
    QTableWidget* billTable() const { return _table; }

    // The user's changes; a refusal becomes the validation message.
    void setBillSelected(const QString& billId, bool selected);
    void setReceivedText(const QString& text);
    void setAdvanceText(const QString& text);
    void setDiscountText(const QString& text);
    void setUseAdvance(bool useAdvance);
    void setInvoiceOn(bool on);
    QCoro::Task<> save();

private:
    void apply(const std::function<void()>& change);
    void refresh();

    QString _customerId;
    SaveAction _onSave;
    AppClock& _clock;
    std::vector<CustomerReceivableBillVo> _candidates;
    std::unique_ptr<ReceiptDraftController> _draft;
    bool _amountsVisible = true;
    bool _invoiceOn = false;
    bool _saving = false;
    std::optional<QString> _validationMessage;
    QTableWidget* _table;
    QLineEdit* _received;
    QLineEdit* _advance;
    QLineEdit* _discount;
    QCheckBox* _useAdvance;
    QLineEdit* _code;
    QLineEdit* _memo;
    QCheckBox* _invoice;
    QLineEdit* _invoiceNo;
    QLineEdit* _invoiceMemo;
    QLabel* _message;
    QLabel* _summary;
    QPushButton* _cancel;
    QPushButton* _confirm;
};
