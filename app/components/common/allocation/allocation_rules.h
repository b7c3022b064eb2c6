#pragma once

#include "model/biz/stock_summary_vo.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class NodeVo;
class StockAllocationVo;

// The rules of the stock-movement lists that decide what a row shows and offers; pure, so
// that the desktop lists, the mobile card and the printing share one reading of a record.
namespace allocation_rules {

// The type codes of each family, in their list order.
QStringList orderTypes();      // "CO", "ROT"
QStringList purchaseTypes();   // "RG", "CGT"
QStringList outsourceTypes();  // "CW", "RW", "CWT", "RWT"

// A record in force ("Y") or cancelled ("R").
bool inForce(const StockAllocationVo& record);
bool cancelled(const StockAllocationVo& record);
// A number above zero moves stock in; zero, below zero or none moves it out.
bool inbound(const StockAllocationVo& record);

// The price right a row of the all-records list needs, by the first rule that applies: a
// purchase node, an outsourcing node, a customer movement; none when the row shows no price.
std::optional<QString> rowPriceRight(const StockAllocationVo& record);

// The processing-staff feedback of a row: on the all-records list (types RS, CST, RX, RB in
// force at a node that is neither a purchase nor an outsourcing node) and on the production
// list (RS, CST, RX in force, whatever the node).
bool allListFeedback(const StockAllocationVo& record);
bool productListFeedback(const StockAllocationVo& record);
// The inventory list's "责任人员": RB, not cancelled, at a node that is neither a purchase
// nor an outsourcing node.
bool inventoryResponsibility(const StockAllocationVo& record);
// "责任人员" for RB, else "加工人员".
QString feedbackLabel(const StockAllocationVo& record);
// `hasFeedback` "Y" in any case.
bool feedbackFilled(const StockAllocationVo& record);

// Who a movement went to or came from: the namespace of the first present id and the id.
struct Counterpart {
    QString ns;  // "employe", "supplier", "customer", "partner"; empty for none
    QString id;
    bool present() const { return !ns.isEmpty(); }
};
// Employee, supplier, customer, partner (all-records list).
Counterpart counterpart(const StockAllocationVo& record);
// Employee, customer, partner: the supplier is not considered (production, inventory lists
// and the mobile card).
Counterpart counterpartWithoutSupplier(const StockAllocationVo& record);

// One line of a movement's node cell.
struct NodeLine {
    std::shared_ptr<NodeVo> node;
    bool related = false;
};
// The record's own node and, unless the record is a CX, its related node; the return types
// RWT and RST list the related node first.
QList<NodeLine> nodeLines(const StockAllocationVo& record);
bool hasRelatedLine(const StockAllocationVo& record);
// "name-partName", the "-" whenever a part name is present (even empty).
QString nodeNameLine(const NodeVo* node);
// "partName-name" ("无" for a missing part name); empty without a name.
QString productFormsName(const NodeVo& node);

// A task reference counts when it is not blank.
bool taskPresent(const std::optional<QString>& taskId);
// Trimmed, without blanks and repeats, in first-seen order.
QStringList uniqueTaskIds(const QStringList& taskIds);

// The export profile of the production and inventory lists, by the exact ordered codes.
int productExportProfile(const QStringList& allocTypes);
int inventoryExportProfile(const QStringList& allocTypes);

// Why a selection cannot be printed as one document; none when it can.
struct PrintRefusal {
    bool error = false;  // an error toast rather than a warning
    QString message;
};
// The checks before the print profile: something ticked, everything in force, one type.
std::optional<PrintRefusal> printSelectionCheck(const std::vector<StockAllocationVo>& records);
QString printSplitMessage();
QString printNoTemplateMessage();

// The strict edit's price right and counterpart for a type; none for types without prices.
struct StrictEditRights {
    QString priceRight;
    QString traderKind;  // "supplier", "partner", "customer"
    std::optional<QString> traderId;
};
std::optional<StrictEditRights> strictEditRights(const StockAllocationVo& record);
// The customer item code after a historical price was picked: the current one unless blank.
std::optional<QString> resolveShipmentCustomerItemCode(const std::optional<QString>& current,
                                                       const std::optional<QString>& picked);

// The totals of a summary reply: key -> amounts per unit, in reply order; members that are
// not arrays and elements that are not objects give nothing.
using SummaryAmountMap = QList<std::pair<QString, QList<SummaryAmountVo>>>;
SummaryAmountMap parseSummaryAmountMap(const JsonValue& value);
QList<SummaryAmountVo> parseSummaryAmounts(const JsonValue& value);
const QList<SummaryAmountVo>* summaryAmounts(const SummaryAmountMap& map, const QString& key);

// The price right a mobile card uses for its list type. On the lists of every family the
// row's own rule decides, so that order and outsourcing prices stay behind their rights.
std::optional<QString> mobilePriceRight(const QString& listType, const StockAllocationVo& record);

}  // namespace allocation_rules
