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

// One stored receivable bill of the account dialog: header, amounts, receipts and lines,
// with editing, line synchronisation, cancelling ("撤销") and printing under the bill's
// edit policy.
class CustomerReceivableDetailPanel : public CustomerFinanceDetailFrame {
    Q_OBJECT
public:
    CustomerReceivableDetailPanel(CustomerReceivableDetailPanelConfig config, AppClock& clock,
                                  QWidget* parent = nullptr);
    ~CustomerReceivableDetailPanel() override;

    // Another bill resets the panel; a reload of the same bill only while not editing.
    void setConfig(CustomerReceivableDetailPanelConfig config);

    const CustomerReceivableBillVo& draft() const { return _draft; }

    QCoro::Task<> save() override;
    QCoro::Task<> syncAllocationSnapshot();

    void setCodeText(const QString& text) { _codeText = text; }
    void setAmountText(const QString& text) { _amountText = text; }
    void setMemoText(const QString& text) { _memoText = text; }
    void setReceivableDate(const std::optional<QString>& date) { _draft.receivableDate = date; }

protected:
    std::optional<QString> documentId() const override { return _config.bill.id; }
    bool documentLoading() const override { return _config.loading; }
    bool mayEdit() const override;
    bool mayCancel() const override;
    QString title() const override;
    QString cancelQuestion() const override;
    std::function<void()> printAction() override;
    std::function<QCoro::Task<bool>(QString id)> cancelWrite() const override { return _config.onCancel; }
    std::function<void()> mutated() const override { return _config.onMutated; }
    void resetDraft() override;
    void buildSections(QWidget* body, QVBoxLayout* layout) override;

private:
    CustomerReceivableDetailPanelConfig _config;
    CustomerReceivableBillVo _draft;
    QString _codeText;
    QString _amountText;
    QString _memoText;
};
