#pragma once

#include "components/common/customer_receivable/customer_receivable_screen_rules.h"
#include "model/biz/customer_finance_vo.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class DictionaryBLoC;
class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

struct CustomerReceivableBillTableConfig {
    CustomerReceivableBillTableMode mode = CustomerReceivableBillTableMode::browse;
    std::vector<CustomerReceivableBillVo> bills;
    // Receive mode: the ticked bills and the receipt's planned split.
    QStringList selectedIds;
    std::vector<CustomerReceiptApplicationVo> applications;
    std::optional<QString> highlightedId;
    std::function<void(const QString& billId, bool ticked)> onSelectionChanged;
    // Rows are tappable only with it.
    std::function<void(const CustomerReceivableBillVo& bill)> onTap;
    QString emptyText;  // "暂无应收单" when empty
    DictionaryBLoC* dictionaries = nullptr;
};

// One row per bill with its dates, number, products and amounts: the account dialog's bill
// list (browse) and the receipt dialog's bills to tick, with the share of the receipt each
// takes (receive). Fixed column widths; a wider space goes to the product column, a
// narrower one scrolls.
class CustomerReceivableBillTable : public QWidget {
    Q_OBJECT
public:
    explicit CustomerReceivableBillTable(CustomerReceivableBillTableConfig config, QWidget* parent = nullptr);
    ~CustomerReceivableBillTable() override;

    void setConfig(CustomerReceivableBillTableConfig config);
    // Receive mode: new ticks and shares shown on the rows as they are, without building them again.
    void setSelection(QStringList selectedIds, std::vector<CustomerReceiptApplicationVo> applications);
    const CustomerReceivableBillTableConfig& config() const { return _config; }
    int rowCount() const { return int(_config.bills.size()); }
    // The texts of one row's cells, the check box column excluded.
    QStringList rowTexts(int row) const;
    // A tap on the row, as the user's click does.
    void tapRow(int row);
    QWidget* content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The cells of a receive row that follow the selection.
    struct ReceiveCells {
        QString id;
        bool visible = false;
        QCheckBox* box = nullptr;
        QLabel* processed = nullptr;
    };

    void rebuild();
    void showSelection();
    void applyWidth();

    CustomerReceivableBillTableConfig _config;
    QScrollArea* _scroll;
    QPointer<QWidget> _content;
    QList<QWidget*> _rows;
    QList<QWidget*> _productCells;
    QList<ReceiveCells> _receiveCells;
};
