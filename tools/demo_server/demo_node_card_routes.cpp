#include "demo_node_card_routes.h"

#include "demo_node_card_data.h"
#include "demo_product_graphs.h"

#include "fake_mes_server.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace {

// Node id → the products whose graph holds it; the products in their demo order.
struct DemoNodeCardProducts {
    std::vector<JsonObject> products;
    QHash<QString, std::vector<size_t>> byNode;
};

// Only the hand-shaped products share nodes and show pictures: the generated one stays small.
std::shared_ptr<const DemoNodeCardProducts> demoNodeCardProducts() {
    auto out = std::make_shared<DemoNodeCardProducts>();
    for (const DemoProductGraph& graph : demoProductGraphs(40)) {
        if (!graph.pictures)
            continue;
        const size_t index = out->products.size();
        out->products.push_back(graph.item);
        QSet<QString> seen;
        for (const auto& path : graph.paths) {
            for (const JsonObject& node : path) {
                const QString id = node.value(u"id").toString();
                if (!seen.contains(id)) {
                    seen.insert(id);
                    out->byNode[id].push_back(index);
                }
            }
        }
    }
    return out;
}

}  // namespace

void installDemoNodeCardRoutes(FakeMesServer& server) {
    const std::shared_ptr<const DemoNodeCardProducts> products = demoNodeCardProducts();
    server.route(QStringLiteral("basic/item/r/load_by_stock_node.ajax"),
                 [products](const RecordedRequest& r) {
                     JsonArray list;
                     for (const size_t index : products->byNode.value(r.queryValue(QStringLiteral("itemId"))))
                         list.append(JsonValue(products->products[index]));
                     return FakeReply::success(JsonValue(std::move(list)));
                 });
    // Every node with a picture: the full picture and its thumbnail.
    for (auto it = products->byNode.cbegin(); it != products->byNode.cend(); ++it) {
        const QString& nodeId = it.key();
        const std::optional<QString> path = demoNodeCardPicturePath(nodeId);
        if (!path)
            continue;
        const QString below = *path;
        const QString id = nodeId;
        server.route(below, [id](const RecordedRequest&) {
            return FakeReply::text(200, demoNodeCardPicture(id, 480), "image/png");
        });
        QString mini = below;
        mini.insert(mini.lastIndexOf(u'.'), QStringLiteral("_mini"));
        server.route(mini, [id](const RecordedRequest&) {
            return FakeReply::text(200, demoNodeCardPicture(id, 96), "image/png");
        });
    }
}
