#include "demo_node_form_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QMutex>
#include <memory>

namespace {

// The demo's process template "冲压-装配" of each tenant ("{T}" stands for the tenant's id
// prefix): a main group of two steps, an alternative group, and an ungrouped assembly step.
const char* kDemoNodeFormTemplate = R"([
  {"id":"{T}xPs01","templateId":"{T}xPt01","groupNo":1,"name":"冲压","memo":"落料","requiredFlag":"Y",
   "machineTypeId":"{T}xMc01","employeTypeId":"{T}xEt01","wagesWay":"J","unitPrice":"1.2","baseDuration":"3",
   "unacceptedUnitPrice":"0.5","configurationRevision":"r1"},
  {"id":"{T}xPs02","templateId":"{T}xPt01","groupNo":1,"name":"校平","requiredFlag":"Y",
   "machineTypeId":"{T}xMc01","employeTypeId":"{T}xEt01","wagesWay":"J","unitPrice":"0.8","baseDuration":"2",
   "configurationRevision":"r1"},
  {"id":"{T}xPs03","templateId":"{T}xPt01","groupNo":2,"name":"冲压（备用线）","requiredFlag":"Y",
   "machineTypeId":"{T}xMc01","wagesWay":"J","unitPrice":"1.5","configurationRevision":"r1"},
  {"id":"{T}xPs04","templateId":"{T}xPt01","name":"装配","requiredFlag":"N","machineTypeId":"{T}xMc02",
   "employeTypeId":"{T}xEt01","wagesWay":"T","unitPrice":"3","unacceptedUnitPrice":"-2"}
])";

// Overrides stored nodes already have, by node id and template step id.
const char* kDemoNodeFormOverrides = R"({
  "demo-node-stamping": {
    "T1xPs01": {"id":"np-1","nodeId":"demo-node-stamping","baseProcessId":"T1xPs01","memo":"落料 t=3",
                "unitPrice":"1.4","batchQuantity":"2","batchUnitId":"T1xUn03","machineRequired":true},
    "T1xPs04": {"id":"np-2","nodeId":"demo-node-stamping","baseProcessId":"T1xPs04","toolingCount":2}
  }
})";

const char* kDemoNodeFormPurchaseNodes = R"([
  {"id":"demo-pn-steel","type":"Purchase","name":"冷轧钢板","spec":"Q235 3mm","unitId":"unit-piece","materialTypeId":"mat-steel","free":false},
  {"id":"demo-pn-alu","type":"Purchase","name":"铝板","spec":"6061 2mm","unitId":"unit-piece","free":true},
  {"id":"demo-pn-bolt","type":"Purchase","name":"内六角螺栓","spec":"M6×20","unitId":"unit-piece","free":true},
  {"id":"demo-pn-paint","type":"Purchase","name":"面漆","spec":"灰 RAL7035","unitId":"unit-kg","free":false}
])";

struct DemoNodeFormState {
    QMutex mutex;
    JsonObject templates;
    JsonObject overrides;
    JsonArray purchaseNodes;
};

}  // namespace

void installDemoNodeFormRoutes(FakeMesServer& server) {
    auto state = std::make_shared<DemoNodeFormState>();
    for (const QString& prefix : {QStringLiteral("T1"), QStringLiteral("T2")}) {
        const QString steps = QString::fromUtf8(kDemoNodeFormTemplate).replace(QStringLiteral("{T}"), prefix);
        state->templates.insert(prefix + QStringLiteral("xPt01"), JsonReader::parse(steps));
    }
    state->overrides = JsonReader::parse(QString::fromUtf8(kDemoNodeFormOverrides)).toObject();
    state->purchaseNodes = JsonReader::parse(QString::fromUtf8(kDemoNodeFormPurchaseNodes)).toArray();

    // The template's steps, each with the node's override under "nodeProcess".
    server.route(QStringLiteral("basic/item_node/r/select_node_process.ajax"),
                 [state](const RecordedRequest& r) {
                     const QString templateId = r.queryValue(QStringLiteral("templateId"));
                     const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
                     QMutexLocker lock(&state->mutex);
                     const JsonValue* steps = state->templates.find(templateId);
                     if (!steps)
                         return FakeReply::success(JsonValue(JsonArray()));
                     const JsonValue* nodeOverrides = state->overrides.find(nodeId);
                     JsonArray out;
                     for (const JsonValue& step : steps->toArray()) {
                         JsonValue copy = step;
                         if (nodeOverrides) {
                             if (const JsonValue* o = nodeOverrides->toObject().find(step[u"id"].toString()))
                                 copy.mutableObject().insert(QStringLiteral("nodeProcess"), *o);
                         }
                         out.append(copy);
                     }
                     return FakeReply::success(JsonValue(out));
                 });

    server.route(QStringLiteral("basic/item_node/r/select_purchase_nodes.ajax"),
                 [state](const RecordedRequest&) {
                     QMutexLocker lock(&state->mutex);
                     return FakeReply::success(JsonValue(state->purchaseNodes));
                 });

    // Only nodes that no graph uses may go.
    server.route(
        QStringLiteral("basic/item_node/w/delete_free_purchase_node.do"), [state](const RecordedRequest& r) {
            const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
            QMutexLocker lock(&state->mutex);
            for (qsizetype i = 0; i < state->purchaseNodes.size(); ++i) {
                const JsonValue& node = state->purchaseNodes.at(i);
                if (node[u"id"].toString() != nodeId)
                    continue;
                if (!node[u"free"].isBool() || !node[u"free"].toBool())
                    return FakeReply::failure(QStringLiteral("该采购节点仍被产品节点图引用，不能删除"));
                state->purchaseNodes.removeAt(i);
                return FakeReply::success({}, QStringLiteral("删除成功"));
            }
            return FakeReply::failure(QStringLiteral("未找到要删除的采购节点"));
        });
}
