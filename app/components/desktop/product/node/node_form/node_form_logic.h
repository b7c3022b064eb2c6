#pragma once

#include "model/biz/qum_process_field.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BaseProcessVo;
class LocalUnitBloc;
class NodeProcessVo;
class NodeVo;

using NodeFormSteps = std::vector<std::shared_ptr<BaseProcessVo>>;

// The editor's pending creation as the node forms see it.
struct NodeFormCreationIntent {
    int relation = 0;  // NodeCreationRelation code
    std::optional<QString> anchorNodeId;
    std::optional<QString> followingNodeId;
};

namespace node_form {

// "插入" for a node going between two nodes, "添加" for any other pending creation, none without.
std::optional<QString> addVerb(const std::optional<NodeFormCreationIntent>& intent);
// "修改" for a stored node, else the add verb or "添加".
QString titleVerb(const NodeVo& node, const std::optional<QString>& addVerb);

// Attribute id -> attribute value id, in insertion order.
using VariantMap = std::vector<std::pair<QString, QString>>;
// The map of a node's attribute values; a later value of the same attribute replaces the
// earlier one in its place, unknown values are skipped. `attributeOf` gives a value's attribute.
VariantMap variantMapOf(const std::optional<QStringList>& attrivalIds,
                        const std::function<std::optional<QString>(const QString&)>& attributeOf);
void setVariant(VariantMap& map, const QString& attributeId, const std::optional<QString>& valueId);
std::optional<QString> variantOf(const VariantMap& map, const QString& attributeId);
QStringList variantIds(const VariantMap& map);

// ---- process columns ----

struct QumFieldColumn {
    QString header;
    double width = 0;
};
QumFieldColumn qumFieldColumn(QumProcessField field);
constexpr double kBaseColumnsWidth = 1330;
// The eleven base column widths in order.
const std::vector<double>& baseColumnWidths();
double tableWidth(const std::vector<QumProcessField>& visible, double scale);
// The dialog's width: the table with the dialog's paddings, at most the screen less 32.
double dialogWidth(double tableWidth, double screenWidth, double horizontalPaddings,
                   double screenWidthFactor);
// The configured fields that are not shown, in declared order.
std::vector<QumProcessField> hiddenConfiguredFields(const NodeFormSteps& steps,
                                                    const std::vector<QumProcessField>& visible);
// The tooltip of the hidden-field note; a null text when nothing is hidden.
QString hiddenInfoText(const std::vector<QumProcessField>& hidden);

// Applies `write` to the override of every step in the group of `step` (overrides created).
void writeGroupOverrides(const NodeFormSteps& steps, const BaseProcessVo& step,
                         const std::function<void(NodeProcessVo&)>& write);

// Combo codes of the scheduling editors.
int machineRequiredCode(const std::optional<bool>& value);
std::optional<bool> machineRequiredFromCode(std::optional<int> code);
int employeeConstrainedCode(const std::optional<bool>& value);
bool employeeConstrainedFromCode(std::optional<int> code);
int partialBatchCode(const std::optional<bool>& value);
bool partialBatchFromCode(std::optional<int> code);

// The end of a unit's reference chain and the chain's unit type; none when the chain is unknown.
struct UnitChainEnd {
    QString unitId;
    QString unitType;
};
std::optional<UnitChainEnd> unitChainEnd(const LocalUnitBloc& units, const QString& unitId);

enum class BatchUnitChange { applied, refused };
// Changes the batch unit of the step's group to `unitId`, converting the quantity through the
// base amount when both units share a chain end; refused (nothing changed) when they do not.
BatchUnitChange changeBatchUnit(const NodeFormSteps& steps, const BaseProcessVo& step,
                                const std::optional<QString>& unitId, const LocalUnitBloc& units);
inline const QString kBatchUnitWarning = QStringLiteral("单位链未知或量纲不同，请核对后重新填写每批数量。");

// The repair price placeholder from the override alone.
QString repairUnitPricePlaceholder(const std::shared_ptr<NodeProcessVo>& override_);

// The value shown: the override's when it holds one, else the step's own.
template <class T>
std::optional<T> shownValue(const BaseProcessVo& step, std::optional<T> BaseProcessVo::*field);

// ---- process read ----

// "basic/item_node/r/select_node_process.ajax" with the template and node ids encoded; a node
// without id reads as "null".
QString selectNodeProcessPath(const QString& templateId, const std::optional<QString>& nodeId);
// The steps of a reply list; with onlyBase each override keeps only its scheduling rules, and
// with keepPrices also its three prices (for users who can neither see nor set them).
NodeFormSteps stepsFromReply(const JsonArray& list, bool onlyBase, bool keepPrices = false);

// ---- purchase picker ----

// Whether the picker offers the node for the search text.
bool purchaseNodeMatches(const NodeVo& node, const std::optional<QString>& excludedId, const QString& search);
// The reference record a purchase form hands back for a picked node.
std::shared_ptr<NodeVo> purchaseReference(const NodeVo& picked, const NodeVo& working);

}  // namespace node_form
