#pragma once

#include "model/sys/abstract_customize_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// A customer order for one product. All fields are assignable; the order dialogs
// edit an order in place. Custom property values live in "customizeProps".
class OrderVo : public AbstractCustomizeVoImpl {
public:
    std::optional<bool> createByAi;
    std::optional<QString> deliveryMode;           // the order's own mode ("qum_order_delivery_mode")
    std::optional<QString> effectiveDeliveryMode;  // the mode in force; read, never written
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts;  // "biz_order_sts"
    std::optional<QString> code;
    std::optional<QString> itemId;
    std::optional<QString> customerId;
    std::optional<QString> customerItemCode;
    std::optional<QString> publishDate;
    std::optional<QString> finishDate;
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    std::optional<Decimal> realAmount;
    std::optional<Decimal> actualAmount;  // shipped
    std::optional<Decimal> returnAmount;
    std::optional<Decimal> singlePrice;
    std::optional<QString> pricingUnitId;
    std::optional<Decimal> totalPrice;
    std::optional<QString> taxIncluded;  // "biz_order_tax_included"
    std::optional<QString> bindBatchId;
    std::optional<QString> bindBatchCode;
    std::optional<QString> processMemo;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    // Not in JSON. Set by the order dialogs when the user picks a delivery mode.
    bool deliveryModeChanged = false;
    // The order row's check mark.
    bool selected = false;

    // The row a form table inserts after this one: a blank order.
    OrderVo copy() const { return OrderVo(); }

    static OrderVo fromJson(const JsonValue& json);
    // A stored order (one with an id) sends its delivery mode only after the user picked one;
    // an order without a delivery mode never sends the key.
    JsonValue toJson() const;
};
