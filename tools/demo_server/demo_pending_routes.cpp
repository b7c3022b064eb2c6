#include "demo_pending_routes.h"

#include "fake_mes_server.h"

#include <QMutex>
#include <algorithm>
#include <memory>

namespace {

struct DemoPendingChild {
    const char* id;
    const char* name;
    int number;
    int baseNum;
    int available;
};

JsonObject demoPendingNode(const char* id, const char* type, const char* name, const char* partName,
                           QStringList itemIds, int need, int safe, int available, double urgency,
                           const QList<DemoPendingChild>& children) {
    JsonObject node;
    node.insert(QStringLiteral("id"), QString::fromLatin1(id));
    node.insert(QStringLiteral("type"), QString::fromLatin1(type));
    node.insert(QStringLiteral("name"), QString::fromUtf8(name));
    if (partName)
        node.insert(QStringLiteral("partName"), QString::fromUtf8(partName));
    node.insert(QStringLiteral("managedAreaId"), QStringLiteral("T1xMg01"));
    node.insert(QStringLiteral("unitId"), QStringLiteral("T1xUn01"));
    JsonArray items;
    for (const QString& item : itemIds)
        items.append(item);
    node.insert(QStringLiteral("itemIds"), JsonValue(std::move(items)));
    node.insert(QStringLiteral("needAmount"), QString::number(need));
    node.insert(QStringLiteral("safeAmount"), QString::number(safe));
    node.insert(QStringLiteral("availableStockAmount"), QString::number(available));
    node.insert(QStringLiteral("stockAmount"), QString::number(available));
    node.insert(QStringLiteral("enabledAmount"), QString::number(std::max(0, available / 2)));
    node.insert(QStringLiteral("watingAmount"), QString::number(std::max(0, need - available)));
    node.insert(QStringLiteral("combinedUrgency"), JsonValue(urgency));
    JsonArray relations;
    for (const DemoPendingChild& child : children) {
        JsonObject relation;
        relation.insert(QStringLiteral("id"), QString::fromLatin1(child.id));
        relation.insert(QStringLiteral("name"), QString::fromUtf8(child.name));
        relation.insert(QStringLiteral("unitId"), QStringLiteral("T1xUn01"));
        relation.insert(QStringLiteral("number"), QString::number(child.number));
        relation.insert(QStringLiteral("baseNum"), QString::number(child.baseNum));
        relation.insert(QStringLiteral("availableStockAmount"), QString::number(child.available));
        relations.append(JsonValue(std::move(relation)));
    }
    if (!children.isEmpty())
        node.insert(QStringLiteral("childRelationList"), JsonValue(std::move(relations)));
    return node;
}

void demoPendingProcesses(JsonObject& node, QStringList names) {
    JsonArray steps;
    for (const QString& name : names) {
        JsonObject step;
        step.insert(QStringLiteral("name"), name);
        step.insert(QStringLiteral("groupNo"), JsonValue(qint64(1)));
        steps.append(JsonValue(std::move(step)));
    }
    node.insert(QStringLiteral("nodeProcessList"), JsonValue(std::move(steps)));
}

void demoPendingTask(JsonObject& node, const char* id, int real, int finished, const char* planTime) {
    JsonArray tasks = node.value(u"taskList").isArray() ? node.value(u"taskList").toArray() : JsonArray();
    JsonObject task;
    task.insert(QStringLiteral("id"), QString::fromLatin1(id));
    task.insert(QStringLiteral("nodeId"), node.value(u"id"));
    task.insert(QStringLiteral("unitId"), QStringLiteral("T1xUn01"));
    task.insert(QStringLiteral("sts"), QStringLiteral("Y"));
    task.insert(QStringLiteral("realAmount"), QString::number(real));
    task.insert(QStringLiteral("finishAmount"), QString::number(finished));
    if (planTime)
        task.insert(QStringLiteral("planTime"), QString::fromLatin1(planTime));
    tasks.append(JsonValue(std::move(task)));
    node.insert(QStringLiteral("taskList"), JsonValue(std::move(tasks)));
}

QString demoPendingText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

bool demoPendingMatches(const JsonObject& node, const JsonValue& body) {
    const QString type = demoPendingText(body["simple#type"]);
    if (!type.isEmpty() && demoPendingText(node.value(u"type")) != type)
        return false;
    const QString area = demoPendingText(body["simple#managedAreaId"]);
    if (!area.isEmpty() && demoPendingText(node.value(u"managedAreaId")) != area)
        return false;
    const QString name = demoPendingText(body["like#name#3"]);
    if (!name.isEmpty() && !demoPendingText(node.value(u"name")).contains(name))
        return false;
    return true;
}

}  // namespace

QList<JsonObject> demoPendingNodes() {
    const QStringList reducer{QStringLiteral("p-reducer")};
    QList<JsonObject> nodes;
    // Every child short of nothing: materials complete.
    JsonObject rough = demoPendingNode("r-rough", "Production", "粗车", "输出轴", reducer, 120, 10, 30, 0.55,
                                       {{"r-steel", "45#圆钢", 1, 1, 500}});
    demoPendingTask(rough, "t-pd-01", 40, 12, "2026-12-24T17:00:00");
    demoPendingProcesses(rough, {QStringLiteral("下料"), QStringLiteral("粗车外圆")});
    nodes << rough;
    // One child short, one in stock: partly short.
    JsonObject assembly = demoPendingNode("r-asm", "Assemble", "减速机总装", nullptr, reducer, 60, 0, 5, 0.92,
                                          {{"r-grind", "输出轴", 1, 1, 20}, {"q-body", "泵体铸件", 2, 1, 8},
                                           {"r-bolt", "紧固螺栓", 8, 1, 0}});
    demoPendingTask(assembly, "t-pd-02", 20, 5, "2026-12-26T12:00:00");
    demoPendingTask(assembly, "t-pd-03", 15, 0, nullptr);
    demoPendingProcesses(assembly, {QStringLiteral("装配"), QStringLiteral("试运转")});
    nodes << assembly;
    // Nothing of the children in stock: short.
    nodes << demoPendingNode("r-fine", "Production", "精车", "输出轴", reducer, 80, 0, 0, 0.7,
                             {{"r-rough", "粗车件", 1, 1, 0}});
    // No children at all.
    nodes << demoPendingNode("r-check", "Check", "出厂检验", nullptr, reducer, 30, 0, 10, 0.3, {});
    // Covered by stock: nothing lacked.
    nodes << demoPendingNode("r-grind", "Production", "外圆磨削", "输出轴", reducer, 20, 0, 40, 0,
                             {{"r-heat", "调质件", 1, 1, 0}});
    JsonObject heat = demoPendingNode("r-heat", "Outsource", "调质处理", "输出轴", reducer, 90, 0, 15, 0.5,
                                      {{"r-rough", "粗车件", 1, 1, 30}});
    demoPendingTask(heat, "t-pd-04", 30, 30, "2026-12-20T09:00:00");
    nodes << heat;
    // Purchase nodes, one used by two products.
    JsonObject steel = demoPendingNode("r-steel", "Purchase", "45#圆钢", nullptr,
                                       {QStringLiteral("p-reducer"), QStringLiteral("p-pump")}, 800, 100, 260, 1.0, {});
    demoPendingTask(steel, "t-pd-05", 200, 50, "2026-12-22T10:00:00");
    nodes << steel;
    nodes << demoPendingNode("q-body", "Purchase", "泵体铸件", nullptr, {QStringLiteral("p-pump")}, 50, 0, 12, 0.8, {});
    nodes << demoPendingNode("r-bolt", "Purchase", "紧固螺栓", nullptr, reducer, 400, 50, 0, 0.95, {});
    nodes << demoPendingNode("q-bodymill", "Production", "泵体铣削", "泵体", {QStringLiteral("p-pump")}, 50, 0, 0, 0.2,
                             {{"q-body", "泵体铸件", 1, 1, 12}});
    return nodes;
}

void installDemoPendingRoutes(FakeMesServer& server) {
    auto nodes = std::make_shared<const QList<JsonObject>>(demoPendingNodes());
    server.route(QStringLiteral("biz/benches/r/list.ajax"), [nodes](const RecordedRequest& request) {
        const JsonValue body = request.json();
        QList<JsonObject> matched;
        for (const JsonObject& node : *nodes) {
            if (demoPendingMatches(node, body))
                matched << node;
        }
        const qint64 begin = body["begin"].isNumber() ? body["begin"].toNumber().toInt() : 0;
        const qint64 pageSize = body["pageSize"].isNumber() ? body["pageSize"].toNumber().toInt() : 20;
        JsonArray list;
        for (qint64 i = begin; i < std::min<qint64>(matched.size(), begin + pageSize); ++i)
            list.append(JsonValue(matched.at(i)));
        JsonObject page;
        page.insert(QStringLiteral("begin"), JsonValue(begin));
        page.insert(QStringLiteral("pageSize"), JsonValue(pageSize));
        page.insert(QStringLiteral("total"), JsonValue(qint64(matched.size())));
        page.insert(QStringLiteral("dataList"), JsonValue(std::move(list)));
        return FakeReply::json(JsonValue(std::move(page)));
    });
    server.route(QStringLiteral("biz/benches/w/insert_task_batch.do"), [](const RecordedRequest& request) {
        const JsonValue body = request.json();
        if (!body["taskList"].isArray() || body["taskList"].toArray().isEmpty())
            return FakeReply::failure(QStringLiteral("请至少保留一个采购节点"));
        const JsonArray tasks = body["taskList"].toArray();
        for (const JsonValue& task : tasks) {
            if (demoPendingText(task["nodeType"]) != QStringLiteral("Purchase"))
                return FakeReply::failure(QStringLiteral("只能批量创建采购工单"));
            if (demoPendingText(task["supplierId"]).isEmpty())
                return FakeReply::failure(QStringLiteral("请选择供应商"));
        }
        return FakeReply::success({}, QStringLiteral("已创建%1张采购工单").arg(tasks.size()));
    });
}
