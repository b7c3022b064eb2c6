#pragma once

#include "utils/print/standard_excel_export.h"
#include "utils/template/template_host.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The row completions of the standard list exports, numbered 101 to 112 like the
// lists' export configurations: item types, derived amounts, quantities in the row's
// unit after verifying its chain, signed allocation prices with their unit text, and
// prices blanked for users without the right to read them.
//
// Blanking happens in the exported file only: the rows arrived with the prices, so the
// server must withhold prices from users without the right for this to protect them.
class OrdinaryExcelProfiles {
public:
    // The row transformer of the profile; the price rights are read now, once. An unknown
    // number fails with ArgumentError "Unknown ordinary exporter" on the first row.
    static ExcelRowTransformer interceptor(int profile, TemplateHostPtr host);

    using UnitName = std::function<QString(const std::optional<QString>& unitId)>;
    static void applyAllocationPriceExportFields(TemplateMap& row, const UnitName& unitName,
                                                 bool mayReadPrices, const QSet<QString>& negativeTypes);
    // The value's absolute amount, negated for returns; nothing for nothing or an empty text.
    static std::optional<Decimal> allocationExportTotalPrice(const TemplateValue& value, bool negative);
    // "元/" + the unit's name, or "元" without a name.
    static QString allocationExportPriceUnit(const std::optional<QString>& unitId, const UnitName& unitName);
};
