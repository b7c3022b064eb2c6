#include "demo_routes.h"

#include "demo_agent_provider_routes.h"
#include "demo_business_list_routes.h"
#include "demo_config_routes.h"
#include "demo_calendar_routes.h"
#include "demo_customer_receivable_routes.h"
#include "demo_data_path.h"
#include "demo_dispatch_routes.h"
#include "demo_enterprise_routes.h"
#include "demo_flow_form_routes.h"
#include "demo_master_data_routes.h"
#include "demo_node_card_routes.h"
#include "demo_node_form_routes.h"
#include "demo_picker_routes.h"
#include "demo_product_panel_routes.h"
#include "demo_product_routes.h"
#include "demo_records_routes.h"
#include "demo_safety_stock_routes.h"
#include "demo_session_routes.h"
#include "demo_stock_correction_routes.h"
#include "demo_stock_routes.h"
#include "demo_sys_routes.h"
#include "demo_tag_label_routes.h"
#include "demo_tag_routes.h"
#include "demo_tenant_test_data_routes.h"
#include "demo_pending_routes.h"
#include "demo_workbench_routes.h"
#include "local_cache_demo_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

JsonValue demoRoutesReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return JsonReader::parse(file.readAll());
}

}  // namespace

DemoTagShelfMove installDemoRoutes(FakeMesServer& server, const QString& folder) {
    const QString dataFolder = demoDataPath(folder);
    // routes.json: { "<path below the base>": <result of a success envelope>, ... }
    const JsonValue routes = demoRoutesReadJson(QDir(dataFolder).filePath(QStringLiteral("routes.json")));
    if (const JsonObject* object = routes.asObject()) {
        for (const auto& [path, result] : *object)
            server.routeSuccess(path, result);
    }
    installDemoSessionRoutes(server, dataFolder);
    installDemoStockRoutes(server);
    DemoTagShelfMove moveTagShelves = installDemoTagRoutes(server);
    installDemoTagLabelRoutes(server);
    installDemoProductPanelRoutes(server);
    installDemoRecordsRoutes(server);
    installDemoDispatchRoutes(server);
    installLocalCacheDemoRoutes(server, QDir(dataFolder).filePath(QStringLiteral("local_cache.json")));
    installDemoSysRoutes(server, dataFolder);
    installDemoEnterpriseRoutes(server, dataFolder);
    installDemoAgentProviderRoutes(server, demoSessionActive);
    installDemoPickerRoutes(server);
    installDemoNodeFormRoutes(server);
    installDemoConfigRoutes(server, dataFolder);
    installDemoMasterDataRoutes(server, QDir(dataFolder).filePath(QStringLiteral("local_cache.json")));
    const DemoStockMove moveStock = installDemoProductRoutes(server);
    installDemoNodeCardRoutes(server);
    installDemoFlowFormRoutes(server, moveStock);
    installDemoStockCorrectionRoutes(server);
    // After the records routes: the stateful receivables replace their read-only ones.
    installDemoCustomerReceivableRoutes(server);
    // After the stock routes: the list pages read bare paging records.
    installDemoBusinessListRoutes(server);
    installDemoWorkbenchRoutes(server);
    installDemoPendingRoutes(server);
    installDemoTenantTestDataRoutes(server);
    // After the records routes: stateful safety stock replaces its read-only routes.
    installDemoSafetyStockRoutes(server);
    // After the dispatch routes: the availability answer is computed for the query.
    installDemoCalendarRoutes(server);
    server.setFallback([](const RecordedRequest& request) {
        std::fprintf(stderr, "demo_server: no route for %s %s\n", qPrintable(request.method),
                     qPrintable(request.path));
        return FakeReply::text(404, "no such route");
    });
    return moveTagShelves;
}
