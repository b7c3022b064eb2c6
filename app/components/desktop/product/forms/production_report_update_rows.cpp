#include "components/desktop/product/forms/production_report_update_rows.h"

#include "components/common/product/grouped_reporting.h"
#include "dao/common_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QSet>

ProcessStepList ProductionReportUpdateRows::processes(const StockVo& node, const StockAllocationVo& record) {
    if (record.reportContext)
        return GroupedReporting::storedProcesses(node, record);
    if (node.nodeProcessList && !node.nodeProcessList->empty())
        return *node.nodeProcessList;
    auto self = std::make_shared<BaseProcessVo>();
    self->name = node.name;
    self->employeTypeId = node.employeTypeId;
    self->teamId = node.teamId;
    return {self};
}

std::optional<Decimal> ProductionReportUpdateRows::referenceUnitPrice(const BaseProcessVo& process,
                                                                      const StockAllocationVo& record) {
    if (record.stockType != 0)
        return process.unacceptedUnitPrice;
    if (record.allocType != QStringLiteral("RX"))
        return process.unitPrice;
    if (process.repairUnitPrice)
        return process.repairUnitPrice;
    if (process.unacceptedUnitPrice && *process.unacceptedUnitPrice < Decimal(0))
        return -*process.unacceptedUnitPrice;
    return Decimal(0);
}

ProcessFeedbackVo ProductionReportUpdateRows::newRow(const BaseProcessVo& process, const StockVo& node,
                                                     const StockAllocationVo& record) {
    ProcessFeedbackVo row;
    row.templateId = process.templateId;
    row.baseProcessId = process.id;
    if (process.nodeProcess)
        row.nodeProcessId = process.nodeProcess->id;
    row.nodeId = node.id;
    row.sourceNodeId = node.sourceNodeId;
    row.teamId = process.teamId;
    row.employeTypeId = process.employeTypeId;
    row.number = process.parentId ? std::optional<Decimal>(Decimal(0)) : record.number;
    row.unitId = record.unitId;
    row.processName = process.name ? process.name : node.name;
    row.referenceUnitPrice = referenceUnitPrice(process, record);
    return row;
}

void ProductionReportUpdateRows::lineUp(StockAllocationVo& record, const std::shared_ptr<StockVo>& node,
                                        std::vector<ProcessFeedbackVo> recorded) {
    record.feedbackList = std::vector<ProcessFeedbackVo>();
    if (!node)
        return;
    std::vector<ProcessFeedbackVo>& rows = *record.feedbackList;
    // Used rows are remembered by position: two rows without id must not count as one.
    QSet<std::size_t> used;
    for (const std::shared_ptr<BaseProcessVo>& process : processes(*node, record)) {
        if (!process)
            continue;
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            if (recorded[i].baseProcessId == process->id) {
                match = i;
                break;
            }
        }
        ProcessFeedbackVo row = match ? recorded[*match] : newRow(*process, *node, record);
        if (match)
            used.insert(*match);
        // A recorded row sent without its name would show none: it names its process.
        if (match && !row.processName)
            row.processName = process->name ? process->name : node->name;
        row.processMemo = process->memo;
        row.processParentId = process->parentId;
        row.processRequiredFlag = process->requiredFlag;
        rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (used.contains(i))
            continue;
        ProcessFeedbackVo stale = std::move(recorded[i]);
        stale.orphan = true;
        rows.push_back(std::move(stale));
    }
}

std::vector<ProcessFeedbackVo> ProductionReportUpdateRows::readRecorded(
    const std::optional<JsonArray>& list) {
    std::vector<ProcessFeedbackVo> out;
    if (!list)
        return out;
    for (const JsonValue& item : *list) {
        if (item.isObject())
            out.push_back(ProcessFeedbackVo::fromJson(item));
    }
    return out;
}

QString ProductionReportUpdateLoad::refusal() const {
    switch (_state) {
        case State::Loading:
            return QStringLiteral("加工记录尚未加载完成，请稍候");
        case State::Failed:
            return QStringLiteral("加工记录加载失败，请关闭后重新打开");
        case State::Ready:
            break;
    }
    return {};
}

QString ProductionReportUpdateRows::wagePlaceholder(const ProcessFeedbackVo& row) {
    if (!row.referenceUnitPrice)
        return {};
    QString text = row.referenceUnitPrice->round(6).toString();
    int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        text += QLatin1Char('.');
        dot = text.size() - 1;
    }
    while (text.size() - dot - 1 < 6)
        text += QLatin1Char('0');
    return text;
}

std::optional<JsonObject> ProductionReportUpdateRows::nodeMapOf(const std::optional<JsonObject>& body) {
    if (!body)
        return std::nullopt;
    const JsonValue* success = body->find(u"success");
    if (!success || !success->isBool())
        return body;
    const JsonValue* result = body->find(u"result");
    if (!success->toBool() || !result || !result->isObject())
        return std::nullopt;
    return result->toObject();
}

QCoro::Task<ProductionReportUpdateAnswers> ProductionReportUpdateRows::fetch(QString recordId,
                                                                             QString nodeId) {
    const QString nodePath = CommonDao::encodedUrl(QStringLiteral("biz/stock/r/load.ajax"),
                                                   JsonObject{{QStringLiteral("nodeId"), nodeId}});
    const QString rowsPath = CommonDao::encodedUrl(QStringLiteral("biz/process/r/select_by_alloc.ajax"),
                                                   JsonObject{{QStringLiteral("allocId"), recordId}});
    // Both start now; each is awaited in turn.
    auto nodeTask = CommonDao::load(nodePath);
    auto rowsTask = CommonDao::loadList(rowsPath);
    ProductionReportUpdateAnswers answers;
    try {
        answers.nodeBody = co_await std::move(nodeTask);
    } catch (...) {
        debugPrint(QStringLiteral("Report node not loaded: ") + describeError(std::current_exception()));
        answers.failed = true;
    }
    try {
        answers.recorded = co_await std::move(rowsTask);
    } catch (...) {
        debugPrint(QStringLiteral("Report rows not loaded: ") + describeError(std::current_exception()));
        answers.failed = true;
    }
    co_return answers;
}

bool ProductionReportUpdateRows::apply(StockAllocationVo& record,
                                       const ProductionReportUpdateAnswers& answers) {
    record.feedbackList = std::vector<ProcessFeedbackVo>();
    if (answers.failed)
        return false;
    try {
        std::shared_ptr<StockVo> node;
        if (const std::optional<JsonObject> map = nodeMapOf(answers.nodeBody))
            node = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(*map)));
        lineUp(record, node, readRecorded(answers.recorded));
        return node != nullptr;
    } catch (const std::exception&) {
        debugPrint(QStringLiteral("Report rows not read: ") + describeError(std::current_exception()));
        record.feedbackList = std::vector<ProcessFeedbackVo>();
        return false;
    }
}
