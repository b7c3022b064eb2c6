#pragma once

#include "utils/decimal.h"

#include <QString>
#include <memory>
#include <optional>

class MatBatchVo;

// What batch pickers and batch-linking controls see of a stock line: the batch
// (none for the node's default batch), its record once loaded, stock type and amount.
// Shared by the batch stock line and the handed-on balance; each writes its own JSON.
class StandardBatchVo {
public:
    virtual ~StandardBatchVo() = default;

    std::optional<QString> batchId;
    std::shared_ptr<MatBatchVo> matBatchVo;  // assignable: pickers fill it when they load the batch
    qint64 stockType = 0;                    // 0 qualified, above 0 a defect category ("biz_stock_type")
    Decimal amount;                          // in the node's base unit

protected:
    StandardBatchVo() = default;
    StandardBatchVo(const StandardBatchVo&) = default;
    StandardBatchVo(StandardBatchVo&&) = default;
    StandardBatchVo& operator=(const StandardBatchVo&) = default;
    StandardBatchVo& operator=(StandardBatchVo&&) = default;
};
