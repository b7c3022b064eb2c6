#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BaseProcessVo;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockVo;

using ProcessStepList = std::vector<std::shared_ptr<BaseProcessVo>>;

// What the correction's two loads answered.
struct ProductionReportUpdateAnswers {
    std::optional<JsonObject> nodeBody;
    std::optional<JsonArray> recorded;
    bool failed = false;  // a load threw (the shared client has shown why)
};

// The rows of a recorded report's correction: the recorded rows lined up with the processes
// the report is corrected against, a new row for each process nobody recorded, and the rows
// whose process is gone appended as stale.
class ProductionReportUpdateRows {
public:
    // The processes to line up: the report's stored ones when it carries a context, else the
    // node's, else one standing for the node itself.
    static ProcessStepList processes(const StockVo& node, const StockAllocationVo& record);
    // The wage a new row suggests for the process.
    static std::optional<Decimal> referenceUnitPrice(const BaseProcessVo& process,
                                                     const StockAllocationVo& record);
    static ProcessFeedbackVo newRow(const BaseProcessVo& process, const StockVo& node,
                                    const StockAllocationVo& record);
    // Replaces the record's rows; without a node the list stays empty.
    static void lineUp(StockAllocationVo& record, const std::shared_ptr<StockVo>& node,
                       std::vector<ProcessFeedbackVo> recorded);
    // The recorded rows of the list answer (none reads as no rows).
    static std::vector<ProcessFeedbackVo> readRecorded(const std::optional<JsonArray>& list);
    // The node map of the load's body: the body itself, or its result when it came wrapped in
    // a reply envelope; none for a refused load.
    static std::optional<JsonObject> nodeMapOf(const std::optional<JsonObject>& body);
    // Asks for the node and the recorded rows at once and waits for both; ids travel encoded.
    static QCoro::Task<ProductionReportUpdateAnswers> fetch(QString recordId, QString nodeId);
    // Lines the answers up into the record; whether the node came and the rows could be read.
    static bool apply(StockAllocationVo& record, const ProductionReportUpdateAnswers& answers);
    // The wage input's placeholder: the reference price with 6 places, empty without one.
    static QString wagePlaceholder(const ProcessFeedbackVo& row);
};

// Where the correction's two loads stand. The record may be saved only once both answered
// and the node came: a save before would post an empty row list over the recorded rows.
class ProductionReportUpdateLoad {
public:
    enum class State { Loading, Ready, Failed };

    void start() { _state = State::Loading; }
    void answered(bool nodeCame) { _state = nodeCame ? State::Ready : State::Failed; }
    void failed() { _state = State::Failed; }
    State state() const { return _state; }
    bool canSave() const { return _state == State::Ready; }
    // The warning a refused save shows.
    QString refusal() const;

private:
    State _state = State::Loading;
};
