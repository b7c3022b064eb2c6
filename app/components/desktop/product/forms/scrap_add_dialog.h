#pragma once

#include "components/desktop/product/forms/stock_correction_logic.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class InputUnitNumber2;
class StockVo;

// "不良回退": qualified stock of a purchase node turned into one of its defect states.
class ScrapAddDialog : public QWidget {
    Q_OBJECT
public:
    ScrapAddDialog(std::shared_ptr<StockVo> stock, std::optional<QString> itemId,
                   std::optional<QString> preferredBatchId = std::nullopt, QWidget* parent = nullptr);

    const stock_correction::PairRecords& records() const { return _records; }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    QCoro::Task<bool> save();

private:
    std::shared_ptr<StockVo> _stock;
    stock_correction::PairRecords _records;
    InputUnitNumber2* _quantity = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
