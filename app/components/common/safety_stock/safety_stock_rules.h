#pragma once

#include "model/qum/safety_stock_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ItemVo;
class LocalUnitBloc;

// What the settings of one node edit: the kind, the quantity in its unit and, for a
// temporary target, its end mode, dates and memo.
struct SafetyStockDraft {
    QString settingKind = QStringLiteral("LONG_TERM");
    QString mode = QStringLiteral("ACHIEVE");
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    std::optional<QString> expectedDate;
    std::optional<QString> deadline;
    std::optional<QString> memo;
};

// One product of the batch page and what was read for its real end node.
struct SafetyStockBatchRow {
    std::shared_ptr<ItemVo> product;
    std::optional<SafetyStockVo> current;
    std::optional<QString> message;
    std::optional<QString> unitId;
    std::optional<QString> expectedDate;
    std::optional<QString> deadline;
    QString mode = QStringLiteral("ACHIEVE");
    std::optional<Decimal> number;
    bool loading = false;
    int generation = 0;
};

namespace safety_stock_rules {

inline constexpr int batchLimit = 100;

// yyyy-MM-dd of a real calendar day.
bool validDate(const QString& text);
// The stored long-term amount in `unitId`. When that unit cannot hold it exactly (the
// quotient does not end), the amount in the node's base unit instead, so that an untouched
// save never writes a cut value. Throws SafetyUnitError for a broken chain.
std::pair<Decimal, QString> longTermIn(const LocalUnitBloc& units, const SafetyStockVo& current,
                                       const QString& unitId);

// The settings of one node.
void fill(SafetyStockDraft& draft, const SafetyStockVo& current, const LocalUnitBloc& units);
std::optional<QString> validate(const SafetyStockDraft& draft, const std::optional<SafetyStockVo>& current,
                                const LocalUnitBloc& units);
JsonObject request(const SafetyStockDraft& draft, const QString& nodeId, const SafetyStockVo& current, bool end);

// The batch page.
void fillRow(SafetyStockBatchRow& row, const QString& settingKind, const LocalUnitBloc& units);
std::optional<QString> validateRows(const QList<SafetyStockBatchRow>& rows, const QString& settingKind,
                                    const LocalUnitBloc& units);
JsonObject batchRequest(const QList<SafetyStockBatchRow>& rows, const QString& settingKind);

}  // namespace safety_stock_rules
