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
class CustomerReceivableBillTable;
class DictionaryBLoC;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "确认收款": the customer's open bills to tick, filtered by number and date, the three totals
// that the draft spreads over them (or a split typed per bill), the receipt's own fields and
// an invoice registered with it. Every refused input becomes the message line.
class CustomerReceiptDialog : public QWidget {
    Q_OBJECT
public:
    using SaveAction = std::function<QCoro::Task<bool>(CustomerReceiptCreateRequest request)>;
    enum class ManualPart { received, advance, discount };

    CustomerReceiptDialog(QString customerId, std::vector<CustomerReceivableBillVo> bills,
                          std::optional<Decimal> availableAdvance, SaveAction onSave, AppClock& clock,
                          QWidget* parent = nullptr, DictionaryBLoC* dictionaries = nullptr);
    ~CustomerReceiptDialog() override;

    ReceiptDraftController& draft() const { return *_draft; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }
    bool amountsVisible() const { return _amountsVisible; }
    bool saving() const { return _saving; }
    bool canConfirm() const;
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* selectAllButton() const { return _selectAll; }
    CustomerReceivableBillTable* billTable() const { return _table; }
    const std::vector<CustomerReceivableBillVo>& filteredBills() const { return _filtered; }
    // The split shown: the draft's, or none when it cannot be computed.
    std::vector<CustomerReceiptApplicationVo> safeApplications() const;

    // The user's changes; a refusal becomes the validation message.
    void setBillSelected(const QString& billId, bool selected);
    void toggleFiltered();
    void setSearchText(const QString& text);
    void setRange(std::optional<QString> start, std::optional<QString> end);
    void setReceivedText(const QString& text);
    void setAdvanceText(const QString& text);
    void setDiscountText(const QString& text);
    void setUseAdvance(bool useAdvance);
    void setManualAmount(const QString& billId, ManualPart part, const QString& text);
    void setAllocationDetailsShown(bool shown);
    void setInvoiceOn(bool on);
    QCoro::Task<> save();

private:
    void apply(const std::function<void()>& change);
    void refresh();
    void rebuildAllocation();
    void markSaving(bool saving);

    QString _customerId;
    SaveAction _onSave;
    AppClock& _clock;
    DictionaryBLoC* _dictionaries;
    std::vector<CustomerReceivableBillVo> _candidates;
    // The candidates that pass the search and range, kept so a tick copies no bills.
    std::vector<CustomerReceivableBillVo> _filtered;
    std::unique_ptr<ReceiptDraftController> _draft;
    bool _amountsVisible = true;
    bool _invoiceOn = false;
    bool _saving = false;
    bool _showAllocationDetails = false;
    QString _search;
    std::optional<QString> _rangeStart;
    std::optional<QString> _rangeEnd;
    std::optional<QString> _validationMessage;
    CustomerReceivableBillTable* _table;
    QPushButton* _selectAll;
    QLabel* _selectedCount;
    QPushButton* _detailsToggle;
    QWidget* _allocationArea;
    QVBoxLayout* _allocationHolder;
    QPointer<QWidget> _allocation;
    QLineEdit* _received;
    QLineEdit* _advance;
    QLineEdit* _discount;
    QList<QWidget*> _masks;
    QCheckBox* _useAdvance;
    QLabel* _advanceText;
    QLineEdit* _code;
    QLineEdit* _memo;
    QCheckBox* _invoice;
    QWidget* _invoiceFields;
    QLineEdit* _invoiceNo;
    QLineEdit* _invoiceAmount;
    QLineEdit* _invoiceMemo;
    QLabel* _message;
    QList<QLabel*> _summary;
    QPushButton* _cancel;
    QPushButton* _confirm;
};
