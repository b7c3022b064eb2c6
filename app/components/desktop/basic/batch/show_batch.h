#pragma once

#include "utils/decimal.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <memory>
#include <optional>

class MatBatchVo;
class StandardBatchVo;

namespace show_batch {

// The parts of one stock entry's line: "#A001  ", "(次品)" when a stock type is shown, and
// "剩 12.3" or "已领 3个" in its colour.
struct Line {
    QString code;
    QString stockType;
    QString amount;
    QColor amountColor;
    QString plain() const;
};
// Without a unit the amount is rounded to one place; a unit chain that cannot convert
// reads "未知".
Line line(const std::shared_ptr<MatBatchVo>& batch, const Decimal& amount, bool taken,
          const std::optional<QString>& unitId, const std::optional<qint64>& stockType);
// The same for an entry, with the picker's unit when it has one.
Line line(const StandardBatchVo& entry, bool taken, const std::optional<QString>& unitId, bool showStockType);

}  // namespace show_batch

// One stock entry on one line: its batch code (or "默认批次"), stock type and amount.
class ShowBatch : public QLabel {
    Q_OBJECT
public:
    ShowBatch(const StandardBatchVo& entry, bool taken, const std::optional<QString>& unitId,
              bool showStockType, QWidget* parent = nullptr);

private:
    void build(const std::shared_ptr<MatBatchVo>& batch, const Decimal& amount, bool taken,
               const std::optional<QString>& unitId, const std::optional<qint64>& stockType);
};
