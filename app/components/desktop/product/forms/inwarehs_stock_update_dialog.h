#pragma once

#include "components/desktop/product/forms/production_report_update_rows.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class AsyncCommonDialogButton;
class QLabel;
class QTableWidget;
class StockAllocationVo;

// Corrects the process rows of a recorded production report: the rows lined up with the
// node's processes, each row's employee, wage, quantity, duration and memo editable; the
// whole record is posted back. Completes its dialog with true after a successful save.
class InwarehsStockUpdateDialog : public QWidget {
    Q_OBJECT
public:
    explicit InwarehsStockUpdateDialog(std::shared_ptr<StockAllocationVo> allocationVo,
                                       QWidget* parent = nullptr);
    ~InwarehsStockUpdateDialog() override;

    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _record; }
    const ProductionReportUpdateLoad& loadState() const { return _load; }
    bool hasProductPriceW() const { return _hasProductPriceW; }
    QTableWidget* table() const { return _table; }
    QLabel* stateLabel() const { return _stateLabel; }
    AsyncCommonDialogButton* saveButton() const { return _button; }

    // Whether the record was stored (the dialog is then completed).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void rowsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> buildRows();
    void refresh();
    void fitNameColumns();
    QWidget* employeCell(int row);
    QWidget* priceCell(int row);
    QWidget* numberCell(int row);
    QWidget* durationCell(int row);
    QWidget* memoCell(int row);
    ProcessFeedbackVo* rowAt(int row) const;

    std::shared_ptr<StockAllocationVo> _record;
    QString _recordId;
    QString _nodeId;
    bool _hasProductPriceW = false;
    ProductionReportUpdateLoad _load;
    QTableWidget* _table = nullptr;
    QLabel* _stateLabel = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
};
