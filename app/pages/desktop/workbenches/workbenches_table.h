#pragma once

#include "model/biz/material_util.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class BlocProvider;
class MyExpander;
class QLabel;
class QPushButton;
class SearchDataHolder;
class SearchDataSnapshot;
class StockVo;
class UnitConversion;
class WorkbenchesCard;
class WorkbenchesExpanderState;
struct ProductionTaskTransitionState;
struct DataColumn;
struct DataTableRow;

namespace workbenches_table {

// `combinedUrgency` limited to 0..1.
double clampUrgency(double urgency);
// Green up to 0.5, red from 0.9, the linear blend in between (ARGB).
quint32 urgencyColor(double urgency);

struct MaterialState {
    MaterialStatus status = MaterialStatus::notRequired;
    QString label;
    quint32 color = 0;
    std::vector<MaterialSummaryPiece> summary;
};
QString materialLabel(MaterialStatus status);
// The readiness of the node's child materials for its lacked amount.
MaterialState materialState(const StockVo& node, const UnitConversion& units);
// The summary as rich text for the tooltip.
QString materialSummaryHtml(const std::vector<MaterialSummaryPiece>& summary);

// Only purchase nodes can be ticked for "批量采购".
bool selectable(const StockVo& node);
QStringList columnLabels();

}  // namespace workbenches_table

// The row and selection key of the pending table: equal by node id, so a row of a reloaded
// page is the row ticked before.
class StockValueKey {
public:
    explicit StockValueKey(std::shared_ptr<const StockVo> node);
    const std::shared_ptr<const StockVo>& node() const { return _node; }
    QString id() const;
    bool operator==(const StockValueKey& other) const;
    bool operator!=(const StockValueKey& other) const { return !(*this == other); }

private:
    std::shared_ptr<const StockVo> _node;
};
size_t qHash(const StockValueKey& key, size_t seed = 0);

// One material state: a 10 × 10 dot in its colour, a 3-wide gap and its label; the label's
// tooltip is the state's summary.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    StatusDot(MaterialStatus status, const std::vector<MaterialSummaryPiece>& summary, QString label,
              QWidget* parent = nullptr);
    MaterialStatus status() const { return _status; }
    QLabel* label() const { return _label; }

private:
    MaterialStatus _status;
    QLabel* _label;
};

// Builds the form a pending-table action opens, inside the dialog.
using WorkbenchesTaskFormBuilder = std::function<QWidget*(QWidget* parent)>;

struct WorkbenchesTableConfig {
    // The grid to reload after a task was made, and the target of the closing flight.
    QPointer<WorkbenchesCard> card;
    bool constrained = true;
    std::function<void()> onClose;
    std::shared_ptr<const SearchDataSnapshot> initialSearch;
    BlocProvider* provider = nullptr;
    AppClock* clock = nullptr;
    WorkbenchesExpanderState* expanderState = nullptr;
};

// "待派工序": the nodes that still need work, one row each with stock, net demand, material
// readiness, urgency and current tasks; a row dispatches a task ("派单") or a purchase task
// ("采购"); purchase rows can be ticked and purchased together ("批量采购").
class WorkbenchesTable : public QWidget {
    Q_OBJECT
public:
    explicit WorkbenchesTable(WorkbenchesTableConfig config, QWidget* parent = nullptr);
    ~WorkbenchesTable() override;

    BasicDataSourceAsync* dataSource() const { return _source; }
    BasicDataTable* table() const { return _table; }
    MyExpander* expander() const { return _expander; }
    QPushButton* batchButton() const { return _batch; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    bool hasResource() const { return _hasResource; }
    const QList<StockValueKey>& selection() const { return _selection; }
    void setSelected(const StockValueKey& key, bool selected);

    // "批量采购": warns without a ticked row, else opens the batch purchase form.
    void batchPurchase();
    // The row action: the task dispatch form for the node.
    void dispatch(const StockVo& node);
    // Opens a task form as a dialog; when it returns true the table and the grid reload.
    QCoro::Task<> showTaskDialog(WorkbenchesTaskFormBuilder builder);
    // How the last dialog's closing was drawn: "fly", "fade" or empty.
    QString lastClosing() const;

private:
    QList<DataColumn> columns();
    QList<QWidget*> buildActions();
    bool alive() const;

    WorkbenchesTableConfig _config;
    bool _hasResource = false;
    std::optional<QStringList> _authIds;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source = nullptr;
    BasicDataTable* _table = nullptr;
    MyExpander* _expander = nullptr;
    QPushButton* _batch = nullptr;
    QList<StockValueKey> _selection;
    std::shared_ptr<ProductionTaskTransitionState> _transition;
};
