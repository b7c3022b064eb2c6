#pragma once

#include "utils/json_value.h"

#include <QAbstractButton>
#include <functional>
#include <memory>
#include <optional>

class StockVo;

// The stock figure a flyout stands for.
enum class ExtraMode { stockList, stockBadList, distributedList };

// The movement-record conditions of a node's figure: its good stock, its defective stock or
// what it handed on.
JsonObject stockExtraFlyoutConditions(const QString& nodeId, ExtraMode mode);
// The movement records of a node, of the focused batch when there is one.
JsonObject nodeAllocationRecordConditions(const QString& nodeId, const std::optional<QString>& batchId);

// How many drawings a node has, as "N 图纸"; pressing opens its drawing viewer. The count
// lives in the stock record, so every display of the record follows a change.
class DrawButton : public QAbstractButton {
    Q_OBJECT
public:
    // The viewer; it reports a changed count through the callback.
    using Opener = std::function<void(std::function<void(int count)> onCount)>;

    DrawButton(double ratio, std::shared_ptr<StockVo> stock, Opener opener, QWidget* parent = nullptr);

    // Another record shown by the same button (a rebuild).
    void setStock(std::shared_ptr<StockVo> stock);
    int count() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _ratio;
    std::shared_ptr<StockVo> _stock;
    Opener _opener;
};
