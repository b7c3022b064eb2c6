#pragma once

#include "components/desktop/customer_receivable/customer_finance_detail_frame.h"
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
class CustomerAdvanceDetailPanel : public CustomerFinanceDetailFrame {
    Q_OBJECT
public:
    CustomerAdvanceDetailPanel(CustomerAdvanceDetailPanelConfig config, AppClock& clock,
                               QWidget* parent = nullptr);
    ~CustomerAdvanceDetailPanel() override;

    // The tab hands a new or reloaded advance: another id ends editing and confirming,
    // a reload of the same advance keeps the user's edits while editing or busy.
    void setConfig(CustomerAdvanceDetailPanelConfig config);

    const CustomerAdvanceVo& draft() const { return _draft; }

    QCoro::Task<> save() override;

    void setCodeText(const QString& text) { _codeText = text; }
    void setAmountText(const QString& text) { _amountText = text; }
    void setMemoText(const QString& text) { _memoText = text; }
    void setAdvanceDate(const std::optional<QString>& date) { _draft.advanceDate = date; }
    void setReceiptWay(const std::optional<QString>& way) { _draft.receiptWay = way; }

protected:
    std::optional<QString> documentId() const override { return _config.advance.id; }
    bool documentLoading() const override { return _config.loading; }
    bool mayEdit() const override;
    bool mayCancel() const override;
    QString title() const override;
    QString cancelQuestion() const override;
    std::function<QCoro::Task<bool>(QString id)> cancelWrite() const override { return _config.onCancel; }
    std::function<void()> mutated() const override { return _config.onMutated; }
    void resetDraft() override;
    void buildSections(QWidget* body, QVBoxLayout* layout) override;

private:
    CustomerAdvanceDetailPanelConfig _config;
    CustomerAdvanceVo _draft;
    QString _codeText;
    QString _amountText;
    QString _memoText;
};

// "已撤销" in a red pill for "R", else "正常" in a green one.
QWidget* buildAdvanceStatusPill(const std::optional<QString>& status, QWidget* parent);
// The receipts that used an advance: "暂无预收款使用记录", or a finance table of their date,
// number, advance offset ("***" when hidden), status and memo.
QWidget* buildAdvanceUsageTable(const std::vector<CustomerReceiptVo>& receipts, bool amountsVisible,
                                DictionaryBLoC* dictionaries, QWidget* parent);
