#pragma once

#include "components/desktop/product/forms/production_report_update_rows.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class StockAllocationVo;

// The full-page correction of a recorded production report on mobile: the document card and
// one card per process row; saving posts the whole record and pops the page with true.
class InwarehsStockUpdateDialogMobile : public QWidget {
    Q_OBJECT
public:
    explicit InwarehsStockUpdateDialogMobile(std::shared_ptr<StockAllocationVo> allocationVo,
                                             QWidget* parent = nullptr);
    ~InwarehsStockUpdateDialogMobile() override;

    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _record; }
    const ProductionReportUpdateLoad& loadState() const { return _load; }
    bool saving() const { return _saving; }
    bool hasProductPriceW() const { return _hasProductPriceW; }
    QPushButton* saveButton() const { return _save; }
    QLabel* stateLabel() const { return _state; }
    QPushButton* retryButton() const { return _retry; }
    // The cards of the rows, in order.
    QList<QWidget*> rowCards() const { return _cards; }

    // Whether the record was stored (the page then pops with true).
    QCoro::Task<bool> save();
    // Loads the rows again (after a failed load).
    QCoro::Task<> load();

Q_SIGNALS:
    void rowsShown();
    void saved();

private:
    void refresh();
    QWidget* documentCard();
    QWidget* rowCard(int row);
    ProcessFeedbackVo* rowAt(int row) const;

    std::shared_ptr<StockAllocationVo> _record;
    QString _recordId;
    QString _nodeId;
    bool _hasProductPriceW = false;
    bool _saving = false;
    quint64 _loadRequest = 0;
    ProductionReportUpdateLoad _load;
    QVBoxLayout* _list = nullptr;
    QLabel* _state = nullptr;
    QPushButton* _retry = nullptr;
    QPushButton* _save = nullptr;
    QList<QWidget*> _cards;
};
