#include "pages/desktop/basic_local/basic_local_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"

BasicLocalPage::BasicLocalPage(QWidget* child, BasicLocalPageOptions options, QWidget* parent)
    : SideNavFrame(QStringLiteral("basicLocal"), buildItems(), child, std::move(options), parent) {}

QList<BasicLocalNavItem> BasicLocalPage::buildItems() {
    const auto e = [](const char* label, const char* route) {
        return BasicLocalNavItem{QString::fromUtf8(label), QString::fromUtf8(route)};
    };
    return {e("产品", "/basic_local"),
            e("产品系列", "/basic_local/item_series"),
            {},
            e("变体属性", "/basic_local/attri"),
            e("变体属性值", "/basic_local/attrival"),
            {},
            e("客户", "/basic_local/customer"),
            e("加工商", "/basic_local/partner"),
            e("供应商", "/basic_local/supplier"),
            {},
            e("辖区", "/basic_local/managed_area"),
            e("厂区", "/basic_local/factory_area"),
            e("库位", "/basic_local/shelf"),
            e("资源日历", "/basic_local/calendar"),
            e("工作组", "/basic_local/team"),
            {},
            e("采购物料材质", "/basic_local/material_series"),
            e("采购物料类型", "/basic_local/material_type"),
            {},
            e("单位", "/basic_local/unit"),
            e("工艺模板", "/basic_local/process_template"),
            {},
            e("员工", "/basic_local/employe"),
            e("员工类型", "/basic_local/employe_type"),
            e("设备", "/basic_local/machine"),
            e("设备类型", "/basic_local/machine_type"),
            e("工装", "/basic_local/tooling")};
}

void BasicLocalPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(
        QStringLiteral("BasicLocalPage"), [](const RoutePageContext& context, QWidget* parent) {
            BasicLocalPageOptions options;
            options.location = [] { return router().location(); };
            options.go = [](const QString& route) { router().go(route); };
            auto* page = new BasicLocalPage(context.innerNavigator, std::move(options), parent);
            QObject::connect(&router(), &AppRouter::locationChanged, page, &BasicLocalPage::refreshSelection);
            return static_cast<QWidget*>(page);
        });
}
