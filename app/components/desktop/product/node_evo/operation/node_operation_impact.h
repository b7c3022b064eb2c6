#pragma once

#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "utils/decimal.h"
#include "utils/iso_date_time.h"

#include <QString>
#include <optional>

enum class NodeQuantityDirection { increase, decrease, unchanged };

enum class NodeTaskStructureAction { create, remove };

// One card figure an operation moves; only made where before and after differ.
struct NodeQuantityImpact {
    NodeQuantityKey quantityKey;
    Decimal before;
    Decimal after;

    bool operator==(const NodeQuantityImpact&) const = default;
};

// A task an operation adds to or takes from a node's task list.
struct NodeTaskStructureImpact {
    NodeTaskStructureAction action = NodeTaskStructureAction::create;
    QString nodeId;
    std::optional<QString> taskId;
    Decimal amount;
    std::optional<QString> unitId;
    std::optional<QString> nodeType;
    std::optional<IsoDateTime> planTime;
    std::optional<QString> supplierId;
    std::optional<QString> partnerId;
    std::optional<bool> repairTask;

    // The id of the temporary task the task section shows for a creation.
    QString previewTaskId() const { return QStringLiteral("__node_evo_preview_task__") + nodeId; }
};
