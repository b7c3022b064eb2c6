// Round trips of the production and stock records through their JSON: key order,
// nulls, defaults and decimal forms, against golden texts.
#include "model/biz/batch_composition_vo.h"
#include "model/biz/biz_tag_split_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/item_score_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/bom_local_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/purchase_vo.h"
#include "model/biz/report_context_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_relation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/supplier_distributed_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_tooling_requirement_vo.h"
#include "model/biz/task_vo.h"
#include "qstring_printer.h"
#include "record_goldens.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using RoundTrip = std::function<JsonValue(const JsonValue&)>;

template <class T>
RoundTrip roundTripOf() {
    return [](const JsonValue& json) { return T::fromJson(json).toJson(); };
}

const std::map<QString, RoundTrip>& roundTrips() {
    static const std::map<QString, RoundTrip> table{
        {QStringLiteral("NodeVo"), roundTripOf<NodeVo>()},
        {QStringLiteral("StockVo"), roundTripOf<StockVo>()},
        {QStringLiteral("StockBatchVo"), roundTripOf<StockBatchVo>()},
        {QStringLiteral("StockDistributedVo"), roundTripOf<StockDistributedVo>()},
        {QStringLiteral("StockRelationVo"), roundTripOf<StockRelationVo>()},
        {QStringLiteral("SupplierDistributedVo"), roundTripOf<SupplierDistributedVo>()},
        {QStringLiteral("PurchaseVo"), roundTripOf<PurchaseVo>()},
        {QStringLiteral("StockAllocationVo"), roundTripOf<StockAllocationVo>()},
        {QStringLiteral("StockConvertVo"), roundTripOf<StockConvertVo>()},
        {QStringLiteral("ReportContextVo"), roundTripOf<ReportContextVo>()},
        {QStringLiteral("ReportProcessContextVo"), roundTripOf<ReportProcessContextVo>()},
        {QStringLiteral("BizTagSplitVo"), roundTripOf<BizTagSplitVo>()},
        {QStringLiteral("MatBatchVo"), roundTripOf<MatBatchVo>()},
        {QStringLiteral("BatchCompositionVo"), roundTripOf<BatchCompositionVo>()},
        {QStringLiteral("BizTagVo"), roundTripOf<BizTagVo>()},
        {QStringLiteral("BaseProcessVo"), roundTripOf<BaseProcessVo>()},
        {QStringLiteral("NodeProcessVo"), roundTripOf<NodeProcessVo>()},
        {QStringLiteral("ProcessFeedbackVo"), roundTripOf<ProcessFeedbackVo>()},
        {QStringLiteral("BomLocalVo"), roundTripOf<BomLocalVo>()},
        {QStringLiteral("TaskVo"), roundTripOf<TaskVo>()},
        {QStringLiteral("TaskProcessVo"), roundTripOf<TaskProcessVo>()},
        {QStringLiteral("TaskToolingRequirementVo"), roundTripOf<TaskToolingRequirementVo>()},
        {QStringLiteral("OrderVo"), roundTripOf<OrderVo>()},
        {QStringLiteral("ItemVo"), roundTripOf<ItemVo>()},
        {QStringLiteral("ItemScoreVo"), roundTripOf<ItemScoreVo>()},
    };
    return table;
}

QString roundTripText(const QString& record, const char* input) {
    return JsonWriter::write(roundTrips().at(record)(JsonReader::parse(QByteArray(input))));
}

class RecordGoldenTest : public ::testing::TestWithParam<RecordGolden> {};

TEST_P(RecordGoldenTest, MinimalObjectWritesEveryKeyWithDefaults) {
    const RecordGolden& g = GetParam();
    EXPECT_EQ(roundTripText(QString::fromUtf8(g.record), g.minimalInput), QString::fromUtf8(g.minimalOutput));
}

TEST_P(RecordGoldenTest, FullObjectKeepsValuesKeyOrderAndDropsReadOnlyKeys) {
    const RecordGolden& g = GetParam();
    const QString written = roundTripText(QString::fromUtf8(g.record), g.fullInput);
    EXPECT_EQ(written, QString::fromUtf8(g.fullOutput));
    EXPECT_EQ(JsonReader::parse(written).toObject().size(), g.writtenKeys);
}

TEST_P(RecordGoldenTest, WrittenJsonReadsBackToTheSameText) {
    // Screens copy a record by writing its JSON and reading it back.
    const RecordGolden& g = GetParam();
    const QString record = QString::fromUtf8(g.record);
    const QString once = roundTripText(record, g.fullInput);
    EXPECT_EQ(roundTripText(record, once.toUtf8().constData()), once);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordGoldenTest, ::testing::ValuesIn(recordGoldens),
                         [](const ::testing::TestParamInfo<RecordGolden>& info) {
                             return std::string(info.param.record);
                         });

// ---- Reads that must fail ---------------------------------------------------

struct FailingRead {
    const char* record;
    const char* json;
    const char* why;
};

const FailingRead failingReads[] = {
    {"StockVo", R"({"stockAmount":12.5})", "decimal sent as a JSON number"},
    {"StockVo", R"({"stockAmount":"12,5"})", "malformed decimal text"},
    {"StockVo", R"({"name":3})", "number for a text"},
    {"StockVo", R"({"numable":"true"})", "text for a boolean"},
    {"StockVo", R"({"serialNumber":"7"})", "text for an integer"},
    {"StockVo", R"({"itemIds":[1]})", "number in a list of texts"},
    {"StockVo", R"({"itemIds":["a",null]})", "null in a list of texts"},
    {"StockVo", R"({"distributedList":[null]})", "null element in a list of records"},
    {"StockVo", R"({"distributedList":{}})", "object for a list"},
    {"StockVo", R"({"taskList":[{"realAmount":3}]})", "number for a decimal in a nested task"},
    {"StockVo", R"({"nextPlanTime":"next week"})", "malformed date-time"},
    {"StockVo", R"({"combinedUrgency":"0.5"})", "text for a real"},
    {"StockVo", R"({"children":[{"number":2.5}]})", "number for a decimal in a child node"},
    {"StockVo", R"([])", "array for the record"},
    {"NodeVo", R"({"number":2.5})", "composition number as a JSON number"},
    {"NodeVo", R"({"nodeProcessList":[{"toolingCandidates":[{"name":5}]}]})", "bad tooling inside a step"},
    {"StockBatchVo", R"({"batchCode":"B1"})", "batch stock line without nodeId"},
    {"StockBatchVo", R"({"nodeId":null})", "batch stock line with null nodeId"},
    {"StockBatchVo", R"({"nodeId":"n","matBatchVo":"b"})", "text for a nested batch"},
    {"SupplierDistributedVo", R"({"amount":"2"})", "text for a real amount"},
    {"StockAllocationVo", R"({"serialNumber":12})", "serial number as a JSON number"},
    {"StockAllocationVo",
     R"({"tagSplit":{"sourceTagId":"t","expectedNumber":"1","expectedUnitId":"u","expectedRealAmount":"1","consumeNumber":"1","consumeUnitId":"u","consumeRealAmount":"1","remainingNumber":"0","remainingRealAmount":"0","excessRealAmount":"0"}})",
     "tag split without excessNumber"},
    {"StockAllocationVo", R"({"reportContext":{"groupNo":"1"}})",
     "bad report context, though it is never written"},
    {"BizTagSplitVo", R"({})", "empty tag split"},
    {"MatBatchVo", R"({"compositionBatchs":[{"assembledBatchId":"a","componentBatchId":"c"}]})",
     "composition without eventNodeId"},
    {"MatBatchVo", R"({"parentMatBatch":{"parentMatBatch":{"originAmount":1}}})",
     "number for a decimal two parents up"},
    {"MatBatchVo", R"({"targetTime":17})", "number for a date-time"},
    {"BatchCompositionVo", R"({"assembledBatchId":"a","componentBatchId":null,"eventNodeId":"n"})",
     "null required key"},
    {"BizTagVo", R"({"number":1})", "tag quantity as a JSON number"},
    {"BizTagVo", R"({"defaultBatch":"N"})", "flag text for a boolean"},
    {"TaskVo", R"({"plannedStartTime":"2024-13"})", "malformed date-time"},
    {"TaskVo", R"({"toolingRequirement":{"candidateIds":"t1"}})", "text for a list, though never written"},
    {"TaskVo", R"({"processList":[{"orderby":"1"}]})", "text for an integer in a step"},
    {"OrderVo", R"({"customizeProps":[]})", "array for the property map"},
    {"OrderVo", R"({"totalPrice":100})", "price as a JSON number"},
    {"ItemVo", R"({"itemScore":{"orderScore":1}})", "score without id"},
    {"ItemVo", R"({"materials":[{"id":"n"}]})", "a node where a path is expected"},
    {"ItemVo", R"({"materials":[[{"baseNum":1}]]})", "number for a decimal in a path node"},
    {"ItemVo", R"({"mainAttriValIds":"a"})", "text for a set"},
    {"ItemScoreVo", R"({"id":"s","heatScore":"1"})", "text for a score"},
    {"BaseProcessVo", R"({"unitPrice":3})", "price as a JSON number"},
    {"BaseProcessVo", R"({"nodeProcess":{"nodeProcess":{"batchQuantity":1}}})",
     "number for a decimal in a nested node step"},
    {"ProcessFeedbackVo", R"({"stockVo":{"stockAmount":1}})", "bad stock row, though it is never written"},
    {"ProcessFeedbackVo", R"({"createDateTime":"2024-05-01T"})", "malformed date-time"},
    {"BomLocalVo", R"({"tenantId":"7"})", "text for an integer"},
};

class FailingReadTest : public ::testing::TestWithParam<FailingRead> {};

TEST_P(FailingReadTest, FailsTheWholeRead) {
    const FailingRead& c = GetParam();
    EXPECT_THROW(roundTripText(QString::fromUtf8(c.record), c.json), FormatException) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Records, FailingReadTest, ::testing::ValuesIn(failingReads));

// ---- Values that change on the way through -----------------------------------

struct Normalised {
    const char* record;
    const char* input;
    const char* key;
    const char* written;  // the key's written value as JSON text
};

const Normalised normalisedValues[] = {
    {"StockVo", R"({"stockAmount":"12.50"})", "stockAmount", R"("12.5")"},
    {"StockVo", R"({"stockAmount":"3.000"})", "stockAmount", R"("3")"},
    {"StockVo", R"({"needAmount":"1.25e3"})", "needAmount", R"("1250")"},
    {"StockVo", R"({"safeAmount":"-0.50"})", "safeAmount", R"("-0.5")"},
    {"StockVo", R"({"position":2.9})", "position", "2"},
    {"StockVo", R"({"position":-2.9})", "position", "-2"},
    {"StockVo", R"({"nodeFileCount":4.0})", "nodeFileCount", "4"},
    {"StockVo", R"({"nextPlanTime":"2024-05-01 08:00:00"})", "nextPlanTime", R"("2024-05-01T08:00:00.000")"},
    {"StockVo", R"({"nextPlanTime":"2024-05-01T08:00:00.123456"})", "nextPlanTime",
     R"("2024-05-01T08:00:00.123456")"},
    {"StockVo", R"({"nextPlanTime":"2024-05-01T08:00:00+08:00"})", "nextPlanTime",
     R"("2024-05-01T00:00:00.000Z")"},
    {"StockVo", R"({"nextPlanTime":"2024-05-01"})", "nextPlanTime", R"("2024-05-01T00:00:00.000")"},
    {"StockVo", R"({"distributedList":null})", "distributedList", "null"},
    {"StockVo", R"({"distributedList":[]})", "distributedList", "[]"},
    {"NodeVo", R"({"number":"2.50"})", "number", R"("2.5")"},
    {"NodeVo", R"({"number":"1e2"})", "number", R"("100")"},
    {"NodeVo", R"({"baseNum":null})", "baseNum", R"("1")"},
    {"NodeVo", R"({"position":3.9})", "position", "3"},
    {"NodeVo", R"({"ctrl":3.0})", "ctrl", "3"},
    {"SupplierDistributedVo", R"({"amount":2})", "amount", "2"},
    {"StockBatchVo", R"({"nodeId":"n"})", "batchCode", R"("")"},
    {"StockRelationVo", R"({"position":null})", "position", "0"},
    {"StockConvertVo", R"({"number":"-2.5"})", "number", R"("-2.5")"},
    {"BizTagVo", R"({"createDate":"2024-05-01 08:00"})", "createDate", R"("2024-05-01 08:00")"},
    {"BizTagVo", R"({"realAmount":"0.0"})", "realAmount", R"("0")"},
    {"MatBatchVo", R"({"code":null})", "code", R"("")"},
    {"TaskVo", R"({"plannedStartTime":"2024-05-01 08:30:00"})", "plannedStartTime",
     R"("2024-05-01T08:30:00.000")"},
    {"TaskVo", R"({"finishTime":"2024-05-01T08:30:00.5Z"})", "finishTime", R"("2024-05-01T08:30:00.500Z")"},
    {"TaskProcessVo", R"({"orderby":2.0})", "orderby", "2"},
    {"ItemVo", R"({"mainAttriValIds":["v1","v2","v1"]})", "mainAttriValIds", R"(["v1","v2"])"},
    {"ItemVo", R"({"materials":[]})", "materials", "[]"},
    {"ItemVo", R"({"materials":null})", "materials", "null"},
    {"ItemScoreVo", R"({"id":"s","orderScore":0.75})", "orderScore", "0.75"},
};

class NormalisedValueTest : public ::testing::TestWithParam<Normalised> {};

TEST_P(NormalisedValueTest, WritesTheCanonicalForm) {
    const Normalised& c = GetParam();
    const QString written = roundTripText(QString::fromUtf8(c.record), c.input);
    const JsonValue value = JsonReader::parse(written)[QString::fromUtf8(c.key)];
    EXPECT_EQ(JsonWriter::write(value), QString::fromUtf8(c.written)) << c.input;
}

INSTANTIATE_TEST_SUITE_P(Records, NormalisedValueTest, ::testing::ValuesIn(normalisedValues));

}  // namespace
