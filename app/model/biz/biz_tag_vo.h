#pragma once

#include "utils/decimal.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// The tag state codes ("tagStatusType") the app acts on.
class BizTagStatusType {
public:
    enum class Value { Stock, StockOut, OutStock, Task, Shipped };

    // Name and wire code are the code itself; the texts shown for a state come from the
    // server and the tag screens, so the labels stay empty.
    static const EnumTable<Value, QString>& table();
    static const QString& code(Value value) { return table().code(value); }

    // Issued material: "STOCK_OUT" or "OUT_STOCK" (exact case). The app itself writes "STOCK_OUT".
    static bool isOutStock(const std::optional<QString>& code);
};

// A production tag: a reusable NFC card or printed QR number standing for a
// quantity of material at a node. The node's stock, not the tag, holds the truth.
class BizTagVo {
public:
    std::optional<QString> id;
    std::optional<QString> tagType;  // "QR" or "NFC", compared case-insensitively
    std::optional<QString> tagNo;
    std::optional<QString> cardNo;  // 14 hexadecimal characters
    std::optional<QString> taskId;
    std::optional<QString> allocationId;
    std::optional<QString> partnerId;
    std::optional<QString> batchId;
    std::optional<QString> batchCode;
    bool defaultBatch = false;
    std::optional<QString> nodeId;
    std::optional<QString> nodeName;
    std::optional<QString> nodeType;
    std::optional<QString> partName;
    std::optional<QString> shelfId;
    std::optional<QString> shelfName;
    std::optional<QString> managedAreaId;
    std::optional<QString> belongItemId;
    std::optional<QString> nextNodeId;
    std::optional<Decimal> number;  // in unitId
    std::optional<QString> unitId;
    std::optional<Decimal> realAmount;     // in base units
    std::optional<QString> sts;            // "N" disabled; null counts as "Y"
    std::optional<QString> tagStatusType;  // see BizTagStatusType
    std::optional<QString> memo;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyDate;
    std::optional<QString> modifyUserId;

    static BizTagVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
