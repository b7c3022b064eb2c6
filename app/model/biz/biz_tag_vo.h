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

// The medium of a tag: a printed QR code or an NFC card.
enum class BizTagType { qr, nfc };

class BizTagTypes {
public:
    // Name, wire value ("QR", "NFC") and display label ("二维码", "NFC卡片").
    static const EnumTable<BizTagType, QString>& table();
    // Upper-cased and matched by wire value; anything else, none included, is nfc.
    static BizTagType fromValue(const std::optional<QString>& value);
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

    BizTagType type() const { return BizTagTypes::fromValue(tagType); }
    // The modification, else the creation, skipping blank texts.
    std::optional<QString> lastOperationDate() const;
    std::optional<QString> lastOperationUserId() const;

    // Each given, non-null value replaces its field; a null value cannot clear one.
    struct Changes {
        std::optional<QString> tagType, tagNo, cardNo, taskId, partnerId, batchId, batchCode, nodeId,
            partName, shelfId, belongItemId, nextNodeId;
        std::optional<Decimal> number;
        std::optional<QString> unitId;
        std::optional<Decimal> realAmount;
        std::optional<QString> sts, tagStatusType, memo;
    };
    BizTagVo copyWith(const Changes& changes) const;
    // The created record as the server sent it, with the sent tag's values where the
    // server left a field out.
    static BizTagVo mergeCreated(const BizTagVo& sent, const BizTagVo& created);

    static BizTagVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
