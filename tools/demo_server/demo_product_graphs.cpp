#include "demo_product_graphs.h"

#include "demo_node_card_data.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

// A small deterministic generator, so the demo and the benchmark always see the same graph.
class DemoProductRandom {
public:
    explicit DemoProductRandom(quint32 seed) : _state(seed) {}
    quint32 next() {
        _state = _state * 1664525u + 1013904223u;
        return _state >> 8;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint32(n)); }

private:
    quint32 _state;
};

struct DemoProductNodeSeed {
    DemoProductNodeSeed() = default;
    DemoProductNodeSeed(QString id, QString type, QString name, int stock = 0, int bad = 0,
                        bool locked = false, bool hidden = false, bool unreal = false, QString spec = {})
        : id(std::move(id))
        , type(std::move(type))
        , name(std::move(name))
        , stock(stock)
        , bad(bad)
        , locked(locked)
        , hidden(hidden)
        , unreal(unreal)
        , spec(std::move(spec)) {}
    QString id;
    QString type;
    QString name;
    int stock = 0;
    int bad = 0;
    bool locked = false;
    bool hidden = false;
    bool unreal = false;
    QString spec;
};

// What the structure editor's cards show, named by the demo tenant's local dictionaries;
// outsourced nodes go without a managed area so the card's warning shows too.
void demoProductEditorFields(JsonObject& n, const QString& type) {
    const auto set = [&n](const char* key, const char* value) {
        n.insert(QString::fromLatin1(key), JsonValue(QString::fromLatin1(value)));
    };
    if (type != QStringLiteral("Outsource"))
        set("managedAreaId", "T1xMg01");
    if (type == QStringLiteral("Purchase")) {
        set("materialTypeId", "T1xMt01");
        set("seriesId", "T1xMs01");
    } else if (type == QStringLiteral("Outsource")) {
        set("partnerId", "T1xPa01");
    } else {
        set("employeTypeId", type == QStringLiteral("Check") ? "T1xEt02" : "T1xEt01");
        set("teamId", type == QStringLiteral("Cutting") ? "T1xTe02" : "T1xTe01");
    }
    if (type == QStringLiteral("Assemble"))
        set("processTemplateId", "T1xPt01");
    set("createUserId", "Uk3Jd9aQ2");
    set("createDate", "2026-03-02 09:15:00");
}

JsonObject demoProductNode(const DemoProductNodeSeed& s, const QString& nextId, const QString& itemId) {
    JsonObject n;
    n.insert(QStringLiteral("id"), JsonValue(s.id));
    n.insert(QStringLiteral("type"), JsonValue(s.type));
    n.insert(QStringLiteral("name"), JsonValue(s.name));
    n.insert(QStringLiteral("unitId"), JsonValue(QStringLiteral("u-pcs")));
    demoProductEditorFields(n, s.type);
    if (!s.spec.isEmpty())
        n.insert(QStringLiteral("spec"), JsonValue(s.spec));
    if (!nextId.isEmpty())
        n.insert(QStringLiteral("nextNodeId"), JsonValue(nextId));
    if (s.unreal)
        n.insert(QStringLiteral("nextUnreal"), JsonValue(QStringLiteral("Y")));
    n.insert(QStringLiteral("assemble"), JsonValue(s.type == QStringLiteral("Assemble")));
    n.insert(QStringLiteral("locked"), JsonValue(s.locked));
    n.insert(QStringLiteral("predecessorHidden"), JsonValue(s.hidden));
    n.insert(QStringLiteral("number"), JsonValue(QStringLiteral("1")));
    n.insert(QStringLiteral("baseNum"), JsonValue(QStringLiteral("1")));
    n.insert(QStringLiteral("itemId"), JsonValue(itemId));
    n.insert(QStringLiteral("stockAmount"), JsonValue(QString::number(s.stock)));
    n.insert(QStringLiteral("badAmount"), JsonValue(QString::number(s.bad)));
    n.insert(QStringLiteral("needAmount"), JsonValue(QString::number(s.stock / 2)));
    n.insert(QStringLiteral("availableStockAmount"), JsonValue(QString::number(s.stock)));
    return n;
}

// A product from named paths: each path a list of node ids; the last node of a path leads
// into `into` (another path's node) or ends the product.
class DemoProductShaper {
public:
    DemoProductShaper(QString id, QString name, QString code, QString series, double orderScore,
                      double processScore)
        : _id(std::move(id)) {
        _product.item.insert(QStringLiteral("id"), JsonValue(_id));
        _product.item.insert(QStringLiteral("name"), JsonValue(name));
        _product.item.insert(QStringLiteral("code"), JsonValue(code));
        _product.item.insert(QStringLiteral("typeId"), JsonValue(series));
        _product.item.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
        _product.item.insert(QStringLiteral("unitId"), JsonValue(QStringLiteral("u-pcs")));
        JsonObject score;
        score.insert(QStringLiteral("id"), JsonValue(QStringLiteral("sc-") + _id));
        score.insert(QStringLiteral("orderScore"), JsonValue(orderScore));
        score.insert(QStringLiteral("processScore"), JsonValue(processScore));
        _product.item.insert(QStringLiteral("itemScore"), JsonValue(std::move(score)));
    }
    void node(DemoProductNodeSeed seed) { _nodes.insert(seed.id, std::move(seed)); }
    void path(const QStringList& ids, const QString& into = {}) {
        std::vector<JsonObject> out;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString next = i + 1 < ids.size() ? ids[i + 1] : into;
            out.push_back(demoProductNode(_nodes.value(ids[i]), next, _id));
        }
        _product.paths.push_back(std::move(out));
    }
    DemoProductGraph finish(const QString& rootId) {
        _product.item.insert(QStringLiteral("realRootId"), JsonValue(rootId));
        _product.item.insert(QStringLiteral("rootId"), JsonValue(rootId));
        return std::move(_product);
    }

private:
    QString _id;
    QHash<QString, DemoProductNodeSeed> _nodes;
    DemoProductGraph _product;
};

void demoProductSharedGearNodes(DemoProductShaper& s) {
    // Shared by the reducer and the gear pump (common nodes).
    s.node({QStringLiteral("g-blank"), QStringLiteral("Purchase"), QStringLiteral("齿轮坯"), 240, 0, true,
            false, false, QStringLiteral("20CrMnTi")});
    s.node({QStringLiteral("g-hob"), QStringLiteral("Production"), QStringLiteral("滚齿"), 36, 2, true});
    s.node({QStringLiteral("g-shave"), QStringLiteral("Production"), QStringLiteral("剃齿"), 18, 1, true});
    s.node({QStringLiteral("g-carb"), QStringLiteral("Outsource"), QStringLiteral("渗碳淬火"), 12, 0, true});
}

DemoProductGraph demoReducer() {
    DemoProductShaper s(QStringLiteral("p-reducer"), QStringLiteral("减速机总成"), QStringLiteral("JSJ-200"),
                        QStringLiteral("s-reducer"), 0.86, 0.42);
    using S = DemoProductNodeSeed;
    s.node(S{"r-steel", "Purchase", "45#圆钢", 820, 0, false, false, false, "Φ60"});
    s.node(S{"r-cut", "Cutting", "锯床下料", 140, 3});
    s.node(S{"r-rough", "Production", "粗车", 96, 4});
    s.node(S{"r-fine", "Production", "精车", 64, 1});
    s.node(S{"r-heat", "Outsource", "调质处理", 40, 0});
    s.node(S{"r-grind", "Production", "外圆磨削", 28, 2});
    s.node(S{"r-asm", "Assemble", "减速机总装", 16, 0});
    s.node(S{"r-check", "Check", "出厂检验", 12, 1});
    s.node(S{"r-pack", "Production", "包装入库", 30, 0});
    s.node(S{"r-cast", "Purchase", "箱体铸件", 60, 0, false, false, false, "HT250"});
    s.node(S{"r-mill", "Production", "铣结合面", 22, 1});
    s.node(S{"r-drill", "Production", "钻攻孔", 18, 0});
    s.node(S{"r-bearing", "Purchase", "深沟球轴承", 400, 0, false, false, false, "6208"});
    s.node(S{"r-bolt", "Purchase", "紧固螺栓", 3000, 0, false, false, true, "M12×40"});
    s.node(S{"r-seal", "Purchase", "骨架油封", 500, 0});
    s.node(S{"r-sealcheck", "Check", "来料检验", 80, 5});
    s.node(S{"r-cover", "Purchase", "端盖毛坯", 90, 0});
    s.node(S{"r-covercut", "Cutting", "端盖下料", 45, 0});
    s.node(S{"r-coverturn", "Production", "端盖车削", 30, 2});
    demoProductSharedGearNodes(s);
    s.path({"r-steel", "r-cut", "r-rough", "r-fine", "r-heat", "r-grind", "r-asm", "r-check", "r-pack"});
    s.path({"r-cast", "r-mill", "r-drill"}, QStringLiteral("r-asm"));
    s.path({"g-blank", "g-hob", "g-shave", "g-carb"}, QStringLiteral("r-asm"));
    s.path({"r-bearing"}, QStringLiteral("r-asm"));
    s.path({"r-bolt"}, QStringLiteral("r-asm"));
    s.path({"r-seal", "r-sealcheck"}, QStringLiteral("r-asm"));
    s.path({"r-cover", "r-covercut", "r-coverturn"}, QStringLiteral("r-fine"));
    return s.finish(QStringLiteral("r-pack"));
}

DemoProductGraph demoGearPump() {
    DemoProductShaper s(QStringLiteral("p-pump"), QStringLiteral("齿轮油泵"), QStringLiteral("CB-32"),
                        QStringLiteral("s-pump"), 0.55, 0.78);
    using S = DemoProductNodeSeed;
    demoProductSharedGearNodes(s);
    s.node(S{"q-body", "Purchase", "泵体铸件", 120, 0});
    s.node(S{"q-bodymill", "Production", "泵体铣削", 40, 1});
    s.node(S{"q-bore", "Production", "精镗孔", 26, 0});
    s.node(S{"q-wash", "Production", "清洗", 26, 0});
    // The shaft line hides what comes before its turning: the bar stock is kept elsewhere.
    s.node(S{"q-bar", "Purchase", "轴用棒料", 300, 0});
    s.node(S{"q-barcut", "Cutting", "棒料下料", 80, 0});
    s.node(S{"q-shaft", "Production", "轴车削", 44, 2, false, true});
    s.node(S{"q-shaftgrind", "Production", "轴磨削", 32, 0});
    s.node(S{"q-key", "Production", "铣键槽", 30, 1});
    s.node(S{"q-asm", "Assemble", "油泵装配", 14, 0});
    s.node(S{"q-test", "Check", "压力试验", 10, 1});
    s.node(S{"q-paint", "Outsource", "喷漆", 8, 0});
    s.node(S{"q-pack", "Production", "包装", 20, 0});
    s.node(S{"q-seal", "Purchase", "密封圈", 900, 0});
    s.node(S{"q-spring", "Purchase", "安全阀弹簧", 260, 0});
    s.node(S{"q-valve", "Production", "安全阀组装", 24, 0});
    s.node(S{"q-cover", "Purchase", "前盖", 70, 0});
    s.node(S{"q-covermill", "Production", "前盖加工", 25, 0});
    s.path({"q-body", "q-bodymill", "q-bore", "q-wash", "q-asm", "q-test", "q-paint", "q-pack"});
    s.path({"g-blank", "g-hob", "g-shave", "g-carb"}, QStringLiteral("q-asm"));
    s.path({"q-bar", "q-barcut", "q-shaft", "q-shaftgrind", "q-key"}, QStringLiteral("q-asm"));
    s.path({"q-seal"}, QStringLiteral("q-asm"));
    s.path({"q-spring", "q-valve"}, QStringLiteral("q-asm"));
    s.path({"q-cover", "q-covermill"}, QStringLiteral("q-asm"));
    return s.finish(QStringLiteral("q-pack"));
}

DemoProductGraph demoFlangeSet() {
    DemoProductShaper s(QStringLiteral("p-flange"), QStringLiteral("法兰连接组件"), QStringLiteral("FL-150"),
                        QStringLiteral("s-part"), 0.31, 0.2);
    using S = DemoProductNodeSeed;
    const QStringList stations{QStringLiteral("锻造"), QStringLiteral("粗车"), QStringLiteral("精车"),
                               QStringLiteral("钻孔"), QStringLiteral("去毛刺")};
    QStringList main;
    s.node(S{"f-forge-in", "Purchase", "法兰锻件", 150, 0});
    main << QStringLiteral("f-forge-in");
    for (int i = 0; i < stations.size(); ++i) {
        const QString id = QStringLiteral("f-main-%1").arg(i);
        s.node(S{id, i == 0 ? QStringLiteral("Outsource") : QStringLiteral("Production"), stations[i],
                 50 - i * 6, i % 2});
        main << id;
    }
    s.node(S{"f-weld", "Assemble", "焊接组对", 12, 0});
    s.node(S{"f-ndt", "Check", "无损探伤", 10, 1});
    s.node(S{"f-coat", "Outsource", "防腐涂装", 8, 0});
    s.node(S{"f-pack", "Production", "成套包装", 16, 0});
    main << QStringLiteral("f-weld") << QStringLiteral("f-ndt") << QStringLiteral("f-coat")
         << QStringLiteral("f-pack");
    s.path(main);
    for (int b = 0; b < 3; ++b) {
        QStringList branch;
        const QString buy = QStringLiteral("f-pipe-%1").arg(b);
        s.node(S{buy, "Purchase", QStringLiteral("钢管%1").arg(b + 1), 200 - b * 40, 0});
        branch << buy;
        for (int k = 0; k < 3; ++k) {
            const QString id = QStringLiteral("f-pipe-%1-%2").arg(b).arg(k);
            const QString name = k == 0   ? QStringLiteral("切管")
                                 : k == 1 ? QStringLiteral("坡口")
                                          : QStringLiteral("校圆");
            s.node(S{id, k == 0 ? QStringLiteral("Cutting") : QStringLiteral("Production"), name, 30 - k * 5,
                     0, false, b == 2 && k == 1});
            branch << id;
        }
        s.path(branch, QStringLiteral("f-weld"));
    }
    return s.finish(QStringLiteral("f-pack"));
}

}  // namespace

DemoProductGraph demoLargeProductGraph(int nodeCount) {
    DemoProductRandom random(20260417u);
    const QString itemId = QStringLiteral("p-line");
    const QStringList types{QStringLiteral("Cutting"), QStringLiteral("Production"),
                            QStringLiteral("Production"), QStringLiteral("Outsource"),
                            QStringLiteral("Check")};
    DemoProductGraph product;
    product.item.insert(QStringLiteral("id"), JsonValue(itemId));
    product.item.insert(QStringLiteral("name"), JsonValue(QStringLiteral("整线装备（2000节点）")));
    product.item.insert(QStringLiteral("code"), JsonValue(QStringLiteral("LINE-2000")));
    product.item.insert(QStringLiteral("typeId"), JsonValue(QStringLiteral("s-line")));
    product.item.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));

    // Paths as lists of node ids; nodes by id. Path 0 is the trunk to the finished product.
    std::vector<QStringList> paths;
    std::vector<QString> into;
    QHash<QString, DemoProductNodeSeed> nodes;
    int made = 0;
    auto make = [&](const QString& type, const QString& name) {
        const QString id = QStringLiteral("L%1").arg(made++, 4, 10, QLatin1Char('0'));
        DemoProductNodeSeed seed{id, type, name, 10 + random.below(400), random.below(6)};
        nodes.insert(id, seed);
        return id;
    };
    QStringList trunk;
    for (int i = 0; i < 14; ++i)
        trunk << make(i % 3 == 2 ? QStringLiteral("Assemble") : QStringLiteral("Production"),
                      QStringLiteral("总装工位%1").arg(i + 1));
    paths.push_back(trunk);
    into.push_back({});
    QStringList assemblies;
    for (const QString& id : trunk) {
        if (nodes[id].type == QStringLiteral("Assemble"))
            assemblies << id;
    }
    const int pathCount = 150;
    const int perPath = std::max(2, (nodeCount - int(trunk.size())) / (pathCount - 1));
    while (made < nodeCount) {
        const int remaining = nodeCount - made;
        const int length = std::min(remaining, perPath - 2 + random.below(5));
        QStringList path;
        path << make(QStringLiteral("Purchase"), QStringLiteral("外购件%1").arg(made));
        for (int k = 1; k < length; ++k)
            path << make(types[random.below(int(types.size()))], QStringLiteral("工序%1").arg(made));
        // Feed an assembly of the trunk, or a node of an earlier branch.
        QString target;
        if (paths.size() < 12 || random.below(3) == 0) {
            target = assemblies[random.below(int(assemblies.size()))];
        } else {
            const QStringList& earlier = paths[size_t(1 + random.below(int(paths.size()) - 1))];
            target = earlier[random.below(int(earlier.size()))];
        }
        // Some branches share a node of the branch they feed (the node occurs in both paths).
        if (path.size() > 2 && random.below(8) == 0 && !target.isEmpty() && target != trunk.last()) {
            const QString shared = target;
            const QString after = nodes[shared].id;
            QString next;
            for (size_t p = 0; p < paths.size(); ++p) {
                const qsizetype at = paths[p].indexOf(shared);
                if (at >= 0)
                    next = at + 1 < paths[p].size() ? paths[p][at + 1] : into[p];
            }
            if (!next.isEmpty()) {
                path << after;
                target = next;
            }
        }
        paths.push_back(path);
        into.push_back(target);
    }
    // A few stations keep their predecessors hidden in this product.
    for (int h = 0; h < 6; ++h) {
        const QStringList& p = paths[size_t(1 + random.below(int(paths.size()) - 1))];
        if (p.size() > 2)
            nodes[p[p.size() / 2]].hidden = true;
    }
    for (size_t p = 0; p < paths.size(); ++p) {
        std::vector<JsonObject> out;
        for (qsizetype i = 0; i < paths[p].size(); ++i) {
            const QString next = i + 1 < paths[p].size() ? paths[p][i + 1] : into[p];
            out.push_back(demoProductNode(nodes.value(paths[p][i]), next, itemId));
        }
        product.paths.push_back(std::move(out));
    }
    product.item.insert(QStringLiteral("realRootId"), JsonValue(trunk.last()));
    // Two thousand pictures would only slow the demo down.
    product.pictures = false;
    JsonObject score;
    score.insert(QStringLiteral("id"), JsonValue(QStringLiteral("sc-line")));
    score.insert(QStringLiteral("orderScore"), JsonValue(0.64));
    score.insert(QStringLiteral("processScore"), JsonValue(0.93));
    product.item.insert(QStringLiteral("itemScore"), JsonValue(std::move(score)));
    return product;
}

std::vector<DemoProductGraph> demoProductGraphs(int largeNodeCount) {
    std::vector<DemoProductGraph> out;
    out.push_back(demoReducer());
    out.push_back(demoGearPump());
    out.push_back(demoFlangeSet());
    out.push_back(demoLargeProductGraph(largeNodeCount));
    return out;
}

JsonObject demoProductGraphReply(const DemoProductGraph& product, bool stockRows) {
    static const QStringList stockKeys{QStringLiteral("itemId"), QStringLiteral("stockAmount"),
                                       QStringLiteral("badAmount"), QStringLiteral("needAmount"),
                                       QStringLiteral("availableStockAmount")};
    JsonObject reply = product.item;
    // The demo's master record is the product itself.
    if (!reply.contains(u"itemMid"))
        reply.insert(QStringLiteral("itemMid"), reply.value(u"id"));
    JsonArray materials;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& path : product.paths) {
        JsonArray nodes;
        for (JsonObject node : path) {
            if (!stockRows) {
                for (const QString& key : stockKeys)
                    node.remove(key);
            } else {
                demoNodeCardFigures(node, now, product.pictures);
            }
            nodes.append(JsonValue(std::move(node)));
        }
        materials.append(JsonValue(std::move(nodes)));
    }
    reply.insert(QStringLiteral("materials"), JsonValue(std::move(materials)));
    return reply;
}

JsonArray demoProductStockSummaries(const DemoProductGraph& product) {
    JsonArray out;
    for (size_t p = 0; p < product.paths.size(); ++p) {
        const auto& path = product.paths[p];
        if (path.size() < 2)
            continue;
        long long stock = 0, bad = 0, purchase = 0;
        JsonArray ids;
        for (const JsonObject& node : path) {
            ids.append(node.value(u"id"));
            stock += node.value(u"stockAmount").toString().toLongLong();
            bad += node.value(u"badAmount").toString().toLongLong();
            if (node.value(u"type").toString() == QStringLiteral("Purchase"))
                purchase += node.value(u"stockAmount").toString().toLongLong();
        }
        JsonObject s;
        s.insert(QStringLiteral("pathIndex"), JsonValue(qint64(p)));
        s.insert(QStringLiteral("segmentIndex"), JsonValue(qint64(0)));
        s.insert(QStringLiteral("nodeIds"), JsonValue(std::move(ids)));
        s.insert(QStringLiteral("startNodeId"), path.front().value(u"id"));
        s.insert(QStringLiteral("startNodeName"), path.front().value(u"name"));
        s.insert(QStringLiteral("endNodeId"), path.back().value(u"id"));
        s.insert(QStringLiteral("endNodeName"), path.back().value(u"name"));
        s.insert(QStringLiteral("unitType"), JsonValue(QStringLiteral("件")));
        s.insert(QStringLiteral("stockAmount"), JsonValue(QString::number(stock)));
        s.insert(QStringLiteral("badAmount"), JsonValue(QString::number(bad)));
        s.insert(QStringLiteral("distributedAmount"), JsonValue(QStringLiteral("0")));
        s.insert(QStringLiteral("purchaseStockAmount"), JsonValue(QString::number(purchase)));
        out.append(JsonValue(std::move(s)));
    }
    return out;
}
