#pragma once

#include "model/biz/customer_finance_vo.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// What the statement print of a stored bill relies on: whether it may be printed, the
// PDF's file name and the data handed to the "customer_receivable" template. The detail
// panel's print action and the agent's PDF output share them.

// Not for a cancelled bill, nor when any header or line amount is hidden.
bool customerReceivableCanPrint(const CustomerReceivableBillVo& bill);
// "应收单" + the line date range (or the bill date) + " " + the number + ".pdf".
QString buildCustomerReceivablePdfFileName(const CustomerReceivableBillVo& bill);

using CustomerReceivableAllocTypeText = std::function<QString(const std::optional<QString>& allocType)>;
using CustomerReceivableUnitName = std::function<QString(const std::optional<QString>& unitId)>;

// The bill's JSON form with the line maps, money texts to 2 places, quantities to 4
// places with their unit names, and the print time (local, `now`).
JsonObject buildCustomerReceivablePrintData(const CustomerReceivableBillVo& bill,
                                            const CustomerReceivableAllocTypeText& allocTypeText,
                                            const std::optional<QString>& companyName,
                                            const CustomerReceivableUnitName& unitName, const QDateTime& now);
