#pragma once

#include "model/biz/customer_finance_vo.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
struct PdfPreviewConfig;

// What the bill print reaches outside itself; the app's are made by `app()`.
struct CustomerReceivablePrintPorts {
    // The entry "customer_receivable" of the signed-in user's print templates.
    std::function<QList<JsonObject>()> templates;
    // The text of the dictionary "biz_alloc_type" for a movement type.
    std::function<QString(const QString& allocType)> allocTypeText;
    // The current tenant's name, none without tenant.
    std::function<std::optional<QString>()> companyName;
    // The local unit dictionary's name of a unit.
    std::function<QString(const QString& unitId)> unitName;
    std::function<QDateTime()> now;
    std::function<void(QWidget* context, PdfPreviewConfig config)> openPreview;
    std::function<void(const QString& message)> warn;

    static CustomerReceivablePrintPorts app();
};

// Prints a stored bill: refuses a cancelled bill, hidden amounts and a missing template
// with a warning, else opens the print preview with the statement data and the file name.
void openCustomerReceivablePrintDialog(QWidget* context, const CustomerReceivableBillVo& bill,
                                       const CustomerReceivablePrintPorts& ports);
