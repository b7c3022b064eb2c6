#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class BaseProcessVo;
class JsonRecordWriter;
class StrictJsonReader;

// One node of a product's production graph: a purchase, cutting, production,
// outsourcing, assembly or inspection node. Nodes are shared by pointer inside a
// graph; every field is assignable, and a copy is made by writing the JSON and
// reading it back (which drops the fields that are not in the JSON).
// Its only subclass is the stock row StockVo.
class NodeVo {
public:
    explicit NodeVo(std::optional<QString> type = std::nullopt) : type(std::move(type)) {}
    virtual ~NodeVo() = default;
    NodeVo(const NodeVo&) = default;
    NodeVo(NodeVo&&) = default;
    NodeVo& operator=(const NodeVo&) = default;
    NodeVo& operator=(NodeVo&&) = default;

    // ---- JSON fields, in writer order ----
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<bool> createByAi;
    std::optional<QString> id;        // none for a node not yet saved
    std::optional<QString> originId;  // the node this node stands for
    qint64 serialNumber = 0;
    std::optional<QString> unitId;
    std::optional<QString> picPath;
    std::optional<QString> name;
    std::optional<QString> partName;
    std::optional<QString> memo;
    // "Purchase", "Cutting", "Production", "Outsource", "Assemble" or "Check"
    std::optional<QString> type;
    std::optional<bool> isPcs;
    std::optional<QString> employeTypeId;
    std::optional<QString> teamId;
    std::optional<QString> managedAreaId;
    std::optional<QString> processTemplateId;
    // Each step is written by its own class's writer (a BaseProcessVo or a NodeProcessVo).
    std::optional<std::vector<std::shared_ptr<BaseProcessVo>>> nodeProcessList;
    std::optional<QString> materialTypeId;
    std::optional<QString> seriesId;
    std::optional<QString> spec;
    std::optional<bool> free;
    std::optional<QString> partnerId;
    std::optional<double> timeWeight;
    std::optional<qint64> position;
    bool numable = false;
    bool assemble = false;
    std::optional<bool> rsEmpRequired;
    std::optional<Decimal> singleWeight;
    std::optional<QString> singleWeightUnitId;
    std::optional<QString> nextNodeId;  // none for the graph's last node
    std::optional<QString> nextUnreal;  // "Y": the link to the next node is virtual
    qint64 ctrl = 0;                    // bit 1: may move up; bit 2: may move down
    // How many of this node, in connectUnitId, go into baseNum of the next node.
    Decimal number = 1;
    Decimal baseNum = 1;
    std::optional<QString> connectUnitId;  // none: unitId
    bool locked = false;
    bool predecessorHidden = false;
    std::optional<QStringList> attrivalIds;
    // Upstream nodes whose next node is this one; a stock row among them writes all its stock keys.
    std::optional<std::vector<std::shared_ptr<NodeVo>>> children;

    // ---- Not in JSON ----
    // The single-step fields that the node forms edit.
    std::optional<Decimal> unitPrice;
    QString requiredFlag = QStringLiteral("N");
    std::optional<Decimal> unacceptedUnitPrice;
    std::optional<Decimal> repairUnitPrice;
    std::optional<QString> wagesWay;
    // Set by the product view's layout.
    std::optional<bool> repeated;
    std::optional<qint64> indexInPath;
    std::optional<qint64> pathIndex;
    std::weak_ptr<NodeVo> nextNode;
    bool lastInPath = false;

    bool canMoveUp() const { return (ctrl & 1) != 0; }
    bool canMoveDown() const { return (ctrl & 2) != 0; }

    // The prices and wages way of the node's first step: the node override's value when
    // set, else the step's own; none without steps.
    void extractPricesFromProcessList();
    // The prices, then the employee type and process type the same way ("N" without steps).
    void extractSingleProcessFieldsFromProcessList();
    // Writes the single-step fields into the first step's override, keeping there only
    // values that differ from the step's own; an override left without business values
    // is removed. Without the include flags the stored price overrides stay untouched.
    void syncSingleProcessFieldsToProcessList(bool includeRepairUnitPrice = true,
                                              bool includeUnacceptedUnitPrice = true);
    // Whether target lies downstream of start along the nextNode links. A loop in the
    // links counts as downstream, so that no link is added to a broken graph.
    static bool checkNested(const NodeVo& start, const NodeVo& target);

    static NodeVo fromJson(const JsonValue& json);
    // The writer of the object's own class: a stock row writes its stock keys too.
    virtual JsonValue toJson() const;
    // The 40 node keys only, whatever the object's class (records that embed a node as a
    // plain node write it this way, dropping stock figures).
    JsonValue toNodeJson() const;

protected:
    void readNodeFields(const StrictJsonReader& r);
    void writeNodeFields(JsonRecordWriter& w) const;
};
