#include "demo_workbench_routes.h"

#include "fake_mes_server.h"

#include <QMutex>
#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

struct DemoWorkbenchNode {
    const char* id;
    const char* type;
    const char* name;
    const char* partName;
    const char* itemId;
};

const DemoWorkbenchNode kDemoWorkbenchNodes[] = {
    {"r-rough", "Production", "粗车", "输出轴", "p-reducer"},
    {"r-fine", "Production", "精车", "输出轴", "p-reducer"},
    {"r-asm", "Assemble", "减速机总装", nullptr, "p-reducer"},
    {"r-steel", "Purchase", "45#圆钢", nullptr, "p-reducer"},
    {"r-heat", "Outsource", "调质处理", "输出轴", "p-reducer"},
    {"r-grind", "Production", "外圆磨削", "输出轴", "p-reducer"},
    {"q-body", "Purchase", "泵体铸件", nullptr, "p-pump"},
    {"q-bodymill", "Production", "泵体铣削", "泵体", "p-pump"},
    {"r-check", "Check", "出厂检验", nullptr, "p-reducer"},
};

// What the demo dispatched; the server's handlers may run on several threads.
class DemoWorkbenchDispatched {
public:
    QList<JsonObject> snapshot() const {
        QMutexLocker lock(&_mutex);
        return _tasks;
    }
    int next() {
        QMutexLocker lock(&_mutex);
        return ++_count;
    }
    void add(const JsonObject& task) {
        QMutexLocker lock(&_mutex);
        _tasks.prepend(task);
    }

private:
    mutable QMutex _mutex;
    QList<JsonObject> _tasks;
    int _count = 0;
};

QString demoWorkbenchTime(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

JsonObject demoWorkbenchTask(int number, const DemoWorkbenchNode& node, const QString& sts) {
    JsonObject stock;
    stock.insert(QStringLiteral("id"), QString::fromLatin1(node.id));
    stock.insert(QStringLiteral("type"), QString::fromLatin1(node.type));
    stock.insert(QStringLiteral("name"), QString::fromUtf8(node.name));
    if (node.partName)
        stock.insert(QStringLiteral("partName"), QString::fromUtf8(node.partName));
    stock.insert(QStringLiteral("managedAreaId"), QStringLiteral("T1xMg01"));
    if (QLatin1String(node.type) == QLatin1String("Purchase")) {
        stock.insert(QStringLiteral("seriesId"), QStringLiteral("T1xMs01"));
        stock.insert(QStringLiteral("spec"), QStringLiteral("Φ60"));
    }
    JsonObject task;
    task.insert(QStringLiteral("id"), QStringLiteral("t-wb-%1").arg(number, 2, 10, QLatin1Char('0')));
    task.insert(QStringLiteral("code"), QStringLiteral("PG-2612-%1").arg(number, 3, 10, QLatin1Char('0')));
    task.insert(QStringLiteral("nodeType"), QString::fromLatin1(node.type));
    task.insert(QStringLiteral("nodeId"), QString::fromLatin1(node.id));
    task.insert(QStringLiteral("belongItemId"), QString::fromLatin1(node.itemId));
    task.insert(QStringLiteral("stockNode"), JsonValue(stock));
    task.insert(QStringLiteral("unitId"), QStringLiteral("T1xUn01"));
    task.insert(QStringLiteral("sts"), sts);
    task.insert(QStringLiteral("ownerId"), QStringLiteral("Uk3Jd9aQ2"));
    task.insert(QStringLiteral("createUserId"), QStringLiteral("Uk3Jd9aQ1"));
    task.insert(QStringLiteral("createDate"), QStringLiteral("2026-12-10T09:30:00"));
    task.insert(QStringLiteral("createByAi"), false);
    task.insert(QStringLiteral("repairTask"), false);
    return task;
}

void demoWorkbenchAmounts(JsonObject& task, int target, int finished, int bad) {
    task.insert(QStringLiteral("number"), QString::number(target));
    task.insert(QStringLiteral("realAmount"), QString::number(target));
    task.insert(QStringLiteral("finishAmount"), QString::number(finished));
    task.insert(QStringLiteral("badAmount"), QString::number(bad));
}

void demoWorkbenchAssign(JsonObject& task, const char* employee, const char* machine, const char* process) {
    if (employee)
        task.insert(QStringLiteral("assignedEmployeId"), QString::fromLatin1(employee));
    if (machine)
        task.insert(QStringLiteral("assignedMachineId"), QString::fromLatin1(machine));
    if (process) {
        JsonObject p;
        p.insert(QStringLiteral("groupNo"), 1);
        p.insert(QStringLiteral("orderby"), 1);
        p.insert(QStringLiteral("taskId"), task.value(u"id"));
        p.insert(QStringLiteral("baseProcessId"), QStringLiteral("bp-wb-1"));
        p.insert(QStringLiteral("processName"), QString::fromUtf8(process));
        task.insert(QStringLiteral("groupNo"), 1);
        task.insert(QStringLiteral("processList"), JsonValue(JsonArray{JsonValue(p)}));
    }
}

bool demoWorkbenchMatches(const JsonObject& task, const JsonValue& body) {
    const JsonValue stock = task.value(u"stockNode");
    const auto text = [](const JsonValue& v) { return v.isString() ? v.toString() : QString(); };
    const QString type = text(body[QLatin1StringView("simple#type")]);
    if (!type.isEmpty() && text(stock[QLatin1StringView("type")]) != type)
        return false;
    const QString area = text(body[QLatin1StringView("simple#managedAreaId")]);
    if (!area.isEmpty() && text(stock[QLatin1StringView("managedAreaId")]) != area)
        return false;
    const QString name = text(body[QLatin1StringView("like#nodeName#3")]);
    if (!name.isEmpty() && !text(stock[QLatin1StringView("name")]).contains(name))
        return false;
    const QString nodeId = text(body[QLatin1StringView("simple#nodeId")]);
    if (!nodeId.isEmpty() && text(task.value(u"nodeId")) != nodeId)
        return false;
    const QString itemId = text(body[QLatin1StringView("simple#itemId")]);
    if (!itemId.isEmpty() && text(task.value(u"belongItemId")) != itemId)
        return false;
    const QString itemName = text(body[QLatin1StringView("itemId#itemName")]);
    if (!itemName.isEmpty()) {
        const QString item = text(task.value(u"belongItemId"));
        const QString shown = item == QStringLiteral("p-reducer") ? QStringLiteral("减速机总成")
                                                                  : QStringLiteral("齿轮油泵");
        if (!shown.contains(itemName))
            return false;
    }
    if (text(body[QLatin1StringView("simple#employeUnassigned")]) == QStringLiteral("Y") &&
        !text(task.value(u"assignedEmployeId")).isEmpty())
        return false;
    if (text(body[QLatin1StringView("simple#machineUnassigned")]) == QStringLiteral("Y") &&
        !text(task.value(u"assignedMachineId")).isEmpty())
        return false;
    const QString sts = text(body[QLatin1StringView("simple#sts")]);
    if (!sts.isEmpty() && text(task.value(u"sts")) != sts)
        return false;
    return true;
}

}  // namespace

QList<JsonObject> demoWorkbenchTasks(const QDateTime& now) {
    QList<JsonObject> tasks;
    const auto at = [&now](double hours) { return demoWorkbenchTime(now.addSecs(qint64(hours * 3600))); };
    const auto& n = kDemoWorkbenchNodes;

    // A running task with a machine fault, due within three days.
    JsonObject t = demoWorkbenchTask(1, n[0], QStringLiteral("Y"));
    demoWorkbenchAmounts(t, 100, 40, 2);
    demoWorkbenchAssign(t, "T1xEm01", "T1xMh01", "粗车");
    t.insert(QStringLiteral("plannedStartTime"), at(-50));
    t.insert(QStringLiteral("actualStartTime"), at(-49));
    t.insert(QStringLiteral("planTime"), at(30));
    t.insert(QStringLiteral("memo"), QStringLiteral("优先供应总装"));
    tasks << t;
    // Overdue, with a possible leave of its employee.
    t = demoWorkbenchTask(2, n[1], QStringLiteral("Y"));
    demoWorkbenchAmounts(t, 60, 45, 0);
    demoWorkbenchAssign(t, "T1xEm02", "T1xMh02", "精车");
    t.insert(QStringLiteral("plannedStartTime"), at(-80));
    t.insert(QStringLiteral("planTime"), at(-26));
    tasks << t;
    // Not started, its machine's calendar only partly covered.
    t = demoWorkbenchTask(3, n[2], QStringLiteral("U"));
    demoWorkbenchAmounts(t, 20, 0, 0);
    demoWorkbenchAssign(t, nullptr, "T1xMh03", "总装");
    t.insert(QStringLiteral("plannedStartTime"), at(20));
    t.insert(QStringLiteral("planTime"), at(140));
    tasks << t;
    // Purchase with its external cycle.
    t = demoWorkbenchTask(4, n[3], QStringLiteral("Y"));
    demoWorkbenchAmounts(t, 500, 200, 0);
    t.insert(QStringLiteral("supplierId"), QStringLiteral("T1xSu01"));
    t.insert(QStringLiteral("externalCycleSeconds"), QStringLiteral("259200"));
    t.insert(QStringLiteral("plannedStartTime"), at(-24));
    t.insert(QStringLiteral("planTime"), at(48));
    t.insert(QStringLiteral("singlePrice"), QStringLiteral("12.5"));
    tasks << t;
    // Outsourcing, its cycle in hours.
    t = demoWorkbenchTask(5, n[4], QStringLiteral("U"));
    demoWorkbenchAmounts(t, 80, 0, 0);
    t.insert(QStringLiteral("partnerId"), QStringLiteral("T1xPa01"));
    t.insert(QStringLiteral("externalCycleSeconds"), QStringLiteral("129600"));
    t.insert(QStringLiteral("plannedStartTime"), at(10));
    t.insert(QStringLiteral("planTime"), at(46));
    tasks << t;
    // Finished in time, and finished late.
    t = demoWorkbenchTask(6, n[5], QStringLiteral("F"));
    demoWorkbenchAmounts(t, 50, 50, 1);
    t.insert(QStringLiteral("plannedStartTime"), at(-120));
    t.insert(QStringLiteral("planTime"), at(-30));
    t.insert(QStringLiteral("finishTime"), at(-40));
    tasks << t;
    t = demoWorkbenchTask(7, n[7], QStringLiteral("F"));
    demoWorkbenchAmounts(t, 30, 32, 0);
    t.insert(QStringLiteral("plannedStartTime"), at(-100));
    t.insert(QStringLiteral("planTime"), at(-60));
    t.insert(QStringLiteral("finishTime"), at(-52));
    tasks << t;
    // Force-closed with a reason, and with a blank one.
    t = demoWorkbenchTask(8, n[0], QStringLiteral("E"));
    demoWorkbenchAmounts(t, 40, 12, 0);
    t.insert(QStringLiteral("forceFinishReason"), QStringLiteral("  客户取消订单  "));
    t.insert(QStringLiteral("plannedStartTime"), at(-200));
    t.insert(QStringLiteral("planTime"), at(-150));
    tasks << t;
    t = demoWorkbenchTask(9, n[6], QStringLiteral("E"));
    demoWorkbenchAmounts(t, 10, 0, 0);
    t.insert(QStringLiteral("forceFinishReason"), QStringLiteral("   "));
    t.insert(QStringLiteral("supplierId"), QStringLiteral("T1xSu02"));
    tasks << t;
    // A running repair task.
    t = demoWorkbenchTask(10, n[1], QStringLiteral("Y"));
    demoWorkbenchAmounts(t, 6, 2, 0);
    t.insert(QStringLiteral("repairTask"), true);
    demoWorkbenchAssign(t, "T1xEm01", nullptr, "返修精车");
    t.insert(QStringLiteral("plannedStartTime"), at(-5));
    t.insert(QStringLiteral("planTime"), at(90));
    tasks << t;
    // Created by the agent, without a planned finish.
    t = demoWorkbenchTask(11, n[7], QStringLiteral("U"));
    demoWorkbenchAmounts(t, 24, 0, 0);
    t.insert(QStringLiteral("createByAi"), true);
    tasks << t;
    // The rest: a spread of nodes, statuses and times.
    const char* statuses[] = {"U", "Y", "Y", "F", "U", "Y"};
    for (int i = 12; i <= 30; ++i) {
        const DemoWorkbenchNode& node = n[i % 9];
        const QString sts = QString::fromLatin1(statuses[i % 6]);
        t = demoWorkbenchTask(i, node, sts);
        const int target = 10 * (i % 7 + 2);
        demoWorkbenchAmounts(t, target, sts == QStringLiteral("U") ? 0 : target * (i % 4) / 4, i % 5 == 0 ? 1 : 0);
        if (QLatin1String(node.type) == QLatin1String("Purchase")) {
            t.insert(QStringLiteral("supplierId"), QStringLiteral("T1xSu02"));
            t.insert(QStringLiteral("externalCycleSeconds"), QStringLiteral("172800"));
        } else if (QLatin1String(node.type) == QLatin1String("Outsource")) {
            t.insert(QStringLiteral("partnerId"), QStringLiteral("T1xPa01"));
        } else if (i % 3 != 0) {
            demoWorkbenchAssign(t, i % 2 ? "T1xEm01" : "T1xEm02", i % 4 ? "T1xMh01" : nullptr, node.name);
        }
        t.insert(QStringLiteral("plannedStartTime"), at(-24.0 * (i % 5)));
        t.insert(QStringLiteral("planTime"), at(24.0 * (i % 9) - 30));
        if (sts == QStringLiteral("F"))
            t.insert(QStringLiteral("finishTime"), at(-2.0 * i));
        tasks << t;
    }
    return tasks;
}

void installDemoWorkbenchRoutes(FakeMesServer& server) {
    // Timed once, at start, on the Beijing wall clock.
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(QTimeZone(8 * 3600));
    const QDateTime wall(now.date(), QTime(now.time().hour(), now.time().minute()));
    struct Store {
        std::mutex mutex;
        QList<JsonObject> tasks;
    };
    auto store = std::make_shared<Store>();
    store->tasks = demoWorkbenchTasks(wall);
    // Force closing switches the status and keeps the reason; its undo reopens the task.
    for (const bool finish : {true, false}) {
        server.route(finish ? QStringLiteral("biz/benches/f/finish_task.do")
                            : QStringLiteral("biz/benches/f/cancel_finish_task.do"),
                     [store, finish](const RecordedRequest& r) {
                         const QString id = r.queryValue(QStringLiteral("taskId"));
                         std::lock_guard lock(store->mutex);
                         for (JsonObject& task : store->tasks) {
                             if (task.value(u"id").toString() != id)
                                 continue;
                             task.insert(QStringLiteral("sts"), JsonValue(finish ? QStringLiteral("E")
                                                                                 : QStringLiteral("Y")));
                             if (finish)
                                 task.insert(QStringLiteral("forceFinishReason"),
                                             JsonValue(r.queryValue(QStringLiteral("forceFinishReason"))));
                             return FakeReply::success({}, finish ? QStringLiteral("任务已强制关闭")
                                                                  : QStringLiteral("已撤销强制关闭"));
                         }
                         return FakeReply::failure(QStringLiteral("任务不存在"));
                     });
    }
    // Tasks dispatched while the demo runs, newest first, shown before the seeded ones.
    auto dispatched = std::make_shared<DemoWorkbenchDispatched>();
    // A workbench task read by id (the setup and update forms); other ids go to the route before.
    const FakeHandler earlierLoad = server.handler(QStringLiteral("biz/benches/r/load_task.ajax"));
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"),
                 [store, dispatched, earlierLoad](const RecordedRequest& r) {
                     const QString id = r.queryValue(QStringLiteral("taskId"));
                     {
                         std::lock_guard lock(store->mutex);
                         for (const JsonObject& task : dispatched->snapshot() + store->tasks) {
                             if (task.value(u"id").toString() == id)
                                 return FakeReply::json(JsonValue(task));
                         }
                     }
                     return earlierLoad ? earlierLoad(r) : FakeReply::failure(QStringLiteral("任务不存在"));
                 });
    server.route(QStringLiteral("biz/benches/r/task_list.ajax"), [store, dispatched](const RecordedRequest& request) {
        const JsonValue body = request.json();
        QList<JsonObject> matched;
        std::lock_guard lock(store->mutex);
        for (const JsonObject& task : dispatched->snapshot() + store->tasks) {
            if (demoWorkbenchMatches(task, body))
                matched << task;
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
    server.route(QStringLiteral("biz/benches/w/insert_task_confirm.do"), [dispatched, wall](const RecordedRequest& request) {
        const JsonValue body = request.json();
        if (!body["taskVo"].isObject() || !body["allocationList"].isArray())
            return FakeReply::failure(QStringLiteral("缺少派工单或领料明细"));
        JsonObject task = body["taskVo"].toObject();
        if (!task.value(QStringLiteral("nodeId")).isString() || !task.value(QStringLiteral("number")).isString())
            return FakeReply::failure(QStringLiteral("派工单缺少节点或目标数"));
        // Stock-out rows leave their material: a positive row is refused.
        for (const JsonValue& row : body["allocationList"].toArray()) {
            const JsonValue number = row["number"];
            if (number.isString() && !number.toString().startsWith(u'-'))
                return FakeReply::failure(QStringLiteral("领料数量必须为负数"));
        }
        const bool external = task.value(QStringLiteral("nodeType")).toString() == QStringLiteral("Purchase") ||
                              task.value(QStringLiteral("nodeType")).toString() == QStringLiteral("Outsource");
        const int number = dispatched->next();
        task.insert(QStringLiteral("id"), QStringLiteral("t-new-%1").arg(number));
        if (!task.value(QStringLiteral("code")).isString() || task.value(QStringLiteral("code")).toString().isEmpty())
            task.insert(QStringLiteral("code"), QStringLiteral("PG-NEW-%1").arg(number, 3, 10, QLatin1Char('0')));
        task.insert(QStringLiteral("sts"), QStringLiteral("U"));
        JsonObject saved;
        saved.insert(QStringLiteral("id"), task.value(QStringLiteral("id")));
        if (external) {
            // A week's cycle when none was given; the common cycle is recorded the first time.
            const QString start = task.value(QStringLiteral("plannedStartTime")).isString()
                                      ? task.value(QStringLiteral("plannedStartTime")).toString()
                                      : demoWorkbenchTime(wall);
            const QDateTime planned = QDateTime::fromString(start.left(19), Qt::ISODate);
            const QString planTime = demoWorkbenchTime((planned.isValid() ? planned : wall).addDays(7));
            task.insert(QStringLiteral("planTime"), planTime);
            saved.insert(QStringLiteral("planTime"), planTime);
            saved.insert(QStringLiteral("commonCycleInitializationResult"),
                         number == 1 ? QStringLiteral("INITIALIZED") : QStringLiteral("PRESERVED"));
        }
        dispatched->add(task);
        JsonObject result;
        result.insert(QStringLiteral("task"), JsonValue(std::move(saved)));
        return FakeReply::success(JsonValue(std::move(result)), QStringLiteral("派工成功"));
    });
}
